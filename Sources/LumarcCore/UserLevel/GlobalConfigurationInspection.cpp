/*
 * Compares one host's skills folder and rules file on disk with the hashes in its saved state and
 * reports each entry found or missing. Results come in three steps: entries on disk, managed
 * skills that have vanished, then the rules file. Path text is the key throughout: it finds the
 * managed record, and the paths gathered in the first step tell the second what is gone.
 */
#include <algorithm>
#include <set>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"
#include "LumarcCore/UserLevel/GlobalRuleEditing.hpp"

// What the user-level page shows of one host. Only managed entries are hashed: hashing walks every file of a
// skill folder, and an unmanaged folder's content decides nothing here.

namespace lumarc {

GlobalConfigurationInspection GlobalConfigurationManager::inspect(MCPHost host) const {
  validateSkillsRoot(host);
  const std::optional<GlobalConfigurationState> state = loadState(host);
  const Path skillsRoot = locations.skillsRoot(host);
  const Path root = locations.transactionRoot(host);
  check(skillsRoot, root);

  GlobalConfigurationInspection inspection;
  inspection.host = host;
  inspection.skillsPath = skillsRoot.string();
  inspection.rulesPath = locations.rulesURL(host).string();
  // Static, so the reference below can bind to it without copying a map; with no saved state every
  // entry counts as unmanaged.
  static const std::map<std::string, GlobalManagedResource> kNothingManaged;
  const std::map<std::string, GlobalManagedResource>& managed = state ? state->managed : kNothingManaged;

  std::set<std::string> observed;
  if (fileManager.exists(skillsRoot)) {
    std::vector<std::string> names = fileManager.listNames(skillsRoot);
    // Plain byte order, so "Zeta" comes before "alpha".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const Path entry = skillsRoot / name;
      GlobalResourceObservation observation{entry.string(), false, false, isLink(entry)};
      if (const auto record = managed.find(observation.path); record != managed.end()) {
        observation.managed = true;
        observation.modified = hash(entry) != record->second.hash;
      }
      observed.insert(observation.path);
      inspection.resources.push_back(std::move(observation));
    }
  }

  // Managed skill folders that are gone, in path order.
  for (const auto& [path, record] : managed) {
    // The rules file shares the managed map but is handled further down. With skills A and B
    // managed and B and C on disk, the list reads B, C, then A marked managed and modified.
    if (path != inspection.rulesPath && !observed.contains(path)) {
      inspection.resources.push_back(GlobalResourceObservation{path, true, true, false});
    }
  }

  const Path rulesFile = locations.rulesURL(host);
  check(rulesFile, root);
  const auto rulesRecord = managed.find(inspection.rulesPath);
  const bool rulesManaged = rulesRecord != managed.end();
  if (fileManager.exists(rulesFile)) {
    const std::optional<std::string> body =
        ruleBody(readRegularFile(fileManager, rulesFile, GlobalRuleEditing::kRulesFileByteLimit));
    // A managed file without a recognisable body counts as modified; testing that first also keeps
    // the dereference valid.
    const bool modified = rulesManaged && (!body || SkillAssetCopier::sha256(*body) != rulesRecord->second.hash);
    inspection.resources.push_back(GlobalResourceObservation{inspection.rulesPath, rulesManaged, modified, false});
  } else if (rulesManaged) {
    inspection.resources.push_back(GlobalResourceObservation{inspection.rulesPath, true, true, false});
  }

  if (state) {
    inspection.selection = state->selection;
    // A selection alone is enough: one chosen skill with an empty managed map still gives true.
    inspection.hasManagement = !state->managed.empty() || !state->selection.skillIDs.empty() ||
                               !state->selection.instructionIDs.empty();
  }
  return inspection;
}

}  // namespace lumarc
