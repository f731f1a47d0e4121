// Rule fragments through the application model: the templates page's search, saving and removing, and what
// a saved fragment does to the next plan.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using testing::ScopedLanguage;

// Starts each test with the built-in fragments in a home of its own. The homes belong to the base
// class, so they are destroyed after the model that works in their folders.
class ModelTemplates : public testing::ModelWorld {
 protected:
  ModelTemplates() { model = homes.model(std::nullopt); }

  // Keeps the order in which the model returns its matches, so comparing against a list checks the
  // order as well as the hits.
  std::vector<std::string> matchingIDs(const QString& text) const {
    std::vector<std::string> ids;
    for (const TemplateRecord& record : model->matchingTemplates(text)) ids.push_back(record.id);
    return ids;
  }
  // The id is left as the draft type sets it. A test that needs it reads it from the draft, since
  // saving stores the fragment under that same id.
  static TemplateEditorDraft draft(std::string title, std::string body, std::string purpose = "") {
    TemplateEditorDraft result;
    result.title = std::move(title);
    result.body = std::move(body);
    result.purpose = std::move(purpose);
    return result;
  }
  fs::path templatesFile() const { return homes.dataRoot() / "templates.json"; }

  std::unique_ptr<AppModel> model;
};

using IDs = std::vector<std::string>;

// The one saved fragment has a different word in each text, so each query shows which text is
// searched: "cafe" finds the title, "tests" the body and "FUR" the purpose "für alle".
TEST_F(ModelTemplates, SearchTrimsAndIgnoresCaseAndAccentsInTheShownTexts) {
  ASSERT_TRUE(model->saveTemplate(draft("Café Rules", "Write TESTS first.", "für alle")));
  // Saving selects the new fragment, so the selection gives its id. It is listed last, after the
  // three built-in ones.
  const std::string own = model->selectedTemplateID().toStdString();
  const IDs all = {"base-zh", "engineering", "ui-craft", own};
  struct Case {
    QString query;
    IDs expected;
  };
  // A query of blanks alone is empty after trimming and matches everything, while one that fits
  // nothing gives an empty list.
  const std::vector<Case> cases = {
      {u" \n\t "_s, all},
      {u"  cafe "_s, {own}},
      {u"CAFÉ"_s, {own}},
      {u"tests"_s, {own}},
      {u"FUR"_s, {own}},
      {u"工程质量"_s, {"engineering"}},
      {u"no such text anywhere"_s, {}},
  };
  for (const Case& item : cases) EXPECT_EQ(matchingIDs(item.query), item.expected) << item.query.toStdString();

  // The language change lasts as long as this object, so the query below is compared with the
  // translated title instead of the Chinese one.
  const ScopedLanguage english(AppLanguage::english);
  EXPECT_EQ(matchingIDs(u"chinese collaboration"_s), IDs{"base-zh"}) << "the shown English title";
}

// Saving and writing are separate steps. The fragment is only stored at first, then it is switched
// on for the project, planned, and written once the plan is approved.
TEST_F(ModelTemplates, SavingStoresSelectsAndReachesTheNextPlan) {
  const SkillEntry skill = addPersonalSkill("writer");
  fs::create_directories(projectFolder("alpha"));
  ASSERT_TRUE(model->registerProject(projectFolder("alpha")));

  const TemplateEditorDraft written = draft("Release notes", "Every change gets a line in CHANGES.md.\n");
  ASSERT_TRUE(model->saveTemplate(written)) << model->templateError().value_or(u""_s).toStdString();
  EXPECT_EQ(model->selectedTemplateID(), QString::fromStdString(written.id));
  EXPECT_EQ(model->snapshot().templates.back().id, written.id) << "listed after the built-in fragments";
  EXPECT_TRUE(model->snapshot().templates.back().isLocal);
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"片段已保存；项目更新仍需预览和批准。"_s));
  EXPECT_FALSE(fs::exists(projectFolder("alpha") / "AGENTS.md")) << "nothing reaches a project";

  // Without this the fragment would be in the library but not in the project's draft, and the plan
  // would not contain its text.
  model->toggleInstructionID(written.id);
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << model->actionMessage().key().toStdString();
  // Looks for the sentence instead of comparing the whole file, because writing adds markers
  // around a fragment.
  EXPECT_NE(testing::readFile(projectFolder("alpha") / "AGENTS.md").find("Every change gets a line in CHANGES.md."),
            std::string::npos);
}

