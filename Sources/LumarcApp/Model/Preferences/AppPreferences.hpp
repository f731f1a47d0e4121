#pragma once

// The choices the user makes for the window, kept in the application's settings as raw values: its look
// ("app.appearance"), its language ("app.language") and the install method the projects page chooses for the
// next plan of every project ("app.skillInstallMethod"); and where the user left the window: its place and
// size out of the maximised state ("window.geometry", a rectangle in screen coordinates) and whether it was
// maximised ("window.maximized").
//
// Reading (construction): a place that is missing, not a rectangle or empty reads as none (the window then
// opens at its starting size). A key of a choice that is missing, is not a single text, or holds anything but
// one of the raw values exactly (case matters: "Dark" is not "dark") reads as `system`, and the install
// method as a link (`symlink`), the method a plan uses when none was chosen. Nothing is written then.
//
// Writing (the setters): every assignment writes the raw value under its key and flushes the file, so the
// stored value is always a valid one; the change signal is sent only when the value differs from the current
// one, after the new value is in place. Whether the write reached the disk is not examined: a choice that
// cannot be stored still applies until the program ends.
//
// The text layer follows the application's preferences (LanguageSource::follow with this object); language()
// may therefore be read from any thread. Everything else belongs to the thread that owns the object.

#include <QLocale>
#include <QObject>
#include <QRect>
#include <QSettings>
#include <atomic>
#include <memory>

#include "LumarcApp/Model/Preferences/AppAppearance.hpp"
#include "LumarcApp/Model/Text/AppLanguage.hpp"
#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"

namespace lumarc {

class AppPreferences final : public QObject, public LanguageChoice {
  Q_OBJECT
  Q_PROPERTY(lumarc::AppAppearance appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
  Q_PROPERTY(lumarc::AppLanguage language READ language WRITE setLanguage NOTIFY languageChanged)
  Q_PROPERTY(lumarc::SkillInstallMethod skillInstallMethod READ skillInstallMethod WRITE setSkillInstallMethod
                 NOTIFY skillInstallMethodChanged)

 public:
  static inline const QString appearanceKey = QStringLiteral("app.appearance");
  static inline const QString languageKey = QStringLiteral("app.language");
  static inline const QString skillInstallMethodKey = QStringLiteral("app.skillInstallMethod");
  static inline const QString windowGeometryKey = QStringLiteral("window.geometry");
  static inline const QString windowMaximizedKey = QStringLiteral("window.maximized");

  // Where the user left the window.
  struct WindowPlace {
    QRect geometry;
    bool maximized = false;
    bool operator==(const WindowPlace&) const = default;
  };

  // Reads the choices from `defaults` and keeps it (openApplicationSettings() in the application).
  explicit AppPreferences(std::unique_ptr<QSettings> defaults, QObject* parent = nullptr);
  ~AppPreferences() override;

  AppAppearance appearance() const noexcept { return appearance_; }
  AppLanguage language() const override { return language_.load(); }
  void setAppearance(AppAppearance appearance);
  void setLanguage(AppLanguage language);
  SkillInstallMethod skillInstallMethod() const noexcept { return skillInstallMethod_; }
  void setSkillInstallMethod(SkillInstallMethod method);
  std::optional<WindowPlace> windowPlace() const noexcept { return windowPlace_; }
  // Written at once, like every choice; no signal (nothing follows the place but the next start).
  void setWindowPlace(const WindowPlace& place);

  // The scheme the window draws in, given the platform's scheme when the window can read it.
  ColorScheme colorScheme(std::optional<ColorScheme> platformScheme) const {
    return resolvedColorScheme(appearance_, platformScheme);
  }
  // The locale of the chosen language, unresolved: `system` gives the platform's current locale.
  QLocale locale() const { return lumarc::locale(language()); }

 signals:
  void appearanceChanged(lumarc::AppAppearance appearance);
  void languageChanged(lumarc::AppLanguage language);
  void skillInstallMethodChanged(lumarc::SkillInstallMethod method);

 private:
  void store(const QString& key, std::string_view rawValue);

  std::unique_ptr<QSettings> defaults_;
  AppAppearance appearance_;
  std::atomic<AppLanguage> language_;
  SkillInstallMethod skillInstallMethod_;
  std::optional<WindowPlace> windowPlace_;
};

}  // namespace lumarc
