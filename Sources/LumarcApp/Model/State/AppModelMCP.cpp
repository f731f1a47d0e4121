#include "LumarcApp/Model/State/AppModel.hpp"

// MCP connection plans and the two look-ups the MCP servers and AI-access pages make in what was last read.
// The facade builds and stores the plan; the model owns the draft's checks, the busy flag and the messages.

#include <algorithm>
#include <exception>
#include <map>
#include <string>
#include <utility>

#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

bool AppModel::makeMCPConfigPlan(const MCPConfigurationDraft& draft,
                                 const std::optional<MCPObservedServer>& existingServer, bool remove,
                                 bool replaceArguments) {
  assertOnModelThread();
  if (!service_) {
    setActionMessage(LocalizedText(u"服务未初始化，无法生成 MCP 配置计划"_s));
    return false;
  }
  // A removal only names the entry; a draft that would not pass the checks must still be removable. An edit
  // is judged against the entry it edits: an address left as shown, its secret parts hidden, is the file's.
  if (!remove) {
    const std::vector<std::string> issues = existingServer ? MCPConfigurationManager::editIssues(*existingServer, draft)
                                                           : draft.validationIssues();
    if (!issues.empty()) {
      setActionMessage(LocalizedText::joining(issues));
      return false;
    }
  }
  const WorkingScope working(*this);
  try {
    StoredDeploymentPlan plan = service_->makeMCPConfigPlan(Uuid::parse(selectedProjectID_.toStdString()), draft,
                                                            existingServer, remove, replaceArguments);
    setPreparedPlan(std::move(plan));
    setPlanPresented(true);
    setActionMessage(LocalizedText(u"已生成 MCP 配置计划；等待本机人工批准"_s));
    return true;
  } catch (...) {
    setPreparedPlan(std::nullopt);
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return false;
  }
}

void AppModel::selectAppliedMCPServer(const DeploymentPlan& plan) {
  assertOnModelThread();
  if (planTypeOf(plan) != kPlanTypeMCPConfiguration || !plan.metadata) return;
  const std::map<std::string, std::string>& metadata = *plan.metadata;
  const auto value = [&](const char* key) {
    const auto found = metadata.find(key);
    return found == metadata.end() ? std::string() : found->second;
  };
  const std::optional<MCPHost> host = parseMCPHost(value("host"));
  const std::optional<MCPConfigurationScope> scope = parseMCPConfigurationScope(value("scope"));
  if (value("mcpAction") != "upsert" || !host || !scope) return;
  // The server as the reload lists it: the same identity an observed entry of that file and name has.
  MCPObservedServer written;
  written.host = *host;
  written.scope = *scope;
  written.name = value("serverName");
  written.configPath = value("configPath");
  const std::string id = written.id();
  if (std::any_of(mcpServers_.begin(), mcpServers_.end(), [&](const MCPServerRecord& row) { return row.id == id; }))
    setSelectedMCPID(QString::fromStdString(id));
}

std::optional<MCPObservedServer> AppModel::selectedMCPObservation() const {
  assertOnModelThread();
  const std::string selected = selectedMCPID_.toStdString();
  if (selected.empty()) return std::nullopt;
  for (const MCPConfigurationInspection& inspection : mcpConfigInspections_) {
    for (const MCPObservedServer& server : inspection.servers) {
      if (server.id() == selected) return server;
    }
  }
  return std::nullopt;
}

std::optional<MCPConfigurationInspection> AppModel::mcpAccessInspection(MCPHost host) const {
  assertOnModelThread();
  for (const MCPConfigurationInspection& inspection : mcpConfigInspections_) {
    if (inspection.host == host && inspection.scope == MCPConfigurationScope::user) return inspection;
  }
  return std::nullopt;
}

}  // namespace lumarc
