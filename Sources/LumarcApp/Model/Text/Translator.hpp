#pragma once

// Renders texts in one language with one table: the rule of the text layer without its process-wide
// state, so that L10n and its tests share it. Chinese output is always the key itself; English output is the
// table's value for the key or, failing that, the key.
//
// Rendering a LocalizedText splits the translated template at every "%@" and inserts the arguments in order
// after the split, so a "%@" or "%1" inside a value is shown as it stands and fills nothing. A template
// whose slot count differs from the number of arguments renders as the untranslated key with its slots
// unfilled; nothing is reported. A blank the template puts after a slot is left out where a translated
// argument ends in a Chinese character and a Chinese character follows the blank. A translated argument in a
// slot right after an opening quotation mark (“) begins with a capital letter.

#include <QString>

#include "LumarcApp/Model/Text/AppLanguage.hpp"
#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcApp/Model/Text/TranslationTable.hpp"

namespace lumarc {

class Translator {
 public:
  // `language` is a resolved one: chinese or english (system is drawn as English, as resolving gives it).
  Translator(const TranslationTable& table, AppLanguage language) : table_(table), language_(language) {}

  QString text(const QString& key) const;
  QString render(const LocalizedText& text) const;

 private:
  const TranslationTable& table_;
  AppLanguage language_;
};

}  // namespace lumarc
