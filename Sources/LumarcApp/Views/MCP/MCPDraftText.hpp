#pragma once

// The two lists of a connection draft as the user types them.
//   arguments: one per line; empty lines dropped; every other line kept exactly, spaces included.
//   environment names: split at commas; each trimmed of spaces and tabs; empty pieces dropped.
// Both keep the order typed. Pure; never fail.

#include <QString>
#include <string>
#include <vector>

namespace lumarc {

std::vector<std::string> mcpArgumentsFromText(const QString& text);
std::vector<std::string> mcpEnvironmentNamesFromText(const QString& text);

}  // namespace lumarc
