#pragma once

// What the AI access page shows for one host, derived without widgets so that it can be checked on its own.
//
// AIAccessState gathers the inputs of one rendering: the companion copy last found (none when nothing was
// found), the host's user-scope configuration as the model last read it, whether the model is busy. From
// them follow the connection state (inspectMCPAccessConnection), the badge and detail texts (keys, rendered
// by the caller), the prepare button's title and whether it may be pressed, and the launch draft, the very
// entry a registration plan would write.
//
// Detection touches the file system, so the page detects only when it re-reads (shown, "重新检测", the plan
// sheet closing) and derives everything else from what it holds; deriving reads nothing.

#include <QString>
#include <optional>

#include "LumarcApp/Model/Companion/MCPAccessInstallation.hpp"

namespace lumarc {

class AppModel;

struct AIAccessState {
  std::optional<MCPAccessInstallation> installation;
  std::optional<MCPConfigurationInspection> inspection;
  MCPAccessConnectionState connection = MCPAccessConnectionState::undetermined;
  bool isWorking = false;

  // From the model's last reading for `host` and the copy the page last found.
  static AIAccessState derive(const AppModel& model, MCPHost host,
                              const std::optional<MCPAccessInstallation>& installation);

  // A found copy, a state that allows registering, and an idle model, tested in that order.
  bool canPrepare() const;
  // The entry a registration would write; none without a copy.
  std::optional<MCPConfigurationDraft> launchDraft(MCPHost host, const LumarcRuntimePaths& paths) const;
};

// Keys of the texts the page shows for a connection state: the badge's title and the sentence under it.
struct ConnectionTexts {
  QString title;
  QString detail;
};
ConnectionTexts connectionTexts(MCPAccessConnectionState state);
QString prepareTitle(MCPAccessConnectionState state);
bool stateAllowsPrepare(MCPAccessConnectionState state);

// "随 App 提供" or "使用本机开发构建".
QString originText(MCPAccessInstallation::Origin origin);

}  // namespace lumarc
