#pragma once

// The language the user chose for the window: follow the system, Chinese or English. The stored and
// identifying form is the raw value ("system", "zh-Hans", "en"); raw values match exactly (case-sensitive).
// resolved() turns the choice into the language texts are actually drawn in, which is never `system`.

#include <QLocale>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>

namespace lumarc {

enum class AppLanguage { system, chinese, english };

inline constexpr std::array<AppLanguage, 3> kAllAppLanguages = {AppLanguage::system, AppLanguage::chinese,
                                                                AppLanguage::english};

std::string_view toString(AppLanguage language) noexcept;
std::optional<AppLanguage> parseAppLanguage(std::string_view rawValue);

// A choice other than `system` unchanged. For `system`, the first of the preferred languages (in the order
// the platform lists them) that begins with "zh" or "en" decides; a language beginning with neither is
// skipped. The test is a case-sensitive prefix test on the identifier, so "zh-Hant-TW" counts as Chinese.
// No match, or no languages at all, gives English.
AppLanguage resolved(AppLanguage choice, const QStringList& preferredLanguages);

// The locale of a choice: "zh-Hans" or "en" without a region, or the platform's current locale for `system`.
QLocale locale(AppLanguage language);

}  // namespace lumarc
