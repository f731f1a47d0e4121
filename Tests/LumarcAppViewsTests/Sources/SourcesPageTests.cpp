// The sources page in the window over a local source folder: adding and synchronising a source, the
// detail's folders and candidates, the import sheet with its slug rule, deletion, and what bad input keeps.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/IdentifierLine.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/DesignSystem/FileRevealer.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Sources/SourceEditorSheet.hpp"
#include "LumarcApp/Views/Sources/SourcePreviewDetail.hpp"
#include "LumarcApp/Views/Sources/SourceSkillImportSheet.hpp"
#include "LumarcApp/Views/Sources/SourcesView.hpp"
#include "LumarcAppTests/TestSupport/LongTasks.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppViewsTests/TestSupport/ModelWindow.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using testing::drain;

class SourcesPage : public testing::ModelWorld {
 protected:
  void SetUp() override {
    addPersonalSkill("taken");
    source = homes.temp / "source";
    testing::writeFile(source / "a/SKILL.md", testing::skillDocument("a"));
    testing::writeFile(source / "b/SKILL.md", testing::skillDocument("<b>bold</b>"));
    testing::writeFile(source / "Z/c/SKILL.md", testing::skillDocument("c"));
    model = homes.model(std::nullopt);
    window = std::make_unique<testing::ModelWindow>(*model, NavigationItem::sources);
    page = window->find<SourcesView>(u"page.sources"_s);
    ASSERT_NE(page, nullptr);
  }

  // Types `address` into a new source's editor and synchronises; the sheet when it stayed open.
  SourceEditorSheet* addSource(const QString& address) {
    window->find<QPushButton>(u"sources.add"_s)->click();
    SourceEditorSheet* editor = page->editor();
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr) return nullptr;
    QTest::keyClicks(editor->findChild<QLineEdit*>(u"sources.editor.url"_s), address);
    QTest::keyClick(editor->findChild<QLineEdit*>(u"sources.editor.url"_s), Qt::Key_Return);
    drain(editor->lastTask());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return page->editor();
  }

  SourcePreviewRecord synchronized() {
    EXPECT_EQ(addSource(QString::fromStdString(source.string())), nullptr) << "the sheet closes on success";
    EXPECT_FALSE(model->sourcePreviews().empty());
    return model->sourcePreviews().front();
  }

  SourceSkillImportSheet* openImport(const QString& path) {
    window->find<QPushButton>(u"sources.import."_s + path)->click();
    drain(page->lastTask());
    return page->importSheet();
  }

  QStringList folderKeys() {
    QStringList keys;
    for (auto* label : window->window().findChildren<TokenLabel*>(u"sources.detail.folder"_s)) keys << label->text();
    return keys;
  }

  fs::path source;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<testing::ModelWindow> window;
  SourcesView* page = nullptr;
};

TEST_F(SourcesPage, ALocalFolderBecomesASelectedSourceWithItsFolders) {
  EXPECT_NE(window->window().findChild<QWidget*>(u"sources.empty"_s), nullptr);
  EXPECT_FALSE(window->find<QScrollArea>(u"sources.list"_s)->verticalScrollBar()->isVisible())
      << "the empty list has nothing to scroll";
  testing::saveScreenshots(window->window(), u"sources-page-empty"_s);
  const SourcePreviewRecord preview = synchronized();
  auto* row = window->find<SelectionRow>(u"sources.preview."_s + QString::fromStdString(preview.id.string()));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->isSelected());
  EXPECT_EQ(model->selectedPreviewID(), preview.id);
  EXPECT_EQ(row->findChild<TokenLabel*>(u"sources.preview.detail"_s)->text(),
            QString::fromStdString(preview.resolvedCommit.substr(0, 12)) + u" · 3 个技能"_s);
  EXPECT_EQ(row->findChild<TokenLabel*>(u"sources.preview.name"_s)->text(),
            QString::fromStdString(source.string()).mid(1));
  EXPECT_EQ(folderKeys(), (QStringList{u"."_s, u"Z"_s}));

  // Repository text is shown as it stands.
  bool literal = false;
  for (auto* name : window->window().findChildren<TokenLabel*>(u"sources.candidate.name"_s)) {
    literal = literal || (name->text() == u"<b>bold</b>"_s && name->textFormat() == Qt::PlainText);
  }
  EXPECT_TRUE(literal);
  testing::saveScreenshots(window->window(), u"sources-page"_s);
  window->preferences().setLanguage(AppLanguage::english);
  testing::saveScreenshots(window->window(), u"sources-page-en"_s);
}

