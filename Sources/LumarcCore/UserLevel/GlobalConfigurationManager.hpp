#pragma once

// GlobalConfigurationManager: everything that reads, and plans changes to, the user-level configuration of the
// two hosts: each host's user skills folder, the "global-rules" managed block of its user rules file, and the
// state file that records what the system owns there (records and files: GlobalConfigurationRecords.hpp;
// locations: GlobalConfigurationLocations.hpp).
//
// The manager is a value built for a task; it keeps nothing between calls, so every call reads the disk again.
// It never changes a user's file: the plan operations stage new content under <data root>/staging/<plan id>,
// store a pending plan, and the file-transaction executor applies it after approval. What planning leaves
// under the data root: the stored plan and its staging folder, pinned version folders (versions/) and baseline
// copies of taken-over skill folders (global-baselines/<UUID>). A plan that cannot be built leaves no plan, no
// staging folder and no baseline copy of its own (version folders stay; they are shared).
//
// Ownership is proven, never guessed: the state file counts only when an applied journal of the host recorded
// its exact bytes (loadState), and a plan refuses to touch what the state does not own unless the user asks
// for a takeover, which first keeps a hash-checked baseline copy.
//
// Path safety (check): every user-level path is standardised, valid UTF-8 and strictly inside its root, with no
// symbolic link between the root and the path (a managed version link at the path itself excepted).
// Ownership hash (hash): a managed version link's link hash, a file's SHA-256, a folder's content hash (a
// folder holding a symbolic link anywhere is refused); nothing when nothing is there.
//
// Operations, by what they answer:
//   locations and records   baselineURL, encode (the one canonical JSON encoding of the draft and state files)
//   reading                 check, isLink, validateSkillsRoot, hash, ruleBody, journals, loadState, inspect,
//                           draft, saveDraft (the only direct write)
//   history and validation  history (newest first, with the undo rule), allowedResource, validate, planDigest
//   plans                   makeDeploymentPlan, makeRestorePlan (and restore, one resource), makeUndoPlan
//
// Errors: GlobalConfigurationError (GLOBAL_STATE_CORRUPT, GLOBAL_BASELINE_MISSING, GLOBAL_OPERATION_STALE);
// DeploymentError (PATH_OUTSIDE_ROOT, PATH_SYMLINK, SKILL_*, RULE_*, PLAN_NO_CHANGES, PLAN_INVALID);
// FileTransactionError (PLAN_STALE, RECOVERY_REQUIRED, OPERATION_NOT_FOUND, ROLLBACK_CONFLICT, and the
// managed-link test's PATH_OUTSIDE_ROOT); LumarcServiceError (SELECTION_LIMIT_EXCEEDED, INSTRUCTION_NOT_FOUND,
// REPOSITORY_NOT_FOUND); DeploymentPlanStoreError; ManagedBlockError for damaged markers; SkillAssetCopyError
// for unsafe skill packages; PlatformError from the disk. The cases each operation raises are listed there.
//
// Synchronous, on the caller's thread, without locks: changes made between planning and apply are caught by
// the apply path (validate, the digest and the executor's before-hashes and observations).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Transactions/PlanStore.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationLocations.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationRecords.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

class GlobalPlanBuilder;

class GlobalConfigurationManager {
 public:
  // The identifier of the managed rules block and its schema.
  static constexpr std::string_view kRuleBlockID = "global-rules";
  static constexpr int kRuleBlockSchema = 1;
  // A plan places at most this many skills.
  static constexpr std::size_t kSelectionLimit = 200;

  GlobalConfigurationLocations locations;
  LumarcRuntimePaths paths;  // only the data root is used: versions/, operations/, plans/, staging/
  FileManager fileManager;
  Clock clock;              // plan creation times and expiry
  UuidGenerator idGenerator;  // plan identifiers, state revisions, baseline identifiers

  // Without `locations`, GlobalConfigurationLocations::detect over the data root and the process environment.
  explicit GlobalConfigurationManager(LumarcRuntimePaths paths,
                                      std::optional<GlobalConfigurationLocations> locations = std::nullopt,
                                      FileManager fileManager = FileManager(), Clock clock = systemNow,
                                      UuidGenerator idGenerator = Uuid::random);

  // ---- locations and records ----

  // Pretty-printed, keys sorted, "/" unescaped, no final line feed. The same value always gives the same
  // bytes, and decoding what it wrote and encoding again gives them back. JsonEncodeError for text that is
  // not UTF-8.
  template <class T>
  static std::string encode(const T& value) {
    return json::writePrettySorted(Json(value));
  }
  // <state root>/global-baselines/<UUID upper-case>
  Path baselineURL(const Uuid& id) const;
  Path versionsRoot() const { return paths.versionsRoot(); }
  Path operationsRoot() const { return paths.operationsRoot(); }

  // The path with the root's path and the following "/" removed (only the leading "/" when the root is "/");
  // "" when the path is not longer than that. Does not check that the path lies in the root.
  static std::string rootRelativePath(const Path& url, const Path& root);
  // The root with a relative path appended as text (a leading "/" or ".." stays in the result, for the
  // checks to refuse).
  static Path appendRelative(const Path& root, std::string_view relativePath);
  // A skill folder name: 1 to 128 of [A-Za-z0-9._-], beginning with a letter or digit, the whole text.
  static bool isSkillFolderName(std::string_view name) noexcept;

  // ---- reading ----

