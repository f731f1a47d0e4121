#pragma once

// What the edits of an existing entry share between the two file formats: their fixed refusal texts and the
// rule that keeps a redacted command.

#include <string>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPRecords.hpp"
#include "LumarcCore/Records/MCP.hpp"

namespace lumarc {

inline constexpr const char* kExistingDraftText = "请检查连接信息；编辑时不能更换名称、工具或范围。";
inline constexpr const char* kTransportChangeText = "请保留原连接方式；切换方式请删除后重新添加。";
inline constexpr const char* kMultiLineArgumentsText = "多行参数请在原配置中修改，或保留现有参数。";
// Followed by the environment name.
inline constexpr const char* kValuedEnvironmentText =
    "这个环境变量的值写在 Codex 配置的 env 中，请在原配置中修改，或保留这个名称：";
inline constexpr const char* kSingleTokenVariableText = "Codex 的 HTTP 连接只能指定一个令牌环境变量。";
inline constexpr const char* kClaudeSingleTokenVariableText =
    "Claude Code 的 HTTP 连接只能指定一个令牌环境变量。";
// After the table's header, before the server's name.
inline constexpr const char* kTableOutsideBlockText =
    " 写在本应用的受管块之外，删除受管块后它会留下来；请先在原配置中移除这个表：";
// Between the server's name and the file's path, before a final "。".
inline constexpr const char* kReadOnlyEntryText =
    " 写成内联表、点号键或另一种表头写法，本应用无法在原处修改或删除；请直接编辑 ";
// Around the key, before the server's name.
inline constexpr const char* kMultiLineValueText = "该 MCP Server 的 ";
inline constexpr const char* kMultiLineValueSuffix = " 跨越多行，请在原配置中修改：";

// An edit that changed a redacted command or address around its placeholder (MCPConfigurationManager::editIssues).
inline constexpr const char* kHiddenAddressPartText =
    "服务地址中隐藏的部分无法带到改动后的地址里：请保留显示的地址不变，或填写完整的新地址。";
inline constexpr const char* kHiddenCommandPartText =
    "启动命令中隐藏的部分无法带到改动后的命令里：请保留显示的命令不变，或填写完整的新命令。";

// Plan notes for an owned Codex entry whose environment earlier versions wrote as `env = { NAME = "${NAME}"
// }` (which Codex passes on unexpanded): a program's names move to `env_vars`, an HTTP server's go.
inline constexpr const char* kEarlierEnvForwardedNote =
    "旧版写入的 env = { NAME = \"${NAME}\" } 改写为 env_vars：Codex 按名称转发这些环境变量。";
inline constexpr const char* kEarlierEnvTokenNote =
    "旧版写入的 env = { NAME = \"${NAME}\" } 已移除：令牌变量写入 bearer_token_env_var。";

// The plan note for a value the user wrote into a Claude Code entry that an edit deletes (an environment name
// the draft leaves out, an Authorization header the token variable replaces); between them the entry's key
// ("env.API_KEY", "headers.authorization"). The value itself is never shown.
inline constexpr const char* kDroppedValueNoteHead = "改动会删除 ";
inline constexpr const char* kDroppedValueNoteTail = " 中写在配置里的值；如仍需要，请先另行保存。";

// The plan note for an entry that keeps what looks like a credential in clear: between head and middle the
// places (mcpcredentials' keys such as "args", "env.API_KEY", "headers.Authorization", joined by "、"), between
// middle and tail the file.
inline constexpr const char* kPlainTextPlacesNoteHead = "疑似凭据写在 ";
inline constexpr const char* kPlainTextPlacesNoteMiddle = " 中，将以明文写入 ";
inline constexpr const char* kPlainTextPlacesNoteTail = "；请改用环境变量。";

// The plan note for an HTTP server whose address carries a user name or password and that is given a token
// variable: the hosts then send the token ("Authorization: Bearer") in place of the address's Basic
// credential. Between head and tail the variable's name.
inline constexpr const char* kTokenOverAddressCredentialsNoteHead = "服务地址带有用户名或密码；连接时 AI 工具改为发送环境变量 ";
inline constexpr const char* kTokenOverAddressCredentialsNoteTail =
    " 中的令牌（Authorization: Bearer），服务器收到的是这个令牌，而不是地址中的凭据。";

// The plan note for an HTTP server given a token variable: the host sends the token only where the variable
// is set in the environment it is started from (for Claude Code also in the "env" of its settings.json). Between head and tail the variable's name; the tail says what
// each host does without it (Claude Code sends "Bearer ${NAME}" as written, Codex does not start the server).
inline constexpr const char* kTokenVariableNoteHead = "令牌取自环境变量 ";
inline constexpr const char* kClaudeTokenVariableNoteTail =
    "：只有在启动 Claude Code 的环境中，或在 Claude Code 的 settings.json 的 \"env\" 中设置了这个变量，服务器才会收到令牌；"
    "两处都未设置时，Claude Code 会把变量名原样当作令牌发送。";
inline constexpr const char* kCodexTokenVariableNoteTail =
    "：只有在启动 Codex 的环境中设置了这个变量，服务器才会收到令牌；未设置时，Codex 不会启动这个服务。";

// The user saw a placeholder ("<已隐藏>") instead of the command, or in place of an address's secret parts,
// and left it as it was: the file's command, which the user never saw whole, stays untouched rather than
// being replaced by the placeholder.
inline bool keepsRedactedCommand(const MCPObservedServer& server, const MCPConfigurationDraft& draft) {
  return draft.commandOrURL == server.command &&
         (server.command.starts_with("<") ||
          server.command.find(MCPConfigurationManager::kHiddenCommand) != std::string::npos);
}

}  // namespace lumarc
