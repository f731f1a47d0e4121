#pragma once

// Whether an MCP server entry keeps what looks like a credential as plain text in its host file, and where:
// in its command or address, in an argument, or as the value of an environment variable or header. "Looks
// like a credential" is the program's one rule set (Credentials/CredentialRedaction.hpp), applied exactly as
// an inspection hides a command and a plan review masks an argument: an argument is read as the end of the
// command line written so far, so that an option's value ("--token V"), a program's password option
// ("sshpass -p V", "mysql -pV", "docker login -p V") and a secret's place its command names get the verdict
// the same line gets as text. A value made only of references to variables
// ("${API_KEY}", also "--api-key=${API_KEY}", "Bearer ${TOKEN}") stores no secret and does not count; the
// names in `env_vars` and `bearer_token_env_var` are names, never values.
//
// Nothing here throws: an entry that cannot be read exactly is judged by its raw text, so a value is never
// called safe because it could not be parsed.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc::mcpcredentials {

// What one argument of a command line is, given the arguments before it.
enum class ArgumentKind {
  plain,
  credential,     // the rules find a credential (or an address with a user name or password) in it
  valueOfOption,  // it is, or ends in, the value of an option that takes a credential
};

// Reads the arguments of one command line in order, after its command (argument 0: the program, and any
// words written after it in the same value), each as the end of the line written so far, the way the same
// command shown as text is read: a list and its text get one verdict ("mysqladmin -u root password X",
// "secretsdump.py domain/user:X@host" hidden; "--client-id X", "-e NAME IMAGE", "--token @file" kept).
class ArgumentScan {
 public:
  explicit ArgumentScan(std::string_view command = {});

  ArgumentKind next(std::string_view argument);
  // How many leading bytes of the argument last read stay in view when it is valueOfOption: the option of
  // "-pV" or the user name of curl's "user:password"; 0 when the whole argument is the value.
  std::size_t shownPrefix() const { return shownPrefix_; }

 private:
  // How many leading bytes of `argument` stay in view when the line so far, ending in it, hides part of it;
  // none when it stays whole. The argument joins the line either way.
  std::optional<std::size_t> hiddenInLine(std::string_view argument);

  std::size_t shownPrefix_ = 0;
  std::string command_;             // as the line read for an argument starts
  std::deque<std::string> recent_;  // the latest arguments, as a shell would take them
};

// Whether an inspection would hide the text (MCPConfigurationManager::redactedCommand changes it).
bool looksLikeCredential(std::string_view text);

// Whether a command or address and its arguments (read after that command) keep a credential as plain text.
bool storesCredential(std::string_view commandOrAddress, const std::vector<std::string>& arguments);

// Where an entry keeps a credential, named by its keys in the file: "command", "url", "args", "env.<NAME>",
// "headers.<NAME>" (Claude Code) or "http_headers.<NAME>" (Codex); empty when it keeps none.
//
// A Claude Code server entry (the value of its member of "mcpServers"): its "command", "url", "args", "env"
// and "headers".
std::vector<std::string> claudeEntryCredentials(const Json& entry);
bool claudeEntryStoresCredential(const Json& entry);
// A Codex server: the trimmed lines of its table's body followed by those of its sub-tables, each from its
// header (codexEntryLines); "command", "url", "args", "env" and "http_headers", each read on its own as
// Codex reads TOML (1.1); one that cannot be read is judged by its raw lines, an environment or header table
// never called safe.
std::vector<std::string> codexTableCredentials(const std::vector<std::string>& lines);
bool codexTableStoresCredential(const std::vector<std::string>& lines);
// The lines codexTableCredentials reads for the server whose `[mcp_servers.<name>]` header is
// `lines[header]`: the body, then every `[mcp_servers.<name>.…]` sub-table wherever it stands.
std::vector<std::string> codexEntryLines(const std::vector<std::string>& lines, std::size_t header,
                                         std::string_view name);

// The entry `name` in the whole text of a host file: Codex's config.toml read line by line as the inspection
// reads it, a Claude Code file as JSON. False when the file holds no entry of that name.
bool entryStoresCredential(MCPHost host, std::string_view text, std::string_view name);
// Where that entry keeps a credential, by the keys named above; empty when it keeps none, or when the file
// cannot be read closely enough to say where (entryStoresCredential still judges its raw text).
std::vector<std::string> entryCredentialPlaces(MCPHost host, std::string_view text, std::string_view name);

}  // namespace lumarc::mcpcredentials
