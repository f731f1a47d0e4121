// The sources page in the window over a local source folder: adding and synchronising a source, the
// detail's folders and candidates, the import sheet with its slug rule, deletion, and what bad input keeps.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/IdentifierLine.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/FileRevealer.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Sources/SourceEditorSheet.hpp"
#include "LumarcApp/Views/Sources/SourcePreviewDetail.hpp"
#include "LumarcApp/Views/Sources/SourceSkillImportSheet.hpp"
#include "LumarcApp/Views/Sources/SourcesView.hpp"
#include "LumarcAppTests/TestSupport/LongTasks.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/ModelWindow.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/SymbolColor.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using testing::drain;

// Runs the page in a real window over a model whose sources are folders on disk: widgets are found
// by object name, clicked and typed into, then both they and the model are checked. The fixture
// starts with one personal skill and a folder of three skills not yet added; its helpers add that
// folder or open a candidate's import sheet. That work runs as tasks, so the helpers drain the
// last task before anything is read. The plain tests at the end check the address label and the
// naming functions without the page.
class SourcesPage : public testing::ModelWorld {
 protected:
  void SetUp() override {
    // The import test needs this slug to be in use: it types "taken" and expects a refusal.
    addPersonalSkill("taken");
    source = homes.temp / "source";
    testing::writeFile(source / "a/SKILL.md", testing::skillDocument("a"));
    // The skill's name holds markup, so a label that interpreted it would show bold text instead
    // of the tags.
    testing::writeFile(source / "b/SKILL.md", testing::skillDocument("<b>bold</b>"));
    // One level deeper than a and b, which gives the detail a second folder group, "Z", beside
    // ".".
    testing::writeFile(source / "Z/c/SKILL.md", testing::skillDocument("c"));
    model = homes.model(std::nullopt);
    window = std::make_unique<testing::ModelWindow>(*model, NavigationItem::sources);
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use
    // `page` without checking it again.
    page = window->find<SourcesView>(u"page.sources"_s);
    ASSERT_NE(page, nullptr);
  }

  // Types `address` into a new source's editor and synchronises; the sheet when it stayed open.
  SourceEditorSheet* addSource(const QString& address) {
    window->find<QPushButton>(u"sources.add"_s)->click();
    SourceEditorSheet* editor = page->editor();
    // The ASSERT macros cannot be used in a function that returns a value, hence the EXPECT
    // followed by a return.
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr) return nullptr;
    QTest::keyClicks(editor->findChild<QLineEdit*>(u"sources.editor.url"_s), address);
    QTest::keyClick(editor->findChild<QLineEdit*>(u"sources.editor.url"_s), Qt::Key_Return);
    drain(editor->lastTask());
    // A closed sheet is only marked for deletion, and that event may still be queued. Once it is
    // delivered, page->editor() tells the two outcomes apart: null after a success, the open sheet
    // after a failure.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return page->editor();
  }

  // Adds whatever folder `source` names at this moment, so a test can point it elsewhere first and
  // call this again. The front record is taken as the one just added, and it is returned by value
  // so that it outlasts later changes to the model's list.
  SourcePreviewRecord synchronized() {
    EXPECT_EQ(addSource(QString::fromStdString(source.string())), nullptr) << "the sheet closes on success";
    EXPECT_FALSE(model->sourcePreviews().empty());
    return model->sourcePreviews().front();
  }

  // `path` is the candidate's path inside the source and forms the end of the button's name: "a"
  // presses sources.import.a. The page's task has to finish before the sheet is asked for.
  SourceSkillImportSheet* openImport(const QString& path) {
    window->find<QPushButton>(u"sources.import."_s + path)->click();
    drain(page->lastTask());
    return page->importSheet();
  }

  // The keys come in the order findChildren walks the widgets, so comparing the list checks the
  // order of the folders as well as their names.
  QStringList folderKeys() {
    QStringList keys;
    for (auto* label : window->window().findChildren<TokenLabel*>(u"sources.detail.folder"_s)) keys << label->text();
    return keys;
  }

  fs::path source;
  // Declared before `window` and therefore destroyed after it, because the window is built on this
  // model.
  std::unique_ptr<AppModel> model;
  std::unique_ptr<testing::ModelWindow> window;
  // Belongs to the window. It dangles once the window is reset, and neither it nor the helpers
  // that use it may be touched after that.
  SourcesView* page = nullptr;
};

