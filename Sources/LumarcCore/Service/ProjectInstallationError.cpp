/*
 * Builds each installation error through a factory that fixes its case, code and message together.
 * The private constructor passes code and message to the base class and keeps the case and
 * payload, which callers can read and equality compares.
 */
#include "LumarcCore/Service/ProjectInstallationError.hpp"

#include <utility>

namespace lumarc {

ProjectInstallationError::ProjectInstallationError(Case kind, std::string code, std::string message,
                                                   std::optional<std::string> payload)
    : LumarcCodedError(std::move(code), std::move(message)), kind_(kind), payload_(std::move(payload)) {}

ProjectInstallationError ProjectInstallationError::unregisteredProject(const std::string& path) {
  // The braced return needs the constructor to stay non-explicit. The path goes in twice: as text
  // within the message, and alone as the payload, so callers need not parse the message.
  return {Case::unregisteredProject, "PROJECT_NOT_REGISTERED",
          "项目尚未登记：" + path + "。请在鸾匣添加该项目，或运行 lumarc projects add <项目绝对路径>，再发起安装。", path};
}

ProjectInstallationError ProjectInstallationError::presetNotFound(const std::string& presetID) {
  return {Case::presetNotFound, "PRESET_NOT_FOUND", "找不到预设：" + presetID + "。请先调用 presets_list。", presetID};
}

ProjectInstallationError ProjectInstallationError::presetRequiresLocalPlan(const std::string& presetID) {
  return {Case::presetRequiresLocalPlan, "PRESET_REQUIRES_LOCAL_PLAN",
          "预设 " + presetID +
              " 包含插件或 MCP 连接，请在鸾匣将完整预设用于项目并分别审阅组件计划；本次没有生成任何安装计划。",
          presetID};
}

ProjectInstallationError ProjectInstallationError::invalidTarget() {
  // Without a payload, any two errors of this case compare equal.
  return {Case::invalidTarget, "INVALID_ARGUMENTS",
          "请只提供 projectId 或项目绝对路径 projectPath；不使用 MCP 进程的工作目录推断当前项目。", std::nullopt};
}

ProjectInstallationError ProjectInstallationError::emptySelection() {
  return {Case::emptySelection, "SELECTION_REQUIRED", "请至少选择一个技能或包含技能、规则的预设。", std::nullopt};
}

}  // namespace lumarc
