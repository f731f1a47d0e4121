/*
 * Builds each plugin lifecycle error as a value with a kind, a payload and a finished Chinese
 * message. A static factory composes the message from its arguments, then moves those arguments
 * into the payload and hands both to the private constructor, which takes the code from codeOf and
 * passes code and message to the base class. Nothing here checks an argument or throws; a caller
 * decides that a case applies and throws the returned value. The payload carries every variable
 * part of the message, so two values that compare equal also read the same.
 */
#include "LumarcCore/Plugins/PluginLifecycleError.hpp"

namespace lumarc {

namespace {

using Case = PluginLifecycleError::Case;

// The separator goes in once the text is non-empty, so there is none at either end of an ordinary
// list: "a", "b" with "、" gives "a、b". An empty list gives an empty text, and empty items at the
// front leave no separator behind.
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += separator;
    text += item;
  }
  return text;
}

}  // namespace

// The base class is initialised before kind_, so the code is taken from the parameter; codeOf is
// static and needs no finished object.
PluginLifecycleError::PluginLifecycleError(Case kind, std::vector<std::string> payload, std::string message)
    : LumarcCodedError(std::string(codeOf(kind)), std::move(message)),
      kind_(kind),
      payload_(std::move(payload)) {}

// The returned view points at a string literal, so it stays valid for the whole run. The codes are
// not a mechanical spelling of the case names: stateChanged gives PLUGIN_STATE_STALE and
// executionFailed gives PLUGIN_COMMAND_FAILED. Derive neither from the other.
std::string_view PluginLifecycleError::codeOf(Case kind) noexcept {
  // There is no default branch, so a compiler that checks enum switches can warn when a new case
  // has no code.
  switch (kind) {
    case Case::invalidPluginID:
      return "PLUGIN_ID_INVALID";
    case Case::pluginNotFound:
      return "PLUGIN_NOT_FOUND";
    case Case::scopeAmbiguous:
      return "PLUGIN_SCOPE_AMBIGUOUS";
    case Case::versionAmbiguous:
      return "PLUGIN_VERSION_AMBIGUOUS";
    case Case::versionNotFound:
      return "PLUGIN_VERSION_NOT_FOUND";
    case Case::manifestDigestInvalid:
      return "PLUGIN_MANIFEST_DIGEST_INVALID";
    case Case::scopeUnsupported:
      return "PLUGIN_SCOPE_UNSUPPORTED";
    case Case::actionUnsupported:
      return "PLUGIN_ACTION_UNSUPPORTED";
    case Case::pluginNotInstalled:
      return "PLUGIN_NOT_INSTALLED";
    case Case::pluginAlreadyInstalled:
      return "PLUGIN_ALREADY_INSTALLED";
    case Case::pluginAlreadyEnabled:
      return "PLUGIN_ALREADY_ENABLED";
    case Case::pluginAlreadyDisabled:
      return "PLUGIN_ALREADY_DISABLED";
    case Case::riskApprovalRequired:
      return "PLUGIN_RISK_APPROVAL_REQUIRED";
    case Case::hostCLIMissing:
      return "PLUGIN_HOST_CLI_MISSING";
    case Case::stateChanged:
      return "PLUGIN_STATE_STALE";
    case Case::stagedCommandInvalid:
      return "PLUGIN_STAGED_COMMAND_INVALID";
    case Case::commandLaunchFailed:
      return "PLUGIN_COMMAND_LAUNCH_FAILED";
    // Unlike the other codes, this one has no PLUGIN_ prefix.
    case Case::operationNotFound:
      return "OPERATION_NOT_FOUND";
    case Case::operationCorrupt:
      return "PLUGIN_OPERATION_CORRUPT";
    case Case::rollbackUnsupported:
      return "PLUGIN_ROLLBACK_UNSUPPORTED";
    case Case::executionFailed:
      return "PLUGIN_COMMAND_FAILED";
    case Case::executionUncertain:
      return "PLUGIN_EXECUTION_UNCERTAIN";
    case Case::projectRootRequired:
      return "PLUGIN_PROJECT_REQUIRED";
  }
  // Reached only by a value outside the enumerators; the code is then empty.
  return {};
}

