// The view tests run inside a QApplication in the window's own look: Fusion, the fixed font and the light
// palette (a test that switches the appearance puts light back). Listing the tests needs no display, so the
// application object is made only to run them.

#include <gtest/gtest.h>

#include <QApplication>

#include "LumarcApp/Views/DesignSystem/WindowAppearance.hpp"

namespace {

// A widget a page discarded is parentless until the event loop deletes it, and a test ends without running
// the loop again: left standing, it would take the next test's language change (posted to every top-level
// widget) and rebuild from the model its own test has already destroyed.
class DiscardedWidgetsGoWithTheirTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  lumarc::applyAppearance(application, lumarc::ColorScheme::light);
  ::testing::UnitTest::GetInstance()->listeners().Append(new DiscardedWidgetsGoWithTheirTest);  // gtest owns it
  return RUN_ALL_TESTS();
}
