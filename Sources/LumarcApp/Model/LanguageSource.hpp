#pragma once

// Where the text layer learns the language to draw in when a call names none. There is one per process,
// because every text of every window follows the same choice: the preferences set the user's choice here
// (it starts as `system`), and the platform's ordered list of preferred languages is read afresh on every
// call, so that `system` follows the platform without a restart. The list can be replaced (tests, or a
// platform integration that knows better); replacing it with none goes back to the platform's list.
//
// Reads and writes are guarded, so a text rendered on a background thread sees a whole value.

#include <QStringList>
#include <optional>

#include "LumarcApp/Model/AppLanguage.hpp"

namespace lumarc {

class LanguageSource {
 public:
  static AppLanguage choice();
  static void setChoice(AppLanguage choice);

  // The replacement list when one is set, else QLocale::system().uiLanguages().
  static QStringList preferredLanguages();
  static void setPreferredLanguages(std::optional<QStringList> languages);

  // `given` when present, else the current choice, resolved against the preferred languages: never `system`.
  static AppLanguage resolve(std::optional<AppLanguage> given = std::nullopt);
};

}  // namespace lumarc
