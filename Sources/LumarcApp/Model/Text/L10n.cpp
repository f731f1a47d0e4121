/*
 * Each call builds a short-lived Translator for the language resolved at that moment and lets it
 * look up or render the text, so no language is kept between calls.
 */
#include "LumarcApp/Model/Text/L10n.hpp"

#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcApp/Model/Text/Translator.hpp"

namespace lumarc {

namespace {

Translator translatorFor(std::optional<AppLanguage> language) {
  const AppLanguage resolvedLanguage = LanguageSource::resolve(language);
  // Chinese never needs the table, so drawing in Chinese never loads it.
  static const TranslationTable none;
  // Translator keeps only a reference to its table, so both branches must yield objects that
  // outlive it; both are function-local statics.
  return Translator(resolvedLanguage == AppLanguage::chinese ? none : TranslationTable::english(),
                    resolvedLanguage);
}

}  // namespace

QString L10n::text(const QString& key, std::optional<AppLanguage> language) {
  return translatorFor(language).text(key);
}

QString L10n::tr(const LocalizedText& text, std::optional<AppLanguage> language) {
  return translatorFor(language).render(text);
}

}  // namespace lumarc
