#include <algorithm>
#include <cassert>

#include "LumarcCore/MCP/CodexMultiLineValues.hpp"
#include "LumarcCore/MCP/CodexServerForms.hpp"
#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCore/MCP/CodexTomlCheck.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPStoredCredentials.hpp"
#include "LumarcCore/Support/Concat.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

// Codex's config.toml, read and written line by line: the servers of its `[mcp_servers.<name>]` tables, and
// the managed blocks in which the system keeps the servers it owns.

namespace lumarc {
namespace {

using codextext::startsWith;
using codextext::trimmed;

constexpr std::string_view kBeginMarker = "# lumarc:begin mcp name=";
constexpr std::string_view kEndMarker = "# lumarc:end mcp name=";

// The name on a marker line: the first word after the prefix, words separated by single spaces. None when
// the line is no marker of this kind, or names nothing (it is then an ordinary line).
std::optional<std::string> markerName(std::string_view trimmedLine, std::string_view prefix) {
  if (!startsWith(trimmedLine, prefix)) return std::nullopt;
  const std::vector<std::string> words = text::splitDroppingEmpty(trimmedLine.substr(prefix.size()), ' ');
  if (words.empty()) return std::nullopt;
  return words.front();
}

struct ServerHeader {
  std::string name;
  std::size_t line = 0;
};

// The server tables' headers, none of them text inside a value that spans lines.
std::vector<ServerHeader> serverHeaders(const std::vector<std::string>& lines) {
  const codextext::MultiLineValues values(lines);
  std::vector<ServerHeader> headers;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (values.inside(index)) continue;
    if (auto name = codextext::serverHeaderName(trimmed(lines[index])))
      headers.push_back({std::move(*name), index});
  }
  return headers;
}

// The trimmed lines of a table's body: up to the next line that opens any table.
std::vector<std::string> tableBody(const std::vector<std::string>& lines, std::size_t header) {
  std::vector<std::string> body;
  for (std::size_t index = header + 1; index < lines.size(); ++index) {
    std::string line = trimmed(lines[index]);
    if (startsWith(line, "[")) break;
    body.push_back(std::move(line));
  }
  return body;
}

const std::string* firstWithPrefix(const std::vector<std::string>& body, std::string_view prefix) {
  const auto found = std::find_if(body.begin(), body.end(),
                                  [&](const std::string& line) { return startsWith(line, prefix); });
  return found == body.end() ? nullptr : &*found;
}

std::optional<std::string> quotedValueWithPrefix(const std::vector<std::string>& body,
                                                 std::string_view prefix) {
  const std::string* line = firstWithPrefix(body, prefix);
  return line == nullptr ? std::nullopt : MCPConfigurationManager::tomlQuotedValue(*line);
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string replaced;
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    replaced.append(text.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  return replaced.append(text.substr(start));
}

// Quote characters (double and single) off both ends.
std::string withoutQuotes(std::string text) {
  const auto isQuote = [](char c) { return c == '"' || c == '\''; };
  while (!text.empty() && isQuote(text.back())) text.pop_back();
  const auto first = std::find_if_not(text.begin(), text.end(), isQuote);
  return std::string(first, text.end());
}

// The names of a one-line `env_vars = [...]` array, by the rules of the inline `env` keys: pieces between the
// brackets split at commas, trimmed of white space and quotes. None for any other line or an array spread
// over several lines.
std::optional<std::vector<std::string>> envVarNames(const std::string& trimmedLine) {
  if (!startsWith(trimmedLine, "env_vars =")) return std::nullopt;
  const std::size_t open = trimmedLine.find('[');
  const std::size_t close = trimmedLine.rfind(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& piece :
       text::splitDroppingEmpty(trimmedLine.substr(open + 1, close - open - 1), ',')) {
    std::string name = withoutQuotes(trimmed(piece));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

// The settings of a normalised, valid draft's table, in the order they are written. A program started by
// Codex gets the variables of the user's environment named in `env_vars` (Codex takes the values of an `env`
// table literally, so "${NAME}" would reach the program as those very characters); an HTTP server gets its
// token from the variable named in `bearer_token_env_var` and nothing else, as Codex refuses a table that
// mixes an address with a program's environment.
std::vector<codextext::Setting> codexSettings(const MCPConfigurationDraft& draft) {
  std::vector<codextext::Setting> settings;
  if (draft.transport == "stdio") {
    settings.push_back({"command", draft.commandOrURL});
    if (!draft.args.empty()) settings.push_back({"args", draft.args});
    if (!draft.envKeys.empty()) settings.push_back({"env_vars", draft.envKeys});
  } else {
    settings.push_back({"url", draft.commandOrURL});
    // A valid draft names at most one: Codex has a single token variable, and no name is dropped unseen.
    assert(draft.envKeys.size() <= 1);
    if (!draft.envKeys.empty()) settings.push_back({"bearer_token_env_var", draft.envKeys.front()});
  }
  return settings;
}

// Keys the user wrote after a block's end marker belong to the server's table too; one that the draft also
// writes would be set twice.
void requireNoDraftedKeyAfter(const std::vector<std::string>& lines, std::size_t end,
                              const MCPConfigurationDraft& draft) {
  for (std::size_t index = end + 1; index < lines.size(); ++index) {
    const std::string line = trimmed(lines[index]);
    if (startsWith(line, "[") || markerName(line, kBeginMarker)) return;
    for (const codextext::Setting& setting : codexSettings(draft)) {
      if (codextext::assignsKey(lines[index], setting.key)) {
        throw MCPConfigurationError::configCorrupt(
            concat("受管块结束标记之后还有该 MCP Server 的 ", setting.key,
                   " 设置，与要写入的设置重复；请先在原配置中移除这一行：", draft.name));
      }
    }
  }
}

}  // namespace

std::vector<CodexBlock> MCPConfigurationManager::codexManagedBlocks(const std::vector<std::string>& lines) {
  std::vector<CodexBlock> blocks;
  std::optional<CodexBlock> open;
  std::set<std::string> closed;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string line = trimmed(lines[index]);
    if (auto name = markerName(line, kBeginMarker)) {
      if (open || closed.contains(*name)) {
        throw MCPConfigurationError::configCorrupt(concat("Codex MCP 受管块重复或嵌套：", *name));
      }
      open = CodexBlock{std::move(*name), index, 0};
    } else if (auto name = markerName(line, kEndMarker)) {
      if (!open || open->name != *name) {
        throw MCPConfigurationError::configCorrupt(concat("Codex MCP 受管块结束标记无效：", *name));
      }
      open->end = index;
      closed.insert(open->name);
      blocks.push_back(std::move(*open));
      open.reset();
    }
  }
  if (open) throw MCPConfigurationError::configCorrupt(concat("Codex MCP 受管块缺少结束标记：", open->name));
  return blocks;
}

std::set<std::string> MCPConfigurationManager::managedCodexServerNames(
    const std::vector<std::string>& lines) {
  std::set<std::string> names;
  for (const CodexBlock& block : codexManagedBlocks(lines)) names.insert(block.name);
  return names;
}

std::vector<MCPObservedServer> MCPConfigurationManager::parseCodex(std::string_view text,
                                                                   const MCPConfigurationTarget& target) {
  const std::string_view withoutMark = text.substr(codextext::byteOrderMarkOf(text).size());
  const std::vector<std::string> lines = codextext::splitLines(withoutMark);
  const std::set<std::string> managed = managedCodexServerNames(lines);
  const std::string configPath = target.configPath();

  std::vector<MCPObservedServer> servers;
  for (const ServerHeader& header : serverHeaders(lines)) {
    const std::vector<std::string> body = tableBody(lines, header.line);
    std::optional<std::string> value = quotedValueWithPrefix(body, "command =");
    if (!value) value = quotedValueWithPrefix(body, "url =");
    if (!value || value->empty() || codexforms::isHostOwnName(header.name)) continue;

    const std::string* args = firstWithPrefix(body, "args =");
    std::vector<std::string> envKeys;
    for (const std::string& line : body) {
      if (auto keys = tomlInlineEnvKeys(line)) envKeys.insert(envKeys.end(), keys->begin(), keys->end());
      if (auto names = envVarNames(line)) envKeys.insert(envKeys.end(), names->begin(), names->end());
    }
    if (auto bearer = quotedValueWithPrefix(body, "bearer_token_env_var ="))
      envKeys.push_back(std::move(*bearer));
    std::sort(envKeys.begin(), envKeys.end());
    envKeys.erase(std::unique(envKeys.begin(), envKeys.end()), envKeys.end());

    const bool http = firstWithPrefix(body, "url =") != nullptr;
    servers.emplace_back(target.host, target.scope, header.name, http ? "streamable-http" : "stdio",
                         redactedCommand(*value), args == nullptr ? 0 : countTOMLArrayItems(*args),
                         std::move(envKeys), configPath, managed.contains(header.name));
    servers.back().plainTextEntries =
        mcpcredentials::codexTableCredentials(mcpcredentials::codexEntryLines(lines, header.line, header.name));
    servers.back().plainTextCredential = !servers.back().plainTextEntries.empty();
  }
  codexforms::addReadOnlyServers(withoutMark, target, servers);
  std::stable_sort(servers.begin(), servers.end(),
                   [](const MCPObservedServer& a, const MCPObservedServer& b) { return a.name < b.name; });
  return servers;
}

std::vector<std::string> MCPConfigurationManager::renderCodexServer(const MCPConfigurationDraft& draft) {
  std::vector<std::string> lines;
  lines.push_back(concat(kBeginMarker, draft.name, " schema=1"));
  lines.push_back(concat("[mcp_servers.", codextext::headerKey(draft.name), "]"));
  for (const codextext::Setting& setting : codexSettings(draft))
    lines.push_back(codextext::settingLine(setting));
  lines.push_back(concat(kEndMarker, draft.name));
  return lines;
}

std::string MCPConfigurationManager::updateCodex(std::string_view file, const MCPConfigurationDraft& draft,
                                                 const MCPConfigurationTarget& target) {
  const std::string_view byteOrderMark = codextext::byteOrderMarkOf(file);
  const std::string_view existing = file.substr(byteOrderMark.size());
  std::vector<std::string> lines = codextext::splitLines(existing);
  const std::vector<CodexBlock> blocks = codexManagedBlocks(lines);
  const auto block = std::find_if(blocks.begin(), blocks.end(),
                                  [&](const CodexBlock& candidate) { return candidate.name == draft.name; });
  const std::vector<ServerHeader> headers = serverHeaders(lines);
  const bool hasTable = std::any_of(headers.begin(), headers.end(),
                                    [&](const ServerHeader& header) { return header.name == draft.name; });
  const CodexTomlCheck check(existing);
  const codextext::MultiLineValues values(lines);
  // The line reader sees only one spelling of a table header; the TOML check sees every other form, and where
  // no TOML reader accepts the file, its lines are searched for every form a server can be written in.
  if (block == blocks.end() &&
      (hasTable || check.definesServer(draft.name) ||
       (!check.readable() && codexforms::namedInLines(lines, values, draft.name, target.configPath())))) {
    throw MCPConfigurationError::configConflict(draft.name);
  }

  const std::string_view carriageReturn = codextext::carriageReturnOf(existing);
  std::vector<std::string> rendered = renderCodexServer(draft);
  for (std::string& line : rendered) line += carriageReturn;
  std::size_t blockStart = 0;
  // What the file holds without the block's settings: the server as a TOML reader sees it must be that plus
  // the draft. A replaced block leaves its header, so that keys the user wrote after the end marker stay
  // the server's, as they are in the new text.
  std::string base;
  if (block != blocks.end()) {
    check.requireOutsideStrings(values, block->end, {}, target.configPath(), draft.name);
    requireNoDraftedKeyAfter(lines, block->end, draft);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(block->begin),
                lines.begin() + static_cast<std::ptrdiff_t>(block->end) + 1);
    blockStart = block->begin;
    std::vector<std::string> withHeader = lines;
    withHeader.insert(withHeader.begin() + static_cast<std::ptrdiff_t>(blockStart), rendered[1]);
    base = codextext::joinLines(withHeader);
  } else {
    // The block goes after the last line that holds anything, one blank line between; the blank lines the
    // file ends with stay after it, so that removing the block gives the user's bytes back.
    std::size_t last = lines.size();
    while (last > 0 && codextext::isEmptyLine(lines[last - 1])) --last;
    check.requireOutsideStrings(values, std::nullopt, {last}, target.configPath(), draft.name);
    blockStart = last;
    if (last > 0) {
      // A last line without a line end gets one now; in a file of "\r\n" lines, the same one.
      if (last == lines.size() && !lines.back().ends_with('\r')) lines.back() += carriageReturn;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last), std::string(carriageReturn));
      ++blockStart;
    }
    base = codextext::joinLines(lines);
    if (base.ends_with('\r')) base.pop_back();  // the separator's line feed comes with the block
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(blockStart), rendered.begin(), rendered.end());
  std::string content = codextext::joinLines(lines);
  if (!content.ends_with('\n')) content.push_back('\n');
  check.verifyServer(content, draft.name, codexSettings(draft), {}, base);
  return concat(byteOrderMark, content);
}

