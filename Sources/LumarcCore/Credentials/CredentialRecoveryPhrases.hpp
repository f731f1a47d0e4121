#pragma once

// A wallet's recovery phrase: 12, 15, 18, 21 or 24 words, every one of them from the public word list such
// phrases are written in (RecoveryPhraseWords.hpp), in lower case and one blank apart, printed alone on its
// line or after a label ("Recovery phrase: …", "mnemonic=\"…\""), nothing but a quote after it. The exact
// counts and a run that takes the rest of its line keep ordinary sentences, whose words the list also holds,
// out of it: a run of 13 such words, or 12 followed by another word, is none.

#include <string>

namespace lumarc::credentials {

// Replaces each such phrase in `text` by `hidden`; whether it replaced any.
bool hideRecoveryPhrases(std::string& text, char hidden);

}  // namespace lumarc::credentials
