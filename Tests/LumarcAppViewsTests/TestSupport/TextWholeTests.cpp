// The text check itself: it must find each kind of cut or hidden text, and pass texts that are whole or cut
// on purpose with their whole text in a tooltip.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <functional>

#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kLong = u"A sentence long enough to need far more room than it is given"_s;

// One layout and the verdict it must get. The builder only adds children; the test owns, sizes and
// shows the window.
struct CheckCase {
  const char* name;
  std::function<void(QWidget&)> build;  // children of a 400×200 window, placed by hand
  QString expected;                     // part of the one fault expected; empty: whole
};

// Passes the parent as the last constructor argument, so it suits only widget classes that take it
// there. The parent owns the result, and the returned pointer is good only as long as the window.
template <class Widget, class... Arguments>
Widget* place(QWidget& parent, QRect geometry, Arguments&&... arguments) {
  auto* widget = new Widget(std::forward<Arguments>(arguments)..., &parent);
  widget->setGeometry(geometry);
  return widget;
}

// Gives each case a fresh window, so no fault can come from an earlier layout.
TEST(TextWhole, FindsEachKindOfCutOrHiddenTextAndPassesWholeOnes) {
  const std::vector<CheckCase> cases = {
      {"a label wide enough", [](QWidget& w) { place<QLabel>(w, {0, 0, 400, 30}, u"Projects"_s); }, {}},
      {"a label narrower than its text", [](QWidget& w) { place<QLabel>(w, {0, 0, 60, 30}, kLong); }, u"needs"_s},
      {"a wrapping label shorter than its lines",
       [](QWidget& w) { place<QLabel>(w, {0, 0, 120, 24}, kLong)->setWordWrap(true); }, u"needs"_s},
      {"a wrapping label tall enough",
       [](QWidget& w) { place<QLabel>(w, {0, 0, 120, 190}, kLong)->setWordWrap(true); }, {}},
      {"a button narrower than its text",
       [](QWidget& w) { place<QPushButton>(w, {0, 0, 50, 30}, u"Preview changes"_s); }, u"QPushButton"_s},
      {"a check box narrower than its text",
       [](QWidget& w) { place<QCheckBox>(w, {0, 0, 60, 30}, u"Claude Code"_s); }, u"QCheckBox"_s},
      {"two texts on top of each other",
       [](QWidget& w) {
         place<QLabel>(w, {0, 0, 200, 30}, u"Edit"_s);
         // The labels' areas overlapping would not be enough, since the check compares drawn
         // texts. Both are left-aligned, so this one starts at x 10, before the end of the word
         // that starts at x 0.
         place<QLabel>(w, {10, 5, 200, 30}, u"Remove"_s);
       },
       u"overlaps"_s},
      {"a text beyond its card's edge",
       [](QWidget& w) {
         auto* card = place<QWidget>(w, {0, 0, 100, 60});
         // The label has ample room for its word, so its own size is no fault. It starts at 60 in
         // a card 100 wide, and the word runs past the 40 pixels left.
         place<QLabel>(*card, {60, 0, 120, 30}, u"Badge"_s);
       },
       u"cut off"_s},
      {"a long text cut on purpose, whole in its tooltip",
       [](QWidget& w) { place<OneLineLabel>(w, {0, 0, 80, 30}, kLong, AppFont::body(), AppColor::ink); }, {}},
      {"a badge that keeps its text",
       [](QWidget& w) { place<StatusBadge>(w, {0, 0, 200, 30}, u"Applied"_s, BadgeTone::positive); }, {}},
      {"a tab narrower than its text",
       [](QWidget& w) {
         auto* bar = place<QTabBar>(w, {0, 0, 400, 40});
         bar->addTab(u"AGENTS Fragment"_s);
         bar->setElideMode(Qt::ElideRight);
         // Forces the tab far below its text's width, while the bar stays wide enough that the tab
         // does not also pass its edge.
         bar->setStyleSheet(u"QTabBar::tab { width: 40px; }"_s);
       },
       u"tab needs"_s},
  };
  for (const CheckCase& test : cases) {
    QWidget window;
    window.resize(400, 200);
    test.build(window);
    // Shown after building, because a child added to a window already visible would stay hidden
    // and be skipped by the check.
    window.show();
    const QStringList faults = testing::textFaults(window);
    if (test.expected.isEmpty()) {
      EXPECT_TRUE(faults.isEmpty()) << test.name << ": " << faults.join(u"; "_s).toStdString();
    } else {
      // Exactly one fault is asked for, so reporting the same text twice fails as well. It has to
      // be the stopping form, since the next line reads the first element.
      ASSERT_EQ(faults.size(), 1) << test.name << ": " << faults.join(u"; "_s).toStdString();
      EXPECT_TRUE(faults[0].contains(test.expected)) << test.name << ": " << faults[0].toStdString();
    }
  }
}

// Runs one layout in both directions with only vertical scrolling allowed, so the same distance
// must pass downwards and fail sideways.
TEST(TextWhole, TextBelowAScrollAreasFoldIsReachableButNotTextBeyondItsSide) {
  for (const bool sideways : {false, true}) {
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    // Three times the area's 300 pixels in the direction under test, with the label 700 along it,
    // well outside the first view.
    content->setFixedSize(sideways ? QSize(900, 100) : QSize(200, 900));
    auto* label = new QLabel(u"Far away"_s, content);
    label->setGeometry(sideways ? QRect(700, 10, 150, 30) : QRect(10, 700, 150, 30));
    // The area takes ownership of the content, and the label goes with it.
    area.setWidget(content);
    area.resize(300, 300);
    area.show();
    // Brings the label into view in the downward round. The sideways round is left unscrolled,
    // with the label beyond the right edge.
    if (!sideways) area.ensureWidgetVisible(label);
    const QStringList faults = testing::textFaults(area);
    EXPECT_EQ(faults.isEmpty(), !sideways) << faults.join(u"; "_s).toStdString();
  }
}

}  // namespace
}  // namespace lumarc