std::optional<std::string> MCPConfigurationManager::tomlQuotedValue(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string value = trimmed(line.substr(equals + 1));
  if (startsWith(value, "\"") && !startsWith(value, "\"\"\"")) {
    // A comment after the string ("npx"  # pinned) is no part of the value.
    const std::optional<std::string> comment = codextext::trailingComment(line);
    if (!comment) return std::nullopt;
    if (!comment->empty()) value = trimmed(std::string_view(value).substr(0, value.size() - trimmed(*comment).size()));
  }
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  return replaceAll(replaceAll(value.substr(1, value.size() - 2), "\\\"", "\""), "\\\\", "\\");
}

int MCPConfigurationManager::countTOMLArrayItems(std::string_view line) {
  // The array ends at the bracket that closes its first one outside strings and comments, not at a "]" in an
  // item ("*.[jt]s") or a comment; one that goes on below the line counts none.
  const std::size_t open = line.find('[');
  if (open == std::string_view::npos) return 0;
  const std::optional<std::size_t> close = codextext::closingBracket(line, open);
  if (!close) return 0;
  const std::string inner = trimmed(line.substr(open + 1, *close - open - 2));
  return static_cast<int>(text::splitDroppingEmpty(inner, ',').size());
}

std::optional<std::vector<std::string>> MCPConfigurationManager::tomlInlineEnvKeys(std::string_view line) {
  const std::string text = trimmed(line);
  if (!startsWith(text, "env =")) return std::nullopt;
  const std::size_t open = text.find('{');
  const std::size_t close = text.rfind('}');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  std::vector<std::string> keys;
  for (const std::string& piece : text::splitDroppingEmpty(text.substr(open + 1, close - open - 1), ',')) {
    // The key ends at the first "=" that has text before it; leading "=" are skipped.
    const std::size_t start = piece.find_first_not_of('=');
    const std::size_t equals = start == std::string::npos ? std::string::npos : piece.find('=', start);
    const std::string key = start == std::string::npos    ? piece
                            : equals == std::string::npos ? piece.substr(start)
                                                          : piece.substr(start, equals - start);
    keys.push_back(withoutQuotes(trimmed(key)));
  }
  return keys;
}

}  // namespace lumarc
