#pragma once

// Credential masking for the lines a plan review shows, by the same rules as the MCP page and the plugin
// journal (the core's one judgement, LumarcCore/Credentials/CredentialRedaction.hpp): every value it finds a
// credential in (a run with the form of a generated credential, a value beside a credential's name in an
// assignment, option, header, member or setting, a private key, an address's password, a webhook's secret
// path) is replaced by the translated placeholder, and the rest of the text stays, so that a review never
// hides where a server connects. Text the judgement leaves alone is returned unchanged.

#include <QString>
#include <string_view>

#include "LumarcCore/MCP/MCPStoredCredentials.hpp"

namespace lumarc {

QString maskedCredentials(std::string_view text);
// The placeholder for a value that is never shown (environment and header values).
QString hiddenValue();

// Masks the arguments of one command line in order: each as maskedCredentials does, and an argument that
// follows an option taking a credential ("--token", "--api-key", "-k" …) hidden too unless it is plainly
// something else ("curl -k https://…", "sort -k 2"), as is a password of an option that takes one after the
// command ("sshpass -p V", "mysql -pV": the option stays in view), as the core judges an entry that keeps a
// credential as plain text (LumarcCore/MCP/MCPStoredCredentials.hpp).
class ArgumentMasking {
 public:
  explicit ArgumentMasking(std::string_view command = {}) : scan_(command) {}

  QString next(std::string_view argument);

 private:
  mcpcredentials::ArgumentScan scan_;
};

}  // namespace lumarc