TEST_F(SourcesPage, ALocalFolderBecomesASelectedSourceWithItsFolders) {
  EXPECT_NE(window->window().findChild<QWidget*>(u"sources.empty"_s), nullptr);
  EXPECT_FALSE(window->find<QScrollArea>(u"sources.list"_s)->verticalScrollBar()->isVisible())
      << "the empty list has nothing to scroll";
  testing::saveScreenshots(window->window(), u"sources-page-empty"_s);
  testing::expectTextWholeEverywhere(window->window(), u"sources-page-empty"_s);
  // The row's text is compared with Chinese wording below, so the language is fixed before the
  // source is added.
  window->preferences().setLanguage(AppLanguage::chinese);
  const SourcePreviewRecord preview = synchronized();
  auto* row = window->find<SelectionRow>(u"sources.preview."_s + QString::fromStdString(preview.id.string()));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->isSelected());
  EXPECT_EQ(model->selectedPreviewID(), preview.id);
  // Twelve digits of the commit, then the count: a, b and Z/c make three skills.
  EXPECT_EQ(row->findChild<TokenLabel*>(u"sources.preview.detail"_s)->text(),
            QString::fromStdString(preview.resolvedCommit.substr(0, 12)) + u" · 3 个技能"_s);
  EXPECT_EQ(row->findChild<IdentifierLabel*>(u"sources.preview.name"_s)->identifier(),
            QString::fromStdString(source.string()))
      << "a local folder is named by its whole path, its leading slash included";
  // The skills a and b lie directly in the source and share the key "."; Z/c is grouped under its
  // first folder, "Z".
  EXPECT_EQ(folderKeys(), (QStringList{u"."_s, u"Z"_s}));

  // Repository text is shown as it stands.
  bool literal = false;
  // A label's text() returns the raw string even when the label renders it as rich text, so the
  // format has to be plain as well.
  for (auto* name : window->window().findChildren<TokenLabel*>(u"sources.candidate.name"_s)) {
    literal = literal || (name->text() == u"<b>bold</b>"_s && name->textFormat() == Qt::PlainText);
  }
  EXPECT_TRUE(literal);
  testing::saveScreenshots(window->window(), u"sources-page"_s);
  window->preferences().setLanguage(AppLanguage::english);
  testing::saveScreenshots(window->window(), u"sources-page-en"_s);
  testing::expectTextWholeEverywhere(window->window(), u"sources-page"_s);
  // A scroll bar's range and visibility follow from posted layout events. A few turns of the event
  // loop let both settle before they are compared.
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  const auto* detail = window->find<SourcePreviewDetail>(u"sources.detail"_s);
  EXPECT_EQ(detail->verticalScrollBar()->isVisible(), detail->verticalScrollBar()->maximum() > 0)
      << "a bar only while the detail scrolls";
  // The version once, by the digits the list shows; the whole commit in the tooltip and in a copy.
  const QString commit = QString::fromStdString(preview.resolvedCommit);
  const IdentifierLabel& version = window->find<IdentifierLine>(u"sources.detail.version"_s)->valueLabel();
  EXPECT_EQ(version.text(), commit.left(12));
  EXPECT_EQ(version.toolTip(), commit);
  EXPECT_EQ(version.copiedText(), commit);
  // Hidden labels are exempt; a visible one that held the full commit would show the version a
  // second time.
  for (const TokenLabel* label : detail->findChildren<TokenLabel*>()) {
    EXPECT_FALSE(label->isVisible() && label->text().contains(commit)) << label->text().toStdString();
  }
  window->expectSheetTextWhole(
      [&] {
        window->find<QPushButton>(u"sources.add"_s)->click();
        return page->editor();
      },
      u"sources-editor"_s);
}

