/*
 * Turns raw command output into text fit for the journal: repaired to UTF-8, cut, then redacted.
 */
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"

#include "LumarcCore/Credentials/CredentialRedaction.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

std::string redactedCommandOutput(std::string_view text) {
  std::optional<std::string> redacted =
      credentials::redacted(text, kRedactionPlaceholder, kUnredactableOutput);
  return redacted ? std::move(*redacted) : std::string(kUnredactableOutput);
}

std::string sanitizedCommandOutput(std::string_view output) {
  const std::string valid =
      text::isValidUtf8(output) ? std::string(output) : text::encode(text::decode(output));
  // Cutting first makes the limit count the program's own characters; placeholders may then change
  // the length.
  return redactedCommandOutput(text::graphemePrefix(valid, kSanitizedOutputCharacters));
}

}  // namespace lumarc
