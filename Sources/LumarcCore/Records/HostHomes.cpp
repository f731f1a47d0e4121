#include "LumarcCore/Records/HostHomes.hpp"

#include "LumarcCore/Records/RuntimePaths.hpp"

namespace lumarc {
namespace {

std::optional<Path> nonEmpty(const std::map<std::string, std::string>& environment, const std::string& name) {
  const auto found = environment.find(name);
  if (found == environment.end() || found->second.empty()) return std::nullopt;
  return Path(found->second);
}

}  // namespace

HostHomes::HostHomes(const Path& home, const std::optional<Path>& codexRoot,
                     const std::optional<Path>& claudeRoot)
    : home(FileManager::resolve(home)) {
  this->codexRoot = FileManager::resolve(codexRoot ? *codexRoot : this->home / ".codex");
  this->claudeRoot = FileManager::resolve(claudeRoot ? *claudeRoot : this->home / ".claude");
}

HostHomes HostHomes::detect(const std::map<std::string, std::string>& environment) {
  const Path home = nonEmpty(environment, "LUMARC_HOME").value_or(LumarcRuntimePaths::homeDirectory());
  return HostHomes(home, nonEmpty(environment, "CODEX_HOME"), nonEmpty(environment, "CLAUDE_CONFIG_DIR"));
}

}  // namespace lumarc
