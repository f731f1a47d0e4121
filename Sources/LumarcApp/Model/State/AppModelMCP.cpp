#include "LumarcApp/Model/State/AppModel.hpp"

// MCP connection plans and the two look-ups the MCP servers and AI-access pages make in what was last read.
// The facade builds and stores the plan; the model owns the draft's checks, the busy flag and the messages.

#include <exception>
#include <utility>

#include "LumarcApp/Model/Text/UserFacingText.hpp"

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
  // A removal only names the entry; a draft that would not pass the checks must still be removable.
  if (!remove) {
    if (const std::vector<std::string> issues = draft.validationIssues(); !issues.empty()) {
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
