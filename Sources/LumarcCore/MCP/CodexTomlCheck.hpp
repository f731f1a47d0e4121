#pragma once

// The guard around every text-level edit of Codex's config.toml. The edit itself works line by line and never
// through a TOML writer; this check parses the text before and after (toml++, read-only) so that an edit can
// never leave a file that Codex no longer loads, or one that changed anywhere but in the server being
// written. It reads TOML 1.1, as Codex does: a file Codex loads parses here too.
//
// When the old text parses as TOML:
//   - definesServer(name) tells whether it defines mcp_servers.<name> in any TOML form (a header spelled with
//     spaces or a literal-quoted key, dotted keys, an inline table), which the line-level reader cannot see;
//   - verify(newText, name, expect) refuses with MCPConfigurationError::configCorrupt a new text that does
//   not
//     parse, that defines mcp_servers.<name> when it should not (or not as a table when it should), or whose
//     content differs from the old anywhere outside mcp_servers.<name>, or in which mcp_servers.<name> mixes
//     the keys of a program and of an address as Codex refuses them (any of args, env, env_vars, cwd,
//     bearer_token in a table with url and no command; any of url, bearer_token_env_var, bearer_token,
//     http_headers, env_http_headers beside command).
//   - verifyServer(newText, name, drafted, removedKeys, baseText) refuses in the same way a new text that
//     verify() refuses, or in which mcp_servers.<name> is not exactly the drafted settings over what the
//     server held before, less the removed keys: before is the server in `baseText` (the text with the block
//     being written reduced to its header) or, without it, in the old text. A line-level edit that landed
//     inside a multi-line string, or missed a key spelled another way, is caught here.
// When the old text does not parse, nothing can be compared: definesServer() is false, verify() and
// verifyServer() accept, and the edit stays with the line-level rules alone (an add then searches the lines
// for the name in every form, CodexConfiguration.cpp). Those cannot tell text inside a value that spans lines
// from the settings around it for sure, so requireOutsideStrings() then refuses, with
// MCPConfigurationError::configCorrupt naming the file, the server and the reason, every change such a value
// could swallow or cut: one whose lines from the start of the file to the last one it touches hold the
// opening of a multi-line string, array or inline table (MultiLineValues), or whose table ends, or whose new
// lines would go, inside one. When the old text parses it accepts: the checks above see the result.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/MCP/CodexMultiLineValues.hpp"
#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

// The entries of `mcp_servers` as Codex reads the text (TOML 1.1), by name, each as JSON (dates and times as
// their TOML text), whatever form they are written in: tables, dotted keys, inline tables. None when the text
// does not parse.
std::optional<std::map<std::string, Json>> codexTomlServers(std::string_view text);
// The whole text read the same way, as one JSON object; none when it does not parse.
std::optional<Json> codexTomlDocument(std::string_view text);

// The names of a line `env = { NAME = "${NAME}", … }` in which every value is exactly "${KEY}" of its own
// key, as earlier versions wrote a program's environment (Codex passes such a value on unexpanded), sorted.
// None for any other line, an empty table included.
std::optional<std::vector<std::string>> selfReferencingEnvNames(std::string_view line);

class CodexTomlCheck {
 public:
  enum class Expect { serverPresent, serverAbsent };

  explicit CodexTomlCheck(
      std::string_view oldText);  // never throws: an unparseable text is remembered as such
  ~CodexTomlCheck();
  CodexTomlCheck(const CodexTomlCheck&) = delete;
  CodexTomlCheck& operator=(const CodexTomlCheck&) = delete;

  // Whether the old text parses as TOML.
  bool readable() const noexcept { return old_ != nullptr; }
  bool definesServer(std::string_view name) const;
  void verify(std::string_view newText, std::string_view name, Expect expect) const;
  void verifyServer(std::string_view newText, std::string_view name,
                    const std::vector<codextext::Setting>& drafted,
                    const std::vector<std::string>& removedKeys = {},
                    std::optional<std::string_view> baseText = std::nullopt) const;
  // `lastTouched`: the last existing line the change rewrites or takes out, none when it only adds lines;
  // `ends`: the lines at which the change takes the server's tables to end, and where new lines go.
  void requireOutsideStrings(const codextext::MultiLineValues& values, std::optional<std::size_t> lastTouched,
                             const std::vector<std::size_t>& ends, std::string_view configPath,
                             std::string_view name) const;

 private:
  struct Parsed;
  std::unique_ptr<Parsed> old_;  // null when the old text does not parse
};

}  // namespace lumarc
