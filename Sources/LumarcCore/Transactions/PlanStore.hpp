#pragma once

// The plan store: where every prepared change plan waits for approval, and the only place approval is
// recorded. Each plan is one file, <rootURL>/<plan id, upper-case>/plan.json, holding the plan, its expiry,
// its staging folder and its approval state. The store holds no cache: every operation reads the file it
// needs, decides and, when the state changes, replaces the whole file atomically.
//
// States and transitions (after the presented digest matched the stored one):
//
//   (none)   save                                  -> pending                (written)
//   pending  approve             not expired       -> approved, approvedAt, approvedDigest (written)
//   approved approve             not expired       -> approved, unchanged    (not written)
//            (an approval recorded without this digest is recorded again, as from pending)
//   applied  approve             not expired       -> alreadyApplied
//   any      approve             expired           -> expired
//   approved requireApprovedForApply not expired   -> the record             (nothing is written, ever)
//   approved requireApprovedForApply expired       -> expired
//   pending  requireApprovedForApply               -> approvalRequired       (even when also expired)
//   approved requireApprovedForApply other or no approvedDigest -> approvalRequired
//   applied  requireApprovedForApply               -> alreadyApplied
//   approved markApplied                           -> applied, operationID   (written)
//   pending  markApplied                           -> approvalRequired
//   applied  markApplied         same operation id -> applied, unchanged     (not written)
//   applied  markApplied         other/no id       -> alreadyApplied
//   pending  discard                               -> (none)                 (the plan folder removed)
//   approved discard                               -> (none)                 (the plan folder removed)
//   applied  discard                               -> alreadyApplied
//
// Every operation checks the digest first, then the expiry, then the state, so a caller holding a stale or
// foreign digest learns nothing else about the plan. The store cannot tell whether the plan's content still
// has its digest: the facade works it out again from the content before it applies anything. Expiry is
// enforced at approval and at the apply gate (requireApprovedForApply). markApplied deliberately does not
// look at the expiry: it records a change that has already been made on disk after the gate let it through,
// and a plan that expired while its transaction ran must still be recorded as applied rather than reported as
// a failure.
//
// There is no way back to pending. The only deletion is discard, of a plan that will never be applied (the
// user's way to take a plan that no longer fits the files out of the lists); callers filter expired and
// applied plans from list().
//
// Throws DeploymentPlanStoreError for the cases above, for a missing record (planNotFound) and for an
// unreadable or undecodable one (corruptRecord: also a plan folder that is a link, a record that is not a
// regular file or is larger than recordByteLimit, and a record of another plan than its folder names); errors of the file system while creating the plan folder,
// listing or writing pass through unchanged as PlatformError. A failed operation leaves plan.json as it was.
// A listing skips the records it cannot read and names their folders instead of failing.
//
// Concurrency: no threads. Each change is a read, a decision and an atomic replace, so readers never see a
// half-written record. The data root is the plans folder's parent. approve() holds the data-root lock
// (DataRootLock) for its read and write; requireApprovedForApply() and markApplied() take no lock, because
// the apply that calls them holds that lock from the gate to the mark (the lock is not re-entrant: a caller
// must not hold it while it calls approve()). With both rules, an approval can never write "approved" over a
// plan that an apply has just marked "applied".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

class DataRootLock;

enum class DeploymentApprovalState { pending, approved, applied };

std::string_view toString(DeploymentApprovalState state) noexcept;
std::optional<DeploymentApprovalState> parseDeploymentApprovalState(std::string_view text) noexcept;

// How long a plan can be approved and applied after it was made, whatever its record says.
inline constexpr std::chrono::seconds kPlanLifetime{600};

// The content of plan.json.
struct StoredDeploymentPlan {
  std::int64_t schemaVersion = 1;  // 1 for every record the store creates; read back as stored
  DeploymentPlan plan;
  Date expiresAt{};  // after this instant the plan can no longer be approved or applied
  std::string stagingPath;  // absolute path of the staging folder holding the plan's new content
  DeploymentApprovalState approvalState = DeploymentApprovalState::pending;
  std::optional<Date> approvedAt;
  std::optional<Uuid> operationID;  // the transaction or plugin operation that applied the plan
  std::optional<std::string> approvedDigest;  // the digest the recorded approval was given to

  const Uuid& id() const noexcept { return plan.id; }
  // Strictly later than expiresAt, or than kPlanLifetime after the plan was made (a record whose expiresAt
  // was moved on still expires): at exactly that instant the plan is still valid.
  bool isExpired(Date at) const noexcept { return at > expiresAt || at > plan.createdAt + kPlanLifetime; }

  bool operator==(const StoredDeploymentPlan&) const = default;
};

void to_json(Json& json, DeploymentApprovalState state);
void from_json(const Json& json, DeploymentApprovalState& state);
void to_json(Json& json, const StoredDeploymentPlan& stored);
void from_json(const Json& json, StoredDeploymentPlan& stored);

class DeploymentPlanStoreError : public LumarcCodedError {
 public:
  enum class Case { planNotFound, expired, approvalRequired, alreadyApplied, invalidState, corruptRecord,
                    digestMismatch };