TEST_F(SourcesPage, ACandidateIsImportedUnderACheckedSlug) {
  synchronized();
  // A synchronised candidate is already in the library as the source's skill ("在技能库查看"); once that entry
  // is hidden, the candidate can be taken in as a personal skill.
  EXPECT_NE(window->window().findChild<QPushButton*>(u"sources.view.a"_s), nullptr);
  std::vector<SkillEntry> synced;
  for (const SkillEntry& entry : model->snapshot().catalog.entries) {
    if (entry.slug == "a") synced.push_back(entry);
  }
  ASSERT_EQ(model->removeSkills(synced).size(), 1u);
  SourceSkillImportSheet* sheet = openImport(u"a"_s);
  ASSERT_NE(sheet, nullptr);
  auto* slug = sheet->findChild<QLineEdit*>(u"sources.import.slug"_s);
  auto* confirm = sheet->findChild<QPushButton*>(u"sources.import.confirm"_s);
  auto* message = sheet->findChild<TokenLabel*>(u"sources.import.message"_s);
  const QString invalid = u"技能标识须为小写字母、数字和连字符，长度不超过 80 个字符。"_s;
  struct Case {
    QString slug;
    QString message;  // empty: accepted
  };
  for (const Case& c : {Case{QString(80, u'a'), {}}, Case{QString(81, u'a'), invalid}, Case{u"a--b"_s, invalid},
                        Case{u"-a"_s, invalid}, Case{u"A"_s, invalid}, Case{u"a_b"_s, invalid}, Case{u""_s, invalid},
                        Case{u"taken"_s, u"本地技能已有这个标识，请换一个标识后保存。"_s}, Case{u"fresh-a2"_s, {}}}) {
    SCOPED_TRACE(c.slug.toStdString());
    slug->setText(c.slug);
    EXPECT_EQ(confirm->isEnabled(), c.message.isEmpty());
    EXPECT_EQ(message->isVisibleTo(sheet), !c.message.isEmpty());
    if (!c.message.isEmpty()) {
      EXPECT_EQ(message->text(), c.message);
    }
  }
  testing::saveScreenshots(*sheet, u"sources-import"_s, sheet->size());

  QTest::keyClick(slug, Qt::Key_Return);
  drain(sheet->lastTask());
  ASSERT_EQ(sheet->addedID(), u"personal/fresh-a2"_s);
  testing::saveScreenshots(*sheet, u"sources-import-added"_s, sheet->size());
  sheet->findChild<QPushButton*>(u"sources.import.view"_s)->click();
  EXPECT_EQ(model->section(), NavigationItem::skills);
  EXPECT_EQ(model->selectedSkillID(), u"personal/fresh-a2"_s);
}

TEST_F(SourcesPage, DeletingAsksAndEscapeKeepsTheSource) {
  const SourcePreviewRecord preview = synchronized();
  QAction* remove = window->find<QAction>(u"sources.preview.delete"_s);
  ASSERT_NE(window->find<QToolButton>(u"sources.preview.more"_s)->menu(), nullptr);
  {
    const ConfirmationDialog::StandIn escape([](const ConfirmationRequest&) { return false; });
    remove->trigger();
  }
  ASSERT_EQ(model->sourcePreviews().size(), 1u);
  {
    const ConfirmationDialog::StandIn confirm([](const ConfirmationRequest& request) {
      EXPECT_EQ(request.title, u"删除这个技能来源？"_s);
      return true;
    });
    window->find<QAction>(u"sources.preview.delete"_s)->trigger();
  }
  EXPECT_TRUE(model->sourcePreviews().empty());
  EXPECT_NE(window->window().findChild<QWidget*>(u"sources.detail.empty"_s), nullptr);
  EXPECT_FALSE(fs::exists(homes.dataRoot() / "cache/sources" / preview.id.string()));
}

