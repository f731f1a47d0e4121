// The installation entry points the companion executable offers an agent: presets, the project a request
// names, and an ordinary project plan made from skills and a preset.

#include <set>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Service/PresetStore.hpp"
#include "LumarcCore/Service/ProjectInstallationError.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

std::vector<std::string> sortedUnion(std::initializer_list<const std::vector<std::string>*> lists) {
  std::set<std::string> joined;
  for (const std::vector<std::string>* list : lists) joined.insert(list->begin(), list->end());
  return {joined.begin(), joined.end()};
}

}  // namespace

std::vector<PresetRecord> LumarcService::presets(const std::string& query) const {
  std::vector<PresetRecord> merged = PresetStore(dataRoot()).list(snapshot_.presets);
  const std::string needle = text::caseFolded(text::trimWhitespaceAndNewlines(query));
  if (needle.empty()) return merged;
  std::erase_if(merged, [&](const PresetRecord& preset) {
    return text::caseFolded(preset.id + " " + preset.name + " " + preset.description).find(needle) == std::string::npos;
  });
  return merged;
}

ProjectRegistration LumarcService::installationProject(const std::optional<Uuid>& projectID,
                                                       const std::optional<std::string>& projectPath) const {
  if (projectID.has_value() == projectPath.has_value()) throw ProjectInstallationError::invalidTarget();
  if (projectID) return projectStore_.project(*projectID);
  // Never the companion's working directory: only an absolute path names a project.
  if (!projectPath->starts_with("/")) throw ProjectInstallationError::invalidTarget();
  const std::string canonical = projectStore_.canonicalProjectURL(Path(*projectPath)).string();
  for (const ProjectRegistration& project : projectStore_.list()) {
    if (project.canonicalPath == canonical) return project;
  }
  throw ProjectInstallationError::unregisteredProject(canonical);
}

StoredDeploymentPlan LumarcService::makeInstallationPlan(const std::optional<Uuid>& projectID,
                                                         const std::optional<std::string>& projectPath,
                                                         const std::vector<std::string>& skillIDs,
                                                         const std::optional<std::string>& presetID,
                                                         const std::optional<std::vector<std::string>>& agents) const {
  const ProjectRegistration project = installationProject(projectID, projectPath);
  std::optional<PresetRecord> preset;
  if (presetID) {
    for (const PresetRecord& candidate : presets("")) {
      if (candidate.id == *presetID) {
        preset = candidate;
        break;
      }
    }
    if (!preset) throw ProjectInstallationError::presetNotFound(*presetID);
    // Plugins and MCP connections need plans of their own, reviewed in the window.
    if (!preset->plugins.empty() || !preset->mcpServers.empty()) {
      throw ProjectInstallationError::presetRequiresLocalPlan(*presetID);
    }
  }
  if (skillIDs.empty() && (!preset || preset->componentCount() == 0)) throw ProjectInstallationError::emptySelection();

  const std::optional<ProjectManifest> manifest = lockStore(project).loadManifest();
  const std::vector<std::string> none;
  const std::vector<std::string>& manifestAgents = manifest ? manifest->agents : none;
  std::vector<std::string> chosenAgents;
  if (agents && !agents->empty()) {
    chosenAgents = sortedUnion({&manifestAgents, &*agents});
  } else if (manifest) {
    chosenAgents = sortedUnion({&manifestAgents});
  } else {
    chosenAgents = project.agents.empty() ? std::vector<std::string>{"codex"} : sortedUnion({&project.agents});
  }
  const std::vector<std::string> skills =
      sortedUnion({manifest ? &manifest->skills : &none, &skillIDs, preset ? &preset->skills : &none});
  const std::vector<std::string> instructions =
      sortedUnion({manifest ? &manifest->instructions : &none, preset ? &preset->instructionFragments : &none});
  return makePlan(project.id, skills, instructions, chosenAgents, manifest ? manifest->ruleBlockID : "project-rules",
                  SkillInstallMethod::symlink);
}

}  // namespace lumarc
