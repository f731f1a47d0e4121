#pragma once

// MCPConfigurationManager reads, checks and edits the MCP server entries of the two hosts' configuration
// files. It never writes a host file: an edit returns the file's complete new content with the hashes before
// and after, from which the service facade builds a plan that the executor applies; after that apply,
// recordApplied() updates the registry of owned entries (ManagedMCPRegistry.hpp).
//
// Files (targets(), in this order):
//   Codex, user:          <CODEX_HOME or <home>/.codex>/config.toml   (CODEX_HOME counts only when absolute)
//   Claude Code, user:    <CLAUDE_CONFIG_DIR or <home>>/.claude.json, or <CLAUDE_CONFIG_DIR or <home>/.claude>/
//                         .config.json where Claude Code reads that instead (ClaudeUserFile.hpp)
//   Claude Code, project: <project root>/.mcp.json                     (only with a project root)
//   Claude Code, user:    <home>/.claude.json and <CLAUDE_CONFIG_DIR>/.claude.json, only while Claude Code reads
//                         another file (CLAUDE_CONFIG_DIR names another folder, a `.config.json` took over) and
//                         the registry holds records of that file: entries the system wrote there before, which
//                         Claude Code no longer reads. Its inspection lists only those entries (marked
//                         `unreadByHost`, an issue each); they can be removed, not edited, and their records
//                         keep their path.
// The home is the one the caller passes (the user's home, never LUMARC_HOME); the environment is read for
// CODEX_HOME and CLAUDE_CONFIG_DIR only, each counting only when absolute and not blank (HostHomes.hpp).
// Home, host folders and project root are stored with their symbolic links resolved.
//
// Ownership. Codex entries the system owns sit between marker lines ("# lumarc:begin mcp name=<name>
// schema=1" … "# lumarc:end mcp name=<name>"); Claude Code entries are owned while the registry records the
// entry exactly as the system wrote it. An entry of the same name that the system does not own is never
// overwritten by makeEdit() (configConflict); makeExistingEdit() edits or removes an entry the user picked
// from an inspection, owned or not, and only while it is still exactly what the user saw.
//
// Codex's config.toml is edited line by line; every byte outside the server being written is kept. When the
// old text parses as TOML the new one must too and may differ only in that server (CodexTomlCheck.hpp). A
// file that is not valid UTF-8 is listed (ill-formed bytes read as U+FFFD) but never rewritten.
//
// Claude Code's JSON files are parsed exactly (ClaudeJson.hpp: no repeated keys, no number that cannot be
// written back with the same value) and written whole, pretty-printed with sorted keys and a final line feed:
// every value outside the entry is kept, the layout is not.
//
// Errors: MCPConfigurationError (Records/MCP.hpp) with the cases each operation names; JsonDecodeError for a
// JSON file that cannot be read exactly (ClaudeJsonSyntaxError, naming the file and the place, when it is no
// JSON at all); PlatformError for a file that cannot be read, is no regular file or holds more than
// hostFileByteLimit bytes. Inspection never fails. Every operation is synchronous and keeps no state between
// calls.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/MCP/MCPRecords.hpp"
#include "LumarcCore/MCP/ManagedMCPRegistry.hpp"
#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"

namespace lumarc {

// One managed block of a Codex configuration: the line indexes of its begin and end markers.
struct CodexBlock {
  std::string name;
  std::size_t begin = 0;
  std::size_t end = 0;

  bool operator==(const CodexBlock&) const = default;
};

class MCPConfigurationManager {
 public:
  MCPConfigurationManager(const std::optional<Path>& projectRoot, const Path& applicationSupportRoot,
                          const std::map<std::string, std::string>& environment, const Path& homeDirectory,
                          FileManager fileManager = FileManager(), Clock clock = systemNow);

  // The most a host file may hold to be read (64 MiB): Claude Code's .claude.json keeps the user's history
  // and grows to megabytes, never to this.
  static constexpr std::uint64_t hostFileByteLimit = 64ull << 20;

