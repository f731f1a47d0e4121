// The skill library through the application model: the reading pane, saving a personal skill, removing and
// restoring entries, and the counts the skills page shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcCore/Service/PresetStore.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// Drives AppModel over a library that holds two personal skills, and reads back what the skills
// page would show. The fixture adds both skills before it builds the model, so the model starts
// with alpha selected. Each test then changes the selection, the files on disk or the library
// itself, and checks the reading pane, the messages and the error fields together, because one
// action has to keep them in step. The last test needs no skills on disk and builds its model from
// a handmade snapshot instead.
class ModelLibrary : public testing::ModelWorld {
 protected:
  ModelLibrary() {
    alpha = addPersonalSkill("alpha");
    beta = addPersonalSkill("beta");
    model = homes.model(AppSnapshot{});
  }

  // The draft's document comes from testing::skillDocument, so a test can compare the reading pane
  // with the same call after saving.
  SkillEditorDraft newSkill(const std::string& slug) const {
    return SkillEditorDraft(slug, testing::skillDocument(slug), std::nullopt);
  }

  SkillEntry alpha;
  SkillEntry beta;
  std::unique_ptr<AppModel> model;
};

TEST_F(ModelLibrary, TheReadingPaneShowsTheSelectedSkillAndOnlyItsOwnFiles) {
  ASSERT_EQ(model->selectedSkillID(), QString::fromStdString(alpha.id));
  model->loadSelectedSkillDocument();
  EXPECT_EQ(model->selectedSkillDocument(), QString::fromStdString(testing::skillDocument("alpha")));
  EXPECT_FALSE(model->libraryError().has_value());
  EXPECT_FALSE(model->skillFilesError().has_value());

  // The path must match an entry in the loaded file list. One that does not leaves the file, its
  // preview and its URL all unset.
  model->openSkillFile(SkillPackageFile{"not/listed.md", 3});
  EXPECT_FALSE(model->selectedSkillFile().has_value()) << "a file outside the list shows nothing";
  EXPECT_FALSE(model->selectedSkillFilePreview().has_value());
  EXPECT_FALSE(model->selectedSkillFileURL().has_value());

  // Loading with nothing selected is allowed and empties the pane, so no text of alpha stays
  // behind.
  model->setSelectedSkillID(std::nullopt);
  model->loadSelectedSkillDocument();
  EXPECT_TRUE(model->selectedSkillDocument().isEmpty());
  EXPECT_TRUE(model->selectedSkillFiles().empty());
}

TEST_F(ModelLibrary, ASkillWhoseDocumentCannotBeReadStillShowsItsFiles) {
  const fs::path package = homes.paths().libraryRoot() / alpha.path;
  testing::writeFile(package / "notes.md", "Read me.\n");
  // The file has to go first: create_directories cannot make a folder where a regular file has the
  // same name.
  fs::remove(package / "SKILL.md");
  fs::create_directories(package / "SKILL.md");  // a document that cannot be read as a file

  model->loadSelectedSkillDocument();
  EXPECT_TRUE(model->libraryError().has_value());
  EXPECT_TRUE(model->selectedSkillDocument().isEmpty());
  EXPECT_FALSE(model->skillFilesError().has_value());
  // The record carries the size as well as the name: "Read me.\n" is 8 visible or blank characters
  // and a newline, 9 bytes.
  const SkillPackageFile notes{"notes.md", 9};
  ASSERT_NE(std::find(model->selectedSkillFiles().begin(), model->selectedSkillFiles().end(), notes),
            model->selectedSkillFiles().end());

  model->openSkillFile(notes);
  EXPECT_EQ(model->selectedSkillFile(), notes);
  ASSERT_TRUE(model->selectedSkillFilePreview().has_value());
  EXPECT_EQ(model->selectedSkillFilePreview()->text, "Read me.\n");
  // The expected path is canonical because the temporary folder may itself be reached through a
  // link.
  EXPECT_EQ(model->selectedSkillFileURL(), fs::canonical(package) / "notes.md");

  model->openSkillFile(SkillPackageFile{"elsewhere.md", 9});
  EXPECT_FALSE(model->selectedSkillFile().has_value()) << "the previous preview is cleared";
  EXPECT_FALSE(model->selectedSkillFilePreview().has_value());
}

