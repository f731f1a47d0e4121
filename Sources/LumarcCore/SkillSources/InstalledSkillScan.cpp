/*
 * Looks for skill folders under the standard and the additional roots, describes each as an
 * observation, and copies chosen ones into a new import folder that is previewed like a local
 * source. The observations of scanInstalledSkills() are the input of importInstalledSkills(),
 * which resolves and hashes every folder again and throws changed() when the result no longer
 * matches. The content hash ties the steps together: it marks skills already collected, names the
 * copies' folders and is the key by which collectedFrom() later finds the path a copy came from.
 */
#include "LumarcCore/SkillSources/InstalledSkillScan.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Records/SourceSkillImportError.hpp"
#include "LumarcCore/SkillSources/SourceWorkspaceBudget.hpp"
#include "LumarcCore/Support/PathRemovalGuard.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

void to_json(Json& json, const InstalledSkillObservation& observation) {
  json = Json::object();
  json["path"] = observation.path;
  json["resolvedPath"] = observation.resolvedPath;
  json::setOptional(json, "contentHash", observation.contentHash);
  json["managed"] = observation.managed;
  json["collected"] = observation.collected;
  json::setOptional(json, "issue", observation.issue);
}

// Fills a local value first, so that `observation` stays as it was when a field cannot be decoded.
void from_json(const Json& json, InstalledSkillObservation& observation) {
  json::requireObject(json, "InstalledSkillObservation");
  InstalledSkillObservation decoded;
  decoded.path = json::field<std::string>(json, "path");
  decoded.resolvedPath = json::field<std::string>(json, "resolvedPath");
  decoded.contentHash = json::optionalField<std::string>(json, "contentHash");
  decoded.managed = json::field<bool>(json, "managed");
  decoded.collected = json::field<bool>(json, "collected");
  decoded.issue = json::optionalField<std::string>(json, "issue");
  observation = std::move(decoded);
}

// An empty clock or id generator is replaced by the system time or random UUIDs. `previewSource`
// has no such fallback, and importInstalledSkills() calls it.
InstalledSkillScan::InstalledSkillScan(LumarcRuntimePaths paths, HostHomes homes,
                                       PreviewSource previewSource, FileManager fileManager, Clock clock,
                                       UuidGenerator idGenerator)
    : paths_(std::move(paths)),
      homes_(std::move(homes)),
      previewSource_(std::move(previewSource)),
      fileManager_(std::move(fileManager)),
      clock_(clock ? std::move(clock) : Clock(systemNow)),
      idGenerator_(idGenerator ? std::move(idGenerator) : UuidGenerator(Uuid::random)) {}

std::vector<Path> InstalledSkillScan::standardRoots() const {
  return {homes_.home / ".agents" / "skills", homes_.codexRoot / "skills",
          homes_.claudeRoot / "skills"};
}

// A skill that cannot be resolved or analysed becomes an observation with an issue and no content
// hash, so one bad folder does not end the scan.
InstalledSkillObservation InstalledSkillScan::observe(const Path& folder, const std::string& name,
                                                      const std::set<std::string>& collectedHashes) const {
  const Path entry = folder / name;
  const bool isLink = fileManager_.lstatInfo(entry).type == FileType::symlink;
  InstalledSkillObservation observation;
  observation.path = entry.string();
  // Stands in for the resolved path when resolve() throws below.
  observation.resolvedPath = FileManager::standardize(entry).string();
  try {
    // A link that cannot be resolved (links looping into one another) is reported like any unreadable skill.
    const Path resolved = FileManager::resolve(entry);
    observation.resolvedPath = resolved.string();
    observation.contentHash =
        SkillAssetCopier::analyze(resolved, fileManager_, sourceWalkLimits()).contentHash;
  } catch (const SimulatedCrash&) {
    // Handled ahead of the general case, so that it leaves the scan instead of being recorded as
    // an unreadable skill.
    throw;
  } catch (const std::exception&) {
    observation.issue = std::string(InstalledSkillObservation::unreadableIssue);
    return observation;
  }
  // Only a link can be managed, and the check gets the unresolved `entry` because the link itself
  // is judged. A failed check counts as not managed.
  if (isLink) {
    try {
      observation.managed = ManagedSkillLink::hash(entry, paths_.versionsRoot(), fileManager_).has_value();
    } catch (const SimulatedCrash&) {
      throw;
    } catch (const std::exception&) {
      observation.managed = false;
    }
  }
  // The hash is set here, since the failure path above has already returned.
  observation.collected = collectedHashes.contains(*observation.contentHash);
  return observation;
}

std::vector<InstalledSkillObservation> InstalledSkillScan::scanInstalledSkills(
    const std::vector<Path>& additionalRoots) const {
  std::vector<Path> folders = standardRoots();
  folders.insert(folders.end(), additionalRoots.begin(), additionalRoots.end());

  const SkillLibraryStore library(FileManager::standardize(paths_.libraryRoot()), FileManager());
  std::set<std::string> collectedHashes;
  for (const LibrarySkillRecord& record : library.load().records) {
    // Compares with the hash of the source a skill was collected from. A library record without an
    // origin marks no installed folder as collected.
    if (record.sourceOrigin) collectedHashes.insert(record.sourceOrigin->contentHash);
  }

  std::vector<InstalledSkillObservation> observations;
  std::set<std::string> scanned;
  for (const Path& folder : folders) {
    // An additional root that repeats an earlier folder is scanned once, at its first place in the
    // list.
    if (!scanned.insert(FileManager::standardize(folder).string()).second) continue;
    if (fileManager_.statInfo(folder).type == FileType::missing) continue;
    std::vector<std::string> names = fileManager_.listNames(folder);
    // Makes the result independent of the order in which the file system lists names. The folders
    // themselves keep the order of the roots.
    std::sort(names.begin(), names.end(), text::Less());
    for (const std::string& name : names) {
      const Path entry = folder / name;
      const bool isLink = fileManager_.lstatInfo(entry).type == FileType::symlink;
      // A plain entry without SKILL.md is no skill and is left out. A link is always observed, so
      // a broken one shows up with its issue instead of vanishing.
      if (!isLink &&
          fileManager_.statInfo(FileManager::resolve(entry) / "SKILL.md").type == FileType::missing)
        continue;
      observations.push_back(observe(folder, name, collectedHashes));
    }
  }
  return observations;
}

