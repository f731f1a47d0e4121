#pragma once

// The forms a Codex server can be written in besides the `[mcp_servers.<name>]` table the line-level editor
// changes in place: an inline table (`b = { command = "npx" }` under [mcp_servers]), dotted keys
// (`b.command = "npx"`, `mcp_servers.b.command = …`), a table header spelled another way. Codex loads them
// all; the program lists them read-only and never writes a second server of their names.

#include <string_view>
#include <vector>

#include "LumarcCore/MCP/CodexMultiLineValues.hpp"
#include "LumarcCore/MCP/MCPRecords.hpp"
#include "LumarcCore/Records/MCP.hpp"

namespace lumarc::codexforms {

// The names Codex keeps for its own servers: never listed as the user's connections.
bool isHostOwnName(std::string_view name);

// Appends, marked readOnly, the servers of the text (without its byte-order mark) that Codex reads and
// `servers` does not hold yet, each with a command or an address: read as Codex parses the text (TOML 1.1),
// nothing when it does not parse. Their plain-text credentials are judged by the entry rules, their headers
// named "http_headers.<NAME>". A server `servers` already holds gains from the same reading what its lines
// alone miss (a value spread over lines): environment names, the argument count, plain-text credentials.
void addReadOnlyServers(std::string_view text, const MCPConfigurationTarget& target,
                        std::vector<MCPObservedServer>& servers);

// For a text no TOML reader accepts: whether its lines still name the server, in any form. Throws
// MCPConfigurationError::configCorrupt, naming `configPath`, when `mcp_servers` itself is assigned one value.
bool namedInLines(const std::vector<std::string>& lines, const codextext::MultiLineValues& values,
                  std::string_view name, std::string_view configPath);

}  // namespace lumarc::codexforms