  const std::optional<Path>& projectRoot() const noexcept { return projectRoot_; }
  const Path& homeDirectory() const noexcept { return homeDirectory_; }
  const Path& codexRoot() const noexcept { return codexRoot_; }
  // The folder of Claude Code's user file, and the file (ClaudeUserFile.hpp).
  const Path& claudeUserFolder() const noexcept { return claudeUserFolder_; }
  Path claudeUserFile() const;
  // Whether the target is a .claude.json Claude Code read before (the home's, or the one a `.config.json` took
  // over from) while it reads its user file elsewhere.
  bool isUnreadByHost(const MCPConfigurationTarget& target) const;
  const ManagedMCPRegistry& registry() const noexcept { return registry_; }

  std::vector<MCPConfigurationTarget> targets() const;

  // The command or address as an inspection may show it (the credential judgement of
  // Credentials/CredentialRedaction.hpp): a command that holds a credential as "<已隐藏>" as a whole, one whose
  // only credential is the password of an address in it as "<含凭据 URL 已隐藏>"; an address on its own with
  // only its secret parts as "<已隐藏>" (a password, a query's key or token, a webhook's secret path), its
  // host and user name kept; anything else unchanged.
  static std::string redactedCommand(std::string_view command);
  static constexpr std::string_view kHiddenCommand = "<已隐藏>";
  static constexpr std::string_view kHiddenAddressCommand = "<含凭据 URL 已隐藏>";

  // The problems of `draft` as an edit of `server`, for the window and for makeExistingEdit() alike. A
  // command or address left as the inspection showed it, placeholders and all, is the file's own and stays
  // as it is there: it is not checked (the rest of the draft is). One the user changed is checked as any typed
  // one, and refused while it still holds a placeholder: the hidden parts were the file's, issued for where
  // it connected, and are never carried into a command or address the user has changed.
  static std::vector<std::string> editIssues(const MCPObservedServer& server, const MCPConfigurationDraft& draft);

  // ---- inspection ----
  // Every target in order. Never fails.
  std::vector<MCPConfigurationInspection> inspectAll() const;
  // A missing file: exists false, nothing else. A file that cannot be read or parsed: exists true, no
  // servers, the error's description as the one issue. User-scope files add an issue per server the system
  // does not own.
  MCPConfigurationInspection inspect(const MCPConfigurationTarget& target) const;

  // ---- Codex TOML (text only; no disk) ----
  // The servers of the `[mcp_servers.<name>]` tables, sorted by name (stable); when the text parses as Codex
  // reads it (TOML 1.1), also every other server it defines (an inline table, dotted keys, a header spelled
  // another way), marked readOnly. Throws configCorrupt for malformed managed blocks.
  static std::vector<MCPObservedServer> parseCodex(std::string_view text,
                                                   const MCPConfigurationTarget& target);
  // The managed blocks in file order. Throws configCorrupt for a nested, repeated, unmatched or unterminated
  // block, naming the server.
  static std::vector<CodexBlock> codexManagedBlocks(const std::vector<std::string>& lines);
  static std::set<std::string> managedCodexServerNames(const std::vector<std::string>& lines);
  // The lines of the managed block for a normalised, valid draft (no line feeds).
  static std::vector<std::string> renderCodexServer(const MCPConfigurationDraft& draft);
  // The new config.toml with the draft's managed block replaced or appended (after the last line that is not
  // blank, after exactly one blank line; the blank lines the file ends with stay at its end).
  // Throws configConflict when a server of that name exists outside a managed block, configCorrupt for
  // malformed blocks or a result the TOML check refuses.
  static std::string updateCodex(std::string_view existing, const MCPConfigurationDraft& draft,
                                 const MCPConfigurationTarget& target);
  // The value of a line assigning a plain double-quoted string (only \" and \\ decoded), a comment after it
  // allowed, else none.
  static std::optional<std::string> tomlQuotedValue(std::string_view line);
  // The items of a one-line array; 0 for an array spread over several lines.
  static int countTOMLArrayItems(std::string_view line);
  // The key names of an inline `env = { … }` table (values never read), else none.
  static std::optional<std::vector<std::string>> tomlInlineEnvKeys(std::string_view line);

