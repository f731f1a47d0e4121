#include "LumarcCore/Plugins/PluginInventory.hpp"

#include <algorithm>
#include <tuple>

namespace lumarc {

PluginInventorySnapshot::PluginInventorySnapshot(std::vector<PluginInventoryRecord> records,
                                                 std::vector<std::string> issues,
                                                 std::vector<std::string> scannedRoots)
    : records(std::move(records)), issues(std::move(issues)), scannedRoots(std::move(scannedRoots)) {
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

void from_json(const Json& json, PluginInventorySnapshot& snapshot) {
  json::requireObject(json, "PluginInventorySnapshot");
  snapshot.records = json::field<std::vector<PluginInventoryRecord>>(json, "records");
  snapshot.issues = json::field<std::vector<std::string>>(json, "issues");
  snapshot.scannedRoots = json::field<std::vector<std::string>>(json, "scannedRoots");
}

namespace {

std::string inventoryCode(PluginInventoryError::Case kind) {
  return kind == PluginInventoryError::Case::unsafeRoot ? "PLUGIN_INVENTORY_UNSAFE"
                                                        : "PLUGIN_MANIFEST_UNREADABLE";
}

std::string inventoryPrefix(PluginInventoryError::Case kind) {
  return kind == PluginInventoryError::Case::unsafeRoot ? "插件扫描根目录不安全："
                                                        : "插件 manifest 无法读取：";
}

}  // namespace

PluginInventoryError::PluginInventoryError(Case kind, std::string path)
    : LumarcCodedError(inventoryCode(kind), inventoryPrefix(kind) + path),
      kind_(kind),
      path_(std::move(path)) {}

}  // namespace lumarc
