#pragma once

// The public word list a wallet's recovery phrase is written in (English).

#include <string_view>

namespace lumarc::credentials {

// Whether `word` (lower case, as the list writes it) is one of the list's words.
bool isRecoveryPhraseWord(std::string_view word);

}  // namespace lumarc::credentials
