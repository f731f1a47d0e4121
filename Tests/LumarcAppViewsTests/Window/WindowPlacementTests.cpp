// Where the window opens: at its starting size where the screen has room for it, within the smallest screen
// (1080 x 700) where it has not, frame included; and again where the user left it, on a screen that still
// exists. The view tests' platform has a wide primary screen and the smallest one beside it.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>

#include "LumarcApp/Views/Components/ScreenRoom.hpp"
#include "LumarcApp/Views/Window/MainWindow.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"
#include "LumarcApp/Views/Window/WindowModelBinding.hpp"
#include "LumarcApp/Views/Window/WindowPlacement.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppViewsTests/TestSupport/PreferencesRig.hpp"
#include "LumarcAppViewsTests/TestSupport/SmallestScreen.hpp"
#include "LumarcAppViewsTests/TestSupport/UpdatesRig.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// The window as the program opens it, over settings that may hold a place kept by an earlier run.
class PlacedWindow {
 public:
  explicit PlacedWindow(const std::string& stored = {})
      : preferences_(stored), updates_(testing::UpdatesRig::notConfigured()), model_(homes_.model()) {
    bindWindowState(state_, *model_);
    window_ = std::make_unique<MainWindow>(state_, preferences_.preferences(), updates_.updates(), *model_);
    placement_ = std::make_unique<WindowPlacement>(*window_, preferences_.preferences());
    placement_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // The fit once the frame is known.
    QApplication::processEvents();
  }

  MainWindow& window() { return *window_; }
  std::string settings() const { return preferences_.file().text(); }
  // Where the window stands, its frame included.
  QRect outline() const { return window_->frameGeometry(); }

 private:
  testing::PreferencesRig preferences_;
  testing::UpdatesRig updates_;
  testing::ModelHomes homes_;
  std::unique_ptr<AppModel> model_;
  MainWindowState state_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<WindowPlacement> placement_;
};

TEST(WindowPlacement, TheFirstWindowFitsTheScreenUnderThePointer) {
  QScreen& smallest = testing::smallestScreen();
  QScreen* other = nullptr;
  for (QScreen* screen : QGuiApplication::screens()) other = screen != &smallest ? screen : other;
  ASSERT_NE(other, nullptr) << "a wide screen beside the smallest";
  QScreen& wide = *other;

  // Where there is room, the starting size, centred.
  {
    const testing::PointerAt pointer(wide.geometry().center());
    PlacedWindow placed;
    EXPECT_EQ(placed.window().size(), MainWindow::defaultSize);
    EXPECT_TRUE(wide.availableGeometry().contains(placed.outline())) << placed.outline();
    EXPECT_LE((placed.window().geometry().center() - wide.availableGeometry().center()).manhattanLength(), 4);
  }

  // On the smallest screen the window, frame and all, lies within it, as large as it allows.
  const testing::PointerAt pointer(smallest.geometry().center());
  PlacedWindow placed;
  const QRect area = smallest.availableGeometry();
  EXPECT_TRUE(area.contains(placed.outline())) << placed.outline() << " on " << area;
  EXPECT_EQ(placed.outline().size(), area.size());
  EXPECT_EQ(screenOf(placed.window()), &smallest);
}

struct LeftPlace {
  const char* name;
  QRect left;      // where the user left the window, without its frame
  QRect reopened;  // where it opens next time; empty: the same place
  bool maximized;
};

TEST(WindowPlacement, TheWindowReopensWhereItWasLeftOnAScreenThatExists) {
  const QRect smallest = testing::smallestScreen().availableGeometry();
  const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
  const QMargins frame(2, 2, 2, 2);  // the platform's frame around a window
  // Left on a screen that is gone: on the primary screen, at its right edge, as large as it allows.
  const QRect room = primary.marginsRemoved(frame);
  QRect gone(QPoint(), QSize(1200, 800).boundedTo(room.size()));
  gone.moveTopRight(QPoint(room.right(), std::min(300, room.bottom() - gone.height() + 1)));
  const testing::PointerAt pointer(QPoint(960, 600));  // on the wide screen
  const std::vector<LeftPlace> places = {
      {"moved and made larger on the wide screen", {300, 200, 1400, 900}, {}, false},
      // Across both screens, mostly on the smallest: within it.
      {"across both screens", {1500, 100, 1200, 800}, smallest.marginsRemoved(frame), false},
      {"maximised", {100, 100, 1300, 850}, {}, true},
      {"on a screen that is gone", {5000, 300, 1200, 800}, gone, false},
      // Larger than the screen that holds it: as large as that screen allows.
      {"larger than the smallest screen", QRect(smallest.topLeft() + QPoint(40, 30), QSize(1280, 820)),
       smallest.marginsRemoved(frame), false},
  };
  for (const LeftPlace& place : places) {
    SCOPED_TRACE(place.name);
    std::string settings;
    {
      PlacedWindow first;
      first.window().setGeometry(place.left);
      if (place.maximized) first.window().showMaximized();
      QApplication::processEvents();
      // As the window manager's close button asks it to close.
      QCloseEvent close;
      QApplication::sendEvent(&first.window(), &close);
      settings = first.settings();
    }
    EXPECT_NE(settings.find("window.geometry"), std::string::npos) << settings;
    PlacedWindow again(settings);
    EXPECT_EQ(again.window().isMaximized(), place.maximized);
    if (place.maximized) continue;
    EXPECT_EQ(again.window().geometry(), place.reopened.isEmpty() ? place.left : place.reopened);
    bool onAScreen = false;
    for (const QRect& area : availableScreenAreas()) onAScreen = onAScreen || area.contains(again.outline());
    EXPECT_TRUE(onAScreen) << again.outline();
  }
}

}  // namespace
}  // namespace lumarc
