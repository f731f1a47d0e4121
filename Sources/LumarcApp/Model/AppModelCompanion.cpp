#include "LumarcApp/Model/AppModel.hpp"

// Registering the companion program with a host: an ordinary user-level MCP plan made from the copy found
// beside the running program or in the development checkout (MCPAccessInstallation.hpp).

#include "LumarcCore/Records/CoreResources.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

std::optional<MCPAccessInstallation> AppModel::detectCompanion() const {
  assertOnModelThread();
  return MCPAccessInstallation::detect(currentExecutablePath(), runtimePaths_.repositoryRoot(), FileManager());
}

bool AppModel::prepareAIAccess(MCPHost host) {
  assertOnModelThread();
  setAiAccessError(std::nullopt);
  const std::optional<MCPAccessInstallation> installation = detectCompanion();
  if (!installation) {
    setAiAccessError(LocalizedText(u"未找到完整的 MCP 程序。请重新构建或安装鸾匣，再重新检测。"_s));
    return false;
  }
  if (makeMCPConfigPlan(installation->draft(host, runtimePaths_), std::nullopt, false, false)) return true;
  setAiAccessError(actionMessage_);
  return false;
}

}  // namespace lumarc