TEST_F(SourcesPage, BadInputLosesNothing) {
  // A folder that does not exist: the model's message, the typed values kept.
  const QString missing = QString::fromStdString((homes.temp / "missing").string());
  SourceEditorSheet* editor = addSource(missing);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->findChild<QLineEdit*>(u"sources.editor.url"_s)->text(), missing);
  ASSERT_TRUE(editor->failure().has_value());
  EXPECT_EQ(editor->failure()->key(), model->actionMessage().key());
  EXPECT_TRUE(editor->findChild<QWidget*>(u"sources.editor.failure"_s)->isVisible());
  testing::saveScreenshots(*editor, u"sources-editor-failure"_s, editor->size());
  editor->reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A failed synchronisation of an existing source keeps the old preview and its folder.
  const SourcePreviewRecord preview = synchronized();
  const fs::path cache = homes.dataRoot() / "cache/sources" / preview.id.string();
  const testing::TreeSnapshot before = testing::TreeSnapshot::of(cache);
  fs::rename(source, homes.temp / "moved");
  window->find<QPushButton>(u"sources.preview.edit"_s)->click();
  ASSERT_NE(page->editor(), nullptr);
  EXPECT_TRUE(page->editor()->findChild<QLineEdit*>(u"sources.editor.ref"_s)->text().isEmpty());
  page->editor()->synchronize();
  drain(page->editor()->lastTask());
  ASSERT_NE(page->editor(), nullptr);
  EXPECT_TRUE(page->editor()->failure().has_value());
  ASSERT_EQ(model->sourcePreviews().size(), 1u);
  EXPECT_EQ(model->sourcePreviews().front(), preview);
  EXPECT_EQ(testing::TreeSnapshot::of(cache), before);
  page->editor()->reject();

  // An edited workspacePath does not move the reveal away from the preview's own checkout.
  const fs::path record = cache / "preview.json";
  Json stored = Json::parse(testing::readFile(record));
  stored["workspacePath"] = "/etc";
  testing::writeFile(record, stored.dump());
  model->refreshSourcePreviews();
  QStringList revealed;
  {
    const FileRevealer::StandIn standIn([&](const QString& path) { revealed << path; });
    window->find<QPushButton>(u"sources.preview.reveal"_s)->click();
  }
  EXPECT_EQ(revealed, QStringList{QString::fromStdString((cache / "checkout").string())});
}

// Whether `inner` lies wholly inside what `outer` shows.
bool showsWhole(const QWidget& outer, const QWidget& inner) {
  return outer.rect().contains(QRect(inner.mapTo(&outer, QPoint(0, 0)), inner.size()));
}

// Disabled: shows a fault that is not mended yet: the list still shows a scroll bar and cuts rows after a restart.
TEST_F(SourcesPage, DISABLED_ThreeSourcesStayListedWholeAfterARestartAndALanguageSwitch) {
  std::vector<std::string> ids;
  for (const char* name : {"first", "second", "third"}) {
    source = homes.temp / name;
    testing::writeFile(source / "a/SKILL.md", testing::skillDocument(name));
    ids.push_back(synchronized().id.string());
  }
  ASSERT_EQ(model->sourcePreviews().size(), 3u);
  const auto expectAllRowsShown = [&](const char* when) {
    SCOPED_TRACE(when);
    QCoreApplication::processEvents();
    auto* list = window->find<QScrollArea>(u"sources.list"_s);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << "three rows have nothing to scroll";
    for (const std::string& id : ids) {
      const auto* row = window->find<SelectionRow>(u"sources.preview."_s + QString::fromStdString(id));
      ASSERT_NE(row, nullptr);
      EXPECT_TRUE(showsWhole(*list->viewport(), *row)) << id;
    }
  };
  expectAllRowsShown("added");

  window.reset();
  model = homes.model(std::nullopt);
  window = std::make_unique<testing::ModelWindow>(*model, NavigationItem::sources);
  expectAllRowsShown("restarted");
  window->preferences().setLanguage(AppLanguage::english);
  expectAllRowsShown("in English");
  window->preferences().setLanguage(AppLanguage::chinese);
  expectAllRowsShown("back in Chinese");
}

