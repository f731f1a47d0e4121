/*
 * Validates presets and keeps them as one JSON document that is read and rewritten whole. A save
 * runs validation, then takes the data-root lock, reads the stored list, works out the new list
 * and writes it. The name check and the revision count work on the stored list merged over the
 * built-in presets, while only the stored list is written. The store caches nothing, so each call
 * sees the file as it is at that moment.
 */
#include "LumarcCore/Service/PresetStore.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <set>
#include <utility>

#include "LumarcCore/Service/StoreDocument.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

constexpr std::string_view kCode = "PRESET_INVALID";
constexpr std::string_view kCorruptMessage = "本机预设文件无法读取，请检查文件后重试。";
constexpr std::string_view kNameClashMessage = "已有同名预设，请换一个名称。";

// True when two of the values give the same key.
template <class Value, class Key>
bool hasDuplicate(const std::vector<Value>& values, Key keyOf) {
  // The search ends at the first key that the set already holds; an empty list has no duplicate.
  std::set<std::string> seen;
  for (const Value& value : values) {
    if (!seen.insert(keyOf(value)).second) return true;
  }
  return false;
}

// Key function for lists whose elements are their own key.
std::string itself(const std::string& identifier) {
  return identifier;
}

// The manifest digest a plugin reference must carry: 64 hexadecimal digits of either case.
bool isManifestDigest(const std::string& digest) {
  // Lower-casing comes first so that upper-case digits pass the digest test too; the stored digest
  // keeps its case.
  return Sha256::isHexDigest(text::asciiLowercased(digest));
}

std::vector<std::string> sortedIdentifiers(std::vector<std::string> identifiers) {
  // Identifiers that the ordering ranks as equal keep the order they were given in.
  std::stable_sort(identifiers.begin(), identifiers.end(), text::Less());
  return identifiers;
}

}  // namespace

PresetStoreError::PresetStoreError(Case kind, std::string message)
    : LumarcCodedError(std::string(kCode), std::move(message)), kind_(kind) {}

PresetStoreError PresetStoreError::invalid(std::string message) {
  return PresetStoreError(Case::invalid, std::move(message));
}

PresetStoreError PresetStoreError::corrupt() {
  return PresetStoreError(Case::corrupt, std::string(kCorruptMessage));
}

PresetStore::PresetStore(Path rootURL, FileManager fileManager)
    : rootURL_(std::move(rootURL)), fileManager_(std::move(fileManager)) {}

std::vector<PresetRecord> PresetStore::list() const {
  try {
    const std::optional<std::string> bytes = readStoreDocument(fileManager_, documentURL());
    if (!bytes) return {};
    return json::decode<std::vector<PresetRecord>>(json::parse(*bytes));
  } catch (const SimulatedCrash&) {
    // Has to leave as itself: the handler below stands for a damaged file, which a simulated crash
    // is not.
    throw;
  } catch (const std::exception&) {
    // Failures to read, parse and decode all end here, so callers see a single error and not the
    // cause.
    throw PresetStoreError::corrupt();
  }
}

std::vector<PresetRecord> PresetStore::list(const std::vector<PresetRecord>& merging) const {
  return mergedOver(merging, list());
}

std::vector<PresetRecord> PresetStore::save(const PresetRecord& preset,
                                            const std::vector<PresetRecord>& initial) const {
  if (std::optional<std::string> issue = validationIssue(preset)) throw PresetStoreError::invalid(*issue);
  // Without a data root nothing is stored yet: refuse a name taken by a built-in preset before the lock
  // creates the folder, so a refused save leaves no trace.
  if (!fileManager_.isDirectoryFollowingLinks(rootURL_)) saving(preset, {}, initial);

  // Without the lock, two saves could both read revision 3 and both write revision 4, and the
  // later write would drop the earlier one.
  const DataRootLock lock(rootURL_);
  // The name check inside saving() counts only here, under the lock, where the stored list can no
  // longer change before the write.
  std::vector<PresetRecord> stored = saving(preset, list(), initial);
  write(stored);
  return mergedOver(initial, stored);
}

