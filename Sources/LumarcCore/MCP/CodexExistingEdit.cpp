#include <algorithm>
#include <map>

#include "LumarcCore/MCP/CodexMultiLineValues.hpp"
#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCore/MCP/CodexTomlCheck.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"
#include "LumarcCore/Support/Concat.hpp"

// Editing or removing one server of Codex's config.toml that the user picked from an inspection, whether the
// system owns it or not. Only the lines of that server change; a managed server keeps its markers.

namespace lumarc {
namespace {

using codextext::startsWith;
using codextext::trimmed;

std::ptrdiff_t offset(std::size_t index) {
  return static_cast<std::ptrdiff_t>(index);
}

struct Section {
  std::size_t header = 0;
  std::size_t end = 0;  // one past the server's last line, its own sub-tables that follow included
};

// Whether the trimmed line opens a table of the server, however its key is spelled: [mcp_servers.a],
// [mcp_servers."a".env], [[mcp_servers.a.x]].
bool opensServerTable(std::string_view line, std::string_view name) {
  const auto path = codextext::tableHeaderPath(line);
  return path && path->size() >= 2 && (*path)[0] == "mcp_servers" && (*path)[1] == name;
}

// One past the table opened at `header`: the next line that opens any table or a managed block.
std::size_t tableEnd(const std::vector<std::string>& lines, std::size_t header) {
  for (std::size_t index = header + 1; index < lines.size(); ++index) {
    if (startsWith(lines[index], "# lumarc:begin mcp ") || startsWith(trimmed(lines[index]), "["))
      return index;
  }
  return lines.size();
}

// One past the tables of the server that follow the one opened at `header` without a gap.
std::size_t runEnd(const std::vector<std::string>& lines, std::size_t header, std::string_view name) {
  std::size_t end = tableEnd(lines, header);
  while (end < lines.size() && opensServerTable(trimmed(lines[end]), name)) end = tableEnd(lines, end);
  return end;
}

// The server's own header, as the line reader knows it (a copy inside a value that spans lines is none), with the
// sub-tables that follow it.
Section mainSection(const std::vector<std::string>& lines, const codextext::MultiLineValues& values,
                    const std::string& name) {
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (!values.inside(index) && codextext::serverHeaderName(trimmed(lines[index])) == name)
      return {index, runEnd(lines, index, name)};
  }
  throw MCPConfigurationError::configConflict(name);
}

// Every run of the server's tables in file order: its own section, and sub-tables standing anywhere else
// (before the header, after another table), however their keys are spelled, but not inside a value.
std::vector<Section> serverSections(const std::vector<std::string>& lines, const codextext::MultiLineValues& values,
                                    const Section& main, std::string_view name) {
  std::vector<Section> sections;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index == main.header) {
      sections.push_back(main);
    } else if (!values.inside(index) && opensServerTable(trimmed(lines[index]), name)) {
      sections.push_back({index, runEnd(lines, index, name)});
    } else {
      continue;
    }
    index = sections.back().end - 1;
  }
  return sections;
}

// One past the last line of a section that a removal takes: its own settings and sub-tables, without the
// comment and blank lines that follow them (they introduce what comes next, or were left by the user at the
// end of the file), plus one blank line when the table also stood after one, so that no gap doubles.
std::size_t removalEnd(const std::vector<std::string>& lines, const Section& section) {
  std::size_t end = section.end;
  while (end > section.header + 1) {
    const std::string line = trimmed(lines[end - 1]);
    if (!line.empty() && !startsWith(line, "#")) break;
    --end;
  }
  const bool blankBefore = section.header == 0 || trimmed(lines[section.header - 1]).empty();
  if (end < lines.size() && blankBefore && trimmed(lines[end]).empty()) ++end;
  return end;
}

// One past the server's own settings: the first line that opens a (sub-)table or ends a managed block.
std::size_t bodyEnd(const std::vector<std::string>& lines, const Section& section) {
  for (std::size_t index = section.header + 1; index < section.end; ++index) {
    if (startsWith(trimmed(lines[index]), "[") || startsWith(lines[index], "# lumarc:end")) return index;
  }
  return section.end;
}

// The line of the server's own settings assigning `key`, if any.
std::optional<std::size_t> keyLine(const std::vector<std::string>& lines, const Section& section,
                                   std::string_view key) {
  const std::size_t end = bodyEnd(lines, section);
  for (std::size_t index = section.header + 1; index < end; ++index) {
    if (codextext::assignsKey(lines[index], key)) return index;
  }
  return std::nullopt;
}

