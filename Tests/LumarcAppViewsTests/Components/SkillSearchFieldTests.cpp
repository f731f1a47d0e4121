/*
 * Drives the search field as a user would, with keys and clicks, and checks its look, its text and
 * its traffic with the model. Text travels both ways: an edit goes out through queryEdited to the
 * model, and a change in the model comes back through setQuery. The count of model writes shows
 * that this loop does not feed itself. Each test builds its own page, whose focus starts outside
 * the field, so a later focus is the result of the step under test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "LumarcApp/Views/Components/SkillSearchField.hpp"
#include "LumarcApp/Views/Components/SymbolButton.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/FakeModels.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::FakeQueryModel;
using testing::pixel;
using testing::rendered;

// A page holding the field and another control to click away to, wired to a stand-in model as the window
// wires it to the application model.
struct SearchPage {
  SearchPage() {
    auto* column = new QVBoxLayout(&window);
    field = new SkillSearchField;
    elsewhere = new QLineEdit;
    elsewhere->setObjectName(u"elsewhere"_s);
    column->addWidget(field);
    column->addWidget(elsewhere);
    // The two connections form a loop: an edit updates the model, whose change signal may call
    // setQuery on the same field. setQuery must therefore not emit queryEdited, or each change
    // would be written again.
    QObject::connect(&model, &FakeQueryModel::queryChanged, field, &SkillSearchField::setQuery);
    QObject::connect(field, &SkillSearchField::queryEdited, &model, &FakeQueryModel::updateQuery);
    // Keyboard focus needs an active window, so the page is shown and activated before the focus
    // is set. EXPECT is used because the ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_TRUE(testing::showActive(window, {480, 120}));
    elsewhere->setFocus();
  }

  QWidget window;
  FakeQueryModel model;
  // Both widgets belong to the window once the layout takes them in, so these pointers are valid
  // only as long as the window and are not deleted here.
  SkillSearchField* field;
  QLineEdit* elsewhere;
};

TEST(SkillSearchField, CtrlFFocusesTheFieldAndTurnsItsBorderIntoTwoPixelsOfAccent) {
  SearchPage page;
  SkillSearchField& field = *page.field;
  // Columns 0, 1 and 2 of one row at mid-height tell the border's width: unfocused, only column 0
  // is coloured; focused, columns 0 and 1 are.
  const int middle = field.height() / 2;
  const QColor accent = AppColor::accent.resolved(ColorScheme::light);
  const QColor border = SystemColor::fieldEdge.resolved(ColorScheme::light);
  const QColor background = SystemColor::windowBackground.resolved(ColorScheme::light);
  EXPECT_FALSE(field.isFocused());
  QImage image = rendered(field);
  EXPECT_EQ(pixel(image, {0, middle}), border);
  EXPECT_EQ(pixel(image, {1, middle}), background);

  // The key goes to the window while the other control has the focus, so it is the shortcut and
  // not the field's own key handling that answers.
  QTest::keyClick(&page.window, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(field.isFocused());
  EXPECT_EQ(QApplication::focusWidget(), field.textField());
  image = rendered(field);
  EXPECT_EQ(pixel(image, {0, middle}), accent);
  EXPECT_EQ(pixel(image, {1, middle}), accent);
  EXPECT_EQ(pixel(image, {2, middle}), background);
  EXPECT_EQ(page.model.writes(), 0) << "focusing changes no text";

  // Clicking elsewhere gives the one-pixel border back.
  QTest::mouseClick(page.elsewhere, Qt::LeftButton);
  EXPECT_FALSE(field.isFocused());
  EXPECT_EQ(pixel(rendered(field), {1, middle}), background);

  // The magnifier button does what the shortcut does.
  QTest::mouseClick(field.focusButton(), Qt::LeftButton);
  EXPECT_TRUE(field.isFocused());
}

TEST(SkillSearchField, ASingleSpaceShowsTheClearButtonAndClearingRefocusesTheField) {
  SearchPage page;
  SkillSearchField& field = *page.field;
  EXPECT_FALSE(field.clearButton()->isVisible()) << "an empty query has no clear button";

  QTest::keyClicks(field.textField(), u" "_s);
  EXPECT_EQ(page.model.query(), u" "_s) << "the text goes to the model untrimmed";
  EXPECT_EQ(page.model.writes(), 1);
  EXPECT_TRUE(field.clearButton()->isVisible());

  // Three letters are three writes, which with the earlier space makes 4; a delayed or merged
  // update would give a lower count.
  QTest::keyClicks(field.textField(), u"git"_s);
  EXPECT_EQ(page.model.query(), u" git"_s);
  EXPECT_EQ(page.model.writes(), 4) << "every keystroke reaches the model at once";

  // The focus is moved away first, as otherwise the last check would pass even if clearing left
  // the focus alone.
  page.elsewhere->setFocus();
  QTest::mouseClick(field.clearButton(), Qt::LeftButton);
  EXPECT_EQ(page.model.query(), QString());
  // Clearing is a single write: 4 before, 5 after.
  EXPECT_EQ(page.model.writes(), 5);
  EXPECT_FALSE(field.clearButton()->isVisible());
  EXPECT_TRUE(field.isFocused()) << "the cursor stays in the field";
}

TEST(SkillSearchField, ShowsWhatTheModelHoldsWithoutWritingItBack) {
  SearchPage page;
  SkillSearchField& field = *page.field;
  // The spy counts what the field emits and writes() what the model receives, so an echo would
  // show on either side.
  QSignalSpy edits(&field, &SkillSearchField::queryEdited);
  page.model.changeFromElsewhere(u"review"_s);
  EXPECT_EQ(field.query(), u"review"_s);
  EXPECT_TRUE(field.clearButton()->isVisible());
  // The model empties the query on its own (after saving a skill).
  page.model.changeFromElsewhere(QString());
  EXPECT_EQ(field.query(), QString());
  EXPECT_FALSE(field.clearButton()->isVisible());
  EXPECT_EQ(edits.count(), 0);
  EXPECT_EQ(page.model.writes(), 0);
}

TEST(SkillSearchField, IdentifiersStayAndTextsFollowTheLanguage) {
  SearchPage page;
  SkillSearchField& field = *page.field;
  EXPECT_EQ(field.textField()->objectName(), u"skills.search"_s);
  EXPECT_EQ(field.focusButton()->objectName(), u"skills.search.focus"_s);
  EXPECT_EQ(field.clearButton()->objectName(), u"skills.search.clear"_s);
  EXPECT_EQ(field.focusAction()->shortcut(), QKeySequence(u"Ctrl+F"_s));

  struct Texts {
    QString placeholder;
    QString focusName;
    QString focusTip;
    QString clearName;
    QString clearTip;
    // Comparing the five texts as one value lets a single EXPECT_EQ cover them all.
    bool operator==(const Texts&) const = default;
  };
  // The field takes its texts anew when the change is announced, so the announcement must come
  // before they are read.
  const auto texts = [&] {
    announceLanguageChange();
    return Texts{field.textField()->placeholderText(), field.focusButton()->accessibleName(),
                 field.focusButton()->toolTip(), field.clearButton()->accessibleName(),
                 field.clearButton()->toolTip()};
  };
  {
    // The inner block ends this language before the English one begins, so the two scopes do not
    // overlap. The field itself is the same in both, which shows that its texts change in place.
    const testing::ScopedLanguage chinese(AppLanguage::chinese);
    EXPECT_EQ(texts(), (Texts{u"搜索技能、来源或路径"_s, u"搜索技能"_s, u"搜索技能（Ctrl+F）"_s, u"清空搜索"_s,
                              u"清空搜索"_s}));
  }
  const testing::ScopedLanguage english(AppLanguage::english);
  EXPECT_EQ(texts(), (Texts{u"Search skills, sources or paths"_s, u"Search skills"_s, u"Search skills (Ctrl+F)"_s,
                            u"Clear search"_s, u"Clear search"_s}));
  EXPECT_EQ(field.textField()->objectName(), u"skills.search"_s);
}

}  // namespace
}  // namespace lumarc
