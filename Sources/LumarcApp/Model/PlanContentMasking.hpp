#pragma once

// Credential masking for the lines a plan review shows: the MCP redaction's rules (an assignment or JSON
// member naming a token, secret, password or API key; a URL carrying user information) replace the whole
// value by the core's placeholder, translated. Text those rules do not match is returned unchanged.

#include <QString>
#include <string_view>

namespace lumarc {

QString maskedCredentials(std::string_view text);
// The placeholder for a value that is never shown (environment and header values).
QString hiddenValue();

}  // namespace lumarc
