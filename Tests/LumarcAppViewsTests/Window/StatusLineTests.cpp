// What the window says after each thing the user does on the projects page, read from the window itself:
// the status line under the page shows the model's message in the user's language, in red for a failure,
// and the next operation replaces it. A preview refused because of a hand edit inside the project's managed
// rules names the file and says how to go on.

#include <gtest/gtest.h>

#include <QLabel>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Plans/PlanConfirmation.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// The texts the window shows outside any sheet.
QStringList windowTexts(MainWindow& window) {
  QStringList texts;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->isVisible() && label->window() == &window) texts.append(label->text());
  }
  return texts;
}

void approve(testing::ProjectsWindowRig& rig) {
  PlanSheet* sheet = rig.sheet();
  ASSERT_NE(sheet, nullptr);
  QTest::mouseClick(&sheet->approveButton(), Qt::LeftButton);
  ASSERT_NE(sheet->confirmation(), nullptr);
  QTest::mouseClick(&sheet->confirmation()->confirmButton(), Qt::LeftButton);
  QApplication::processEvents();
}

struct Step {
  const char* name;
  std::function<void(testing::ProjectsWindowRig&)> act;
  // The message the window must show afterwards, in its key's words.
  std::function<LocalizedText(testing::ProjectsWindowRig&)> says;
  bool failure;
};

TEST(StatusLine, EachOperationSaysWhatHappenedWhereTheUserLooks) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);  // the rig's preferences decide the language
    const fs::path agents = rig.folder("alpha") / "AGENTS.md";
    const std::vector<Step> steps = {
        {"a folder that is gone",
         [](testing::ProjectsWindowRig& rig) {
           rig.nextFolder(rig.homes.temp / "gone");
           rig.click(u"projects.addProject"_s);
         },
         [](testing::ProjectsWindowRig&) { return LocalizedText(u"找不到项目目录，请重新选择一个本机文件夹。"_s); },
         true},
        {"registering",
         [](testing::ProjectsWindowRig& rig) {
           rig.nextFolder(rig.folder("alpha"));
           rig.click(u"projects.addProject"_s);
         },
         [](testing::ProjectsWindowRig&) { return LocalizedText(u"已添加 %@；未修改项目文件"_s, {u"alpha"_s}); },
         false},
        {"a draft edit",
         [](testing::ProjectsWindowRig& rig) {
           rig.model().toggleSkill(rig.skill);
           rig.model().toggleInstructionID("base-zh");
         },
         [](testing::ProjectsWindowRig&) { return LocalizedText(u"草稿已保存；尚未写入项目"_s); }, false},
        {"a preview", [](testing::ProjectsWindowRig& rig) { rig.click(u"projects.previewChanges"_s); },
         [](testing::ProjectsWindowRig&) { return LocalizedText(u"已生成变更计划；等待本机人工批准"_s); }, false},
        {"an approval", approve,
         [](testing::ProjectsWindowRig&) {
           return LocalizedText(u"文件已写入并核对，仍需在 AI 工具中确认加载状态。"_s);
         },
         false},
        {"nothing to change", [](testing::ProjectsWindowRig& rig) { rig.click(u"projects.previewChanges"_s); },
         [](testing::ProjectsWindowRig&) { return LocalizedText(u"没有需要写入的变更，请先调整项目草稿。"_s); },
         false},
        {"a hand edit inside the managed rules",
         [agents](testing::ProjectsWindowRig& rig) {
           std::string text = testing::readFile(agents);
           const std::size_t end = text.find("<!-- lumarc:end");
           ASSERT_NE(end, std::string::npos);
           text.insert(end, "Edited by hand.\n");
           testing::writeFile(agents, text);
           rig.click(u"projects.previewChanges"_s);
         },
         [](testing::ProjectsWindowRig&) {
           return LocalizedText(
               u"%@ 中由鸾匣维护的规则块在鸾匣之外被修改，已暂停写入。请打开这个文件核对改动：要保留的内容请移到标记之外，或把标记之间恢复原样，然后重新预览变更。"_s,
               {u"AGENTS.md"_s});
         },
         true},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.name) + (language == AppLanguage::english ? " (English)" : " (Chinese)"));
      step.act(rig);
      const QString expected = L10n::tr(step.says(rig));
      EXPECT_TRUE(windowTexts(rig.window()).contains(expected))
          << "expected \"" << expected.toStdString() << "\" among:\n"
          << windowTexts(rig.window()).join(u'\n').toStdString();
      const QString tone = step.failure ? u"window.status.failure"_s : u"window.status.message"_s;
      const auto* line = rig.window().findChild<QWidget*>(tone);
      EXPECT_TRUE(line != nullptr && line->isVisible()) << "shown as " << tone.toStdString();
      if (rig.sheet() != nullptr && std::string(step.name) == "a preview") continue;
      EXPECT_EQ(rig.sheet(), nullptr) << "no sheet stays open";
    }
    if (language == AppLanguage::english) {
      testing::saveScreenshots(rig.window(), u"window-hand-edited-rules"_s, rig.window().size());
      testing::expectTextWholeEverywhere(rig.window(), u"window-hand-edited-rules"_s);
    }
  }
}

}  // namespace
}  // namespace lumarc