// A source row is one target: a click on its name or its version line selects it as a click on its circle
// does.
TEST_F(SourcesPage, AClickOnARowsTextSelectsTheRow) {
  synchronized();
  testing::writeFile(homes.temp / "second/d/SKILL.md", testing::skillDocument("d"));
  EXPECT_EQ(addSource(QString::fromStdString((homes.temp / "second").string())), nullptr);
  ASSERT_EQ(model->sourcePreviews().size(), 2u);
  for (const QString& part : {u"sources.preview.name"_s, u"sources.preview.detail"_s}) {
    SCOPED_TRACE(part.toStdString());
    // One of the two sources is selected, so each pass clicks the other one and stops. The first
    // pass moves the selection by the name, the second moves it back by the detail line. Without
    // the break the loop could go on to the row that has just lost the selection and click that
    // too.
    for (const SourcePreviewRecord& preview : model->sourcePreviews()) {
      if (model->selectedPreviewID() == preview.id) continue;
      auto* row = window->find<SelectionRow>(u"sources.preview."_s + QString::fromStdString(preview.id.string()));
      ASSERT_NE(row, nullptr);
      auto* text = row->findChild<QWidget*>(part);
      ASSERT_NE(text, nullptr);
      // The event goes to the label and not to the row, so the row is selected only if the click
      // gets through from its child.
      QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
      QCoreApplication::processEvents();
      EXPECT_EQ(model->selectedPreviewID(), preview.id);
      break;
    }
    // A widget waiting for deletion can still be found by its name, so pending deletions are
    // delivered before the next pass looks up a row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The "更多操作" symbol is made in the appearance the page was built in; after a live switch it must be drawn
// in the other appearance's colour, like the text beside it, or it vanishes on the dark card.
TEST_F(SourcesPage, TheMoreSymbolFollowsALiveSwitchOfTheAppearance) {
  synchronized();
  // The same page goes through dark, light and dark again, so the colour has to follow in both
  // directions and more than once.
  for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    const auto* more = window->find<QAbstractButton>(u"sources.preview.more"_s);
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(testing::near(testing::symbolColor(*more), AppColor::ink.resolved(scheme))) << testing::nameOf(scheme);
  }
}

TEST_F(SourcesPage, ACandidateIsImportedUnderACheckedSlug) {
  synchronized();
  // A synchronised candidate is already in the library as the source's skill ("在技能库查看"); once that entry
  // is hidden, the candidate can be taken in as a personal skill.
  EXPECT_NE(window->window().findChild<QPushButton*>(u"sources.view.a"_s), nullptr);
  // The entries are copied out of the catalog first, since the removal that follows changes it.
  std::vector<SkillEntry> synced;
  for (const SkillEntry& entry : model->snapshot().catalog.entries) {
    if (entry.slug == "a") synced.push_back(entry);
  }
  // Exactly one entry may carry the slug; a result of any other size would mean that the candidate
  // is not in the state the import needs.
  ASSERT_EQ(model->removeSkills(synced).size(), 1u);
  window->expectSheetTextWhole([&] { return openImport(u"a"_s); }, u"sources-import"_s);
  // Opened anew for the steps below, after the opening that only served the text check.
  SourceSkillImportSheet* sheet = openImport(u"a"_s);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowTitle(), u"加入技能库"_s);
  EXPECT_EQ(sheet->findChild<QScrollArea*>()->verticalScrollBar()->isVisible(),
            sheet->findChild<QScrollArea*>()->verticalScrollBar()->maximum() > 0)
      << "a bar only while the sheet's details scroll";
  auto* slug = sheet->findChild<QLineEdit*>(u"sources.import.slug"_s);
  auto* confirm = sheet->findChild<QPushButton*>(u"sources.import.confirm"_s);
  auto* message = sheet->findChild<TokenLabel*>(u"sources.import.message"_s);
  const QString invalid = u"技能标识须为小写字母、数字和连字符，长度不超过 80 个字符。"_s;
  struct Case {
    QString slug;
    QString message;  // empty: accepted
  };
  // The length limit is tried on both sides: 80 letters pass, 81 do not. A double hyphen, a
  // leading hyphen, a capital, an underscore and an empty field all get the same message. "taken"
  // is well formed but in use, so it gets a message of its own. The accepted "fresh-a2" comes last
  // because it stays in the field for the import below.
  for (const Case& c : {Case{QString(80, u'a'), {}}, Case{QString(81, u'a'), invalid}, Case{u"a--b"_s, invalid},
                        Case{u"-a"_s, invalid}, Case{u"A"_s, invalid}, Case{u"a_b"_s, invalid}, Case{u""_s, invalid},
                        Case{u"taken"_s, u"本地技能已有这个标识，请换一个标识后保存。"_s}, Case{u"fresh-a2"_s, {}}}) {
    SCOPED_TRACE(c.slug.toStdString());
    slug->setText(c.slug);
    EXPECT_EQ(confirm->isEnabled(), c.message.isEmpty());
    // Asks whether the message itself is hidden inside the sheet, whatever the state of the
    // sheet's own window.
    EXPECT_EQ(message->isVisibleTo(sheet), !c.message.isEmpty());
    if (!c.message.isEmpty()) {
      EXPECT_EQ(message->text(), c.message);
    }
  }
  testing::saveScreenshots(*sheet, u"sources-import"_s, sheet->size());

  // Return in the slug field starts the import, as the confirm button would. The sheet stays open
  // afterwards and offers a way to the new skill, so it can still be read and photographed.
  QTest::keyClick(slug, Qt::Key_Return);
  drain(sheet->lastTask());
  ASSERT_EQ(sheet->addedID(), u"personal/fresh-a2"_s);
  testing::saveScreenshots(*sheet, u"sources-import-added"_s, sheet->size());
  testing::expectTextWholeInBothAppearances(*sheet, u"sources-import-added"_s, {sheet->size()});
  // The button has to change two things together: the section shown and the skill selected in it.
  sheet->findChild<QPushButton*>(u"sources.import.view"_s)->click();
  EXPECT_EQ(model->section(), NavigationItem::skills);
  EXPECT_EQ(model->selectedSkillID(), u"personal/fresh-a2"_s);
}

