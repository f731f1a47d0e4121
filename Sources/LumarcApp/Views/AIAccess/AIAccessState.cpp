/*
 * Derives what the page shows for one host from the model's last reading and the program copy
 * passed in. derive() takes the snapshot; canPrepare() and launchDraft() answer from it, while the
 * free functions map a connection state or origin to untranslated text keys.
 */
#include "LumarcApp/Views/AIAccess/AIAccessState.hpp"

#include "LumarcApp/Model/State/AppModel.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

AIAccessState AIAccessState::derive(const AppModel& model, MCPHost host,
                                    const std::optional<MCPAccessInstallation>& installation) {
  AIAccessState state;
  state.installation = installation;
  state.inspection = model.mcpAccessInspection(host);
  // Compares the inspection with the copy, so state.inspection has to be filled first.
  state.connection = inspectMCPAccessConnection(state.inspection, installation);
  state.isWorking = model.isWorking();
  return state;
}

bool AIAccessState::canPrepare() const {
  return installation.has_value() && stateAllowsPrepare(connection) && !isWorking;
}

std::optional<MCPConfigurationDraft> AIAccessState::launchDraft(MCPHost host, const LumarcRuntimePaths& paths) const {
  if (!installation) return std::nullopt;
  return installation->draft(host, paths);
}

ConnectionTexts connectionTexts(MCPAccessConnectionState state) {
  switch (state) {
    case MCPAccessConnectionState::notConfigured:
      return {u"尚未配置"_s, u"将新增名为 ombrel 的用户级 stdio 配置，使用上方程序的绝对路径。"_s};
    case MCPAccessConnectionState::configured:
      return {u"已找到配置 · 需要确认加载"_s,
              u"已找到本应用管理的配置。请重新加载 AI 工具，确认它能列出鸾匣的 MCP 工具；如无法使用，可重新生成计划核对参数。"_s};
    case MCPAccessConnectionState::needsUpdate:
      return {u"接入路径需要更新"_s, u"鸾匣的现有配置使用了旧程序路径。请生成更新计划并核对变更。"_s};
    case MCPAccessConnectionState::externalEntry:
      return {u"已有配置 · 保留不改"_s,
              u"已存在同名或同程序的外部配置。请到 MCP 服务查看；接入向导不会覆盖或重复添加。"_s};
    // Shares the cautious text below with any value the switch does not list.
    case MCPAccessConnectionState::undetermined:
      break;
  }
  return {u"配置状态待核对"_s, u"暂时无法确认目标配置。请到 MCP 服务核对配置问题后重新检测。"_s};
}

QString prepareTitle(MCPAccessConnectionState state) {
  return state == MCPAccessConnectionState::needsUpdate ? u"生成更新计划"_s : u"生成接入计划"_s;
}

// Names the states that refuse, so an entry already configured can still be prepared again, and a
// state added later is allowed unless it is listed here.
bool stateAllowsPrepare(MCPAccessConnectionState state) {
  return state != MCPAccessConnectionState::externalEntry && state != MCPAccessConnectionState::undetermined;
}

QString originText(MCPAccessInstallation::Origin origin) {
  return origin == MCPAccessInstallation::Origin::development ? u"使用本机开发构建"_s : u"随 App 提供"_s;
}

}  // namespace lumarc