// What an edit does to the server's settings: lines to write and keys to take out, with a note for the plan
// when it rewrites the environment form earlier versions wrote.
struct SettingsChange {
  std::vector<codextext::Setting> written;
  std::vector<std::string> removed;
  std::optional<std::string> note;
};

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The environment names the edit writes: the draft's, or the entry's own when the draft names none (the
// window's edit sheet does not show them).
const std::vector<std::string>& drafted(const MCPObservedServer& server, const MCPConfigurationDraft& draft) {
  return draft.envKeys.empty() ? server.envKeys : draft.envKeys;
}

// The names the server's `env` gives values, as Codex reads the text: whatever form `env` is written in (one
// line, an inline table over several lines, a `[mcp_servers.<name>.env]` sub-table). None when the text does
// not parse.
std::optional<std::vector<std::string>> valuedEnvNames(std::string_view text, const std::string& name) {
  const std::optional<std::map<std::string, Json>> servers = codexTomlServers(text);
  if (!servers) return std::nullopt;
  std::vector<std::string> names;
  const auto server = servers->find(name);
  if (server == servers->end() || !server->second.is_object()) return names;
  const auto env = server->second.find("env");
  if (env == server->second.end() || !env->is_object()) return names;
  for (const auto& item : env->items()) names.push_back(item.key());
  return names;
}

// The environment names the draft asks for, written where Codex forwards them: a program's in `env_vars`,
// an HTTP server's one token variable in `bearer_token_env_var`. Names whose values the user set in the
// server's `env` (`parsedValued`: as Codex reads it, in any form; else the one-line form) stay there; `env` of
// the earlier form ("${NAME}" for each name, only in an owned entry) is taken out and its names forwarded
// instead, because Codex would pass those values on as written.
void changeEnvironment(const std::vector<std::string>& lines, const Section& section,
                       const MCPObservedServer& server, const MCPConfigurationDraft& draft, bool owned,
                       const std::optional<std::vector<std::string>>& parsedValued, SettingsChange& change) {
  std::optional<std::vector<std::string>> earlierForm;
  std::vector<std::string> valued;
  const auto env = keyLine(lines, section, "env");
  if (env && owned) earlierForm = selfReferencingEnvNames(trimmed(lines[*env]));
  if (!earlierForm && parsedValued) {
    valued = *parsedValued;
  } else if (!earlierForm && env) {
    valued = MCPConfigurationManager::tomlInlineEnvKeys(lines[*env]).value_or(valued);
  }
  const std::vector<std::string>& wanted = drafted(server, draft);
  if (!earlierForm && wanted == server.envKeys) return;

  std::vector<std::string> forwarded;
  for (const std::string& name : wanted) {
    if (!contains(valued, name)) forwarded.push_back(name);
  }
  for (const std::string& name : valued) {
    if (!contains(wanted, name))
      throw MCPConfigurationError::invalidDraft(concat(kValuedEnvironmentText, name));
  }
  const bool stdio = draft.transport == "stdio";
  const char* key = stdio ? "env_vars" : "bearer_token_env_var";
  if (forwarded.empty()) {
    change.removed.emplace_back(key);
  } else if (stdio) {
    change.written.push_back({key, forwarded});
  } else if (forwarded.size() == 1) {
    change.written.push_back({key, forwarded.front()});
  } else {
    throw MCPConfigurationError::invalidDraft(kSingleTokenVariableText);
  }
  if (earlierForm) {
    change.removed.emplace_back("env");
    change.note = stdio ? kEarlierEnvForwardedNote : kEarlierEnvTokenNote;
  }
}

SettingsChange settingsChange(const std::vector<std::string>& lines, const Section& section,
                              const MCPObservedServer& server, const MCPConfigurationDraft& draft, bool owned,
                              bool replaceArguments, const std::optional<std::vector<std::string>>& parsedValued) {
  SettingsChange change;
  if (!keepsRedactedCommand(server, draft)) {
    change.written.push_back({draft.transport == "stdio" ? "command" : "url", draft.commandOrURL});
  }
  // Codex refuses a whole configuration in which an HTTP server's table holds `args`.
  if (replaceArguments && draft.transport == "stdio") change.written.push_back({"args", draft.args});
  changeEnvironment(lines, section, server, draft, owned, parsedValued, change);
  return change;
}

// The last line of the old text an edit rewrites or takes out: the header, under which new settings go, or a
// line of a setting it writes or removes. Without a TOML reader's view of the old file such a line is only
// known to be the server's own setting when no multi-line string opens before it.
std::size_t lastEditedLine(const std::vector<std::string>& lines, const Section& section,
                           const SettingsChange& change) {
  std::size_t last = section.header;
  const auto touch = [&](std::string_view key) {
    if (const auto found = keyLine(lines, section, key)) last = std::max(last, *found);
  };
  for (const codextext::Setting& setting : change.written) touch(setting.key);
  for (const std::string& key : change.removed) touch(key);
  if (change.note) touch("env");
  return last;
}

// A value that continues on the next lines cannot be replaced line by line: its end is where its brackets close
// outside strings and comments, so a "]" inside an item or a comment does not end it.
void requireOneLineValue(const std::string& line, std::string_view key, const std::string& name) {
  if (codextext::valueEndsOnLine(line)) return;
  if (key == "args") throw MCPConfigurationError::invalidDraft(kMultiLineArgumentsText);
  throw MCPConfigurationError::configCorrupt(concat(kMultiLineValueText, key, kMultiLineValueSuffix, name));
}

// A replaced line keeps its own line end and its comment; an inserted one takes the header's line end.
// `section` follows the lines inserted and taken out.
void writeSettings(std::vector<std::string>& lines, Section section, const SettingsChange& change,
                   const std::string& name) {
  // The earlier `env` form becomes `env_vars` where it stood, unless the table has its own `env_vars`.
  const auto forwarded =
      std::find_if(change.written.begin(), change.written.end(),
                   [](const codextext::Setting& setting) { return setting.key == "env_vars"; });
  const auto env = keyLine(lines, section, "env");
  if (change.note && forwarded != change.written.end() && env && !keyLine(lines, section, "env_vars")) {
    lines[*env] = concat("env_vars = []", codextext::trailingComment(lines[*env]).value_or(""),
                         std::string(codextext::carriageReturnOfLine(lines[*env])));
  }
  for (const codextext::Setting& setting : change.written) {
    const std::string line = codextext::settingLine(setting);
    const auto found = keyLine(lines, section, setting.key);
    if (!found) {
      lines.insert(lines.begin() + offset(section.header + 1),
                   line + std::string(codextext::carriageReturnOfLine(lines[section.header])));
      ++section.end;
      continue;
    }
    std::string& old = lines[*found];
    requireOneLineValue(old, setting.key, name);
    old = concat(line, codextext::trailingComment(old).value_or(""),
                 std::string(codextext::carriageReturnOfLine(old)));
  }
  for (const std::string& key : change.removed) {
    const auto found = keyLine(lines, section, key);
    if (!found) continue;
    requireOneLineValue(lines[*found], key, name);
    lines.erase(lines.begin() + offset(*found));
    --section.end;
  }
}

// The lines joined again. Removing the last server also removes the empty line its final line feed left; the
// file keeps its ending.
std::string finished(std::string_view text, const std::vector<std::string>& lines) {
  std::string content = codextext::joinLines(lines);
  if (text.ends_with('\n') && !content.empty() && !content.ends_with('\n')) content.push_back('\n');
  return content;
}

// What the line reader lists for the server in the new text: nothing after a removal, otherwise the drafted
// connection. Checked whether or not a TOML reader could compare the files.
void requireReadsBack(std::string_view content, const MCPConfigurationTarget& target,
                      const MCPObservedServer& server, const std::optional<MCPObservedServer>& expected) {
  const std::vector<MCPObservedServer> servers = MCPConfigurationManager::parseCodex(content, target);
  const auto found = std::find_if(servers.begin(), servers.end(), [&](const MCPObservedServer& candidate) {
    return candidate.name == server.name;
  });
  const bool asExpected = expected ? found != servers.end() && found->transport == expected->transport &&
                                         found->command == expected->command &&
                                         found->envKeys == expected->envKeys &&
                                         found->argumentCount == expected->argumentCount
                                   : found == servers.end();
  if (!asExpected)
    throw MCPConfigurationError::configCorrupt(
        concat("写入后 Codex 配置中的 MCP Server 与预期不符：", server.name));
}

}  // namespace

