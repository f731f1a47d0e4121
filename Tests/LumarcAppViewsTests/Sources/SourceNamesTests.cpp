// How the sources page names its sources and their licences in the window, at the smallest window: local
// folders by their whole path or their last folders, the copy of installed skills by what it is, a row's menu
// under a right click on its name, and each skill's own licence beside the root's verdict.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Sources/SourcesView.hpp"
#include "LumarcAppTests/TestSupport/LongTasks.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppViewsTests/TestSupport/ModelWindow.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using testing::drain;

// Each test writes skill folders to disk, synchronises them as sources, opens the window on the
// sources page and reads the names and licences shown there. The sources are added before the
// window opens, so the page is built with them in place. Names may be cut to fit their width, so
// the layouts are settled before a label is read. The model starts without a snapshot, which
// leaves the sources a test adds itself.
class SourceRowNames : public testing::ModelWorld {
 protected:
  void SetUp() override { model = homes.model(std::nullopt); }

  // Waits for the task to end. The assertion leaves this helper alone, so a failure is recorded
  // but the calling test goes on.
  void synchronize(const fs::path& folder) {
    ASSERT_TRUE(drain(model->previewSource(QString::fromStdString(folder.string()), std::nullopt, std::nullopt)));
  }
  // The size matters to the result: whether a path is cut depends on the room its row gets.
  void openWindow(QSize size) {
    window = std::make_unique<testing::ModelWindow>(*model, NavigationItem::sources);
    window->window().resize(size);
    testing::settleLayouts();
  }
  // Searches the window on each call, so the labels are those of the page as it stands.
  std::vector<IdentifierLabel*> rowNames() {
    std::vector<IdentifierLabel*> names;
    for (auto* name : window->window().findChildren<IdentifierLabel*>(u"sources.preview.name"_s)) names.push_back(name);
    return names;
  }

  std::unique_ptr<AppModel> model;
  // Uses the model and is declared after it, so it is destroyed first.
  std::unique_ptr<testing::ModelWindow> window;
};

// Three collections under one long folder: what tells them apart is their last folder.
TEST_F(SourceRowNames, LocalFoldersKeepTheirLastFoldersWhereTheWholePathDoesNotFit) {
  // The long shared part makes the paths too wide for a row at this window size, and it is the
  // same in all three.
  const fs::path shared = homes.temp / "lumarc-walk-Wq7xAA" / "skill-collections-copied-for-the-walk";
  const std::vector<std::string> last = {"openai-skills", "scientific-skills", "superpowers"};
  for (const std::string& name : last) {
    testing::writeFile(shared / name / "a" / "SKILL.md", testing::skillDocument(name));
    synchronize(shared / name);
  }
  openWindow({1080, 700});
  int cut = 0;
  for (IdentifierLabel* name : rowNames()) {
    const QString path = name->identifier();
    ASSERT_TRUE(path.startsWith(u'/')) << "a local folder keeps its leading slash: " << path.toStdString();
    EXPECT_EQ(name->accessibleName(), path);
    // A path that fits has no cut to examine. The count after the loop makes sure that none of the
    // three slipped through here.
    if (!name->isCut()) continue;
    ++cut;
    // Taken with its slash, as in "/superpowers", so the check below needs the whole folder name
    // and not just the end of it.
    const QString folder = path.mid(path.lastIndexOf(u'/'));
    // 2026 is the code of the ellipsis. A slash right after it shows that the cut fell between two
    // folders and not inside a name.
    EXPECT_TRUE(name->text().startsWith(QChar(0x2026) + u"/"_s)) << "cut at its start, by folder: "
                                                                   << name->text().toStdString();
    EXPECT_TRUE(name->text().endsWith(folder)) << "the last folder stays whole: " << name->text().toStdString();
    // The cut label still gives the whole path in its tooltip.
    EXPECT_EQ(name->toolTip(), path);
  }
  EXPECT_EQ(cut, 3) << "the long paths are cut";
  testing::saveScreenshots(window->window(), u"sources-local-paths"_s, {1080, 700});
}

TEST_F(SourceRowNames, ARightClickOnARowsNameOpensTheRowsMenu) {
  testing::writeFile(homes.temp / "collection" / "a" / "SKILL.md", testing::skillDocument("a"));
  synchronize(homes.temp / "collection");
  openWindow({1280, 820});
  ASSERT_EQ(rowNames().size(), 1u);
  IdentifierLabel& name = *rowNames().front();
  QStringList offered;
  // Set before the click because the open menu runs its own event loop and holds up the test until
  // it closes. The timer fires inside that loop, notes the entries and closes the menu. With no
  // menu open it returns, the list stays empty and the checks below fail.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    for (const QAction* action : menu->actions()) offered << action->text();
    menu->close();
  });
  // Sent to the name label itself, with its centre in both local and screen coordinates, so the
  // label has to let the row's menu open.
  QContextMenuEvent click(QContextMenuEvent::Mouse, name.rect().center(), name.mapToGlobal(name.rect().center()));
  QApplication::sendEvent(&name, &click);
  EXPECT_TRUE(offered.contains(u"同步来源"_s)) << offered.join(u"|"_s).toStdString();
  EXPECT_TRUE(offered.contains(u"删除来源"_s)) << offered.join(u"|"_s).toStdString();
  EXPECT_FALSE(offered.contains(u"拷贝全部"_s)) << "not the text's own menu";
}

