#pragma once

// The text layer every page draws through. Texts are Chinese keys; in English they are looked up in the
// application's English table (TranslationTable::english()), falling back to the key. No caller in the
// application passes a language: the choice LanguageSource follows (the application's preferences) decides,
// resolved against the platform's preferred languages on every call, so a change of either shows at the next
// rendering.
//
//   text(key)          the string to show for a fixed label or a word that comes from data
//   tr(text)           a LocalizedText rendered (see Translator for the slot rule)
//   date(instant)      year, abbreviated month, day, hour and minute in the resolved language's locale
//                      ("zh-Hans" or "en"), in the platform's current time zone, set so that no line breaks
//                      inside it (no-break spaces, word joiners beside Chinese characters)
//   byteCount(count)   a size in decimal multiples (file sizes), zero as a figure like every other
//
// date and byteCount have no language parameter: they follow the choice, and keep the English locale even
// when the English table is missing. Nothing here fails.

#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

#include "LumarcApp/Model/Text/AppLanguage.hpp"
#include "LumarcApp/Model/Text/LocalizedText.hpp"

namespace lumarc {

class L10n {
 public:
  L10n() = delete;

  static QString text(const QString& key, std::optional<AppLanguage> language = std::nullopt);
  static QString tr(const LocalizedText& text, std::optional<AppLanguage> language = std::nullopt);
  static QString date(std::chrono::sys_seconds instant);
  // The same in `language`, a resolved one (chinese or english).
  static QString date(std::chrono::sys_seconds instant, AppLanguage language);
  static QString byteCount(std::int64_t count);
};

}  // namespace lumarc
