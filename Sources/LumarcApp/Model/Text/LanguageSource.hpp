#pragma once

// Where the text layer learns the language to draw in when a call names none.
//
// The choice itself belongs to whoever holds it (the application's AppPreferences); the text layer only
// follows one holder at a time. That one reference is the process's single piece of language state: L10n is
// a set of free calls used by every page, every window and the wording of errors, none of which is handed
// the preferences, and all of them must draw in the same language. While nothing is followed the choice is
// `system`.
//
// Following is scoped: `follow` returns a token, and when the token dies the holder followed before it is
// followed again, so tokens must end in the reverse order of their making. The holder must outlive its
// token. A holder's language() is read on every rendering, from whatever thread renders, so it must be safe
// to read from any thread.
//
// The platform's ordered list of preferred languages is read afresh on every call, so that `system` follows
// the platform without a restart. The list can be replaced (tests, or a platform integration that knows
// better); replacing it with none goes back to the platform's list.

#include <QStringList>
#include <optional>

#include "LumarcApp/Model/Text/AppLanguage.hpp"

namespace lumarc {

// Holds a language choice the text layer can follow.
class LanguageChoice {
 public:
  virtual AppLanguage language() const = 0;

 protected:
  LanguageChoice() = default;
  LanguageChoice(const LanguageChoice&) = default;
  LanguageChoice& operator=(const LanguageChoice&) = default;
  ~LanguageChoice() = default;
};

// A choice that never changes: tools without preferences, tests and benchmarks.
class FixedLanguageChoice final : public LanguageChoice {
 public:
  explicit FixedLanguageChoice(AppLanguage language) : language_(language) {}
  AppLanguage language() const override { return language_; }

 private:
  AppLanguage language_;
};

class LanguageSource {
 public:
  class [[nodiscard]] Following {
   public:
    ~Following();
    Following(const Following&) = delete;
    Following& operator=(const Following&) = delete;

   private:
    friend class LanguageSource;
    Following(const LanguageChoice* followed, const LanguageChoice* previous)
        : followed_(followed), previous_(previous) {}
    const LanguageChoice* followed_;
    const LanguageChoice* previous_;
  };

  LanguageSource() = delete;

  static Following follow(const LanguageChoice& holder);
  // The followed holder's choice, or `system` when none is followed.
  static AppLanguage choice();

  // The replacement list when one is set, else QLocale::system().uiLanguages().
  static QStringList preferredLanguages();
  static void setPreferredLanguages(std::optional<QStringList> languages);

  // `given` when present, else the current choice, resolved against the preferred languages: never `system`.
  static AppLanguage resolve(std::optional<AppLanguage> given = std::nullopt);
};

}  // namespace lumarc
