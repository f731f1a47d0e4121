/*
 * Converts the language choice to and from its stored text and resolves it to a drawable language
 * or a locale.
 */
#include "LumarcApp/Model/Text/AppLanguage.hpp"

#include "LumarcCore/Records/RawValueEnum.hpp"

namespace lumarc {

std::string_view toString(AppLanguage language) noexcept {
  switch (language) {
    case AppLanguage::system:
      return "system";
    case AppLanguage::chinese:
      return "zh-Hans";
    case AppLanguage::english:
      return "en";
  }
  // Reached only by a value outside the enumeration.
  return {};
}

std::optional<AppLanguage> parseAppLanguage(std::string_view rawValue) {
  return rawvalue::find<AppLanguage>(kAllAppLanguages, rawValue);
}

AppLanguage resolved(AppLanguage choice, const QStringList& preferredLanguages) {
  if (choice != AppLanguage::system) return choice;
  // The list's order decides: "fr", "zh-Hant", "en" gives Chinese, since "fr" is skipped and "zh"
  // matches before "en" is seen.
  for (const QString& language : preferredLanguages) {
    if (language.startsWith(u"zh")) return AppLanguage::chinese;
    if (language.startsWith(u"en")) return AppLanguage::english;
  }
  return AppLanguage::english;
}

QLocale locale(AppLanguage language) {
  if (language == AppLanguage::system) return QLocale::system();
  // The stored text doubles as the locale name, so changing it changes the locale too.
  return QLocale(QString::fromLatin1(toString(language)));
}

}  // namespace lumarc
