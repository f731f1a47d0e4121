#pragma once

// The window's sentences for what an MCP server entry does with credentials, from the core's keys and notes:
//
//   credentialPlaces   where an entry keeps what looks like a credential in clear, named in words from the keys
//                      of MCPStoredCredentials ("command", "url", "args", "env.NAME", "headers.NAME",
//                      "http_headers.NAME"), joined; an unknown key is shown as it stands
//   mcpCredentialNote  the plan notes that name those places and the file, or that say a token variable takes
//                      the place of an address's user name and password; none for any other note

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcApp/Model/Text/UserFacingText.hpp"

namespace lumarc {

QString credentialPlaces(const std::vector<std::string>& keys);

std::optional<UserFacingText::PlanNote> mcpCredentialNote(std::string_view note);

}  // namespace lumarc