  static DeploymentPlanStoreError planNotFound(std::string planID);
  static DeploymentPlanStoreError expired(std::string planID);
  static DeploymentPlanStoreError approvalRequired(std::string planID);
  static DeploymentPlanStoreError alreadyApplied(std::string planID);
  static DeploymentPlanStoreError invalidState(std::string reason);  // raised by the service facade only
  static DeploymentPlanStoreError corruptRecord(std::string path);
  static DeploymentPlanStoreError digestMismatch();

  static std::string_view codeOf(Case kind) noexcept;

  Case kind() const noexcept { return kind_; }
  // The plan id (upper-case), reason or path; absent for digestMismatch.
  const std::optional<std::string>& payload() const noexcept { return payload_; }

  bool operator==(const DeploymentPlanStoreError& other) const noexcept {
    return kind_ == other.kind_ && payload_ == other.payload_;
  }

 private:
  DeploymentPlanStoreError(Case kind, std::optional<std::string> payload);

  Case kind_;
  std::optional<std::string> payload_;
};

class DeploymentPlanStore {
 public:
  // Plans live for this long after they are saved unless the caller names another expiry.
  static constexpr std::chrono::seconds kDefaultLifetime = kPlanLifetime;
  // The most a plan.json is read of; a larger one is a corrupt record.
  static constexpr std::uint64_t recordByteLimit = 64ULL << 20;

  // `rootURL` is used as given (not standardised). The clock serves expiry checks and approval times.
  explicit DeploymentPlanStore(Path rootURL, FileManager fileManager = FileManager(), Clock clock = systemNow);

  // <home of the current user>/.ombrel/plans. The application builds its store over the runtime paths'
  // plans folder instead, which is the same place.
  static Path defaultRootURL();

  const Path& rootURL() const noexcept { return rootURL_; }
  const FileManager& fileManager() const noexcept { return fileManager_; }
  const Clock& clock() const noexcept { return clock_; }

  // Stores a new pending record; without `expiresAt` the plan expires kDefaultLifetime after the clock's now.
  // When the write fails, the plan folder it made is removed again (a folder without its record would be
  // listed as unreadable from then on).
  StoredDeploymentPlan save(const DeploymentPlan& plan, const std::string& stagingPath,
                            std::optional<Date> expiresAt = std::nullopt) const;
  StoredDeploymentPlan load(const Uuid& id) const;
  // One pass over the plans folder. A plan folder whose record cannot be read (no plan.json: a save that died
  // between making the folder and writing the file; a plan.json that cannot be read or decoded) never hides
  // the others: it is left as it is and named in `unreadable`.
  struct Listing {
    std::vector<StoredDeploymentPlan> plans;  // newest plan.createdAt first; equal times in folder-name order
    std::vector<Path> unreadable;             // the plan folders, in listing order
  };
  // Only folders named by a plan identifier's canonical (upper-case) text are plans: other entries, other
  // spellings of an identifier and links are skipped, not named. A record that is not a regular file of at
  // most recordByteLimit bytes, or that holds another plan than its folder names, is unreadable. Throws only
  // when the plans folder itself cannot be listed (PlatformError).
  Listing listing() const;
  // listing().plans: the records that can be read.
  std::vector<StoredDeploymentPlan> list() const;
  StoredDeploymentPlan approve(const Uuid& id, const std::string& digest) const;
  StoredDeploymentPlan markApplied(const Uuid& id, const std::string& digest, const Uuid& operationID) const;
  StoredDeploymentPlan requireApprovedForApply(const Uuid& id, const std::string& digest) const;
  // Takes a pending or approved plan out of the store, expired or not: its folder is first moved aside under a
  // name that is no plan's (".discarded-<ID>"), then removed, so that no listing ever sees a plan folder
  // without its record. A failure before the move (PlatformError) leaves the plan as it was; once moved, the
  // plan is discarded even when what was moved aside cannot be removed. Takes no lock: the caller holds the
  // data-root lock (`held`, of this store's data root), so that no apply passes the gate meanwhile, and knows
  // that no operation still needs the record.
  void discard(const Uuid& id, const std::string& digest, const DataRootLock& held) const;
  // Removes what discards cut short left (".discarded-<ID>" folders of plan identifiers; links are removed,
  // never followed), and what a write of a plan's record cut short left in its folder
  // (".plan.json.<random>.tmp", once it is a minute old: a plan is saved without the lock, so a younger one
  // may be another process's write under way), under the caller's hold of the data-root lock. One that cannot
  // be removed stays for the next call.
  void removeDiscardedLeftovers(const DataRootLock& held) const;

  // <rootURL>/<id upper-case>/plan.json
  Path recordPath(const Uuid& id) const;

 private:
  Path dataRoot() const;
  StoredDeploymentPlan read(const Uuid& id) const;
  void write(const StoredDeploymentPlan& stored) const;

  Path rootURL_;
  FileManager fileManager_;
  Clock clock_;
};

}  // namespace lumarc