// Disabled: shows a fault that is not mended yet: the badge and the actions are still outside the detail for a long folder name.
TEST_F(SourcesPage, DISABLED_ALongFolderNameKeepsTheBadgeAndTheActionsInTheCard) {
  source = homes.temp / (std::string("a-folder-whose-name-goes-on-") + std::string(90, 'x') + "-and-ends-here");
  testing::writeFile(source / "a/SKILL.md", testing::skillDocument("a"));
  synchronized();
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    window->preferences().setLanguage(language);
    QCoreApplication::processEvents();
    auto* detail = window->find<SourcePreviewDetail>(u"sources.detail"_s);
    ASSERT_NE(detail, nullptr);
    for (const QString& name : {u"sources.detail.badge"_s, u"sources.preview.more"_s, u"sources.preview.edit"_s}) {
      EXPECT_TRUE(showsWhole(*detail->viewport(), *window->find<QWidget>(name))) << name.toStdString();
    }
    const auto* address = window->find<IdentifierLabel>(u"sources.detail.address"_s);
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(address->isCut());
    EXPECT_TRUE(address->text().endsWith(u"-and-ends-here"_s)) << "cut in the middle: " << address->text().toStdString();
    EXPECT_EQ(address->toolTip(), QString::fromStdString(source.string()));
    EXPECT_EQ(address->copiedText(), QString::fromStdString(source.string()));
    // A local folder's identifier is the same word for every folder; its name comes first.
    EXPECT_TRUE(window->find<IdentifierLine>(u"sources.detail.identifier"_s)
                    ->valueLabel()
                    .identifier()
                    .startsWith(QString::fromStdString(source.filename().string()) + u" · "_s));
  }
}

TEST(SourceNames, RepositoryNamesAndFolderGroups) {
  struct Case {
    QString address;
    QString name;
  };
  for (const Case& c : {Case{u"https://github.com/owner/repo"_s, u"owner/repo"_s},
                        Case{u"ssh://git@github.com/owner/repo"_s, u"owner/repo"_s},
                        Case{u"/srv/skills/shared/"_s, u"srv/skills/shared"_s}, Case{u"https://host"_s, u""_s},
                        Case{u"not a uri%"_s, u"not a uri%"_s}}) {
    EXPECT_EQ(SourcesView::repositoryName(c.address), c.name) << c.address.toStdString();
  }

  SourcePreviewRecord preview;
  for (const std::string path : {"b/x", "a", "B/y", "b/z"}) {
    SourceSkillCandidate candidate;
    candidate.path = path;
    preview.candidates.push_back(candidate);
  }
  const auto groups = SourcePreviewDetail::folderGroups(preview);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0], (std::pair<std::string, int>{".", 1}));
  EXPECT_EQ(groups[1], (std::pair<std::string, int>{"B", 1}));
  EXPECT_EQ(groups[2], (std::pair<std::string, int>{"b", 2}));
  struct Identifier {
    std::string address;
    std::string namespace_;
    QString shown;
  };
  for (const Identifier& c : {Identifier{"https://github.com/owner/repo", "owner-repo", u"owner-repo"_s},
                              Identifier{"/srv/skills/shared", "source", u"shared · source"_s},
                              Identifier{"/srv/skills/shared/", "source", u"shared · source"_s},
                              Identifier{"/", "source", u"source"_s}}) {
    SourcePreviewRecord record;
    record.canonicalURL = c.address;
    record.namespace_ = c.namespace_;
    EXPECT_EQ(SourcePreviewDetail::sourceIdentifier(record), c.shown) << c.address;
  }
  EXPECT_EQ(SourcePreviewDetail::warningLine("something else"),
            u"来源包含无法识别的提示，请先核对仓库内容和许可，不要直接启用。"_s);
}

}  // namespace
}  // namespace lumarc
