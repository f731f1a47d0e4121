// The rule fragments page over the built-in fragments: search and selection, the editor it opens, and the
// delete question.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Templates/TemplateEditorSheet.hpp"
#include "LumarcApp/Views/Templates/TemplateList.hpp"
#include "LumarcApp/Views/Templates/TemplatesView.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Members are built in declaration order and destroyed in reverse, so Chinese is in force before
// the model and the view exist, and the view goes before the model it refers to. Moving a member
// breaks that.
struct Page {
  Page() : model(homes.model(std::nullopt)), view(*model) { EXPECT_TRUE(testing::showActive(view, {904, 772})); }

  // A missing widget throws, which fails the test with the name that was looked for and lets
  // callers use a reference without a null check.
  template <class Widget = QWidget>
  Widget& find(const QString& name) {
    auto* found = view.findChild<Widget*>(name);
    if (found == nullptr) throw std::runtime_error("no " + name.toStdString());
    return *found;
  }
  QLineEdit& search() { return find<QLineEdit>(u"templates.search"_s); }
  // The first call delivers ordinary posted events; with no event loop running it leaves deferred
  // deletions waiting, so the second asks for that type by name.
  void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Null when no question is open. A dialog that only awaits deletion is still found, hence
  // settle() after each answer.
  ConfirmationDialog* confirmation() { return view.findChild<ConfirmationDialog*>(u"confirmation"_s); }

  const testing::ScopedLanguage chinese{AppLanguage::chinese};
  testing::ModelHomes homes;
  std::unique_ptr<AppModel> model;
  TemplatesView view;
};

TEST(TemplatesView, SearchKeepsTheSelectionAmongTheMatches) {
  Page page;
  EXPECT_EQ(page.model->selectedTemplateID(), u"base-zh"_s);
  // The shortcut is sent to the page, not to the field, so the focus has to come from the page's
  // own handling.
  QTest::keyClick(&page.view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(page.search().hasFocus()) << "Ctrl+F focuses the search";
  QTest::keyClicks(&page.search(), u"no such words"_s);
  EXPECT_EQ(page.model->selectedTemplateID(), u""_s);
  EXPECT_TRUE(page.find(u"templates.empty"_s).isVisible());
  EXPECT_EQ(page.find<TokenLabel>(u"templates.listMessage"_s).text(), u"没有匹配的片段，换个关键词或清空搜索。"_s);
  EXPECT_TRUE(page.find(u"templates.clearSearch"_s).isVisible());
  // clear() emits textChanged but not textEdited, so the page has to react to a change made in
  // code too.
  page.search().clear();
  EXPECT_EQ(page.model->selectedTemplateID(), u"base-zh"_s) << "clearing selects the first";
}

TEST(TemplatesView, ASavedFragmentOutsideTheQueryClearsItAndIsSelected) {
  Page page;
  // Neither the title "Release" nor the body "Notes" contains this query, so the new fragment
  // would be filtered out if the query stayed.
  page.search().setText(u"工程"_s);
  page.find<QPushButton>(u"templates.create"_s).click();
  TemplateEditorSheet* editor = page.view.editor();
  ASSERT_NE(editor, nullptr);
  editor->findChild<QLineEdit*>(u"templates.editor.title"_s)->setText(u"Release"_s);
  // setText() emits only textChanged; textEdited is raised by hand to stand for typing.
  emit editor->findChild<QLineEdit*>(u"templates.editor.title"_s)->textEdited(u"Release"_s);
  editor->findChild<QPlainTextEdit*>(u"templates.editor.body"_s)->setPlainText(u"Notes"_s);
  // Read while the editor is surely alive, since settle() carries out pending deletions.
  const std::string id = editor->draft().id;
  editor->attemptSave();
  page.settle();
  EXPECT_EQ(page.search().text(), u""_s);
  EXPECT_EQ(page.model->selectedTemplateID(), QString::fromStdString(id));
  EXPECT_NO_THROW(page.find(u"templates.row."_s + QString::fromStdString(id)));
}

TEST(TemplatesView, DeletingAsksFirstAndTheLastOneLeavesTheEmptyState) {
  Page page;
  page.find<QPushButton>(u"templates.delete"_s).click();
  ASSERT_NE(page.confirmation(), nullptr);
  EXPECT_EQ(page.confirmation()->windowTitle(), u"删除这个片段？"_s);
  page.confirmation()->cancelButton()->click();
  page.settle();
  EXPECT_EQ(page.model->snapshot().templates.size(), 3u) << "先不删 keeps it";
  testing::saveScreenshots(page.view, u"templates-filled"_s, {904, 772});
  testing::expectTextWholeEverywhere(page.view, u"templates-filled"_s, testing::kPageSizes);
  // Three fragments are left after the cancelled question, so the passes expect 2, 1 and 0. No row
  // is clicked in between: the page itself must offer the next fragment for deletion.
  for (int left = 3; left > 0; --left) {
    page.find<QPushButton>(u"templates.delete"_s).click();
    ASSERT_NE(page.confirmation(), nullptr);
    page.confirmation()->destructiveButton()->click();
    page.settle();
    EXPECT_EQ(page.model->snapshot().templates.size(), static_cast<std::size_t>(left - 1));
  }
  EXPECT_TRUE(page.find(u"templates.empty"_s).isVisible());
  EXPECT_EQ(page.find<TokenLabel>(u"templates.listMessage"_s).text(), u"还没有片段，点击“新增片段”开始。"_s);
  testing::saveScreenshots(page.view, u"templates-empty"_s, {904, 772});
  testing::expectTextWholeEverywhere(page.view, u"templates-empty"_s, testing::kPageSizes);
}

TEST(TemplatesView, DeleteStaysRedInTheAppearanceShownAfterALiveSwitch) {
  Page page;
  for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
    const testing::ScopedAppearance appearance(scheme);
    // Delivers what the switch has posted before the palette is read.
    page.settle();
    // Looked up anew on each pass, so the check holds even if the switch replaced the button.
    const auto& remove = page.find<QPushButton>(u"templates.delete"_s);
    EXPECT_EQ(remove.palette().color(QPalette::Active, QPalette::ButtonText),
              SystemColor::red.resolved(scheme))
        << testing::nameOf(scheme);
  }
}

TEST(TemplatesView, ScreenshotInEnglish) {
  Page page;
  // Declared after the page, so it ends before the page's own Chinese scope and the two unwind in
  // order.
  const testing::ScopedLanguage english(AppLanguage::english);
  // sendEvent() delivers at once and takes no ownership, so the event can live on the stack.
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&page.view, &change);
  page.settle();
  EXPECT_EQ(page.find<TokenLabel>(u"templates.detail.title"_s).text(), u"Chinese collaboration"_s);
  testing::saveScreenshots(page.view, u"templates-filled-english"_s, {904, 772});
}

}  // namespace
}  // namespace lumarc
