#include "LumarcApp/Model/State/AppModel.hpp"

// Registering the companion program with a host: an ordinary user-level MCP plan made from the copy found in
// the installed program's helper folder or in the development checkout (MCPAccessInstallation.hpp).

#include "LumarcCore/Records/CoreResources.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

QString joinedPaths(const std::vector<MCPAccessInstallation::Examined>& places) {
  QStringList texts;
  for (const auto& place : places)
    texts.append(QString::fromStdString(place.candidate.executableURL.string()));
  return texts.join(u", "_s);
}

}  // namespace

std::optional<MCPAccessInstallation> AppModel::detectCompanion() const {
  assertOnModelThread();
  return MCPAccessInstallation::detect(currentExecutablePath(), runtimePaths_.repositoryRoot(), FileManager());
}

std::vector<MCPAccessInstallation::Examined> AppModel::companionSearch() const {
  assertOnModelThread();
  return MCPAccessInstallation::examine(currentExecutablePath(), runtimePaths_.repositoryRoot(),
                                        FileManager());
}

bool AppModel::prepareAIAccess(MCPHost host) {
  assertOnModelThread();
  setAiAccessError(std::nullopt);
  const std::optional<MCPAccessInstallation> installation = detectCompanion();
  if (!installation) {
    // Where it was looked for, so that the user knows where to put it.
    const auto searched = companionSearch();
    setAiAccessError(searched.empty()
                         ? LocalizedText(u"未找到完整的 MCP 程序：鸾匣不是从安装文件夹的 bin 中运行的，也没有源代码目录可以查找。"_s)
                         : LocalizedText(u"未找到完整的 MCP 程序。鸾匣查找过：%@"_s, {joinedPaths(searched)}));
    return false;
  }
  if (makeMCPConfigPlan(installation->draft(host, runtimePaths_), std::nullopt, false, false)) return true;
  setAiAccessError(actionMessage_);
  return false;
}

}  // namespace lumarc
