#pragma once

// The staging folders of the data root (<data root>/staging/<PLAN ID>/) hold the whole new content of a plan:
// copies of host configuration files with every token in them, skill folders of many megabytes. StagingSweep
// removes each one once nothing needs it any more, so that previewing again and again neither fills the disk
// nor keeps copies of private files around.
//
// What needs a staging folder:
//   - a plan that can still be approved or applied: pending or approved, not expired. Kept whole.
//   - an apply of the plan: the executor copies from it, an MCP apply proves the entry it wrote against it, a
//     plugin apply reads its command from it. Every apply holds the data-root lock from its gate to its mark,
//     and so does the sweep: it never sees a folder an apply is using.
//   - an approved plan whose change was made by an apply that died before it marked the plan: what its
//     marking and undo read is kept with the operation before the transaction commits, yet an operation of
//     an older version has only the staging folder (an MCP plan's entry as written, when the host has
//     rewritten its file since; a user-level plan's rules text). So the caller marks first, under the same
//     hold of the lock, and names the plans it could not mark: their folders are kept whole.
//   - a plan named by an unfinished journal: recovery finishes a committed transaction by keeping again,
//     from this folder, what its apply keeps before the commit (the MCP entry's fingerprint, the rules
//     text), and the sweep before a plan runs before any recovery. Kept whole while the journal is
//     unfinished.
//   - after apply, rollback and start-up recovery read only the journal's own backups and the siblings it
//     placed beside the targets, never the staging folder. Of a project, MCP or plugin plan nothing is
//     needed. The undo of a user-level operation reads the rules text the plan wrote from the copy kept with
//     the operation (made by the sweep, before it touches the folder, for an operation that has none; an
//     operation whose copy could not be made reads the staging folder): while the operation can be undone
//     that one file is also kept there and the rest of the folder goes; afterwards all of it.
//   - a folder no stored plan names may be a plan still being made (the planner stages first and stores the
//     plan afterwards, without the lock): it is left alone until it is kOrphanAge old, then removed. A folder
//     whose plan record cannot be read is left alone; names that are not plan identifiers are not ours.
// An expired plan that was never applied needs nothing: the apply gate refuses it.
//
// `sweep` runs under the caller's hold of the data-root lock, after the caller marked the finished applies
// (LumarcService::sweepStaging, LumarcService::recover); `kept` are the plans it could not mark. A sweep
// never throws for one folder: what it cannot remove stays for the next one. It returns the plans whose
// folders it removed or cut down.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"

namespace lumarc {

// The mode a staged copy of the host file at `hostFile` gets: that file's permission bits (links followed),
// or 0600 when there is no such file yet.
mode_t stagedHostFileMode(const FileManager& fileManager, const Path& hostFile);

class StagingSweep {
 public:
  static constexpr std::chrono::hours kOrphanAge{24};

  // The plan store's clock decides expiry and the age of orphan folders.
  StagingSweep(LumarcRuntimePaths paths, DeploymentPlanStore planStore, const GlobalConfigurationManager& userLevel,
               FileManager fileManager = FileManager());

  // `unfinishedPlans`, where given, are the plans the unfinished journals name (a recovery just read them all):
  // the journals are then not read again.
  std::vector<Uuid> sweep(const DataRootLock& held, const std::vector<Uuid>& kept,
                          const std::optional<std::set<Uuid>>& unfinishedPlans = std::nullopt) const;
  // The approved plans whose folders a sweep would remove now (expired, never marked applied): what applied
  // one of them must be marked first. Plans whose records cannot be read are left out, as are their folders.
  std::vector<StoredDeploymentPlan> expiredApproved() const;

 private:
  // The plans of the folders in <data root>/staging, exactly as the plan store names them (upper-case);
  // other names are not ours. Empty when the folder cannot be listed.
  std::vector<Uuid> planFolders() const;
  // `namedByUnfinishedJournal` is asked only once the folder would otherwise go.
  bool sweepFolder(const Uuid& planID, const Path& folder, const std::function<bool()>& namedByUnfinishedJournal) const;
  // The plans named by the journals of the operations folder that are unfinished.
  std::set<Uuid> unfinishedJournalPlans() const;
  // The staged files an applied user-level plan's undo still reads (empty when it can no longer be undone).
  std::vector<std::string> undoReads(const StoredDeploymentPlan& stored) const;

  LumarcRuntimePaths paths_;
  DeploymentPlanStore planStore_;
  const GlobalConfigurationManager& userLevel_;
  FileManager fileManager_;
};

}  // namespace lumarc
