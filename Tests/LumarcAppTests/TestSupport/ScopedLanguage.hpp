#pragma once

// Sets the language choice and the preferred-language list of the text layer for the life of the object and
// puts the earlier ones back after.

#include <QStringList>
#include <optional>

#include "LumarcApp/Model/LanguageSource.hpp"

namespace lumarc::testing {

class ScopedLanguage {
 public:
  explicit ScopedLanguage(AppLanguage choice, std::optional<QStringList> preferredLanguages = QStringList{})
      : savedChoice_(LanguageSource::choice()) {
    LanguageSource::setChoice(choice);
    LanguageSource::setPreferredLanguages(std::move(preferredLanguages));
  }
  ~ScopedLanguage() {
    LanguageSource::setChoice(savedChoice_);
    LanguageSource::setPreferredLanguages(std::nullopt);
  }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;

 private:
  AppLanguage savedChoice_;
};

}  // namespace lumarc::testing
