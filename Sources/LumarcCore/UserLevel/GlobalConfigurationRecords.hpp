#pragma once

// The records of user-level configuration: what the user selects for one host, what the system owns in that
// host's user-level folders, and what an inspection or the operation history reports.
//
// Two of them are stored per host under the data root, both in the one canonical encoding of
// GlobalConfigurationManager::encode (pretty-printed, keys sorted, "/" unescaped, no final line feed):
//
//   global/<host>.json        GlobalConfigurationState   written only as a step of an applied user-level plan
//   global/<host>-draft.json  GlobalConfigurationDraft   written directly when the user edits the selection
//
// JSON keys equal the field names; unknown keys are ignored; absent optionals are left out (never null) and a
// missing or null optional key reads as absent. Required:
//   draft / selection   "skillIDs", "instructionIDs" (arrays of strings); optional "installMethod"
//                       ("symlink" or "copy")
//   state               "schemaVersion" (integer), "revision" (UUID text), "host" ("codex" or "claude-code"),
//                       "skillsPath", "rulesPath", "selection", "managed" (path -> resource)
//   resource            "hash"; optional "baselineID" (UUID text), "baselineHash", "originalRules" and
//                       "writtenRules" (standard Base64 with padding)
// UUIDs are written in upper-case text. Anything else (bad JSON, a missing key, a wrong type, an unknown host or
// install method, Base64 that does not decode) throws JsonDecodeError; the readers report it as a corrupt state.
// A state encoded by encode() and decoded again encodes to the same bytes.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

// The user-level selection of one host, as the user edits it and as the latest applied plan realised it.
struct GlobalConfigurationDraft {
  std::vector<std::string> skillIDs;        // library skill identifiers, in the user's order
  std::vector<std::string> instructionIDs;  // rule fragments whose bodies make up the managed rules block
  std::optional<SkillInstallMethod> installMethod;  // absent: not chosen (callers then place by link)

  bool operator==(const GlobalConfigurationDraft&) const = default;
};

// What the system owns of one user-level resource: a skill folder, or the host's rules file.
struct GlobalManagedResource {
  // Skill folder: its ownership hash right after the plan wrote it (link hash or content hash). Rules file:
  // SHA-256 of the UTF-8 body of the "global-rules" block that was written.
  std::string hash;
  std::optional<Uuid> baselineID;            // skill folder taken over: names global-baselines/<UUID>
  std::optional<std::string> baselineHash;   // the folder's ownership hash before the takeover
  std::optional<std::string> originalRules;  // rules file: the whole file when it was first taken over
  std::optional<std::string> writtenRules;   // rules file: originalRules with the latest block put in

  bool operator==(const GlobalManagedResource&) const = default;
};

// The state file: everything the system owns for one host.
struct GlobalConfigurationState {
  std::int64_t schemaVersion = 1;  // any other value makes the file corrupt
  Uuid revision;                   // drawn anew whenever a plan composes a new state
  MCPHost host = MCPHost::codex;
  std::string skillsPath;  // the skills root's path when the state was written
  std::string rulesPath;   // the rules file's path when the state was written
  GlobalConfigurationDraft selection;
  // Keyed by absolute path: exactly the rules file's path, or <skills root>/<skill folder name>.
  std::map<std::string, GlobalManagedResource> managed;

  bool operator==(const GlobalConfigurationState&) const = default;
};

// One user-level resource as inspected (never stored).
struct GlobalResourceObservation {
  std::string path;  // absolute
  bool managed = false;       // the state has an entry for the path
  bool modified = false;      // managed, and missing or no longer with the recorded hash
  bool symbolicLink = false;  // the entry in the skills folder is itself a symbolic link

  const std::string& id() const noexcept { return path; }
  bool operator==(const GlobalResourceObservation&) const = default;
};

// One host as inspected (never stored).
struct GlobalConfigurationInspection {
  MCPHost host = MCPHost::codex;
  std::string skillsPath;
  std::string rulesPath;
  std::vector<GlobalResourceObservation> resources;  // folder entries by path, missing managed ones, rules file
  GlobalConfigurationDraft selection;  // the state's, or an empty one
  // A state file exists and manages something or selects a skill or a rule fragment.
  bool hasManagement = false;

  bool operator==(const GlobalConfigurationInspection&) const = default;
};

// How a host leaves user-level management: put back what was there before the takeover (`baseline`), or keep
// the files and only drop the ownership (`keepFiles`). The raw value is also the restore plan's action.
enum class GlobalRestoreMode { baseline, keepFiles };

inline constexpr std::array<GlobalRestoreMode, 2> kAllGlobalRestoreModes = {GlobalRestoreMode::baseline,
                                                                           GlobalRestoreMode::keepFiles};
std::string_view toString(GlobalRestoreMode mode) noexcept;
// Exactly "baseline" or "keepFiles"; nothing for any other text.
std::optional<GlobalRestoreMode> parseGlobalRestoreMode(std::string_view rawValue) noexcept;

// One entry of a host's operation history.
struct GlobalOperationRecord {
  FileTransactionJournal journal;
  std::string action;    // the journal's "globalAction", "deploy" when it has none
  bool canUndo = false;  // the journal is the applied operation whose result is the state file on disk

  const Uuid& id() const noexcept { return journal.operationID; }
  bool operator==(const GlobalOperationRecord&) const = default;
};

void to_json(Json& json, const GlobalConfigurationDraft& draft);
void from_json(const Json& json, GlobalConfigurationDraft& draft);
void to_json(Json& json, const GlobalManagedResource& resource);
void from_json(const Json& json, GlobalManagedResource& resource);
void to_json(Json& json, const GlobalConfigurationState& state);
void from_json(const Json& json, GlobalConfigurationState& state);

}  // namespace lumarc
