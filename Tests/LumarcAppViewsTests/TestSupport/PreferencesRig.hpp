#pragma once

// The two window preferences as the program sets them up, over a settings file of the test's own
// (optionally holding stored choices): the preferences read from it, the text layer following them, and
// AppPreferencesModifier putting them on the application; the platform's preferred languages read as
// Chinese. Light again, and the platform's list, after.

#include <QStringList>
#include <memory>
#include <string>

#include "LumarcApp/Model/Preferences/AppPreferences.hpp"
#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcApp/Views/DesignSystem/AppPreferencesModifier.hpp"
#include "LumarcAppTests/TestSupport/SettingsFile.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc::testing {

class PreferencesRig {
 public:
  explicit PreferencesRig(const std::string& stored = {})
      : file_(stored),
        preferences_(preferredLanguagesChinese(file_)),
        following_(LanguageSource::follow(preferences_)),
        modifier_(application(), preferences_) {}
  ~PreferencesRig() {
    LanguageSource::setPreferredLanguages(std::nullopt);
    applyAppearance(application(), ColorScheme::light);
  }
  PreferencesRig(const PreferencesRig&) = delete;
  PreferencesRig& operator=(const PreferencesRig&) = delete;

  AppPreferences& preferences() { return preferences_; }
  const SettingsFile& file() const { return file_; }

 private:
  // The list is set before the preferences exist, so that nothing renders with the platform's.
  static std::unique_ptr<QSettings> preferredLanguagesChinese(const SettingsFile& file) {
    LanguageSource::setPreferredLanguages(QStringList{QStringLiteral("zh-Hans-CN")});
    return file.open();
  }

  SettingsFile file_;
  AppPreferences preferences_;
  LanguageSource::Following following_;
  AppPreferencesModifier modifier_;
};

}  // namespace lumarc::testing
