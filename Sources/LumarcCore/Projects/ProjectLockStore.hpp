#pragma once

// Finds, reads and judges one project's manifest and lock (ProjectLock.hpp). It only reads: the two files are
// written by the file-transaction executor when a project plan is applied (its two "project-state" changes).
//
// Where they live: `lumarc.json` and `lumarc.lock.json` in the project's state folder (ProjectStateLocation.hpp).
// The state folder is never created here.
//
// Legacy records: a project folder may hold its own `lumarc.json` and `lumarc.lock.json`. They are in force
// (`legacyRecordURLs`) only while the state folder holds neither file, both are real files (not links) no
// larger than the byte limits below that read, decode and validate together, and an applied journal in
// `<stateRoot>/operations` for exactly this project path carries an ownership receipt naming the SHA-256 of
// that lock file. Any failure on the way means "not in force"; nothing is reported. The sizes are checked
// before anything is read: a project folder is outside input, and a huge file there must cost nothing.
//
// inspect() states: "absent" (no manifest), "unlocked" (manifest without lock), "valid", "stale" (the lock does
// not match the manifest), "corrupt" (a record cannot be read, is a link, or the manifest fails its own checks).
// It never throws; at most one issue text is given.
//
// Throws (loadManifest, loadLock): ProjectLockError::corruptManifest / corruptLock with the file's path
// (also for a file over its byte limit), or the manifest's own validation error. Nothing is cached: every
// call looks at the disk again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Transactions/ProjectStateLocation.hpp"

namespace lumarc {

struct ProjectStateSnapshot {
  std::optional<ProjectManifest> manifest;
  std::optional<ProjectLockDocument> lock;
  std::string status;  // "absent", "unlocked", "valid", "stale", "corrupt"
  std::vector<std::string> issues;

  bool operator==(const ProjectStateSnapshot&) const = default;
};

class ProjectLockStore {
 public:
  static constexpr const char* manifestFileName = ProjectStateLocation::manifestFileName;
  static constexpr const char* lockFileName = ProjectStateLocation::lockFileName;
  // The largest manifest and lock read. A manifest names hosts, skills and rule fragments (the facade plans
  // at most 200 skills); a lock lists every file of every skill, about 200 bytes each.
  static constexpr std::uint64_t manifestByteLimit = 1u << 20;
  static constexpr std::uint64_t lockByteLimit = 16u << 20;
  // The planner's note when the manifest and lock in force do not fit together: it goes on with the part of the
  // lock that fits (ProjectLockDocument::fittingPart), and what only the rest names stays as it is.
  static constexpr std::string_view recordsDoNotFitNote =
      "本机项目记录 lumarc.json 与 lumarc.lock.json 彼此不一致：只按两者一致的部分处理，其余内容无法证明由本程序写入，保留不动，不自动删除。";

  // Both roots are stored with symbolic links resolved and standardised. Never fails.
  ProjectLockStore(const Path& projectRoot, const Path& stateRoot, FileManager fileManager = FileManager());

  const Path& projectRoot() const noexcept { return projectRoot_; }
  const Path& stateRoot() const noexcept { return stateRoot_; }
  const FileManager& fileManager() const noexcept { return fileManager_; }

  Path directoryURL() const;
  Path manifestURL() const;
  Path lockURL() const;
  // Empty, or the project folder's lumarc.json and lumarc.lock.json when they are in force (see above).
  std::vector<Path> legacyRecordURLs() const;
  // The lock file in force: the legacy lock when the legacy records are in force, else lockURL(). It need not
  // exist.
  Path observedLockURL() const;

  std::optional<ProjectManifest> loadManifest() const;
  std::optional<ProjectLockDocument> loadLock() const;
  ProjectStateSnapshot inspect() const;

 private:
  bool appliedJournalProves(const std::string& lockHash) const;

  Path projectRoot_;
  Path stateRoot_;
  FileManager fileManager_;
};

}  // namespace lumarc
