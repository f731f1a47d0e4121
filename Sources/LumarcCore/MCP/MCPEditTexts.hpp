#pragma once

// What the edits of an existing entry share between the two file formats: their fixed refusal texts and the
// rule that keeps a redacted command.

#include "LumarcCore/MCP/MCPRecords.hpp"
#include "LumarcCore/Records/MCP.hpp"

namespace lumarc {

inline constexpr const char* kExistingDraftText = "请检查连接信息；编辑时不能更换名称、工具或范围。";
inline constexpr const char* kTransportChangeText = "请保留原连接方式；切换方式请删除后重新添加。";
inline constexpr const char* kMultiLineArgumentsText = "多行参数请在原配置中修改，或保留现有参数。";

// The user saw a placeholder ("<已隐藏>") instead of the command and left it as it was: the file's command,
// which the user never saw, stays untouched rather than being replaced by the placeholder.
inline bool keepsRedactedCommand(const MCPObservedServer& server, const MCPConfigurationDraft& draft) {
  return draft.commandOrURL == server.command && server.command.starts_with("<");
}

}  // namespace lumarc
