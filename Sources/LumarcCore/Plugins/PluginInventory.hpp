#pragma once

// The records the plugin inventory is made of (the scan that fills them lives elsewhere):
//
//   PluginInventoryRecord    one plugin as found (Records/PluginInventoryRecord.hpp).
//   PluginInventorySnapshot  the result of one scan: records, problems met, folders scanned.
//   PluginInventoryError     a manifest that cannot be read (or an unsafe scan root).
//
// The constructors normalise: a snapshot stores its records sorted by host raw value, name, manifest path (stable) and its issues
// and scanned roots sorted (duplicates kept). JSON decoding keeps every list exactly as stored; every key is
// required (JsonDecodeError).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Records/PluginInventoryRecord.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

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
