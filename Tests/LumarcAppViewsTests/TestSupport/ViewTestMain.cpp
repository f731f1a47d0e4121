// The view tests run inside a QApplication in the window's own look: Fusion, the fixed font and the light
// palette (a test that switches the appearance puts light back). Listing the tests needs no display, so the
// application object is made only to run them.

#include <gtest/gtest.h>

#include <QApplication>

#include "LumarcApp/Views/DesignSystem/WindowAppearance.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  lumarc::applyAppearance(application, lumarc::ColorScheme::light);
  return RUN_ALL_TESTS();
}