TEST_F(SourcesPage, DeletingAsksAndEscapeKeepsTheSource) {
  const SourcePreviewRecord preview = synchronized();
  QAction* remove = window->find<QAction>(u"sources.preview.delete"_s);
  ASSERT_NE(window->find<QPushButton>(u"sources.preview.more"_s)->menu(), nullptr);
  {
    const ConfirmationDialog::StandIn escape([](const ConfirmationRequest&) { return false; });
    remove->trigger();
  }
  // Fatal, because the second deletion below would prove nothing if the refused one had already
  // removed the source.
  ASSERT_EQ(model->sourcePreviews().size(), 1u);
  {
    const ConfirmationDialog::StandIn confirm([](const ConfirmationRequest& request) {
      EXPECT_EQ(request.title, u"删除这个技能来源？"_s);
      return true;
    });
    // Looked up anew instead of going through `remove`, so the test does not depend on the page
    // having kept the same action object.
    window->find<QAction>(u"sources.preview.delete"_s)->trigger();
  }
  EXPECT_TRUE(model->sourcePreviews().empty());
  EXPECT_NE(window->window().findChild<QWidget*>(u"sources.detail.empty"_s), nullptr);
  // Deletion covers the disk too: the source's cache folder, named after the preview's id, has to
  // go with the record.
  EXPECT_FALSE(fs::exists(homes.dataRoot() / "cache/sources" / preview.id.string()));
}

