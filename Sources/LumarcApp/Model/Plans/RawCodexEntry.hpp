#pragma once

// A Codex server entry shown line by line, for a config.toml that no TOML reader accepts: the lines of
// `[mcp_servers.<name>]` and of its sub-tables as written, up to the next other table, with comments left
// out (they may hold anything). No value shown can be a secret the review would hide elsewhere:
//   - every value inside an environment or header table is hidden, its key kept: an `env = { … }` or
//     `http_headers = { … }` inline table on one line or over several, a setting of one as a dotted key
//     (`env.API_KEY = …`), and the `[mcp_servers.<name>.env]`, `.http_headers` and `.env_http_headers`
//     sub-tables;
//   - the items of `args`, on one line or one per line, are masked in order as an argument list
//     (PlanContentMasking.hpp), after the command written above them;
//   - the names in `env_vars` and `bearer_token_env_var` are shown: they are no values;
//   - every other line is masked as any text the review shows.

#include <QStringList>
#include <optional>
#include <string>

namespace lumarc {

// None when the text holds no line of that server.
std::optional<QStringList> rawCodexEntryLines(const std::string& text, const std::string& serverName);

}  // namespace lumarc
