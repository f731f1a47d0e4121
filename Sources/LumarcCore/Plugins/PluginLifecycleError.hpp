#pragma once

// The error of the whole plugin lifecycle: planning, execution, journals and the facade's plugin apply. Each
// value is one case with its payload; the code depends only on the case and the Chinese message joins the
// case's fixed texts with the payload values directly (no placeholders). Two values are equal when case and
// payload are equal.
//
// Who throws what: the planner cases 0–13 and 22; the execution 3 and 14–16; journal lookups 17 and 18; the
// service facade 19–21. UUIDs appear in messages in upper-case text.

#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

class PluginLifecycleError : public LumarcCodedError {
 public:
  enum class Case {
    invalidPluginID,         // PLUGIN_ID_INVALID
    pluginNotFound,          // PLUGIN_NOT_FOUND
    scopeAmbiguous,          // PLUGIN_SCOPE_AMBIGUOUS
    versionAmbiguous,        // PLUGIN_VERSION_AMBIGUOUS
    versionNotFound,         // PLUGIN_VERSION_NOT_FOUND
    manifestDigestInvalid,   // PLUGIN_MANIFEST_DIGEST_INVALID
    scopeUnsupported,        // PLUGIN_SCOPE_UNSUPPORTED
    actionUnsupported,       // PLUGIN_ACTION_UNSUPPORTED
    pluginNotInstalled,      // PLUGIN_NOT_INSTALLED
    pluginAlreadyInstalled,  // PLUGIN_ALREADY_INSTALLED
    pluginAlreadyEnabled,    // PLUGIN_ALREADY_ENABLED
    pluginAlreadyDisabled,   // PLUGIN_ALREADY_DISABLED
    riskApprovalRequired,    // PLUGIN_RISK_APPROVAL_REQUIRED
    hostCLIMissing,          // PLUGIN_HOST_CLI_MISSING
    stateChanged,            // PLUGIN_STATE_STALE
    stagedCommandInvalid,    // PLUGIN_STAGED_COMMAND_INVALID
    commandLaunchFailed,     // PLUGIN_COMMAND_LAUNCH_FAILED
    operationNotFound,       // OPERATION_NOT_FOUND
    operationCorrupt,        // PLUGIN_OPERATION_CORRUPT
    rollbackUnsupported,     // PLUGIN_ROLLBACK_UNSUPPORTED
    executionFailed,         // PLUGIN_COMMAND_FAILED
    executionUncertain,      // PLUGIN_EXECUTION_UNCERTAIN
    projectRootRequired,     // PLUGIN_PROJECT_REQUIRED
  };

  static PluginLifecycleError invalidPluginID(std::string pluginID);
  static PluginLifecycleError pluginNotFound(std::string pluginID);
  static PluginLifecycleError scopeAmbiguous(std::string pluginID);
  static PluginLifecycleError versionAmbiguous(std::string pluginID);
  static PluginLifecycleError versionNotFound(std::string pluginID, std::string digest);
  static PluginLifecycleError manifestDigestInvalid(std::string digest);
  static PluginLifecycleError scopeUnsupported(std::string reason);
  static PluginLifecycleError actionUnsupported(std::string reason);
  static PluginLifecycleError pluginNotInstalled(std::string pluginID);
  static PluginLifecycleError pluginAlreadyInstalled(std::string pluginID);
  static PluginLifecycleError pluginAlreadyEnabled(std::string pluginID);
  static PluginLifecycleError pluginAlreadyDisabled(std::string pluginID);
  static PluginLifecycleError riskApprovalRequired(std::string pluginID, std::vector<std::string> items);
  static PluginLifecycleError hostCLIMissing(std::string detail);
  static PluginLifecycleError stateChanged(std::string pluginID);
  static PluginLifecycleError stagedCommandInvalid(std::string path);
  static PluginLifecycleError commandLaunchFailed(std::string executablePath);
  static PluginLifecycleError operationNotFound(std::string operationID);
  static PluginLifecycleError operationCorrupt(std::string journalPath);
  // The action's display name ("安装" …), not its raw value.
  static PluginLifecycleError rollbackUnsupported(std::string pluginID, std::string actionDisplayName);
  static PluginLifecycleError executionFailed(const Uuid& operationID, std::string state,
                                              std::string message);
  static PluginLifecycleError executionUncertain(const Uuid& operationID, std::string message);
  static PluginLifecycleError projectRootRequired();

  static std::string_view codeOf(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }
  // The payload values in the order of the case's parameters (a UUID as its upper-case text; the items of
  // riskApprovalRequired follow the identifier).
  const std::vector<std::string>& payload() const noexcept { return payload_; }
  const std::string& errorDescription() const noexcept { return message(); }

  bool operator==(const PluginLifecycleError& other) const noexcept {
    return kind_ == other.kind_ && payload_ == other.payload_;
  }

 private:
  PluginLifecycleError(Case kind, std::vector<std::string> payload, std::string message);

  Case kind_;
  std::vector<std::string> payload_;
};

}  // namespace lumarc