  // Path safety of `url` against `root`: pathOutsideRoot(url) unless the path is standardised, valid UTF-8
  // and strictly inside the root; symlinkDetected(entry) for a symbolic link between the root and the path, or
  // at the path unless it is a managed version link (whose test's own errors pass through). Reads links only.
  void check(const Path& url, const Path& root) const;
  // The path itself is a symbolic link.
  bool isLink(const Path& url) const;
  // The skills root is usable: a folder checked against the transaction root, or absent where it was composed
  // and not a dangling link; pathOutsideRoot(composed path) otherwise.
  void validateSkillsRoot(MCPHost host) const;
  // The ownership hash of a user-level path under one of the known roots (pathOutsideRoot otherwise).
  std::optional<std::string> hash(const Path& url) const;
  // The body of the "global-rules" block of rules-file bytes; corruptState when they are not UTF-8,
  // ManagedBlockError for damaged markers. A plan names the rules file as `file`: a block that a fenced code
  // block the user left open above it hides is then refused with ManagedBlockReadBackError (the file, the
  // fence's line and the fence) rather than read as absent.
  static std::optional<std::string> ruleBody(std::string_view bytes, std::string_view file = {});

  // The host's journals (metadata "globalHost" = the host, projectPath = its transaction root) in listing
  // order, any state. A journal that cannot be decoded fails the whole call (RECOVERY_REQUIRED), whichever
  // plan it belongs to; a UUID folder whose journal vanished between listing and loading: OPERATION_NOT_FOUND.
  std::vector<FileTransactionJournal> journals(MCPHost host) const;
  // The proven state, or nothing without a state file. RECOVERY_REQUIRED while a journal of the host is
  // unfinished; corruptState for a file that does not decode, belongs to another host or other locations,
  // holds a key of another form, or whose exact bytes no applied journal of the host wrote.
  std::optional<GlobalConfigurationState> loadState(MCPHost host) const;
  // The skills folder's entries by path (managed ones hashed), the managed resources missing from it, then
  // the rules file.
  GlobalConfigurationInspection inspect(MCPHost host) const;
  // The draft file, or else the state's selection, or else an empty selection.
  GlobalConfigurationDraft draft(MCPHost host) const;
  // Replaces the draft file atomically.
  void saveDraft(const GlobalConfigurationDraft& draft, MCPHost host) const;

  // ---- history and validation ----

  // The host's operations, newest first (stable for equal times). canUndo: the journal is applied and one of
  // its steps wrote the state file exactly as it is now (no state file: a step that left none).
  std::vector<GlobalOperationRecord> history(MCPHost host) const;
  // The host's rules file, or a skill folder directly in its skills root with a skill folder name. Pure text.
  bool allowedResource(const Path& url, MCPHost host) const;
  // A user-level plan fit to apply: host metadata (PLAN_INVALID), skills root unchanged (PLAN_STALE), usable
  // skills root, the host's transaction root as project path (PLAN_INVALID) reached without links
  // (PATH_SYMLINK), and every change and observation on the state file or an allowed resource, given as a
  // plain relative path (PATH_OUTSIDE_ROOT), passing check().
  void validate(const DeploymentPlan& plan) const;
  // The digest a user-level plan must carry: over its project path, changes, metadata and observations.
  static std::string planDigest(const DeploymentPlan& plan);

  // ---- plans ----

  // Deploys `selection` for the host: each selected catalog skill as <skills root>/<slug> (by `installMethod`),
  // the fragments' joined bodies as the "global-rules" block, owned resources no longer selected put back, and
  // the new state file. Unowned content in the way is refused (SKILL_TARGET_CONFLICT, RULE_TARGET_CONFLICT)
  // unless `takeOverExisting`, which keeps a baseline copy of a taken-over folder. A catalog entry read from
  // the repository must lie inside it (PATH_OUTSIDE_ROOT). Stored pending, action "deploy".
  StoredDeploymentPlan makeDeploymentPlan(MCPHost host, const GlobalConfigurationDraft& selection,
                                          const CatalogDocument& catalog,
                                          const std::map<std::string, Path>& sourceURLs,
                                          const std::map<std::string, std::string>& fragments,
                                          bool takeOverExisting, SkillInstallMethod installMethod) const;
  // Hands the host back: `baseline` puts every owned resource back as it was before the takeover, `keepFiles`
  // leaves the files and only drops the ownership; both end with a state that owns and selects nothing.
  StoredDeploymentPlan makeRestorePlan(MCPHost host, GlobalRestoreMode mode) const;
  // Plans putting back one owned resource into `builder` (at most one change).
  void restore(const GlobalManagedResource& record, const Path& url, MCPHost host, GlobalPlanBuilder& builder) const;
  // Takes back the applied operation `operationID` of the host (the latest that wrote the state file): its
  // skill folders from the operation's backups, its rules block (edits outside the block kept), and the state
  // file as it was before. Stored pending, action "undo".
  StoredDeploymentPlan makeUndoPlan(MCPHost host, const Uuid& operationID) const;
  // A copy of the rules text a user-level plan writes, kept with its operation
  // (<operations>/<operation>/written/<relative path>), which its undo reads: made by the apply before its
  // transaction commits, and by the staging sweep for an operation of an older version that has none. The
  // plan's staging folder goes once the operation cannot be undone now, yet undoing a later operation makes
  // it undoable again. Nothing to do when the copy is there already or the staged text is not the text
  // written. Durable when it returns; throws PlatformError.
  void keepWrittenRules(const DeploymentPlan& plan, const Path& staging, const Uuid& operationID) const;
  // Where keepWrittenRules keeps the copy of `relativePath` for `operationID`.
  Path writtenCopy(const Uuid& operationID, std::string_view relativePath) const;

 private:
  // Schema 1, a new revision, this host's paths, nothing selected or managed.
  GlobalConfigurationState emptyState(MCPHost host) const;
  FileTransactionJournal loadJournal(const Uuid& operationID) const;
  std::optional<std::string> hashUnderRoot(const Path& url, const Path& root) const;
};

}  // namespace lumarc
