#pragma once

// Makes the text layer follow a fixed language choice and a preferred-language list for the life of the
// object, and puts the earlier choice and list back after; and inBothLanguages, what a
// rendering gives in Chinese and in English.

#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>

#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"

namespace lumarc::testing {

class ScopedLanguage {
 public:
  explicit ScopedLanguage(AppLanguage choice, std::optional<QStringList> preferredLanguages = QStringList{})
      : choice_(choice),
        following_(LanguageSource::follow(choice_)),
        earlierPreferredLanguages_(LanguageSource::preferredLanguages()) {
    LanguageSource::setPreferredLanguages(std::move(preferredLanguages));
  }
  // The list in force before, not the platform's: a window rig that asked for Chinese stays Chinese.
  ~ScopedLanguage() { LanguageSource::setPreferredLanguages(earlierPreferredLanguages_); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;

 private:
  FixedLanguageChoice choice_;
  LanguageSource::Following following_;
  QStringList earlierPreferredLanguages_;
};

struct InBothLanguages {
  QString chinese;
  QString english;

  bool operator==(const InBothLanguages&) const = default;
};

inline void PrintTo(const InBothLanguages& texts, std::ostream* stream) {
  *stream << "Chinese \"" << texts.chinese.toStdString() << "\", English \"" << texts.english.toStdString()
          << '"';
}

// What `render` returns with Chinese chosen and with English chosen.
template <class Render>
InBothLanguages inBothLanguages(Render&& render) {
  InBothLanguages texts;
  {
    const ScopedLanguage chinese(AppLanguage::chinese);
    texts.chinese = render();
  }
  const ScopedLanguage english(AppLanguage::english);
  texts.english = render();
  return texts;
}

}  // namespace lumarc::testing
