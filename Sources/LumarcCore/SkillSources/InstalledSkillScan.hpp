#pragma once

// The skills the hosts already hold in their user-level skill folders, and their import into the library as
// a local source.
//
// scanInstalledSkills(additionalRoots) lists, one level deep and in name order, <home>/.agents/skills,
// <codexRoot>/skills, <claudeRoot>/skills and the extra folders (each real folder once; missing ones
// skipped): every entry holding a SKILL.md, and every symbolic link (dangling ones too), with its content
// hash, whether it is a managed link into the data root's versions folder and whether a library skill's
// source origin already records its hash. A folder that cannot be analysed (a link inside it leaving it,
// however long the path it leads through), an entry whose links cannot be resolved at all (its resolved path
// is then its own), or a folder whose analysis passes the source preview's limits (every path through links to
// folders counted, SourceWorkspaceBudget.hpp; such a folder could never be previewed), is reported with the
// one issue text. The installed folders are only read.
// Throws the library's error for an unreadable index and PlatformError for a folder that exists but cannot be
// listed.
//
// importInstalledSkills(observations) refuses (SourceSkillImportError::changed, nothing written) an empty
// list, a repeated path and any observation that cannot be imported. It then copies each distinct content
// once into <data root>/sources/local-imports/<UUID>/<content hash>/<folder name>/ after checking that the
// installed skill still resolves, to the same folder, and still has the same hash (changed otherwise), writes
// installed-origins.json (pretty, sorted, every "/" escaped, no final line feed; atomically) and
// scanned-at.txt (the ISO time, in place), and previews that folder as a local source through the given
// preview function. An installed skill whose analysis now passes the preview's limits is changed; copies
// that together pass them stop with SourcePreviewError::workspaceLimitExceeded, as the preview would. Every
// failure removes the import folder before its error propagates; on success it stays as the source of the new
// preview.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/HostHomes.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

struct InstalledSkillObservation {
  std::string path;          // the scanned folder joined with the entry's name, links not resolved
  std::string resolvedPath;  // the same with every link resolved, standardised
  std::optional<std::string> contentHash;  // absent when the folder could not be analysed
  bool managed = false;                    // a managed link into the data root's versions folder
  bool collected = false;                  // a library skill's source origin records this content hash
  std::optional<std::string> issue;

  static constexpr std::string_view unreadableIssue = "无法读取完整技能包，请检查断链、包内软链和文件权限。";

  const std::string& id() const noexcept { return path; }
  bool canImport() const noexcept { return contentHash && !managed && !collected && !issue; }

  bool operator==(const InstalledSkillObservation&) const = default;
};

void to_json(Json& json, const InstalledSkillObservation& observation);
void from_json(const Json& json, InstalledSkillObservation& observation);

class InstalledSkillScan {
 public:
  // Previews a folder as a local source: (urlString, ref, replacing) -> the stored record.
  using PreviewSource =
      std::function<SourcePreviewRecord(const std::string& urlString, const std::optional<std::string>& ref,
                                        const std::optional<Uuid>& replacing)>;

  InstalledSkillScan(LumarcRuntimePaths paths, HostHomes homes,
                     PreviewSource previewSource, FileManager fileManager = {}, Clock clock = systemNow,
                     UuidGenerator idGenerator = Uuid::random);

  std::vector<InstalledSkillObservation> scanInstalledSkills(
      const std::vector<Path>& additionalRoots = {}) const;
  SourcePreviewRecord importInstalledSkills(const std::vector<InstalledSkillObservation>& observations) const;

  // Where the skills of one import were collected from: each copied content hash with the installed folder it
  // was copied from (the first in the record's order where several held the same content). Read from the
  // import's installed-origins.json, bounded; empty when it is missing or cannot be read.
  static std::map<std::string, std::string> collectedFrom(const Path& importFolder,
                                                          const FileManager& fileManager = FileManager());

  // The three user-level skill folders, in scan order.
  std::vector<Path> standardRoots() const;
  Path localImportsRoot() const { return paths_.localImportsRoot(); }

 private:
  InstalledSkillObservation observe(const Path& folder, const std::string& name,
                                    const std::set<std::string>& collectedHashes) const;

  LumarcRuntimePaths paths_;
  HostHomes homes_;
  PreviewSource previewSource_;
  FileManager fileManager_;
  Clock clock_;
  UuidGenerator idGenerator_;
};

}  // namespace lumarc