TEST_F(SourceRowNames, TheCopyOfInstalledSkillsIsNamedForWhatItIs) {
  // Placed under local-imports, where the import of installed skills puts its copies. The page has
  // to recognise the place and show a description where a path would stand.
  const fs::path copy = homes.dataRoot() / "sources" / "local-imports" / Uuid::random().string();
  // Names the folder between the copy and the skill. Its first 16 characters are searched for
  // below, so a shortened form is caught as well.
  const std::string hash(64, 'c');
  testing::writeFile(copy / hash / "my-own-skill" / "SKILL.md", testing::skillDocument("my-own-skill"));
  synchronize(copy);
  openWindow({1080, 700});
  for (const auto& [language, tag] : {std::pair{AppLanguage::english, "en"}, std::pair{AppLanguage::chinese, "zh"}}) {
    window->preferences().setLanguage(language);
    testing::settleLayouts();
    // The row and the detail's address must both use this name, and both must follow the language
    // switch.
    const QString named = language == AppLanguage::english ? u"Skills already installed"_s : u"已安装的技能"_s;
    EXPECT_EQ(rowNames().front()->identifier(), named);
    EXPECT_EQ(window->find<IdentifierLabel>(u"sources.detail.address"_s)->identifier(), named);
    const QString licence = window->find<KeyValueLine>(u"sources.detail.licence"_s)->value();
    // The user's own skills must not come with a warning about passing them on, so the word for it
    // is looked for in the language shown.
    EXPECT_FALSE(licence.contains(language == AppLanguage::english ? u"redistribute"_s : u"请勿"_s))
        << licence.toStdString();
    for (const TokenLabel* label : window->window().findChildren<TokenLabel*>()) {
      // Labels hidden within the window are skipped, since the user does not see their text.
      if (!label->isVisibleTo(&window->window())) continue;
      EXPECT_FALSE(label->text().contains(QString::fromStdString(hash.substr(0, 16))))
          << "no content-hash folder names the user's skills: " << label->text().toStdString();
    }
    testing::saveScreenshots(window->window(), u"sources-installed-skills-"_s + QLatin1String(tag), {1080, 700});
  }
}

// A collection whose skills carry their own licences: the verdict and each skill say so, and a proprietary skill
// is judged as a plan judges it: it may not be passed on.
TEST_F(SourceRowNames, EachSkillsOwnLicenceIsShownBesideTheRootsVerdict) {
  const fs::path folder = homes.temp / "collection";
  testing::writeFile(folder / "LICENSE", "MIT License\n\nCopyright (c) 2025 Someone\n");
  // This skill states a licence in its front matter and has a licence file of its own, so the
  // root's MIT licence does not speak for it.
  testing::writeFile(folder / "skills/docx/SKILL.md",
                     "---\nname: docx\ndescription: Documents.\nlicense: Proprietary. LICENSE.txt has complete "
                     "terms\n---\nBody.\n");
  testing::writeFile(folder / "skills/docx/LICENSE.txt", "© 2025 Anthropic, PBC. All rights reserved.\n");
  // Carries no licence of its own and so falls under the root's.
  testing::writeFile(folder / "skills/plain/SKILL.md", testing::skillDocument("plain"));
  synchronize(folder);
  openWindow({1280, 820});
  window->preferences().setLanguage(AppLanguage::english);
  testing::settleLayouts();
  // Of the two skills, plain is the one the root's licence covers and docx the one with its own.
  // Docx is counted again at the end because its licence does not allow redistribution.
  EXPECT_EQ(window->find<KeyValueLine>(u"sources.detail.licence"_s)->value(),
            u"Probably MIT licensed; each skill still needs review; it covers the skills without a licence of "
            u"their own (1); skills carrying their own: 1; of the skills carrying their own licence (1), those "
            u"whose licence does not allow redistribution: 1"_s);
  const auto lines = window->window().findChildren<TokenLabel*>(u"sources.candidate.licence"_s);
  // Docx alone gets such a line; plain has no licence of its own to show.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines.front()->text(),
            u"Own licence: Proprietary. LICENSE.txt has complete terms (does not allow redistribution)"_s);
}

}  // namespace
}  // namespace lumarc
