// Every page that scrolls keeps its place when the button the user just pressed turns off (as every action
// does while the model works) or goes: the keyboard focus passes on to the next button, far down the page,
// but the page is not scrolled there behind the user's back.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <utility>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcAppViewsTests/TestSupport/ModelWindow.hpp"
#include "LumarcAppViewsTests/TestSupport/RealContent.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// The area the page scrolls in: the tallest shown one that has something to scroll.
QScrollArea* pageScroller(QWidget& window) {
  QScrollArea* tallest = nullptr;
  for (QScrollArea* area : window.findChildren<QScrollArea*>()) {
    if (!area->isVisibleTo(&window) || area->verticalScrollBar()->maximum() == 0 || area->widget() == nullptr) continue;
    if (tallest == nullptr || area->viewport()->height() > tallest->viewport()->height()) tallest = area;
  }
  return tallest;
}

// The last button wholly in view that a focus can rest on, with some such button below the view after it.
QAbstractButton* lastButtonInView(QScrollArea& area) {
  QAbstractButton* last = nullptr;
  bool anyBelow = false;
  const QRect view = area.viewport()->rect();
  for (QAbstractButton* button : area.widget()->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(area.widget()) || !button->isEnabled() || !(button->focusPolicy() & Qt::TabFocus))
      continue;
    const QRect shown(button->mapTo(area.viewport(), QPoint(0, 0)), button->size());
    if (view.contains(shown)) {
      if (last == nullptr || shown.top() >= last->mapTo(area.viewport(), QPoint(0, 0)).y()) last = button;
    } else if (shown.top() >= view.bottom()) {
      anyBelow = true;
    }
  }
  return anyBelow ? last : nullptr;
}

TEST(PageScrollSteadiness, APageStaysWhereItIsWhenItsFocusedButtonTurnsOff) {
  const std::pair<NavigationItem, const char*> pages[] = {
      {NavigationItem::mcp, "MCP"},         {NavigationItem::globalConfiguration, "user level"},
      {NavigationItem::plugins, "plugins"}, {NavigationItem::sources, "sources"},
      {NavigationItem::settings, "settings"}, {NavigationItem::presets, "presets"}};
  for (const auto& [page, pageName] : pages) {
    SCOPED_TRACE(pageName);
    testing::RealContent content;
    content.model().setSection(page);
    testing::ModelWindow window(content.model(), page);
    content.selectEverything();
    window.preferences().setLanguage(AppLanguage::english);
    window.window().resize(testing::kWindowSizes.front());
    testing::settleLayouts();
    QScrollArea* area = pageScroller(window.window());
    // A page that holds all it has in the window has nowhere to jump to.
    if (area == nullptr) continue;
    area->verticalScrollBar()->setValue(0);
    QAbstractButton* button = lastButtonInView(*area);
    if (button == nullptr) continue;
    SCOPED_TRACE(button->objectName().toStdString() + " " + button->text().toStdString());
    button->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(button->hasFocus());
    const int before = area->verticalScrollBar()->value();
    button->setEnabled(false);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), button) << "the focus passes on";
    EXPECT_EQ(area->verticalScrollBar()->value(), before) << "the page jumped";
  }
}

}  // namespace
}  // namespace lumarc
