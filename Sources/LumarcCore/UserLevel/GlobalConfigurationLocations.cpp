/*
 * Works out where a host's skills, rules, state and draft live, and the deepest folder that
 * encloses them. The state root is resolved once at construction, the skills root on every call,
 * so a skills link changed later is followed.
 */
#include "LumarcCore/UserLevel/GlobalConfigurationLocations.hpp"

#include "LumarcCore/Support/Environment.hpp"

namespace lumarc {
namespace {

// A path shorter than the prefix simply compares unequal; compare clamps the length and does not
// throw.
bool beginsWith(const std::string& path, const std::string& prefix) {
  return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

GlobalConfigurationLocations::GlobalConfigurationLocations(const Path& home, const Path& stateRoot,
                                                           const std::optional<Path>& codexRoot,
                                                           const std::optional<Path>& claudeRoot)
    : HostHomes(home, codexRoot, claudeRoot), stateRoot(FileManager::resolve(stateRoot)) {}

GlobalConfigurationLocations GlobalConfigurationLocations::detect(
    const Path& stateRoot, const std::map<std::string, std::string>& environment) {
  const HostHomes homes = HostHomes::detect(environment);
  return GlobalConfigurationLocations(homes.home, stateRoot, homes.codexRoot, homes.claudeRoot);
}

std::map<std::string, std::string> GlobalConfigurationLocations::processEnvironment() {
  return lumarc::processEnvironment();
}

Path GlobalConfigurationLocations::composedSkillsRoot(MCPHost host) const {
  return host == MCPHost::codex ? home / ".agents" / "skills" : claudeRoot / "skills";
}

Path GlobalConfigurationLocations::skillsRoot(MCPHost host) const {
  return FileManager::resolve(composedSkillsRoot(host));
}

Path GlobalConfigurationLocations::rulesURL(MCPHost host) const {
  return host == MCPHost::codex ? codexRoot / "AGENTS.md" : claudeRoot / "CLAUDE.md";
}

Path GlobalConfigurationLocations::stateURL(MCPHost host) const {
  return stateRoot / "global" / (std::string(toString(host)) + ".json");
}

Path GlobalConfigurationLocations::draftURL(MCPHost host) const {
  return stateRoot / "global" / (std::string(toString(host)) + "-draft.json");
}

// Climbs from the parent of the resolved skills folder until all three paths lie below. With
// /h/.agents/skills, /h/.codex/AGENTS.md and a state file under /h/data/global, it rejects
// /h/.agents and returns /h. The draft needs no entry, as it sits beside the state file.
Path GlobalConfigurationLocations::transactionRoot(MCPHost host) const {
  const Path skills = skillsRoot(host);
  const std::string paths[] = {skills.string(), rulesURL(host).string(), stateURL(host).string()};
  Path candidate = skills.parent_path();
  for (;;) {
    // The closing slash makes the match end at a whole component, so /a/b does not contain /a/bc;
    // the root already has one.
    const std::string prefix = candidate == "/" ? std::string("/") : candidate.string() + "/";
    bool containsAll = true;
    for (const std::string& path : paths) containsAll = containsAll && beginsWith(path, prefix);
    // The parent of "/" is "/" again, so without this stop the loop would never end.
    if (containsAll || candidate == "/" || candidate.empty())
      return candidate.empty() ? Path("/") : candidate;
    candidate = candidate.parent_path();
  }
}

}  // namespace lumarc
