#include <algorithm>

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
  std::size_t end = 0;  // one past the server's last line, its own sub-tables included
};

Section findSection(const std::vector<std::string>& lines, const std::string& name) {
  Section section;
  const auto header = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return codextext::serverHeaderName(trimmed(line)) == name;
  });
  if (header == lines.end()) throw MCPConfigurationError::configConflict(name);
  section.header = static_cast<std::size_t>(header - lines.begin());

  const std::string ownSubTable = concat("[mcp_servers.", codextext::headerKey(name), ".");
  section.end = lines.size();
  for (std::size_t index = section.header + 1; index < lines.size(); ++index) {
    const std::string line = trimmed(lines[index]);
    if (startsWith(lines[index], "# lumarc:begin mcp ") ||
        (startsWith(line, "[") && !startsWith(line, ownSubTable))) {
      section.end = index;
      break;
    }
  }
  return section;
}

// One past the last line of the server that a removal takes: its own settings and sub-tables, without the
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

std::vector<codextext::Setting> settingsToWrite(const MCPObservedServer& server,
                                                const MCPConfigurationDraft& draft, bool replaceArguments) {
  std::vector<codextext::Setting> settings;
  if (!keepsRedactedCommand(server, draft)) {
    settings.push_back({draft.transport == "stdio" ? "command" : "url", draft.commandOrURL});
  }
  if (replaceArguments) settings.push_back({"args", draft.args});
  return settings;
}

// A replaced line keeps its own line end; an inserted one takes the header's.
void writeSettings(std::vector<std::string>& lines, const Section& section,
                   const std::vector<codextext::Setting>& settings) {
  std::size_t end = bodyEnd(lines, section);
  for (const codextext::Setting& setting : settings) {
    const std::string line = codextext::settingLine(setting);
    const auto begin = lines.begin() + offset(section.header + 1);
    const auto found = std::find_if(begin, lines.begin() + offset(end), [&](const std::string& candidate) {
      return codextext::assignsKey(candidate, setting.key);
    });
    if (found == lines.begin() + offset(end)) {
      lines.insert(begin, line + std::string(codextext::carriageReturnOfLine(lines[section.header])));
      ++end;
    } else if (setting.key == "args" && found->find(']') == std::string::npos) {
      throw MCPConfigurationError::invalidDraft(kMultiLineArgumentsText);
    } else {
      *found = line + std::string(codextext::carriageReturnOfLine(*found));
    }
  }
}

// The lines joined again. Removing the last server also removes the empty line its final line feed left; the
// file keeps its ending.
std::string finished(std::string_view text, const std::vector<std::string>& lines) {
  std::string content = codextext::joinLines(lines);
  if (text.ends_with('\n') && !content.empty() && !content.ends_with('\n')) content.push_back('\n');
  return content;
}

}  // namespace

std::string MCPConfigurationManager::existingCodexContent(std::string_view text,
                                                          const MCPObservedServer& server,
                                                          const std::optional<MCPConfigurationDraft>& draft,
                                                          bool replaceArguments) {
  std::vector<std::string> lines = codextext::splitLines(text);
  const Section section = findSection(lines, server.name);
  const std::vector<CodexBlock> blocks = codexManagedBlocks(lines);
  const auto block = std::find_if(blocks.begin(), blocks.end(),
                                  [&](const CodexBlock& candidate) { return candidate.name == server.name; });
  const CodexTomlCheck check(text);

  if (!draft) {
    if (block != blocks.end()) {
      lines.erase(lines.begin() + offset(block->begin), lines.begin() + offset(block->end) + 1);
    } else {
      const std::size_t end = removalEnd(lines, section);
      lines.erase(lines.begin() + offset(section.header), lines.begin() + offset(end));
    }
    std::string content = finished(text, lines);
    check.verify(content, server.name, CodexTomlCheck::Expect::serverAbsent);
    return content;
  }
  if (draft->transport != server.transport) throw MCPConfigurationError::invalidDraft(kTransportChangeText);
  const std::vector<codextext::Setting> settings = settingsToWrite(server, *draft, replaceArguments);
  writeSettings(lines, section, settings);
  std::string content = finished(text, lines);
  check.verifyServer(content, server.name, settings);
  return content;
}

}  // namespace lumarc
