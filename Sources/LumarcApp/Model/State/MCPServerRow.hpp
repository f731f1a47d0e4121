#pragma once

// The MCP servers page shows one row per server observed in a host's configuration file. The row keeps the
// server's identity and shape but never its arguments (they may carry secrets): only how many there are.

#include <QString>

#include <string>

#include "LumarcCore/MCP/MCPRecords.hpp"
#include "LumarcCore/Records/DisplayRecords.hpp"

namespace lumarc {

// id, name, transport, command and environment names copied; host as its display name; scope "用户" or
// "项目", " · " and the configuration path; args one "<N 个参数已收起>" entry when there are any; state and
// note by whether this system wrote the entry, and whether it can be changed in place. Pure; never fails.
MCPServerRecord mcpServerRow(const MCPObservedServer& server);

// The sentence, in the current language, naming by their keys in the file the entries of `server` that keep
// what looks like a credential as a value ("env.GITHUB_TOKEN", "headers.Authorization"); empty when none do.
QString mcpPlainTextEntriesSentence(const MCPObservedServer& server);

// A command or address as the window shows it: the placeholders an inspection puts in place of one that
// holds a credential, or of an address's secret parts (MCPConfigurationManager::kHiddenCommand,
// kHiddenAddressCommand), said in the current language; the rest as it is.
QString shownMCPCommand(const std::string& command);
// The command a field that showed shownMCPCommand() holds: the placeholders themselves where the field still
// shows them, so that an edit keeps the stored command the user never saw (keepsRedactedCommand).
std::string typedMCPCommand(const QString& text);

}  // namespace lumarc
