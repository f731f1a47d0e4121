/*
 * Keeps one language choice and one optional replacement list behind a shared mutex, and turns
 * them into a concrete language on request.
 */
#include "LumarcApp/Model/LanguageSource.hpp"

#include <mutex>

namespace lumarc {

namespace {

struct LanguageState {
  std::mutex mutex;
  AppLanguage choice = AppLanguage::system;
  std::optional<QStringList> preferredLanguages;
};

LanguageState& state() {
  static LanguageState shared;
  return shared;
}

}  // namespace

AppLanguage LanguageSource::choice() {
  std::lock_guard lock(state().mutex);
  return state().choice;
}

void LanguageSource::setChoice(AppLanguage choice) {
  std::lock_guard lock(state().mutex);
  state().choice = choice;
}

QStringList LanguageSource::preferredLanguages() {
  {
    // The inner scope releases the mutex before the platform is asked, so that call runs outside
    // the lock.
    std::lock_guard lock(state().mutex);
    if (state().preferredLanguages) return *state().preferredLanguages;
  }
  return QLocale::system().uiLanguages();
}

void LanguageSource::setPreferredLanguages(std::optional<QStringList> languages) {
  std::lock_guard lock(state().mutex);
  state().preferredLanguages = std::move(languages);
}

AppLanguage LanguageSource::resolve(std::optional<AppLanguage> given) {
  // `choice()` runs even when `given` holds a value. Each accessor locks for itself, so the mutex
  // must not be held here.
  const AppLanguage language = given.value_or(choice());
  if (language != AppLanguage::system) return language;
  return resolved(language, preferredLanguages());
}

}  // namespace lumarc
