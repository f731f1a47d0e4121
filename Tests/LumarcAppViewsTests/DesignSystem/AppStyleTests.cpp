// The controls whose Fusion look fades into the dark palette: each must show an edge of at least 3:1 against
// the window in both appearances (an unticked check box, the chosen tab, a scroll bar's thumb, a pressed
// segment). Their texts are
// left empty so that only the control itself is measured.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcAppViewsTests/TestSupport/Contrast.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using testing::contrast;

// The strongest contrast any pixel of `area` (in the window's coordinates) has against the window's colour.
double strongestEdge(QWidget& window, const QRect& area, ColorScheme scheme) {
  return testing::strongestContrast(window, area, SystemColor::windowBackground.resolved(scheme));
}

struct ControlCase {
  const char* name;
  // Builds the control in `window` and returns the part to measure, in the window's coordinates.
  std::function<QRect(QWidget& window)> build;
};

TEST(AppStyle, UntickedBoxesChosenTabsAndPressedSegmentsKeepAVisibleEdge) {
  const std::vector<ControlCase> cases = {
      {"unticked check box",
       [](QWidget& window) {
         auto* box = new QCheckBox(&window);
         window.layout()->addWidget(box);
         window.show();
         QStyleOptionButton option;
         option.initFrom(box);
         const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
         return QRect(box->mapTo(&window, indicator.topLeft()), indicator.size());
       }},
      {"chosen tab",
       [](QWidget& window) {
         auto* bar = new QTabBar(&window);
         bar->addTab(QString());
         bar->addTab(QString());
         bar->setCurrentIndex(0);
         window.layout()->addWidget(bar);
         window.show();
         const QRect tab = bar->tabRect(0);
         return QRect(bar->mapTo(&window, tab.topLeft()), tab.size());
       }},
      {"scroll bar thumb",
       [](QWidget& window) {
         auto* bar = new QScrollBar(Qt::Vertical, &window);
         bar->setRange(0, 100);
         bar->setPageStep(20);
         bar->setMinimumHeight(70);
         window.layout()->addWidget(bar);
         window.show();
         QStyleOptionSlider option;
         option.initFrom(bar);
         option.orientation = Qt::Vertical;
         option.minimum = bar->minimum();
         option.maximum = bar->maximum();
         option.pageStep = bar->pageStep();
         option.sliderPosition = bar->sliderPosition();
         option.sliderValue = bar->value();
         // The thumb alone: the arrows beside it are drawn dark enough in any style.
         const QRect thumb =
             bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
         return QRect(bar->mapTo(&window, thumb.topLeft()), thumb.size());
       }},
      {"pressed segment",
       [](QWidget& window) {
         auto* segment = new QPushButton(&window);
         segment->setCheckable(true);
         segment->setChecked(true);
         segment->setMinimumSize(80, 30);
         window.layout()->addWidget(segment);
         window.show();
         return segment->geometry();
       }},
  };
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    for (const ControlCase& test : cases) {
      QWidget window;
      new QVBoxLayout(&window);
      window.resize(200, 80);
      const QRect area = test.build(window);
      QCoreApplication::processEvents();
      EXPECT_GE(strongestEdge(window, area, scheme), 3.0) << test.name << " in " << testing::nameOf(scheme);
    }
  }
}

// A framed field's text keeps clear of its frame: the first drawn column of its text stands well inside the
// field, and the field is a few pixels taller than its line.
TEST(AppStyle, FramedLineEditsLeaveRoomAroundTheirText) {
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(QStringLiteral("MMMM"), &window);
    edit->setCursorPosition(0);
    layout->addWidget(edit);
    window.resize(200, edit->sizeHint().height());
    window.show();
    QCoreApplication::processEvents();
    const QImage image = testing::rendered(*edit);
    const QColor base = edit->palette().color(QPalette::Base);
    // Past the frame (two pixels in Fusion), the first column where the text shows.
    int first = -1;
    for (int x = 3; x < image.width() && first < 0; ++x) {
      for (int y = 3; y < image.height() - 3; ++y) {
        if (contrast(image.pixelColor(x, y), base) > 2) {
          first = x;
          break;
        }
      }
    }
    EXPECT_GE(first, 8) << testing::nameOf(scheme);
    EXPECT_GE(edit->height() - edit->fontMetrics().height(), 12) << testing::nameOf(scheme);
  }
}

}  // namespace
}  // namespace lumarc