SourcePreviewRecord InstalledSkillScan::importInstalledSkills(
    const std::vector<InstalledSkillObservation>& observations) const {
  if (observations.empty()) throw SourceSkillImportError::changed();
  std::set<std::string> paths;
  for (const InstalledSkillObservation& observation : observations) {
    // Refuses a path given twice, and does so for the whole list before any skill folder is read.
    if (!observation.canImport() || !paths.insert(observation.path).second)
      throw SourceSkillImportError::changed();
  }

  // The folder is previewed as a local source afterwards, so its copies share that checkout's limits, checked
  // for all of them before the first is copied.
  WorkspaceBudget measured;
  std::set<std::string> copied;
  // The bytes come from the resolved folder, but the name is that of the observed entry: a link
  // "notes" to a folder "notes-2" is copied as "notes".
  struct Copy {
    Path from;
    std::string name;
    std::string contentHash;
  };
  std::vector<Copy> toCopy;
  for (const InstalledSkillObservation& observation : observations) {
    const Path source(observation.path);
    Path resolved;
    try {
      resolved = FileManager::resolve(source);
    } catch (const PlatformError&) {
      throw SourceSkillImportError::changed();  // it resolved when it was scanned
    }
    // A link that now leads elsewhere counts as a change, even if the new target has the same
    // content.
    if (resolved.string() != observation.resolvedPath) throw SourceSkillImportError::changed();
    SkillAssetCopyResult analysis;
    try {
      analysis = SkillAssetCopier::analyze(resolved, fileManager_, sourceWalkLimits());
    } catch (const SkillAssetLimitExceeded&) {
      throw SourceSkillImportError::changed();  // the scan found it within the limits
    }
    if (analysis.contentHash != *observation.contentHash) throw SourceSkillImportError::changed();
    // Equal content under two paths is copied once, under the first one's name. This comes after
    // the hash comparison, so the folder left out has been verified too.
    if (!copied.insert(analysis.contentHash).second) continue;
    measured.measureSkillFolder(resolved, source.filename().string());
    toCopy.push_back({resolved, source.filename().string(), analysis.contentHash});
  }

  const Path importFolder = localImportsRoot() / idGenerator_().string();
  // Set up before the folder exists, so that a failure in any later step, the preview included,
  // takes the unfinished import away. Only dismiss() after the preview keeps it.
  PathRemovalGuard guard(fileManager_, importFolder);
  fileManager_.createDirectories(importFolder);
  WorkspaceBudget budget;
  for (const Copy& copy : toCopy) {
    // The hash level separates skills of one name: two different folders called "notes" end up
    // under two hashes.
    const Path destination = importFolder / copy.contentHash / copy.name;
    fileManager_.createDirectories(destination.parent_path());
    // The source can change between the analysis above and this copy, so the copy's own hash is
    // compared as well.
    if (budget.copySkillFolder(copy.from, destination, fileManager_).contentHash != copy.contentHash) {
      throw SourceSkillImportError::changed();
    }
  }

  // Holds all given observations, including those whose equal content was copied only once. It is
  // written before the preview runs on the folder.
  fileManager_.writeAtomically(importFolder / "installed-origins.json",
                               json::writePrettySorted(Json(observations), false, json::Slashes::escaped));
  fileManager_.writeInPlace(importFolder / "scanned-at.txt", formatIsoDate(clock_()));

  SourcePreviewRecord record = previewSource_(importFolder.string(), std::nullopt, std::nullopt);
  guard.dismiss();
  return record;
}

std::map<std::string, std::string> InstalledSkillScan::collectedFrom(const Path& importFolder,
                                                                     const FileManager& fileManager) {
  constexpr std::uint64_t kMaxOriginsBytes = 4194304;
  std::map<std::string, std::string> paths;
  try {
    const Path file = importFolder / "installed-origins.json";
    // lstatInfo() looks at the entry itself, so a symbolic link in its place yields an empty map,
    // as a missing file does.
    if (fileManager.lstatInfo(file).type != FileType::regular) return paths;
    const std::string bytes = fileManager.readPrefix(file, kMaxOriginsBytes, false);
    const auto observations = json::parse(bytes).get<std::vector<InstalledSkillObservation>>();
    for (const InstalledSkillObservation& observation : observations) {
      // emplace() keeps the first path of a hash, which agrees with the import: of several equal
      // folders, the first is the one copied.
      if (observation.contentHash) paths.emplace(*observation.contentHash, observation.path);
    }
  } catch (const std::exception&) {
    // A record that cannot be read names no folder: the skill is then named by its import.
    paths.clear();
  }
  return paths;
}

}  // namespace lumarc
