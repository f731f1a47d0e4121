/*
 * Turns optional environment values into the stored, resolved host folders. Both detect() and
 * claudeUserFileFolder() read variables through folderVariable() and resolve through the
 * constructor, so the same settings give the same paths by either route.
 */
#include "LumarcCore/Records/HostHomes.hpp"

#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

// A blank or relative value counts as unset: a relative home would make every write depend on the current
// directory.
std::optional<Path> HostHomes::folderVariable(const std::map<std::string, std::string>& environment,
                                              const std::string& name) {
  const auto found = environment.find(name);
  // Only the emptiness test trims. A value with a leading space is therefore not absolute and is
  // refused below, while a trailing space stays part of the folder name.
  if (found == environment.end() || text::trimWhitespaceAndNewlines(found->second).empty()) return std::nullopt;
  const Path value(found->second);
  if (!value.is_absolute()) return std::nullopt;
  return value;
}

HostHomes::HostHomes(const Path& home, const std::optional<Path>& codexRoot,
                     const std::optional<Path>& claudeRoot)
    : home(FileManager::resolve(home)) {
  // The plain name `home` is the unresolved parameter here; `this->home` is the field the
  // initialiser has already resolved, and the defaults must hang below that one.
  this->codexRoot = FileManager::resolve(codexRoot ? *codexRoot : this->home / ".codex");
  this->claudeRoot = FileManager::resolve(claudeRoot ? *claudeRoot : this->home / ".claude");
}

Path HostHomes::claudeUserFileFolder(const Path& home,
                                     const std::map<std::string, std::string>& environment) {
  const std::optional<Path> claudeRoot = folderVariable(environment, "CLAUDE_CONFIG_DIR");
  return claudeRoot ? HostHomes(home, std::nullopt, claudeRoot).claudeRoot : FileManager::resolve(home);
}

HostHomes HostHomes::detect(const std::map<std::string, std::string>& environment) {
  const Path home = folderVariable(environment, "LUMARC_HOME").value_or(LumarcRuntimePaths::homeDirectory());
  return HostHomes(home, folderVariable(environment, "CODEX_HOME"), folderVariable(environment, "CLAUDE_CONFIG_DIR"));
}

}  // namespace lumarc