  // ---- Claude Code JSON (bytes only; the registry is read for ownership) ----
  // The members of "mcpServers", sorted by name (stable). Throws JsonDecodeError for bytes that are not an
  // exactly readable JSON document, configCorrupt when the top level is not an object.
  std::vector<MCPObservedServer> parseClaudeJSON(std::string_view bytes,
                                                 const MCPConfigurationTarget& target) const;
  // The whole file with the draft's entry added or replaced as a whole; `existing` absent when there is no
  // file. `managed`: the system owns the entry of that name now in the file. Throws JsonDecodeError,
  // configCorrupt (top level or "mcpServers" not an object) or configConflict (an entry of that name it does
  // not own).
  static std::string updateClaudeJSON(const std::optional<std::string>& existing,
                                      const MCPConfigurationDraft& draft,
                                      const MCPConfigurationTarget& target, bool managed);

  // ---- edits ----
  // Adds or replaces the server the draft describes, as the system's own entry. Throws invalidDraft (the
  // draft's issues joined by "；"), unsupportedTarget (draft and target differ in host or scope),
  // rootMissing, unsafePath (outside the root, or the file is a symbolic link to a file), configConflict,
  // configCorrupt (malformed blocks, a Codex file that is not UTF-8 or that the TOML check refuses), and the
  // reading errors. A file the host does not read is refused (unsupportedTarget). When Codex's own folder
  // does not exist yet (a new user), the result's target names the nearest folder above it that exists as
  // its root and the path from there, so that one transaction creates the folder and the file; rootMissing
  // when that nearest existing entry is no folder or a folder this user may not write in (the text names it),
  // and for every other target whose root is missing.
  MCPConfigEditResult makeEdit(const MCPConfigurationTarget& target,
                               const MCPConfigurationDraft& draft) const;
  // Changes the command or address (with replaceArguments, the arguments; and the environment names, when
  // the draft names any and they differ from the entry's) of an entry the user saw in an inspection, or
  // removes it when there is no draft. A name whose value the user set in a Codex `env` cannot be left out
  // (invalidDraft). An owned Codex entry whose `env` holds only "${NAME}" of each name (the form earlier
  // versions wrote) gets those names forwarded instead, and the result a note saying so. A Claude Code HTTP
  // entry that ends with one token variable gets it as its one Authorization header (any spelling of that
  // header replaced) and loses its `env`, whatever form it had; a value the user wrote that a Claude Code edit
  // deletes (an environment name left out, a header replaced) is named in a note. Throws
  // configConflict when the entry is no longer found exactly as seen, invalidDraft, unsafePath, configCorrupt
  // and the reading errors; unsupportedTarget for an edit (not a removal) in a file the host does not read,
  // and for any change of a readOnly Codex entry.
  MCPConfigEditResult makeExistingEdit(const MCPConfigurationTarget& target, const MCPObservedServer& server,
                                       const std::optional<MCPConfigurationDraft>& draft,
                                       bool replaceArguments) const;

  // ---- a file the system created ----
  // Whether the system created the Claude Code file of `target` as it is now: it still holds an entry of the
  // system's (its fingerprint as recorded) whose record says the system created the file. A missing file, or
  // one that cannot be read, proves nothing. Never fails.
  bool holdsEntryOfCreatedFile(const MCPConfigurationTarget& target) const;
  // Whether the Claude Code file `content` holds nothing but an empty "mcpServers": nothing of anyone's.
  static bool holdsNothingButEmptyServers(std::string_view content);