TEST_F(ModelLibrary, SavingASkillClearsTheSearchAndSelectsIt) {
  // The search is for beta, which would hide a skill named gamma; saving has to clear it for the
  // new selection to be visible.
  model->updateQuery(u"beta"_s);
  ASSERT_TRUE(model->saveSkill(newSkill("gamma")));
  EXPECT_TRUE(model->query().isEmpty());
  ASSERT_TRUE(model->selectedSkillID().has_value());
  EXPECT_EQ(model->selectedSkillDocument(), QString::fromStdString(testing::skillDocument("gamma")));
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已保存技能 %@；项目更新仍需生成计划"_s, {u"gamma"_s}));
  // alpha, beta and the new gamma.
  EXPECT_EQ(model->snapshot().catalog.entries.size(), 3u);

  const QString selected = *model->selectedSkillID();
  EXPECT_FALSE(model->saveSkill(newSkill("gamma"))) << "a second skill of one name is refused";
  EXPECT_TRUE(model->libraryError().has_value());
  EXPECT_EQ(model->selectedSkillID(), selected) << "a failed save changes neither selection nor pane";
}

TEST_F(ModelLibrary, ASkillSavedButNotReadBackStillClosesTheEditorAndSaysWhy) {
  // An unclosed JSON array makes reading the presets fail, while the skill itself can still be
  // written.
  testing::writeFile(homes.dataRoot() / "presets.json", "[ broken");
  QString reloadFailure;
  // The expected message is taken from the same failure in PresetStore, so the test does not
  // depend on the parser's wording.
  try {
    PresetStore(homes.dataRoot()).list({});
  } catch (const std::exception& error) {
    reloadFailure = UserFacingText::error(error);
  }

  EXPECT_TRUE(model->saveSkill(newSkill("gamma"))) << "the skill is in the library";
  EXPECT_EQ(model->libraryError(), reloadFailure);
  ASSERT_TRUE(model->selectedSkillID().has_value());
  // The new id is not known here, so it is told apart by being neither of the two older ones.
  EXPECT_NE(*model->selectedSkillID(), QString::fromStdString(alpha.id)) << "the saved skill is selected";
  EXPECT_NE(*model->selectedSkillID(), QString::fromStdString(beta.id));
}

TEST_F(ModelLibrary, RemovingCountsEachSkillOnceAndKeepsTheSelectionShown) {
  model->setSelectedSkillID(QString::fromStdString(alpha.id));
  // The same entry is given twice, but the result is a set and the message must say 1, not 2.
  EXPECT_EQ(model->removeSkills({alpha, alpha}), std::set<std::string>{alpha.id});
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"已从技能库移除 %@ 个技能；已部署的项目文件保持不变"_s, {u"1"_s}));
  // The selection passes to the remaining skill and its document is shown without a separate load
  // call.
  EXPECT_EQ(model->selectedSkillID(), QString::fromStdString(beta.id));
  EXPECT_EQ(model->selectedSkillDocument(), QString::fromStdString(testing::skillDocument("beta")));

  // With the last skill gone there is nothing to move to, so selection and pane end up empty and
  // no error is set.
  model->removeSkills({beta});
  EXPECT_FALSE(model->selectedSkillID().has_value());
  EXPECT_TRUE(model->selectedSkillDocument().isEmpty());
  EXPECT_FALSE(model->skillRemovalError().has_value());
}

TEST(ModelLibraryCounts, OnlyExactlyBlockedEntriesCount) {
  const testing::ModelHomes homes;
  // The three entries differ in their integrity word; "Blocked" with a capital is not counted, so
  // the total is 1.
  SkillEntry blocked = testing::skillEntry("a/blocked", "blocked");
  blocked.integrity = "blocked";
  SkillEntry capital = testing::skillEntry("a/capital", "capital");
  capital.integrity = "Blocked";
  SkillEntry fine = testing::skillEntry("a/fine", "fine");
  fine.integrity = "verified";
  const auto model = homes.model(testing::snapshotWith({blocked, capital, fine}));
  EXPECT_EQ(model->blockedCount(), 1);

  // Nothing was hidden in this test; the message is the same all the same.
  model->restoreHiddenSkills();
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"已恢复隐藏的来源条目"_s));
  EXPECT_FALSE(model->selectedSourcePreview().has_value());
}

}  // namespace
}  // namespace lumarc
