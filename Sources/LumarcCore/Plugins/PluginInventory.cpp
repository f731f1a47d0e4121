/*
 * Derives a plugin's risk labels and state text, puts the result of a scan into a fixed order,
 * converts it to and from JSON, and builds the coded errors of the inventory. Sorting happens in
 * the snapshot's constructor alone, so a snapshot filled field by field or decoded keeps the order
 * it was given.
 */
#include "LumarcCore/Plugins/PluginInventory.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

namespace lumarc {

std::vector<std::string> pluginRisks(const std::vector<std::string>& components, bool installed) {
  static constexpr std::pair<std::string_view, std::string_view> kExecutable[] = {
      {PluginComponent::hooks, PluginRiskLabel::hook},
      {PluginComponent::commands, PluginRiskLabel::command},
      {PluginComponent::mcp, PluginRiskLabel::mcp},
      {PluginComponent::lsp, PluginRiskLabel::lsp},
      {PluginComponent::userConfig, PluginRiskLabel::userConfig},
  };
  std::vector<std::string> risks;
  // Goes through the table and not through `components`, so a component listed twice gives one
  // label. For "hooks", "MCP", "hooks" the sorted result is "含 MCP", "含 hook", as "M" comes before
  // "h" in byte order.
  for (const auto& [component, label] : kExecutable) {
    if (std::find(components.begin(), components.end(), component) != components.end()) {
      risks.emplace_back(label);
    }
  }
  // The cache label joins the executable ones. A plugin that is not installed never gets the "no
  // side effects" label, even with nothing executable found.
  if (!installed) {
    risks.emplace_back(PluginRiskLabel::cacheIsNotEnabled);
  } else if (risks.empty()) {
    risks.emplace_back(PluginRiskLabel::noExecutableSideEffects);
  }
  // std::string orders bytes as unsigned values: for UTF-8 that is code-point order.
  std::sort(risks.begin(), risks.end());
  return risks;
}

std::string_view pluginState(bool installed, std::optional<bool> enabled) {
  // Tested first, so `enabled` has no say for a plugin that is not installed.
  if (!installed) return PluginInventoryState::cachedOnly;
  if (!enabled) return PluginInventoryState::installedEnabledUnknown;
  return *enabled ? PluginInventoryState::installedEnabled : PluginInventoryState::installedDisabled;
}

PluginInventorySnapshot::PluginInventorySnapshot(std::vector<PluginInventoryRecord> records,
                                                 std::vector<std::string> issues,
                                                 std::vector<std::string> scannedRoots)
    : records(std::move(records)), issues(std::move(issues)), scannedRoots(std::move(scannedRoots)) {
  // The parameters have the members' names and are moved from by now; without `this->` the sort
  // would work on them.
  std::stable_sort(this->records.begin(), this->records.end(),
                   [](const PluginInventoryRecord& a, const PluginInventoryRecord& b) {
                     return std::forward_as_tuple(toString(a.host), a.name, a.manifestPath) <
                            std::forward_as_tuple(toString(b.host), b.name, b.manifestPath);
                   });
  std::sort(this->issues.begin(), this->issues.end());
  std::sort(this->scannedRoots.begin(), this->scannedRoots.end());
}

void to_json(Json& json, const PluginInventorySnapshot& snapshot) {
  json = Json::object();
  json["records"] = snapshot.records;
  json["issues"] = snapshot.issues;
  json["scannedRoots"] = snapshot.scannedRoots;
}

// The fields are replaced one after another, so an error in a later one leaves the earlier ones
// already overwritten.
void from_json(const Json& json, PluginInventorySnapshot& snapshot) {
  json::requireObject(json, "PluginInventorySnapshot");
  snapshot.records = json::field<std::vector<PluginInventoryRecord>>(json, "records");
  snapshot.issues = json::field<std::vector<std::string>>(json, "issues");
  snapshot.scannedRoots = json::field<std::vector<std::string>>(json, "scannedRoots");
}

namespace {

// A kind other than unsafeRoot is treated as an unreadable manifest here and in the prefix below,
// so a new case needs a branch in both.
std::string inventoryCode(PluginInventoryError::Case kind) {
  return kind == PluginInventoryError::Case::unsafeRoot ? "PLUGIN_INVENTORY_UNSAFE"
                                                        : "PLUGIN_MANIFEST_UNREADABLE";
}

std::string inventoryPrefix(PluginInventoryError::Case kind) {
  return kind == PluginInventoryError::Case::unsafeRoot ? "插件扫描根目录不安全："
                                                        : "插件 manifest 无法读取：";
}

}  // namespace

// The base class is initialised first, so the message is built from `path` before the last
// initialiser moves it away.
PluginInventoryError::PluginInventoryError(Case kind, std::string path)
    : LumarcCodedError(inventoryCode(kind), inventoryPrefix(kind) + path),
      kind_(kind),
      path_(std::move(path)) {}

}  // namespace lumarc