TEST_F(SourcesPage, BadInputLosesNothing) {
  // A folder that does not exist: the model's message, the typed values kept.
  const QString missing = QString::fromStdString((homes.temp / "missing").string());
  // On a failure addSource returns the sheet that stayed open, so it can serve directly as the way
  // to open one that shows a failure.
  window->expectSheetTextWhole([&] { return addSource(missing); }, u"sources-editor-failure"_s);
  SourceEditorSheet* editor = addSource(missing);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle(), u"添加技能来源"_s);
  EXPECT_EQ(editor->findChild<QLineEdit*>(u"sources.editor.url"_s)->text(), missing);
  ASSERT_TRUE(editor->failure().has_value());
  // Compared by key, so the sheet and the model must report the same message whatever the wording.
  EXPECT_EQ(editor->failure()->key(), model->actionMessage().key());
  EXPECT_TRUE(editor->findChild<QWidget*>(u"sources.editor.failure"_s)->isVisible());
  testing::saveScreenshots(*editor, u"sources-editor-failure"_s, editor->size());
  // The refused sheet has to be closed and deleted before synchronized() opens a new editor;
  // otherwise the old one would be in its way.
  editor->reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A failed synchronisation of an existing source keeps the old preview and its folder.
  const SourcePreviewRecord preview = synchronized();
  const fs::path cache = homes.dataRoot() / "cache/sources" / preview.id.string();
  // Taken before the failing attempt, so the comparison afterwards shows any file in the cache
  // that was added, changed or lost.
  const testing::TreeSnapshot before = testing::TreeSnapshot::of(cache);
  // With the folder moved away, the stored address leads nowhere and the next synchronisation has
  // to fail.
  fs::rename(source, homes.temp / "moved");
  window->find<QPushButton>(u"sources.preview.edit"_s)->click();
  ASSERT_NE(page->editor(), nullptr);
  EXPECT_TRUE(page->editor()->findChild<QLineEdit*>(u"sources.editor.ref"_s)->text().isEmpty());
  // Called directly because the editor of an existing source already holds its address and nothing
  // needs typing.
  page->editor()->synchronize();
  drain(page->editor()->lastTask());
  ASSERT_NE(page->editor(), nullptr);
  EXPECT_TRUE(page->editor()->failure().has_value());
  ASSERT_EQ(model->sourcePreviews().size(), 1u);
  // The whole record is compared and not just its id, so a half-updated preview would fail as
  // well.
  EXPECT_EQ(model->sourcePreviews().front(), preview);
  EXPECT_EQ(testing::TreeSnapshot::of(cache), before);
  page->editor()->reject();

  // An edited workspacePath does not move the reveal away from the preview's own checkout.
  const fs::path record = cache / "preview.json";
  Json stored = Json::parse(testing::readFile(record));
  stored["workspacePath"] = "/etc";
  testing::writeFile(record, stored.dump());
  // Makes the model read the edited record from disk; without it the button would act on the
  // record held from before the edit.
  model->refreshSourcePreviews();
  QStringList revealed;
  {
    // Collects the paths the button asks to reveal, so the test can compare them without a file
    // manager.
    const FileRevealer::StandIn standIn([&](const QString& path) { revealed << path; });
    window->find<QPushButton>(u"sources.preview.reveal"_s)->click();
  }
  EXPECT_EQ(revealed, QStringList{QString::fromStdString((cache / "checkout").string())});
}

// Whether `inner` lies wholly inside what `outer` shows.
bool showsWhole(const QWidget& outer, const QWidget& inner) {
  // `outer` must be an ancestor of `inner`, as mapTo requires. Touching edges count as inside: in
  // a viewport 300 high, a row 60 high at y = 240 is whole, and at y = 241 it is not.
  return outer.rect().contains(QRect(inner.mapTo(&outer, QPoint(0, 0)), inner.size()));
}

TEST_F(SourcesPage, ThreeSourcesStayListedWholeAfterARestartAndALanguageSwitch) {
  std::vector<std::string> ids;
  for (const char* name : {"first", "second", "third"}) {
    // synchronized() adds the folder `source` names, so each turn points it at a new one.
    source = homes.temp / name;
    testing::writeFile(source / "a/SKILL.md", testing::skillDocument(name));
    ids.push_back(synchronized().id.string());
  }
  ASSERT_EQ(model->sourcePreviews().size(), 3u);
  // The ASSERT inside returns only from this lambda, so a missing row ends one step while the
  // later ones still run. The trace names the step that failed.
  const auto expectAllRowsShown = [&](const char* when) {
    SCOPED_TRACE(when);
    // Positions and sizes are read below, and they mean nothing until the layouts have taken in
    // the latest change.
    testing::settleLayouts();
    auto* list = window->find<QScrollArea>(u"sources.list"_s);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << "three rows have nothing to scroll";
    for (const std::string& id : ids) {
      const auto* row = window->find<SelectionRow>(u"sources.preview."_s + QString::fromStdString(id));
      ASSERT_NE(row, nullptr);
      // Measured against the viewport, the part of the scroll area that shows its content.
      EXPECT_TRUE(showsWhole(*list->viewport(), *row)) << id;
    }
  };
  expectAllRowsShown("added");

  // The window goes first because it is built on the model that the next line replaces. From here
  // on `page` points to nothing, so the steps below reach the widgets through `window` alone.
  window.reset();
  // A second model over the same homes has only what the first one left on disk, which is what a
  // restart comes to.
  model = homes.model(std::nullopt);
  window = std::make_unique<testing::ModelWindow>(*model, NavigationItem::sources);
  expectAllRowsShown("restarted");
  window->preferences().setLanguage(AppLanguage::english);
  expectAllRowsShown("in English");
  window->preferences().setLanguage(AppLanguage::chinese);
  expectAllRowsShown("back in Chinese");
}

