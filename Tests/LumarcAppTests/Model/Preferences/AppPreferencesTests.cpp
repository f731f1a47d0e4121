/*
 * Checks how the user's choices of appearance, language and window place are read from an INI
 * settings file, written back, announced and put to use. Most tests write a small settings file,
 * open preferences on it and compare the getters, the signals or a freshly opened view of the same
 * file. The language tests also go through LanguageSource, whose state is shared by the whole
 * process: the object returned by follow must be kept for as long as its choice should count, and
 * an overridden list of preferred languages has to be taken back.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <optional>
#include <string>
#include <vector>

#include "LumarcApp/Model/Preferences/AppPreferences.hpp"
#include "LumarcApp/Model/Preferences/ApplicationSettings.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/SettingsFile.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::SettingsFile;

// One settings text that may hold both keys, with the value each getter must return for it.
struct StoredCase {
  const char* line;  // the settings file's line for the key, or "" for none
  AppAppearance appearance;
  AppLanguage language;
};

TEST(AppPreferences, ReadsOnlyExactRawValuesAndEverythingElseAsSystemWithoutWriting) {
  // The near misses matter most: "zh-hans" differs from "zh-Hans" by one capital and "dark " by a
  // trailing space, which the quotes keep in the value, and both are read as system.
  const std::vector<StoredCase> cases = {
      {"", AppAppearance::system, AppLanguage::system},
      {"app.appearance=dark\napp.language=zh-Hans", AppAppearance::dark, AppLanguage::chinese},
      {"app.appearance=light\napp.language=en", AppAppearance::light, AppLanguage::english},
      {"app.appearance=system\napp.language=system", AppAppearance::system, AppLanguage::system},
      {"app.appearance=Dark\napp.language=zh-hans", AppAppearance::system, AppLanguage::system},
      {"app.appearance=DARK\napp.language=EN", AppAppearance::system, AppLanguage::system},
      {"app.appearance=\"dark \"\napp.language=zh", AppAppearance::system, AppLanguage::system},
      {"app.appearance=\napp.language=", AppAppearance::system, AppLanguage::system},
      // Not a single text: INI reads a comma list as a list, and a typed value as that type.
      {"app.appearance=dark, light\napp.language=@ByteArray(en)", AppAppearance::system, AppLanguage::system},
  };
  for (const StoredCase& test : cases) {
    // QSettings reads keys of the [General] section without a group prefix, so app.appearance is
    // found under its plain name.
    const std::string content = std::string("[General]\n") + test.line + "\n";
    const SettingsFile file(content);
    const AppPreferences preferences(file.open());
    EXPECT_EQ(preferences.appearance(), test.appearance) << test.line;
    EXPECT_EQ(preferences.language(), test.language) << test.line;
    EXPECT_EQ(file.text(), content) << "reading writes nothing: " << test.line;
  }
  // The preferences end with the inner block before the file is looked for, so a write delayed
  // until their destruction would be noticed too.
  const SettingsFile none;
  { const AppPreferences preferences(none.open()); }
  EXPECT_FALSE(none.exists()) << "no file is made until a choice is assigned";
}

TEST(AppPreferences, EveryAssignmentIsWrittenAndOnlyAChangeIsAnnounced) {
  // Starts from an unrecognised value and no language line, so both choices are read as system
  // although neither is stored as such.
  const SettingsFile file("[General]\napp.appearance=Dark\n");
  AppPreferences preferences(file.open());
  QSignalSpy appearanceSpy(&preferences, &AppPreferences::appearanceChanged);
  QSignalSpy languageSpy(&preferences, &AppPreferences::languageChanged);

  preferences.setAppearance(AppAppearance::system);  // "Dark" read as system: no change, still written
  EXPECT_TRUE(appearanceSpy.isEmpty());
  // Read through newly opened settings and not through the getter, which would have returned
  // system even if nothing had been written.
  EXPECT_EQ(file.open()->value(AppPreferences::appearanceKey), u"system"_s);

  preferences.setAppearance(AppAppearance::dark);
  preferences.setAppearance(AppAppearance::dark);
  // Three assignments so far gave one signal: system was already in force, the first dark was a
  // change, and the second dark was not.
  ASSERT_EQ(appearanceSpy.size(), 1);
  EXPECT_EQ(appearanceSpy.front().front().value<AppAppearance>(), AppAppearance::dark);
  EXPECT_EQ(preferences.appearance(), AppAppearance::dark);

  // The file has no language line, so this assignment changes nothing and stays silent, yet the
  // key must now exist with the value system.
  preferences.setLanguage(AppLanguage::system);
  EXPECT_TRUE(languageSpy.isEmpty());
  EXPECT_EQ(file.open()->value(AppPreferences::languageKey), u"system"_s);
  preferences.setLanguage(AppLanguage::english);
  ASSERT_EQ(languageSpy.size(), 1);
  EXPECT_EQ(languageSpy.front().front().value<AppLanguage>(), AppLanguage::english);

  const AppPreferences reopened(file.open());
  EXPECT_EQ(reopened.appearance(), AppAppearance::dark) << "kept across restarts";
  EXPECT_EQ(reopened.language(), AppLanguage::english);
}

TEST(AppPreferences, TheDefaultSettingsFileLiesInTheUsersConfigurationFolder) {
  const testing::TemporaryDirectory configuration;
  testing::ScopedEnvironment environment;
  // Must come before the settings are opened, since the variable decides in which folder they lie.
  environment.set("XDG_CONFIG_HOME", configuration.path().string());
  {
    // The block ends the preferences before the file is read by its path below.
    AppPreferences preferences(openApplicationSettings());
    preferences.setLanguage(AppLanguage::chinese);
  }
  // The path is spelled out here instead of asking openApplicationSettings again, so a change of
  // the default place or file name makes the test fail.
  const auto stored =
      QSettings(QString::fromStdString((configuration / "Lumarc/Lumarc.ini").string()), QSettings::IniFormat)
          .value(AppPreferences::languageKey);
  EXPECT_EQ(stored, u"zh-Hans"_s);
}

// The stored choice, the system's preferred languages in order, and the language that must result.
struct ResolutionCase {
  AppLanguage choice;
  QStringList preferred;
  AppLanguage expected;
};

TEST(AppPreferences, TheTextLayerDrawsInTheChosenLanguageResolvedAgainstThePreferredOnes) {
  const SettingsFile file;
  AppPreferences preferences(file.open());
  // Keeps the text layer following these preferences until the end of the test. It is declared
  // after them and so is released first.
  const auto following = LanguageSource::follow(preferences);
  // With the choice system, the first preferred language that is Chinese or English wins: fr-FR is
  // passed over and zh-Hans-CN gives Chinese, while en-GB before zh-Hans gives English. A list
  // with neither, or an empty one, falls back to English. An explicit choice ignores the list.
  const std::vector<ResolutionCase> cases = {
      {AppLanguage::system, {u"fr-FR"_s, u"zh-Hans-CN"_s}, AppLanguage::chinese},
      {AppLanguage::system, {u"en-GB"_s, u"zh-Hans"_s}, AppLanguage::english},
      {AppLanguage::system, {u"zh-Hant-TW"_s}, AppLanguage::chinese},
      {AppLanguage::system, {u"fr-FR"_s}, AppLanguage::english},
      {AppLanguage::system, {}, AppLanguage::english},
      {AppLanguage::system, QLocale::c().uiLanguages(), AppLanguage::english},
      {AppLanguage::chinese, {u"en-US"_s}, AppLanguage::chinese},
      {AppLanguage::english, {u"zh-CN"_s}, AppLanguage::english},
  };
  for (const ResolutionCase& test : cases) {
    preferences.setLanguage(test.choice);
    LanguageSource::setPreferredLanguages(test.preferred);
    EXPECT_EQ(LanguageSource::resolve(), test.expected) << test.preferred.join(u',').toStdString();
  }
  // Takes the override back so that it does not reach later tests in the same process. The loop
  // uses non-fatal checks, so this line is reached even after a mismatch.
  LanguageSource::setPreferredLanguages(std::nullopt);
}

TEST(AppPreferences, SwitchingTheLanguageRedrawsAShownTextAtTheSignal) {
  const SettingsFile file("[General]\napp.language=zh-Hans\n");
  AppPreferences preferences(file.open());
  const auto following = LanguageSource::follow(preferences);
  // Holds the Chinese pattern and its argument instead of finished text, so the same object can be
  // drawn again in another language.
  const LocalizedText shown(u"已载入 %@ 个本机项目"_s, {3});
  QString drawn = L10n::tr(shown);
  EXPECT_EQ(drawn, u"已载入 3 个本机项目"_s);
  // Connected before anything else could be: the choice must already be in place when the signal arrives.
  QObject::connect(&preferences, &AppPreferences::languageChanged, [&] { drawn = L10n::tr(shown); });

  preferences.setLanguage(AppLanguage::english);
  // The text was redrawn by the slot alone, during the call above. Had the signal come before the
  // new choice was in place, it would still be in Chinese.
  EXPECT_EQ(drawn, u"Local projects loaded: 3"_s);
  preferences.setLanguage(AppLanguage::chinese);
  EXPECT_EQ(drawn, u"已载入 3 个本机项目"_s);
}

TEST(AppPreferences, WithoutFollowedPreferencesTheTextLayerFollowsTheSystem) {
  // Holds only if no earlier test in this process left a choice being followed.
  EXPECT_EQ(LanguageSource::choice(), AppLanguage::system);
  const SettingsFile file("[General]\napp.language=en\n");
  {
    const AppPreferences preferences(file.open());
    // Followed choices nest: system before this block, English inside it, Chinese in the inner
    // block, English again after that, and system at the end. In each block the holder is declared
    // after what it follows, so it is released before that object is destroyed.
    const auto following = LanguageSource::follow(preferences);
    EXPECT_EQ(LanguageSource::choice(), AppLanguage::english);
    {
      const FixedLanguageChoice chinese(AppLanguage::chinese);
      const auto inner = LanguageSource::follow(chinese);
      EXPECT_EQ(LanguageSource::choice(), AppLanguage::chinese);
    }
    EXPECT_EQ(LanguageSource::choice(), AppLanguage::english) << "the earlier holder is followed again";
  }
  EXPECT_EQ(LanguageSource::choice(), AppLanguage::system);
}

// The platform's scheme is empty when it reports none.
struct SchemeCase {
  AppAppearance choice;
  std::optional<ColorScheme> platform;
  ColorScheme expected;
};

TEST(AppPreferences, TheWindowDrawsTheChosenSchemeOrThePlatformsOrLight) {
  // A choice of light or dark wins over the platform, even when the two disagree. System takes the
  // platform's scheme, and light if there is none.
  const std::vector<SchemeCase> cases = {
      {AppAppearance::light, ColorScheme::dark, ColorScheme::light},
      {AppAppearance::dark, ColorScheme::light, ColorScheme::dark},
      {AppAppearance::dark, std::nullopt, ColorScheme::dark},
      {AppAppearance::system, ColorScheme::dark, ColorScheme::dark},
      {AppAppearance::system, ColorScheme::light, ColorScheme::light},
      {AppAppearance::system, std::nullopt, ColorScheme::light},
  };
  const SettingsFile file;
  AppPreferences preferences(file.open());
  // One preferences object runs through the cases, so each result must follow from the latest
  // choice.
  for (const SchemeCase& test : cases) {
    preferences.setAppearance(test.choice);
    EXPECT_EQ(preferences.colorScheme(test.platform), test.expected) << toString(test.choice);
  }
}

}  // namespace
}  // namespace lumarc

namespace lumarc {
namespace {

using testing::SettingsFile;

// The window lines of a settings file and the place they must give, or nothing where they describe
// no usable one.
struct StoredPlace {
  const char* lines;
  std::optional<AppPreferences::WindowPlace> place;
};

TEST(AppPreferences, TheWindowsPlaceIsReadOnlyAsARectangleAndKeptForTheNextStart) {
  // @Rect is how QSettings writes a rectangle in an INI file; the same four numbers as plain text
  // are not accepted. A negative x is kept, as in -1000 for a window left of the origin, but a
  // width of 0 gives no place. Without its line maximized is false, and on its own it gives no
  // place.
  const std::vector<StoredPlace> cases = {
      {"", std::nullopt},
      {"window.geometry=@Rect(40 60 1000 650)", AppPreferences::WindowPlace{{40, 60, 1000, 650}, false}},
      {"window.geometry=@Rect(-1000 0 900 600)\nwindow.maximized=true",
       AppPreferences::WindowPlace{{-1000, 0, 900, 600}, true}},
      {"window.geometry=@Rect(40 60 0 650)", std::nullopt},
      {"window.geometry=40 60 1000 650", std::nullopt},
      {"window.maximized=true", std::nullopt},
  };
  for (const StoredPlace& test : cases) {
    const SettingsFile file(std::string("[General]\n") + test.lines + "\n");
    EXPECT_EQ(AppPreferences(file.open()).windowPlace(), test.place) << test.lines;
  }

  const SettingsFile file;
  // Both parts are set to something other than a default, so losing either the rectangle or the
  // maximized flag would show.
  const AppPreferences::WindowPlace left{{1950, 30, 1040, 640}, true};
  // This object is gone at the end of the statement and the next line opens another, so the place
  // has to travel through the settings file.
  AppPreferences(file.open()).setWindowPlace(left);
  EXPECT_EQ(AppPreferences(file.open()).windowPlace(), left);
  // Beside the other choices, which keep their values.
  AppPreferences both(file.open());
  // Writing the appearance must leave the window keys as they are; both are read back below
  // through new objects.
  both.setAppearance(AppAppearance::dark);
  EXPECT_EQ(AppPreferences(file.open()).windowPlace(), left);
  EXPECT_EQ(AppPreferences(file.open()).appearance(), AppAppearance::dark);
}

}  // namespace
}  // namespace lumarc
