/*
 * Carries the user's appearance and language preferences over to the running application. The
 * constructor subscribes to the preference signals and applies the current state once; from then
 * on each signal runs the matching apply method. With Qt 6.5 or later a change of the platform's
 * colour scheme also applies the appearance again.
 */
#include "LumarcApp/Views/DesignSystem/AppPreferencesModifier.hpp"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleHints>

#include "LumarcApp/Model/Preferences/AppPreferences.hpp"
#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/DesignSystem/WindowAppearance.hpp"

namespace lumarc {

AppPreferencesModifier::AppPreferencesModifier(QApplication& application, AppPreferences& preferences,
                                               QObject* parent)
    : QObject(parent), application_(application), preferences_(preferences) {
  connect(&preferences_, &AppPreferences::appearanceChanged, this, &AppPreferencesModifier::applyAppearance);
  connect(&preferences_, &AppPreferences::languageChanged, this, &AppPreferencesModifier::applyLanguage);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
          &AppPreferencesModifier::applyAppearance);
#endif
  // The signals report later changes only, so the starting state is set here, without announcing a
  // language change.
  applyAppearance();
  QLocale::setDefault(preferences_.locale());
  installQtTexts();
}

std::optional<ColorScheme> AppPreferencesModifier::platformColorScheme() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
      return ColorScheme::dark;
    case Qt::ColorScheme::Light:
      return ColorScheme::light;
    default:
      return std::nullopt;
  }
#else
  return std::nullopt;
#endif
}

void AppPreferencesModifier::applyAppearance() {
  assertMainThread();
  // The qualifier is needed: the bare name would find this member, which takes no arguments.
  lumarc::applyAppearance(application_, preferences_.colorScheme(platformColorScheme()));
}

void AppPreferencesModifier::applyLanguage() {
  assertMainThread();
  QLocale::setDefault(preferences_.locale());
  installQtTexts();
  // Comes last, so that whoever reacts finds the locale and Qt's texts already switched.
  announceLanguageChange();
}

void AppPreferencesModifier::installQtTexts() {
  // Qt's words are English without a translation; a translation missing from the machine leaves them so.
  qtTexts_.reset();
  // Destroying a QTranslator also uninstalls it, so the old texts are gone by now, whichever
  // language follows.
  if (LanguageSource::resolve() != AppLanguage::chinese) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  QCoreApplication::installTranslator(translator.get());
  // installTranslator does not take ownership; this member keeps the translator alive while it is
  // in use.
  qtTexts_ = std::move(translator);
}

}  // namespace lumarc
