/*
 * Keeps the text layer's shared language state behind one mutex: the holder being followed and an
 * optional replacement for the platform's language list. A Following token remembers the holder it
 * displaced and puts it back when destroyed. resolve reads the choice first and, only if that is
 * system, the preferred languages, each under its own lock.
 */
#include "LumarcApp/Model/Text/LanguageSource.hpp"

#include <cassert>
#include <mutex>
#include <utility>

namespace lumarc {

namespace {

// Guarded, so that a text rendered on a background thread sees a whole value and a holder that stops being
// followed is never read afterwards.
struct LanguageState {
  std::mutex mutex;
  const LanguageChoice* followed = nullptr;
  std::optional<QStringList> preferredLanguages;
};

LanguageState& state() {
  static LanguageState shared;
  return shared;
}

}  // namespace

LanguageSource::Following LanguageSource::follow(const LanguageChoice& holder) {
  std::lock_guard lock(state().mutex);
  const LanguageChoice* previous = std::exchange(state().followed, &holder);
  return Following(&holder, previous);
}

LanguageSource::Following::~Following() {
  std::lock_guard lock(state().mutex);
  assert(state().followed == followed_ && "language followings must end in reverse order");
  state().followed = previous_;
}

AppLanguage LanguageSource::choice() {
  std::lock_guard lock(state().mutex);
  // The holder's language() runs while the mutex is held, so an implementation must not call back
  // into LanguageSource: std::mutex is not recursive and the thread would block itself.
  return state().followed != nullptr ? state().followed->language() : AppLanguage::system;
}

QStringList LanguageSource::preferredLanguages() {
  {
    // The inner scope releases the mutex before the platform is asked for its languages.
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
  // The argument of value_or is evaluated even when a language is given, so every call takes the
  // lock.
  const AppLanguage language = given.value_or(choice());
  if (language != AppLanguage::system) return language;
  return resolved(language, preferredLanguages());
}

}  // namespace lumarc