std::vector<PresetRecord> PresetStore::saving(const PresetRecord& preset, std::vector<PresetRecord> stored,
                                              const std::vector<PresetRecord>& initial) {
  // Merging first lets built-in presets take part in both the name check and the revision lookup
  // below.
  const std::vector<PresetRecord> merged = mergedOver(initial, stored);

  const std::string name = text::trimWhitespaceAndNewlines(preset.name);
  const std::string nameKey = text::caseFolded(name);
  for (const PresetRecord& other : merged) {
    // The preset's own identifier is skipped, otherwise saving it again under an unchanged name
    // would clash with itself.
    if (other.id != preset.id && text::caseFolded(text::trimWhitespaceAndNewlines(other.name)) == nameKey) {
      throw PresetStoreError::invalid(std::string(kNameClashMessage));
    }
  }

  std::int64_t revision = 1;
  // Overriding a built-in preset of revision 3 stores revision 4. The next save finds the stored
  // record in its place and stores 5.
  const auto previous = std::find_if(merged.begin(), merged.end(),
                                     [&](const PresetRecord& record) { return record.id == preset.id; });
  if (previous != merged.end()) {
    // A revision that cannot count up was not written by this store; refuse it rather than overflow.
    if (previous->revision == std::numeric_limits<std::int64_t>::max()) throw PresetStoreError::corrupt();
    revision = previous->revision + 1;
  }

  std::vector<MCPConfigurationDraft> servers;
  servers.reserve(preset.mcpServers.size());
  for (const MCPConfigurationDraft& server : preset.mcpServers) servers.push_back(server.normalized());

  PresetRecord record(preset.id, name, text::trimWhitespaceAndNewlines(preset.description), revision,
                      sortedIdentifiers(preset.skills), sortedIdentifiers(preset.instructionFragments),
                      preset.plugins, std::move(servers), "local");

  // Erasing before appending moves a preset that is saved again to the end: stored A, B, C becomes
  // B, C, A after saving A.
  std::erase_if(stored, [&](const PresetRecord& existing) { return existing.id == preset.id; });
  stored.push_back(std::move(record));
  return stored;
}

// Takes no lock itself; the caller must hold the data-root lock, as save() does.
void PresetStore::write(const std::vector<PresetRecord>& stored) const {
  writeStoreDocument(fileManager_, rootURL_, documentURL(), json::encode(stored));
}

std::optional<std::string> PresetStore::validationIssue(const PresetRecord& preset) {
  const std::string name = text::trimWhitespaceAndNewlines(preset.name);
  if (name.empty()) return "请填写预设名称。";
  // Counts graphemes, not bytes, so a letter with a combining accent counts once. A name of
  // exactly 80 passes and one of 81 fails.
  if (text::graphemeCount(name) > nameLimit) return "预设名称最多 80 个字符。";
  if (preset.componentCount() == 0) return "至少添加一个技能、插件、MCP 服务或 AGENTS.md 片段。";

  // MCP drafts are compared by the identifier of their normalised form, since that form is what
  // gets stored. Two drafts that differ only in what normalising evens out are therefore
  // duplicates.
  if (hasDuplicate(preset.skills, itself) || hasDuplicate(preset.instructionFragments, itself) ||
      hasDuplicate(preset.plugins, [](const PresetPluginReference& plugin) { return plugin.id(); }) ||
      hasDuplicate(preset.mcpServers,
                   [](const MCPConfigurationDraft& server) { return server.normalized().presetID(); })) {
    return "同一组件不能重复添加，请核对宿主、作用域与名称。";
  }

  for (const PresetPluginReference& plugin : preset.plugins) {
    if (!isManifestDigest(plugin.manifestDigest)) return "插件缺少有效的内容指纹，请重新选择本机插件。";
  }
  for (const PresetPluginReference& plugin : preset.plugins) {
    if (plugin.host == MCPHost::codex && plugin.scope != PluginLifecycleScope::user) {
      return "Codex 插件仅支持用户作用域。";
    }
  }

  // Both rules run draft by draft, so a scope problem in the first draft is reported before any
  // problem of the second.
  for (const MCPConfigurationDraft& server : preset.mcpServers) {
    const std::vector<std::string> issues = server.validationIssues();
    if (!issues.empty()) return issues.front();
    if (server.host == MCPHost::codex && server.scope == MCPConfigurationScope::project) {
      return "Codex MCP 仅支持用户作用域。";
    }
  }
  return std::nullopt;
}

}  // namespace lumarc
