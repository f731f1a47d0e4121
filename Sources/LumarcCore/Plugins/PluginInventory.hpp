#pragma once

// The records the plugin inventory is made of (the scan that fills them lives elsewhere):
//
//   PluginInventoryRecord    one plugin as found (Records/PluginInventoryRecord.hpp).
//   PluginInventorySnapshot  the result of one scan: records, problems met, folders scanned.
//   PluginInventoryError     a manifest that cannot be read (or an unsafe scan root).
//   the labels               component names, risk labels and state texts, and the rules that derive a
//                            record's risks and state from its components and install facts.
//
// The constructors normalise: a snapshot stores its records sorted by host raw value, name, manifest path
// (stable) and its issues and scanned roots sorted (duplicates kept). JSON decoding keeps every list exactly
// as stored; every key is required (JsonDecodeError).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Records/PluginInventoryRecord.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

// The kinds of content a plugin carries (PluginInventoryRecord::components).
namespace PluginComponent {
inline constexpr std::string_view skills = "skills";
inline constexpr std::string_view commands = "commands";
inline constexpr std::string_view agents = "agents";
inline constexpr std::string_view hooks = "hooks";
inline constexpr std::string_view mcp = "MCP";
inline constexpr std::string_view lsp = "LSP";
inline constexpr std::string_view userConfig = "userConfig";
}  // namespace PluginComponent

// The risk labels (PluginInventoryRecord::risks); the window shows a sentence for each.
namespace PluginRiskLabel {
inline constexpr std::string_view hook = "含 hook";
inline constexpr std::string_view command = "含 command";
inline constexpr std::string_view mcp = "含 MCP";
inline constexpr std::string_view lsp = "启动 LSP";
inline constexpr std::string_view userConfig = "包含用户配置项";
inline constexpr std::string_view noExecutableSideEffects = "未发现可执行副作用";
inline constexpr std::string_view cacheIsNotEnabled = "缓存不等于启用";
}  // namespace PluginRiskLabel

// The state texts (PluginInventoryRecord::state).
namespace PluginInventoryState {
inline constexpr std::string_view installedEnabled = "已安装 · 已启用";
inline constexpr std::string_view installedDisabled = "已安装 · 已停用";
inline constexpr std::string_view installedEnabledUnknown = "已安装 · 启用状态待确认";
inline constexpr std::string_view cachedOnly = "仅缓存 · 未确认安装";
}  // namespace PluginInventoryState

// One label per executable component among "hooks", "commands", "MCP", "LSP", "userConfig"; then, for an
// installed plugin with none of those, "未发现可执行副作用"; for one that is not installed, always
// "缓存不等于启用". Sorted ascending, without duplicates; never empty.
std::vector<std::string> pluginRisks(const std::vector<std::string>& components, bool installed);
// The state text for an installed plugin with its enabled flag, or for one that is not installed.
std::string_view pluginState(bool installed, std::optional<bool> enabled);

struct PluginInventorySnapshot {
  std::vector<PluginInventoryRecord> records;
  std::vector<std::string> issues;
  std::vector<std::string> scannedRoots;

  PluginInventorySnapshot() = default;
  // Sorts as described above; removes nothing.
  PluginInventorySnapshot(std::vector<PluginInventoryRecord> records, std::vector<std::string> issues,
                          std::vector<std::string> scannedRoots);

  bool operator==(const PluginInventorySnapshot&) const = default;
};

void to_json(Json& json, const PluginInventorySnapshot& snapshot);
void from_json(const Json& json, PluginInventorySnapshot& snapshot);

// Message: the case's prefix directly followed by the path.
class PluginInventoryError : public LumarcCodedError {
 public:
  enum class Case { unsafeRoot, manifestUnreadable };

  PluginInventoryError(Case kind, std::string path);
  static PluginInventoryError unsafeRoot(std::string path) { return {Case::unsafeRoot, std::move(path)}; }
  static PluginInventoryError manifestUnreadable(std::string path) {
    return {Case::manifestUnreadable, std::move(path)};
  }

  Case kind() const noexcept { return kind_; }
  const std::string& path() const noexcept { return path_; }
  const std::string& errorDescription() const noexcept { return message(); }

  bool operator==(const PluginInventoryError& other) const {
    return kind_ == other.kind_ && path_ == other.path_;
  }

 private:
  Case kind_;
  std::string path_;
};

}  // namespace lumarc