TEST_F(SourcesPage, ALongFolderNameKeepsTheBadgeAndTheActionsInTheCard) {
  // The name is 132 characters long (28, 90 and 14). Its start and its end are distinct, so the
  // test can tell a cut in the middle from one at either end.
  source = homes.temp / (std::string("a-folder-whose-name-goes-on-") + std::string(90, 'x') + "-and-ends-here");
  testing::writeFile(source / "a/SKILL.md", testing::skillDocument("a"));
  synchronized();
  // The buttons and the badge have other widths in each language, and so leave a different space
  // for the address.
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    window->preferences().setLanguage(language);
    testing::settleLayouts();
    auto* detail = window->find<SourcePreviewDetail>(u"sources.detail"_s);
    ASSERT_NE(detail, nullptr);
    for (const QString& name : {u"sources.detail.badge"_s, u"sources.preview.more"_s, u"sources.preview.edit"_s}) {
      EXPECT_TRUE(showsWhole(*detail->viewport(), *window->find<QWidget>(name))) << name.toStdString();
    }
    const auto* address = window->find<IdentifierLabel>(u"sources.detail.address"_s);
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(address->isCut());
    // The folder's name, too long for the card even alone, is cut in its middle: its start and its end stay.
    EXPECT_TRUE(address->text().startsWith(u"a-folder"_s)) << "cut in the middle: " << address->text().toStdString();
    EXPECT_TRUE(address->text().endsWith(u"ends-here"_s)) << "cut in the middle: " << address->text().toStdString();
    // Cutting changes only what is drawn: the tooltip and the copied text still give the full
    // path.
    EXPECT_EQ(address->toolTip(), QString::fromStdString(source.string()));
    EXPECT_EQ(address->copiedText(), QString::fromStdString(source.string()));
    const auto* name = window->find<IdentifierLabel>(u"sources.preview.name"_s);
    EXPECT_TRUE(name->isCut()) << "the list row is cut in the middle, not widened";
    EXPECT_TRUE(name->text().endsWith(u"ends-here"_s)) << name->text().toStdString();
    // A local folder's identifier is the same word for every folder; its name comes first.
    EXPECT_TRUE(window->find<IdentifierLine>(u"sources.detail.identifier"_s)
                    ->valueLabel()
                    .identifier()
                    .startsWith(QString::fromStdString(source.filename().string()) + u" · "_s));
  }
  testing::expectTextWholeEverywhere(window->window(), u"sources-page-long-name"_s);

  // The import sheet names the source by its whole address, cut in the middle, never silently shortened.
  std::vector<SkillEntry> synced;
  // As in the import test, the synchronised entry has to go before the candidate can be imported.
  for (const SkillEntry& entry : model->snapshot().catalog.entries) {
    if (entry.slug == "a") synced.push_back(entry);
  }
  ASSERT_EQ(model->removeSkills(synced).size(), 1u);
  window->expectSheetTextWhole(
      [&]() -> QDialog* {
        SourceSkillImportSheet* sheet = openImport(u"a"_s);
        if (sheet == nullptr) return nullptr;
        bool shown = false;
        // The sheet may hold several identifier labels, and only one with the full address is
        // judged. If there is none, `shown` stays false and the check fails.
        for (const auto* label : sheet->findChildren<IdentifierLabel*>()) {
          if (label->identifier() != QString::fromStdString(source.string())) continue;
          shown = label->isCut() && label->toolTip() == label->identifier();
        }
        EXPECT_TRUE(shown) << "the address is cut in the middle with the whole of it in its tooltip";
        return sheet;
      },
      u"sources-import-long-name"_s);
}

