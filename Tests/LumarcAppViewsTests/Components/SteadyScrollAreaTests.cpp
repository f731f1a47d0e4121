// A scroll area the page scrolls in keeps its place when the focus leaves a button that is turned off or
// hidden, and still follows the user's Tab to the next button.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

#include "LumarcApp/Views/Components/SteadyScrollArea.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(SteadyScrollArea, StaysWhereItIsUnlessTheUserTabsOn) {
  struct Case {
    const char* what;
    std::function<void(QPushButton& top)> leave;
    bool follows;  // the view moves to the button that takes the focus
  };
  const std::vector<Case> cases = {
      {"the focused button is turned off", [](QPushButton& top) { top.setEnabled(false); }, false},
      {"the focused button is hidden", [](QPushButton& top) { top.hide(); }, false},
      {"the user presses Tab", [](QPushButton& top) { QTest::keyClick(&top, Qt::Key_Tab); }, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    SteadyScrollArea area;
    area.resize(300, 200);
    auto content = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(content.get());
    auto* top = new QPushButton(u"top"_s, content.get());
    column->addWidget(top);
    // Nothing to take the focus until far below the view.
    column->addSpacing(1000);
    auto* far = new QPushButton(u"far"_s, content.get());
    column->addWidget(far);
    area.setWidget(content.release());
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    top->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(top->hasFocus());
    ASSERT_EQ(area.verticalScrollBar()->value(), 0);

    test.leave(*top);
    EXPECT_TRUE(far->hasFocus()) << "the focus moves on either way";
    EXPECT_EQ(area.verticalScrollBar()->value() > 0, test.follows) << area.verticalScrollBar()->value();
  }
}

}  // namespace
}  // namespace lumarc
