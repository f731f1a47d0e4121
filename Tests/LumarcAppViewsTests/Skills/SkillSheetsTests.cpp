// The two sheets of the skills page that reach beyond the library: enabling checked skills at user level
// (a plan for the window's plan sheet) and collecting skills installed for the hosts.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "LumarcApp/Views/DesignSystem/FolderChooser.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Skills/InstalledSkillScanSheet.hpp"
#include "LumarcApp/Views/Skills/UserSkillInstallSheet.hpp"
#include "LumarcAppViewsTests/Skills/SkillsFixture.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// Both tests go from the page's buttons to a sheet and then check the model or the disk. The first
// checks two skills, opens the install sheet and expects its preview button to close it and leave
// a plan in the model. The second lays out skill folders in several states, scans them, adds one
// more folder and imports what can be chosen. Scans and imports run as tasks, so each is drained
// before its result is read.
class SkillSheets : public testing::SkillsFixture {};

TEST_F(SkillSheets, EnablingCheckedSkillsStoresAUserLevelPlan) {
  clickCheckBox("beta");
  clickCheckBox("alpha");
  // The callback opens the sheet and hands it over for the text check. The sheet examined
  // afterwards is a fresh one, opened by a click of its own.
  window->expectSheetTextWhole(
      [&] {
        window->find<QPushButton>(u"skills.install-user"_s)->click();
        return window->sheet(u"skills.install"_s);
      },
      u"skills-install"_s);
  window->find<QPushButton>(u"skills.install-user"_s)->click();
  auto* sheet = window->window().findChild<UserSkillInstallSheet*>(u"skills.install"_s);
  ASSERT_NE(sheet, nullptr);
  std::vector<std::string> expected{entry("alpha").id, entry("beta").id};
  // The boxes were clicked beta first, then alpha; the sheet is expected to give the IDs in sorted
  // order whatever the order of the clicks.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sheet->skillIDs(), expected);
  // Without its own title the window manager shows the program's name over the sheet.
  EXPECT_EQ(sheet->windowTitle(), u"用户级启用技能"_s);
  testing::saveScreenshots(*sheet, u"skills-install"_s, sheet->size());

  // An old error is planted so that the last check can tell that a successful preview clears it.
  model->setLibraryError(u"earlier"_s);
  sheet->findChild<QPushButton*>(u"skills.install.preview"_s)->click();
  EXPECT_FALSE(sheet->isVisible());
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->libraryError().value_or(QString()).toStdString();
  EXPECT_TRUE(model->planPresented());
  EXPECT_FALSE(model->libraryError().has_value());
}