// The address is cut to the width its label gets, measured in the font it is drawn in: when that font changes
// (English and Chinese are drawn in different families) the cut is made again, or the shown text reaches past
// the label (the check of whole texts found a cut address two pixels too wide after a switch of language).
TEST(SourceAddress, ACutAddressIsCutAgainWhenItsFontChanges) {
  QWidget window;
  QFont narrow = AppFont::semibold(AppFont::title());
  // The window is the label's parent and deletes it, so the bare `new` leaks nothing.
  auto& address = *new IdentifierLabel(u"/tmp/lumarc-test-Wq7xAA/a-folder/with-a-long-name/source"_s, narrow,
                                       AppColor::ink, &window);
  window.resize(600, 100);
  window.show();
  // Half the width the label asks for, so the text cannot fit and has to be cut.
  address.resize(address.sizeHint().width() / 2, address.sizeHint().height());
  ASSERT_TRUE(address.isCut());
  QFont wide = narrow;
  // A quarter larger in whole pixels, so 16 would become 20. The label keeps its size, which
  // leaves the change of font as the only reason to cut again.
  wide.setPixelSize(narrow.pixelSize() * 5 / 4);
  address.setFont(wide);
  // Measured in a rectangle far larger than the text, so the result is the text's own width and
  // not that of a limit.
  const int drawn = address.fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, address.text()).width();
  EXPECT_LE(drawn, address.contentsRect().width()) << address.text().toStdString();
  EXPECT_TRUE(address.text().endsWith(u"/source"_s)) << "still cut in the middle";
}

TEST(SourceNames, RepositoryNamesAndFolderGroups) {
  struct Case {
    QString address;
    QString name;
  };
  // Web and ssh addresses lose scheme, user and host. A local path keeps everything but its
  // trailing slash. A host without a path leaves an empty name, and text that is no address comes
  // back unchanged.
  for (const Case& c : {Case{u"https://github.com/owner/repo"_s, u"owner/repo"_s},
                        Case{u"ssh://git@github.com/owner/repo"_s, u"owner/repo"_s},
                        Case{u"/srv/skills/shared/"_s, u"/srv/skills/shared"_s}, Case{u"https://host"_s, u""_s},
                        Case{u"not a uri%"_s, u"not a uri%"_s}}) {
    EXPECT_EQ(SourcesView::repositoryName(c.address), c.name) << c.address.toStdString();
  }

  SourcePreviewRecord preview;
  // The key is the part before the slash, or "." without one. Groups are sorted by character code,
  // so "." comes before "B" and "B" before "b"; the two letters stay separate folders, and b/x and
  // b/z count as two.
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
  // A local folder's generic identifier is labelled as one, in the page's language, beside the folder's name:
  // never a bare English word in a Chinese sentence.
  struct Identifier {
    std::string address;
    std::string namespace_;
    AppLanguage language;
    QString shown;
  };
  // A repository shows its identifier alone. A local folder is preceded by its last path
  // component, with or without a trailing slash, and the label between them follows the language.
  // The root "/" has no such component, so only the identifier is left.
  for (const Identifier& c :
       {Identifier{"https://github.com/owner/repo", "owner-repo", AppLanguage::chinese, u"owner-repo"_s},
        Identifier{"/srv/skills/shared", "source", AppLanguage::chinese, u"shared · 标识 source"_s},
        Identifier{"/srv/skills/shared/", "source", AppLanguage::chinese, u"shared · 标识 source"_s},
        Identifier{"/srv/skills/shared", "source", AppLanguage::english, u"shared · id source"_s},
        Identifier{"/", "source", AppLanguage::chinese, u"source"_s}}) {
    const testing::ScopedLanguage language(c.language);
    SourcePreviewRecord record;
    record.canonicalURL = c.address;
    record.namespace_ = c.namespace_;
    EXPECT_EQ(SourcePreviewDetail::sourceIdentifier(record), c.shown) << c.address;
  }
  // A warning without wording of its own gets this general caution instead of its raw text.
  EXPECT_EQ(SourcePreviewDetail::warningLine("something else"),
            u"来源包含无法识别的提示，请先核对仓库内容和许可，不要直接启用。"_s);
}

}  // namespace
}  // namespace lumarc
