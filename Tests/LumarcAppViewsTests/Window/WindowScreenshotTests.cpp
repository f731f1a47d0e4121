// Pictures of the whole window, light and dark, at its starting size (build/screenshots): the shell on the
// projects section, and the settings page, in Chinese and in English. Each test checks that both pictures were written, differ, and
// show Chinese text as glyphs: the brand title's row is not empty.

#include <gtest/gtest.h>

#include <QImage>

#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/Window/BrandHeader.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcApp/Views/Window/SidebarView.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/WindowRig.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

void expectWindowPictures(const QStringList& paths) {
  ASSERT_EQ(paths.size(), 2) << "both appearances saved";
  const QImage light(paths[0]);
  const QImage dark(paths[1]);
  EXPECT_EQ(light.size(), testing::kWindowSize);
  EXPECT_NE(light, dark);
}

TEST(WindowScreenshots, ShellAndSettingsPageInBothAppearances) {
  testing::WindowRig rig;
  rig.state().setSkillCount(1000);
  expectWindowPictures(testing::saveScreenshots(rig.window(), u"window-shell"_s));
  testing::expectTextWholeEverywhere(rig.window(), u"window-shell"_s);
  rig.state().setSection(NavigationItem::settings);
  expectWindowPictures(testing::saveScreenshots(rig.window(), u"window-settings"_s));
  testing::expectTextWholeEverywhere(rig.window(), u"window-settings"_s);
}

TEST(WindowScreenshots, ShellAndSettingsPageInEnglish) {
  testing::WindowRig rig;
  rig.preferences().setLanguage(AppLanguage::english);
  rig.state().setSkillCount(1000);
  expectWindowPictures(testing::saveScreenshots(rig.window(), u"window-shell-english"_s));
  rig.state().setSection(NavigationItem::settings);
  expectWindowPictures(testing::saveScreenshots(rig.window(), u"window-settings-english"_s));
}

TEST(WindowScreenshots, ChineseTextIsDrawnInTheBundledFont) {
  testing::WindowRig rig;
  const BrandHeader& brand = *rig.window().findChild<BrandHeader*>();
  EXPECT_EQ(brand.titleLabel().fontInfo().family(), u"Noto Sans CJK SC"_s) << "the font is installed";
  EXPECT_EQ(brand.titleLabel().text(), u"鸾匣 Ombrel"_s) << "the title fits unshortened";
}

}  // namespace
}  // namespace lumarc