// Each refusal must leave five things alone: the stored file, the snapshot, the selection, the
// action message and, by that, what the user sees outside the error field. The values to compare
// with are taken after one valid save, so a refused save that cleared or rewrote something would
// show.
TEST_F(ModelTemplates, RefusedSavesAndRemovalsChangeOnlyTheErrorField) {
  ASSERT_TRUE(model->saveTemplate(draft("Mine", "Body")));
  const std::string stored = testing::readFile(templatesFile());
  const AppSnapshot snapshot = model->snapshot();
  const QString selected = model->selectedTemplateID();
  struct Case {
    const char* what;
    TemplateEditorDraft draft;
    QString error;
  };
  // Titles are compared trimmed and without regard to case: "   " counts as no title and " MINE "
  // collides with "Mine". A body is refused if it contains marker text anywhere, since that would
  // be confused with the markers added on writing.
  for (const Case& item : {Case{"no title", draft("   ", "Body"), u"请填写片段名称。"_s},
                           Case{"a title in use", draft(" MINE ", "Other"), u"已有同名片段，请换一个名称。"_s},
                           Case{"a marker", draft("New", "a lumarc:end b"),
                                u"正文中不用填写起止标记，请移除标记后保存；鸾匣会在写入时自动添加。"_s}}) {
    QSignalSpy messages(model.get(), &AppModel::actionMessageChanged);
    EXPECT_FALSE(model->saveTemplate(item.draft)) << item.what;
    EXPECT_EQ(model->templateError(), item.error) << item.what;
    EXPECT_EQ(messages.count(), 0) << item.what;
    EXPECT_EQ(model->snapshot(), snapshot) << item.what;
    EXPECT_EQ(model->selectedTemplateID(), selected) << item.what;
    EXPECT_EQ(testing::readFile(templatesFile()), stored) << item.what;
  }

  // No stored fragment has this id, as when another window removed it first. The removal reports
  // that and doesn't rewrite the file.
  model->removeTemplate(TemplateRecord{"gone-elsewhere", "", "", "", true});
  EXPECT_EQ(model->templateError(), u"这个片段已删除，请重新选择。"_s);
  EXPECT_EQ(testing::readFile(templatesFile()), stored);

  testing::writeFile(templatesFile(), "[broken");
  EXPECT_FALSE(model->saveTemplate(draft("Other", "Body")));
  EXPECT_EQ(model->templateError(), u"本机片段库无法读取，请检查数据文件后重试。"_s);
  // The model still holds this record in memory, so the refusal comes from the unreadable file and
  // not from an unknown id.
  model->removeTemplate(model->snapshot().templates.front());
  EXPECT_EQ(model->templateError(), u"本机片段库无法读取，请检查数据文件后重试。"_s);
  EXPECT_EQ(testing::readFile(templatesFile()), "[broken") << "a damaged file is never overwritten";
}

// The built-in order is base-zh, engineering, ui-craft. Index 1 is therefore the selected
// fragment, and after its removal the selection falls back to the first one left, base-zh.
TEST_F(ModelTemplates, RemovingSelectsTheFirstRemainingAndTheLastLeavesNoSelection) {
  model->setSelectedTemplateID(u"engineering"_s);
  model->removeTemplate(model->snapshot().templates.at(1));
  EXPECT_EQ(model->selectedTemplateID(), u"base-zh"_s);
  EXPECT_EQ(model->actionMessage(), LocalizedText(u"片段已删除；已写入项目的规则保持不变。"_s));
  while (!model->snapshot().templates.empty()) model->removeTemplate(model->snapshot().templates.front());
  // An emptied library gives an empty selection, not the id of the fragment removed last.
  EXPECT_EQ(model->selectedTemplateID(), u""_s);
  EXPECT_FALSE(model->templateError().has_value());
}

}  // namespace
}  // namespace lumarc
