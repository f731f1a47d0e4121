#pragma once

// Puts the user's two window preferences on the application, at once and whenever they change:
//
//   appearance  the window's look (applyAppearance) in the chosen appearance, or for "follow the system" in
//               the platform's colour scheme where Qt reports one (light where it does not); a change of the
//               platform's scheme is followed too
//   language    the default locale (the chosen language's, or the platform's for "follow the system"), Qt's
//               own words (a field's context menu, standard buttons) in the language the window is drawn in,
//               and a language change announced to every window, which renders its texts anew
//
// The preferences must outlive it. Main thread only.

#include <QObject>
#include <QTranslator>
#include <memory>
#include <optional>

#include "LumarcApp/Views/DesignSystem/ColorScheme.hpp"

class QApplication;

namespace lumarc {

class AppPreferences;

class AppPreferencesModifier : public QObject {
  Q_OBJECT

 public:
  AppPreferencesModifier(QApplication& application, AppPreferences& preferences, QObject* parent = nullptr);

  // The scheme the platform reports, none where Qt cannot tell.
  static std::optional<ColorScheme> platformColorScheme();

 private:
  void applyAppearance();
  void applyLanguage();
  void installQtTexts();

  QApplication& application_;
  AppPreferences& preferences_;
  std::unique_ptr<QTranslator> qtTexts_;
};

}  // namespace lumarc