TEST_F(SkillSheets, InstalledSkillsAreListedWithTheirStateAndCollected) {
  // The hosts' shared skill folder lies in LUMARC_HOME, the hosts' home.
  const fs::path skills = homes.home() / ".lumarc/.agents/skills";
  // Shares its folder name with the library's alpha but has a different document, so it can still
  // be collected.
  testing::writeFile(skills / "alpha/SKILL.md", testing::skillDocument("alpha-installed"));
  testing::writeFile(homes.temp / "elsewhere/linked/SKILL.md", testing::skillDocument("linked"));
  // The real folder lies outside the skills folder and only the link is inside; the sheet later
  // has to show the link's target.
  fs::create_directory_symlink(homes.temp / "elsewhere/linked", skills / "linked");
  testing::writeFile(homes.home() / ".claude/skills/gamma/SKILL.md", testing::skillDocument("gamma"));
  testing::writeFile(homes.temp / "pinning/pinned/SKILL.md", testing::skillDocument("pinned"));
  // This early scan supplies what the setup needs: the content hash that names the pinned
  // version's folder, and the observation of gamma to import. The pinning folder is passed as an
  // extra place to look, since pinned is not under a host's folder yet.
  const auto first = testing::drain(model->scanInstalledSkills({homes.temp / "pinning"}));
  ASSERT_TRUE(first.has_value());
  std::vector<InstalledSkillObservation> gamma;
  for (const auto& item : *first) {
    if (item.path.ends_with("gamma")) gamma.push_back(item);
    // A pinned version is named by its content hash; a link to it is the system's own installation.
    if (item.path.ends_with("pinned")) {
      const fs::path version = homes.dataRoot() / "versions" / item.contentHash.value();
      // A rename does not create missing parents, so the versions folder has to exist first.
      fs::create_directories(version.parent_path());
      // Moving the folder, not copying it, leaves the link as the one way a later scan reaches
      // this skill.
      fs::rename(homes.temp / "pinning/pinned", version);
      fs::create_directory_symlink(version, skills / "pinned");
    }
  }
  // With gamma imported beforehand, the sheet finds the same content in the library and must not
  // offer it again.
  ASSERT_TRUE(testing::drain(model->importInstalledSkills(gamma)));
  // Pictures of the four trees an import reads from. The extra folder is created further down,
  // before the first call.
  const auto installedFolders = [&] {
    return std::vector{testing::TreeSnapshot::of(skills), testing::TreeSnapshot::of(homes.temp / "elsewhere"),
                       testing::TreeSnapshot::of(homes.home() / ".claude/skills"),
                       testing::TreeSnapshot::of(homes.temp / "extra")};
  };

  window->expectSheetTextWhole(
      [&]() -> QDialog* {
        window->find<QPushButton>(u"skills.scan-installed"_s)->click();
        auto* scan = qobject_cast<InstalledSkillScanSheet*>(window->sheet(u"skills.scan"_s));
        // The rows come from the scan, so the text check has to wait for it to finish.
        if (scan != nullptr) testing::drain(scan->lastTask());
        return scan;
      },
      u"skills-scan"_s);
  window->find<QPushButton>(u"skills.scan-installed"_s)->click();
  auto* sheet = window->window().findChild<InstalledSkillScanSheet*>(u"skills.scan"_s);
  ASSERT_NE(sheet, nullptr);
  testing::drain(sheet->lastTask());
  EXPECT_EQ(sheet->windowTitle(), u"扫描已安装技能"_s);
  // A check box is named after the path where the skill was found. For a link this is the link
  // itself and not its target, so linked is looked up under the skills folder.
  const auto check = [&](const fs::path& path) {
    return sheet->findChild<QCheckBox*>(u"skills.scan.check."_s + QString::fromStdString(path.string()));
  };
  ASSERT_NE(check(skills / "alpha"), nullptr);
  EXPECT_TRUE(check(skills / "alpha")->isEnabled());
  EXPECT_TRUE(check(skills / "linked")->isEnabled());
  // Pinned is the system's own installation and gamma is already in the library, so neither can be
  // checked.
  EXPECT_FALSE(check(skills / "pinned")->isEnabled());
  EXPECT_FALSE(check(homes.home() / ".claude/skills/gamma")->isEnabled());
  QStringList texts;
  for (auto* label : sheet->findChildren<TokenLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QString::fromStdString(fs::canonical(homes.temp / "elsewhere/linked").string())));
  EXPECT_TRUE(texts.contains(u"鸾匣管理，无需重复收录"_s));
  EXPECT_TRUE(texts.contains(u"相同内容已在技能库中"_s));
  EXPECT_FALSE(sheet->findChild<QPushButton*>(u"skills.scan.import"_s)->isEnabled()) << "nothing checked at first";

  const fs::path extra = homes.temp / "extra";
  testing::writeFile(extra / "delta/SKILL.md", testing::skillDocument("delta"));
  // Taken after delta is written and before the import, so that a difference at the end can come
  // only from the sheet's work.
  const auto installed = installedFolders();
  {
    // Answers the folder dialog with the extra folder; the click has to happen while this object
    // lives.
    const FolderChooser::StandIn choose([&](bool multiple) {
      EXPECT_TRUE(multiple);
      return QStringList{QString::fromStdString(extra.string())};
    });
    sheet->findChild<QPushButton*>(u"skills.scan.addFolder"_s)->click();
  }
  // Adding a folder starts a scan of its own, and delta has no row until that one ends.
  testing::drain(sheet->lastTask());
  ASSERT_NE(check(extra / "delta"), nullptr);
  testing::saveScreenshots(*sheet, u"skills-scan"_s, sheet->size());
  testing::expectTextWholeInBothAppearances(*sheet, u"skills-scan-added-folder"_s, {sheet->size()});
  EXPECT_EQ(sheet->findChild<QScrollArea*>()->verticalScrollBar()->isVisible(),
            sheet->findChild<QScrollArea*>()->verticalScrollBar()->maximum() > 0)
      << "a bar only while the list scrolls";

  sheet->findChild<QPushButton*>(u"skills.scan.selectAll"_s)->click();
  // Alpha, linked and delta; the disabled rows of pinned and gamma are left out.
  EXPECT_EQ(sheet->selected().size(), 3u);
  // Iterating a missing folder would throw, so its absence counts as zero.
  const std::size_t imports = fs::exists(homes.dataRoot() / "sources/local-imports")
                                  ? std::distance(fs::directory_iterator(homes.dataRoot() / "sources/local-imports"), {})
                                  : 0;
  // The sheet is deleted once it closes after a successful import, so it is watched through a guard.
  const QPointer<InstalledSkillScanSheet> watched(sheet);
  sheet->findChild<QPushButton*>(u"skills.scan.import"_s)->click();
  testing::drain(sheet->lastTask());
  EXPECT_TRUE(watched.isNull() || !watched->isVisible());
  // The three skills go in together as one import, so the folder gains one entry and not three.
  EXPECT_EQ(std::distance(fs::directory_iterator(homes.dataRoot() / "sources/local-imports"), {}),
            static_cast<std::ptrdiff_t>(imports + 1));
  EXPECT_TRUE(installedFolders() == installed) << "the installed folders stay as they were";
}

}  // namespace
}  // namespace lumarc
