#pragma once

// What of a host program's output may be kept: its first 32768 characters (grapheme clusters), with
// credentials replaced by "<redacted>". Only that text is ever written to a plugin operation journal.
//
// The credentials are those of the program's one rule set (Credentials/CredentialRedaction.hpp). A line that
// cannot be judged in time is replaced by kUnredactableOutput alone, the lines around it kept; should the
// judgement of the whole text ever fail, the whole text is withheld rather than kept half-redacted.

#include <string>
#include <string_view>

namespace lumarc {

inline constexpr std::size_t kSanitizedOutputCharacters = 32768;
inline constexpr std::string_view kRedactionPlaceholder = "<redacted>";
inline constexpr std::string_view kUnredactableOutput = "<输出无法可靠脱敏，已省略>";

// Every rule applied to the whole text. Bytes that are not UTF-8 are first replaced by U+FFFD.
std::string redactedCommandOutput(std::string_view text);
// The first kSanitizedOutputCharacters characters, then redacted.
std::string sanitizedCommandOutput(std::string_view output);

}  // namespace lumarc
