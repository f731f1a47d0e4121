#pragma once

// What of a host program's output may be kept: its first 32768 characters (grapheme clusters), with
// credentials replaced by "<redacted>". Only that text is ever written to a plugin operation journal.
//
// The rules, applied in this order to the whole text (case-insensitive unless said):
//   1. "Authorization" / "Proxy-Authorization" followed by ":" or "=": the rest of the line
//      ("<name>: <redacted>");
//   2. "Bearer <credential>";
//   3. the value of a query parameter token, access_token, api_key, key or secret;
//   4. the user and password of an http(s) address (case-sensitive);
//   5. the value of an assignment whose name contains TOKEN, SECRET, PASSWORD or API_KEY ("GH_TOKEN=…",
//      "export API_KEY='…'"), quoted or not;
//   6. the string value of a JSON member whose key contains token, secret, password or api key
//      ("api_key", "apiKey", "client_secret" …).
// The patterns are fixed and compiled once. Should matching ever fail (a match limit reached), the whole
// text is withheld rather than kept half-redacted.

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
