#include <gtest/gtest.h>

#include <QCoreApplication>

#include "LumarcApp/Views/DesignSystem/ColorScheme.hpp"
#include "LumarcAppViewsTests/TestSupport/PreferencesRig.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PreferencesRig;

QString qtWordForCopy() {
  return QCoreApplication::translate("QLineEdit", "&Copy");
}

TEST(AppPreferencesModifier, AppliesTheStoredAppearanceAtStartAndEveryChangeAtOnce) {
  PreferencesRig rig("[General]\napp.appearance=dark\n");
  EXPECT_EQ(colorSchemeOf(QApplication::palette()), ColorScheme::dark);
  rig.preferences().setAppearance(AppAppearance::light);
  EXPECT_EQ(colorSchemeOf(QApplication::palette()), ColorScheme::light);
  // Qt on this platform reports no scheme of its own: following the system draws light.
  rig.preferences().setAppearance(AppAppearance::system);
  EXPECT_EQ(colorSchemeOf(QApplication::palette()), ColorScheme::light);
}

TEST(AppPreferencesModifier, QtsOwnWordsFollowTheLanguageTheWindowIsDrawnIn) {
  PreferencesRig rig("[General]\napp.language=en\n");
  EXPECT_EQ(qtWordForCopy(), u"&Copy"_s);
  rig.preferences().setLanguage(AppLanguage::chinese);
  EXPECT_NE(qtWordForCopy(), u"&Copy"_s) << "Qt's Chinese texts are installed (qt6-translations-l10n)";
  EXPECT_EQ(QLocale().name(), u"zh_CN"_s);
  // "Follow the system" with Chinese preferred draws in Chinese too; English takes them away again.
  rig.preferences().setLanguage(AppLanguage::system);
  EXPECT_NE(qtWordForCopy(), u"&Copy"_s);
  rig.preferences().setLanguage(AppLanguage::english);
  EXPECT_EQ(qtWordForCopy(), u"&Copy"_s);
  EXPECT_EQ(QLocale().language(), QLocale::English);
}

}  // namespace
}  // namespace lumarc
