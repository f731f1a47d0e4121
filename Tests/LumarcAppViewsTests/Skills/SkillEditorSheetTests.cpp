// The skill editor sheet over the skills page: saving with Ctrl+S, the question before unsaved edits are
// dropped, and a refused slug that keeps the draft and leaves the library as it was.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Skills/SkillEditorSheet.hpp"
#include "LumarcAppViewsTests/Skills/SkillsFixture.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

class SkillEditor : public testing::SkillsFixture {
 protected:
  SkillEditorSheet& openNew() {
    QTest::keyClick(&window->window(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_NE(page->editor(), nullptr);
    // The sheet is the active window, as it is for the user: its shortcuts work there.
    QApplication::setActiveWindow(page->editor());
    EXPECT_TRUE(QTest::qWaitForWindowActive(page->editor()));
    return *page->editor();
  }
  QLineEdit& slug(SkillEditorSheet& sheet) { return *sheet.findChild<QLineEdit*>(u"skills.editor.slug"_s); }
  QPlainTextEdit& document(SkillEditorSheet& sheet) {
    return *sheet.findChild<QPlainTextEdit*>(u"skills.editor.document"_s);
  }
};

TEST_F(SkillEditor, ANewSkillIsSavedWithCtrlSAndSelected) {
  SkillEditorSheet& sheet = openNew();
  EXPECT_EQ(sheet.findChild<TokenLabel*>(u"skills.editor.title"_s)->text(), u"新增技能"_s);
  EXPECT_FALSE(sheet.canSave()) << "no slug yet";
  QTest::keyClicks(&slug(sheet), u"demo-skill"_s);
  QTest::keyClick(&document(sheet), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(&document(sheet), u"Steps."_s);
  QTest::keyClick(&document(sheet), Qt::Key_Return);
  EXPECT_TRUE(sheet.isVisible()) << "Return in the document is a line break";
  testing::saveScreenshots(sheet, u"skills-editor"_s, sheet.size());
  QTest::keyClick(&document(sheet), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(page->editor(), nullptr);
  EXPECT_EQ(model->selectedSkillID(), u"personal/demo-skill"_s);
  EXPECT_EQ(model->actionMessage().key(), u"已保存技能 %@；项目更新仍需生成计划"_s);
}

TEST_F(SkillEditor, UnsavedEditsAreKeptUnlessTheUserDropsThem) {
  SkillEditorSheet& sheet = openNew();
  QTest::keyClick(&document(sheet), Qt::Key_X);
  EXPECT_TRUE(sheet.hasUnsavedChanges());
  int asked = 0;
  {
    const ConfirmationDialog::StandIn keepEditing([&](const ConfirmationRequest& request) {
      ++asked;
      EXPECT_EQ(request.title, u"放弃未保存的修改？"_s);
      EXPECT_EQ(request.cancel, u"继续编辑"_s);
      return false;
    });
    QTest::keyClick(&document(sheet), Qt::Key_Escape);
  }
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(page->editor(), &sheet);
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_NE(sheet.draft().document, SkillsView::newSkillTemplate());

  // The character deleted again: nothing is unsaved, and Esc closes at once.
  QTest::keyClick(&document(sheet), Qt::Key_Backspace);
  EXPECT_FALSE(sheet.hasUnsavedChanges());
  {
    const ConfirmationDialog::StandIn never([&](const ConfirmationRequest&) {
      ADD_FAILURE() << "nothing to ask about";
      return true;
    });
    QTest::keyClick(&document(sheet), Qt::Key_Escape);
  }
  EXPECT_EQ(page->editor(), nullptr);
}

TEST_F(SkillEditor, ARefusedSlugKeepsTheDraftAndTheLibrary) {
  const testing::TreeSnapshot library = testing::TreeSnapshot::of(homes.paths().libraryRoot());
  SkillEditorSheet& sheet = openNew();
  QTest::keyClicks(&slug(sheet), u"Demo Skill"_s);
  // Saved from the slug field, where the keyboard still is.
  QTest::keyClick(&slug(sheet), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(page->editor(), &sheet);
  ASSERT_TRUE(model->libraryError().has_value());
  auto* error = sheet.findChild<TokenLabel*>(u"skills.editor.error"_s);
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), *model->libraryError());
  EXPECT_EQ(sheet.draft().slug, "Demo Skill");
  EXPECT_EQ(testing::TreeSnapshot::of(homes.paths().libraryRoot()), library);
  EXPECT_FALSE(window->find<TokenLabel>(u"skills.error"_s)->isVisible()) << "the sheet shows the error itself";
  testing::saveScreenshots(sheet, u"skills-editor-refused"_s, sheet.size());
}

TEST_F(SkillEditor, EveryTextIsWholeInBothLanguagesAndAppearances) {
  // Closing a sheet with a typed slug asks first; the answer here drops it.
  const ConfirmationDialog::StandIn drop([](const ConfirmationRequest&) { return true; });
  // Each sheet closed hands the keyboard back to the window, where Ctrl+N opens the next one.
  const auto openAgain = [&]() -> SkillEditorSheet& {
    QApplication::setActiveWindow(&window->window());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window->window()));
    return openNew();
  };
  window->expectSheetTextWhole([&] { return &openAgain(); }, u"skills-editor"_s);
  window->expectSheetTextWhole(
      [&] {
        SkillEditorSheet& sheet = openAgain();
        QTest::keyClicks(&slug(sheet), u"Demo Skill"_s);
        QTest::keyClick(&slug(sheet), Qt::Key_S, Qt::ControlModifier);
        return &sheet;
      },
      u"skills-editor-refused"_s);
  clickRow("beta");
  window->expectSheetTextWhole(
      [&] {
        window->find<QPushButton>(u"skills.detail.edit"_s)->click();
        return page->editor();
      },
      u"skills-editor-copy"_s);
}

TEST_F(SkillEditor, ASkillOfAnotherSourceIsCopied) {
  clickRow("beta");
  window->find<QPushButton>(u"skills.detail.edit"_s)->click();
  ASSERT_NE(page->editor(), nullptr);
  SkillEditorSheet& sheet = *page->editor();
  EXPECT_EQ(sheet.findChild<TokenLabel*>(u"skills.editor.title"_s)->text(), u"复制并编辑"_s);
  EXPECT_NE(sheet.findChild<TokenLabel*>(u"skills.editor.copyNotice"_s), nullptr);
  EXPECT_TRUE(slug(sheet).isEnabled());
  sheet.reject();
}

}  // namespace
}  // namespace lumarc
