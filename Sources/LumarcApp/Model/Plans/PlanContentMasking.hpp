#pragma once

// Credential masking for the lines a plan review shows, by the same rules as the MCP page and the plugin
// journal (the core's one rule set, LumarcCore/Support/CredentialRedaction.hpp): a line or argument in which
// the rules find a credential (an assignment or option naming a token, secret, password or key, a bearer or
// API-key header, a cookie, a JSON member, a private key, a bare GitHub or AWS key) is replaced as a whole by
// the core's placeholder, translated, as the MCP page replaces a command; one whose URL carries user
// information by the URL placeholder. Text the rules do not match is returned unchanged.

#include <QString>
#include <string_view>

#include "LumarcCore/MCP/MCPStoredCredentials.hpp"

namespace lumarc {

QString maskedCredentials(std::string_view text);
// The placeholder for a value that is never shown (environment and header values).
QString hiddenValue();

// Masks the arguments of one command line in order: each as maskedCredentials does, and an argument that
// follows an option taking a credential ("--token", "--api-key", "--password", "--secret" …) hidden too, as
// the core judges an entry that keeps a credential as plain text (LumarcCore/MCP/MCPStoredCredentials.hpp).
class ArgumentMasking {
 public:
  QString next(std::string_view argument);

 private:
  mcpcredentials::ArgumentScan scan_;
};

}  // namespace lumarc