PluginLifecycleError PluginLifecycleError::invalidPluginID(std::string pluginID) {
  // The message must be complete before the return statement moves the identifier into the
  // payload; composed after the move, it could lose the identifier. The other factories with
  // arguments keep the same order.
  std::string message = "Plugin id 不安全或格式无效：" + pluginID;
  return {Case::invalidPluginID, {std::move(pluginID)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::pluginNotFound(std::string pluginID) {
  std::string message = "本机没有该插件的缓存或安装事实，不能凭空执行生命周期命令：" + pluginID;
  return {Case::pluginNotFound, {std::move(pluginID)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::scopeAmbiguous(std::string pluginID) {
  std::string message = "同名插件存在多个安装范围，请明确选择 scope：" + pluginID;
  return {Case::scopeAmbiguous, {std::move(pluginID)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::versionAmbiguous(std::string pluginID) {
  std::string message = "同一范围和插件 id 存在多个缓存版本，请指定 manifestDigest：" + pluginID;
  return {Case::versionAmbiguous, {std::move(pluginID)}, std::move(message)};
}

// The message names the digest first, but the payload keeps parameter order: identifier at 0,
// digest at 1.
PluginLifecycleError PluginLifecycleError::versionNotFound(std::string pluginID, std::string digest) {
  std::string message = "找不到与 manifestDigest " + digest + " 匹配的可操作缓存或安装记录：" + pluginID;
  return {Case::versionNotFound, {std::move(pluginID), std::move(digest)}, std::move(message)};
}

// The required form, 64 hexadecimal digits, is only stated in the text; the caller has to test it
// before choosing this case.
PluginLifecycleError PluginLifecycleError::manifestDigestInvalid(std::string digest) {
  std::string message = "manifestDigest 必须是 64 位 SHA-256 十六进制字符串：" + digest;
  return {Case::manifestDigestInvalid, {std::move(digest)}, std::move(message)};
}

// The single payload value is the reason, not a plugin identifier, so code that reads the first
// payload value must look at the kind first. The same holds for actionUnsupported and
// hostCLIMissing.
PluginLifecycleError PluginLifecycleError::scopeUnsupported(std::string reason) {
  std::string message = "当前宿主不支持这个插件范围：" + reason;
  return {Case::scopeUnsupported, {std::move(reason)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::actionUnsupported(std::string reason) {
  std::string message = "当前宿主不支持这个 Plugin 生命周期动作：" + reason;
  return {Case::actionUnsupported, {std::move(reason)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::pluginNotInstalled(std::string pluginID) {
  std::string message = "插件尚未安装，不能执行该动作：" + pluginID;
  return {Case::pluginNotInstalled, {std::move(pluginID)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::pluginAlreadyInstalled(std::string pluginID) {
  std::string message = "插件已经安装：" + pluginID;
  return {Case::pluginAlreadyInstalled, {std::move(pluginID)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::pluginAlreadyEnabled(std::string pluginID) {
  std::string message = "插件已经启用：" + pluginID;
  return {Case::pluginAlreadyEnabled, {std::move(pluginID)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::pluginAlreadyDisabled(std::string pluginID) {
  std::string message = "插件已经停用：" + pluginID;
  return {Case::pluginAlreadyDisabled, {std::move(pluginID)}, std::move(message)};
}

// With identifier "p" and items "a" and "b", the message lists "a、b" while the payload is "p",
// "a", "b". The payload keeps the items apart, so a caller need not split the message, where an
// item containing "、" would look like two.
PluginLifecycleError PluginLifecycleError::riskApprovalRequired(std::string pluginID,
                                                                std::vector<std::string> items) {
  std::string message = "插件 " + pluginID + " 的此动作需要本机人工确认：" + joined(items, "、") +
                        "。只能由本机 UI 或 CLI 显式确认后生成计划。";
  // The identifier is moved only now, after the message has used it, and goes in first so that the
  // items start at index 1.
  std::vector<std::string> payload{std::move(pluginID)};
  payload.insert(payload.end(), items.begin(), items.end());
  return {Case::riskApprovalRequired, std::move(payload), std::move(message)};
}

PluginLifecycleError PluginLifecycleError::hostCLIMissing(std::string detail) {
  std::string message = "找不到可执行的宿主 CLI：" + detail;
  return {Case::hostCLIMissing, {std::move(detail)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::stateChanged(std::string pluginID) {
  std::string message = "插件在生成计划后发生变化，拒绝执行旧计划：" + pluginID;
  return {Case::stateChanged, {std::move(pluginID)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::stagedCommandInvalid(std::string path) {
  std::string message = "计划中的宿主命令描述不完整或已变化：" + path;
  return {Case::stagedCommandInvalid, {std::move(path)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::commandLaunchFailed(std::string executablePath) {
  std::string message = "宿主命令无法启动：" + executablePath;
  return {Case::commandLaunchFailed, {std::move(executablePath)}, std::move(message)};
}

// Takes the identifier as text and repeats it unchanged, whereas the two execution errors format a
// Uuid themselves.
PluginLifecycleError PluginLifecycleError::operationNotFound(std::string operationID) {
  std::string message = "找不到操作：" + operationID;
  return {Case::operationNotFound, {std::move(operationID)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::operationCorrupt(std::string journalPath) {
  std::string message = "Plugin operation journal 无法读取：" + journalPath;
  return {Case::operationCorrupt, {std::move(journalPath)}, std::move(message)};
}

// The message puts the action before the plugin; the payload has the plugin first.
PluginLifecycleError PluginLifecycleError::rollbackUnsupported(std::string pluginID,
                                                               std::string actionDisplayName) {
  std::string message =
      "Plugin 的 " + actionDisplayName + " 没有通用文件回滚；请为 " + pluginID + " 生成相反动作的计划。";
  return {Case::rollbackUnsupported, {std::move(pluginID), std::move(actionDisplayName)}, std::move(message)};
}

PluginLifecycleError PluginLifecycleError::executionFailed(const Uuid& operationID, std::string state,
                                                           std::string message) {
  // Named text because the parameter message holds just the failure detail. That detail goes into
  // the payload by itself as the third value, after the operation identifier and the state,
  // without the surrounding sentence.
  std::string text =
      "Plugin 宿主命令失败（operation " + operationID.string() + "，state=" + state + "）：" + message;
  return {
      Case::executionFailed, {operationID.string(), std::move(state), std::move(message)}, std::move(text)};
}

// No state is taken here, so the detail sits at payload index 1, not at 2 as in executionFailed.
PluginLifecycleError PluginLifecycleError::executionUncertain(const Uuid& operationID, std::string message) {
  std::string text =
      "Plugin 宿主命令结果不确定，已停止自动重试（operation " + operationID.string() + "）：" + message;
  return {Case::executionUncertain, {operationID.string(), std::move(message)}, std::move(text)};
}

// The payload is empty and the message fixed, so any two of these errors are equal.
PluginLifecycleError PluginLifecycleError::projectRootRequired() {
  return {Case::projectRootRequired, {}, "项目和本机项目范围需要先选择已登记项目。"};
}

}  // namespace lumarc