  // ---- registry ----
  // After an MCP plan's file transaction: forgets the pair for "mcpAction" "remove" (whose change may delete
  // the file and so have no after-hash), records it with the first change's after-hash otherwise, saying that
  // the system created the file where the plan's "createdFile" metadata says so (for Claude Code files with the fingerprint of the entry as written:
  // `keptEntryHash` when the apply kept it, else worked out from the file or the plan's staged copy,
  // whichever still proves to be what was written). Plans of another kind, or without the keys it needs,
  // change nothing. Throws the registry's errors.
  void recordApplied(const DeploymentPlan& plan, const DataRootLock& held,
                     const std::optional<std::string>& keptEntryHash = std::nullopt) const;
  // recordApplied for an apply that finished in an earlier run and is marked only now, when the file may have
  // changed since (another plan may have removed or rewritten the entry meanwhile). A Claude Code entry is
  // recorded only while the file holds it exactly as written (its fingerprint): a record for an entry that
  // is gone would make a later entry of that name count as the program's. A removal is forgotten only while
  // the file holds no entry of that name that the registry owns (a later apply wrote it again). Otherwise
  // the registry is left as it is. A file that cannot be read proves nothing.
  void recordFinishedApply(const DeploymentPlan& plan, const DataRootLock& held,
                           const std::optional<std::string>& keptEntryHash) const;
  // The fingerprint of the Claude Code entry an MCP plan writes, from its staged copy proven by the first
  // change's after-hash: what an apply keeps before its transaction commits, so that a marking after a crash
  // needs neither the staging folder nor a host file the host has not rewritten since. None for a Codex
  // file, a removal, a plan without the keys, or a copy that cannot be proven.
  std::optional<std::string> stagedEntryHash(const DeploymentPlan& plan) const;

 private:
  // An inspection with the bytes its servers were read from (absent when there were none to read or parse).
  struct InspectionRead {
    MCPConfigurationInspection inspection;
    std::optional<std::string> bytes;
  };
  InspectionRead read(const MCPConfigurationTarget& target) const;
  // The bytes of a host file: a regular file (a link to one is followed) of at most hostFileByteLimit bytes.
  // Anything else is refused with the PlatformError a read of it gives (EISDIR, EINVAL for a device or other
  // special file, EFBIG), so that a link to a device or an endless file never reaches memory.
  std::string readHostFile(const Path& path) const;

  // `notes`: gets what the plan must tell about the rewrite beyond the drafted change.
  static std::string existingCodexContent(std::string_view text, const MCPConfigurationTarget& target,
                                          const MCPObservedServer& server,
                                          const std::optional<MCPConfigurationDraft>& draft,
                                          bool replaceArguments, std::vector<std::string>& notes);
  // The Claude Code file with the draft's entry in place (updateClaudeJSON after parsing).
  // `original`: the bytes `document` was read from (empty for a new file).
  static std::string claudeContentWithEntry(Json document, std::string_view original,
                                            const MCPConfigurationDraft& draft,
                                            const MCPConfigurationTarget& target, bool managed);
  // Whether the entry of that name in the parsed file is the one the system wrote (false when there is none).
  bool ownsClaudeEntry(const Json& document, const std::string& configPath, const std::string& name) const;
  // `notes`: gets a sentence for each value the user wrote into the entry that the edit deletes.
  static std::string existingClaudeContent(std::string_view bytes, const MCPConfigurationTarget& target,
                                           const MCPObservedServer& server,
                                           const std::optional<MCPConfigurationDraft>& draft,
                                           bool replaceArguments, std::vector<std::string>& notes);
  // The fingerprint of the entry in the first of `candidates` proven to hold what the plan wrote.
  std::optional<std::string> writtenEntryHash(const DeploymentPlan& plan, const std::string& serverName,
                                              const std::vector<Path>& candidates) const;
  Path stagedCopy(const DeploymentPlan& plan) const;
  // The fingerprint of the entry an applied plan (one registryChange accepts) wrote: `kept` when the apply
  // kept it, else writtenEntryHash of the file and the staged copy.
  std::optional<std::string> appliedEntryHash(const DeploymentPlan& plan, const std::optional<std::string>& kept) const;
  // The fingerprint of the Claude Code entry `serverName` in the file now; none when the file is not there,
  // cannot be read or holds no such entry.
  std::optional<std::string> currentEntryFingerprint(const Path& configPath, const std::string& serverName) const;

  std::optional<Path> projectRoot_;
  Path homeDirectory_;
  Path codexRoot_;
  Path claudeUserFolder_;
  std::string claudeUserFileName_;
  std::vector<Path> otherClaudeUserFiles_;  // standardised
  FileManager fileManager_;
  ManagedMCPRegistry registry_;
};

}  // namespace lumarc
