/*
 * Loads the user's choices from QSettings once, at construction, and afterwards serves them from
 * members. Each setter updates its member first, then writes and syncs the settings, and emits its
 * signal last, so a slot that reads the object back sees the new value. Stored text that cannot be
 * parsed falls back to a default while loading.
 */
#include "LumarcApp/Model/Preferences/AppPreferences.hpp"

#include <cassert>

namespace lumarc {

namespace {

// The stored raw value under `key` when it is a single text, else nothing.
std::optional<std::string> storedRawValue(const QSettings& defaults, const QString& key) {
  const QVariant value = defaults.value(key);
  // An INI value with an unquoted comma is read by QSettings as a string list, so it is refused
  // here and the default applies.
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString().toStdString();
}

// Choice must have a `system` enumerator, the fallback for both a missing and an unknown value;
// the install method has none to use here and gets its own function.
template <class Choice, class Parse>
Choice storedChoice(const QSettings& defaults, const QString& key, Parse parse) {
  const std::optional<std::string> raw = storedRawValue(defaults, key);
  if (!raw) return Choice::system;
  return parse(*raw).value_or(Choice::system);
}

// A plan installs by link where no method was chosen.
SkillInstallMethod storedInstallMethod(const QSettings& defaults, const QString& key) {
  const std::optional<std::string> raw = storedRawValue(defaults, key);
  if (!raw) return SkillInstallMethod::symlink;
  return parseSkillInstallMethod(*raw).value_or(SkillInstallMethod::symlink);
}

std::optional<AppPreferences::WindowPlace> storedWindowPlace(const QSettings& defaults) {
  const QVariant geometry = defaults.value(AppPreferences::windowGeometryKey);
  // QRect::isEmpty is also true for a negative width or height, so a damaged size counts as no
  // stored place.
  if (geometry.typeId() != QMetaType::QRect || geometry.toRect().isEmpty()) return std::nullopt;
  const QVariant maximized = defaults.value(AppPreferences::windowMaximizedKey);
  // The INI file keeps a boolean as the word it was written as.
  return AppPreferences::WindowPlace{geometry.toRect(), maximized.toString() == QStringLiteral("true")};
}

}  // namespace

// defaults_ must stay declared before the other members: they are initialised in declaration order
// and read through it.
AppPreferences::AppPreferences(std::unique_ptr<QSettings> defaults, QObject* parent)
    : QObject(parent),
      defaults_(std::move(defaults)),
      appearance_(storedChoice<AppAppearance>(*defaults_, appearanceKey, parseAppAppearance)),
      language_(storedChoice<AppLanguage>(*defaults_, languageKey, parseAppLanguage)),
      skillInstallMethod_(storedInstallMethod(*defaults_, skillInstallMethodKey)),
      windowPlace_(storedWindowPlace(*defaults_)) {
  assert(defaults_ != nullptr);
}

AppPreferences::~AppPreferences() = default;

void AppPreferences::setAppearance(AppAppearance appearance) {
  const bool changed = appearance != appearance_;
  appearance_ = appearance;
  store(appearanceKey, toString(appearance));
  if (changed) emit appearanceChanged(appearance);
}

void AppPreferences::setLanguage(AppLanguage language) {
  // exchange stores the new language and returns the old one in a single atomic step, because
  // other threads may be reading it.
  const bool changed = language_.exchange(language) != language;
  store(languageKey, toString(language));
  if (changed) emit languageChanged(language);
}

void AppPreferences::setSkillInstallMethod(SkillInstallMethod method) {
  const bool changed = method != skillInstallMethod_;
  skillInstallMethod_ = method;
  store(skillInstallMethodKey, toString(method));
  if (changed) emit skillInstallMethodChanged(method);
}

void AppPreferences::setWindowPlace(const WindowPlace& place) {
  // An empty windowPlace_ equals no place, so the first place is written even if it holds default
  // values.
  if (place == windowPlace_) return;
  windowPlace_ = place;
  defaults_->setValue(windowGeometryKey, place.geometry);
  defaults_->setValue(windowMaximizedKey, place.maximized);
  defaults_->sync();
}

void AppPreferences::store(const QString& key, std::string_view rawValue) {
  // The length is passed because a string_view need not end in a null. Raw values must be ASCII to
  // survive the trip, as they are written as Latin-1 and read back as UTF-8.
  defaults_->setValue(key, QString::fromLatin1(rawValue.data(), static_cast<qsizetype>(rawValue.size())));
  defaults_->sync();
}

}  // namespace lumarc