std::string MCPConfigurationManager::existingCodexContent(std::string_view file,
                                                          const MCPConfigurationTarget& target,
                                                          const MCPObservedServer& server,
                                                          const std::optional<MCPConfigurationDraft>& draft,
                                                          bool replaceArguments,
                                                          std::vector<std::string>& notes) {
  if (server.readOnly) {
    throw MCPConfigurationError::unsupportedTarget(
        concat(server.name, kReadOnlyEntryText, target.configPath(), "。"));
  }
  const std::string_view byteOrderMark = codextext::byteOrderMarkOf(file);
  const std::string_view text = file.substr(byteOrderMark.size());
  std::vector<std::string> lines = codextext::splitLines(text);
  const codextext::MultiLineValues values(lines);
  const Section section = mainSection(lines, values, server.name);
  const std::vector<CodexBlock> blocks = codexManagedBlocks(lines);
  const auto block = std::find_if(blocks.begin(), blocks.end(),
                                  [&](const CodexBlock& candidate) { return candidate.name == server.name; });
  const CodexTomlCheck check(text);

  if (!draft) {
    if (block != blocks.end()) {
      // The block goes with one of the blank lines around it, so that the gap it stood in does not double.
      // At the end of the file that is the one before it, the blank line the add put there: what follows the
      // block is then only the file's final line feed, which stays, "\r\n" or not.
      std::size_t begin = block->begin;
      std::size_t end = block->end + 1;
      const bool blankBefore = begin == 0 || trimmed(lines[begin - 1]).empty();
      const bool lastInFile = end + 1 == lines.size() && lines.back().empty();
      if (lastInFile && begin > 0 && blankBefore) {
        --begin;
      } else if (end < lines.size() && blankBefore && trimmed(lines[end]).empty()) {
        ++end;
      }
      check.requireOutsideStrings(values, end - 1, {}, target.configPath(), server.name);
      lines.erase(lines.begin() + offset(begin), lines.begin() + offset(end));
      // A table the user gave the server outside the block would stay behind as a server without a command.
      const auto left = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return opensServerTable(trimmed(line), server.name);
      });
      if (left != lines.end())
        throw MCPConfigurationError::configCorrupt(
            concat(trimmed(*left), kTableOutsideBlockText, server.name));
    } else {
      // Later sections first, so that the earlier ones keep their place.
      const std::vector<Section> sections = serverSections(lines, values, section, server.name);
      std::vector<std::size_t> ends;
      for (const Section& taken : sections) ends.push_back(taken.end);
      check.requireOutsideStrings(values, removalEnd(lines, sections.back()) - 1, ends, target.configPath(),
                                  server.name);
      for (auto section = sections.rbegin(); section != sections.rend(); ++section) {
        lines.erase(lines.begin() + offset(section->header),
                    lines.begin() + offset(removalEnd(lines, *section)));
      }
    }
    std::string content = finished(text, lines);
    check.verify(content, server.name, CodexTomlCheck::Expect::serverAbsent);
    requireReadsBack(content, target, server, std::nullopt);
    return concat(byteOrderMark, content);
  }
  if (draft->transport != server.transport) throw MCPConfigurationError::invalidDraft(kTransportChangeText);
  const SettingsChange change =
      settingsChange(lines, section, server, *draft, block != blocks.end(), replaceArguments,
                     valuedEnvNames(text, server.name));
  check.requireOutsideStrings(values, lastEditedLine(lines, section, change), {bodyEnd(lines, section), section.end},
                              target.configPath(), server.name);
  writeSettings(lines, section, change, server.name);
  std::string content = finished(text, lines);
  check.verifyServer(content, server.name, change.written, change.removed);

  MCPObservedServer expected = server;
  if (!keepsRedactedCommand(server, *draft)) {
    // As the line reader reads the line written (it decodes no escape but \" and \\).
    const codextext::Setting command{draft->transport == "stdio" ? "command" : "url", draft->commandOrURL};
    expected.command = redactedCommand(tomlQuotedValue(codextext::settingLine(command)).value_or(""));
  }
  if (replaceArguments && draft->transport == "stdio")
    expected.argumentCount = countTOMLArrayItems(codextext::tomlStringArray(draft->args));
  expected.envKeys = drafted(server, *draft);
  requireReadsBack(content, target, server, expected);
  if (change.note) notes.push_back(*change.note);
  return concat(byteOrderMark, content);
}

}  // namespace lumarc
