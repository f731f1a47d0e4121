#pragma once

// The records around one run of a host program:
//
//   PluginCommandOutput        what the command runner returns: exit status, both streams, time-out flag.
//   PluginLifecycleOperation   the journal of one plugin command, `<operations>/<OPERATION
//   ID>/plugin-operation.json`. PluginLifecycleExecution   what execute() hands the service facade.
//   OperationKind              "file-transaction" or "plugin-lifecycle".
//   OperationInspection        one stored operation of either kind as shown to a caller.
//
// Journal states: "applying" (written before the launch: the command may be running or was interrupted),
// then one of "applied", "applied-verification-pending", "applied-after-nonzero-exit", "failed",
// "failed-before-launch", "uncertain-interrupted". Recovery also treats "executing" as unfinished.
//
// JSON (all but the runner's output, which is never stored whole): keys equal the field names; UUIDs
// upper-case, ISO dates; absent `finishedAt`, `exitCode`, `after`, `stdoutRead` and `stderrRead` are left
// out, never null. The journal
// file is pretty-printed with sorted keys, unescaped "/" and no final line feed (`pluginOperationBytes`).
// Decoding requires every key but those five (and `plugin` of an inspection), ignores unknown keys and does
// not check `schemaVersion`; failures throw JsonDecodeError. The two stream texts of a journal are only ever
// the cut and redacted ones.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Plugins/PluginLifecycleRecords.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"

namespace lumarc {

// One output stream of a run as the program printed it: every byte read, how many of them the record keeps
// (the stream's text is made from those, before any repair or redaction) and the SHA-256 (hexadecimal) of all
// of them, hashed as they were read. JSON keys are the field names, all required.
struct PluginCommandStream {
  std::int64_t bytesRead = 0;
  std::int64_t bytesKept = 0;
  std::string sha256;

  bool cut() const noexcept { return bytesKept < bytesRead; }
  bool operator==(const PluginCommandStream&) const = default;
};

void to_json(Json& json, const PluginCommandStream& stream);
void from_json(const Json& json, PluginCommandStream& stream);

struct PluginCommandOutput {
  std::int32_t exitCode = 0;  // exit status, the number of the signal that ended it, or -1: not started
  // The streams ("stdout" and "stderr"; the C library reserves those names): at most the runner's limit of
  // bytes each, as UTF-8 or a placeholder; stderr holds the reason when the program could not be started.
  std::string standardOutput;
  std::string standardError;
  bool timedOut = false;  // the runner's time limit ended the program
  bool outputCut = false;  // a stream printed more than the runner keeps; the rest was dropped
  // The program's supervisor was stopped or killed (by the program, say): the runner ended the run itself and
  // the outcome is uncertain; `leftoversPossible` when what left the program's process group could not be
  // reached.
  bool supervisorLost = false;
  bool leftoversPossible = false;
  // What each stream delivered, whole; absent from a runner that gives the texts alone (they are then taken
  // as all there was).
  std::optional<PluginCommandStream> stdoutRead;
  std::optional<PluginCommandStream> stderrRead;

  bool operator==(const PluginCommandOutput&) const = default;
};

namespace PluginOperationState {
inline constexpr std::string_view applying = "applying";
inline constexpr std::string_view executing = "executing";  // never written here; read as unfinished
inline constexpr std::string_view applied = "applied";
inline constexpr std::string_view appliedVerificationPending = "applied-verification-pending";
inline constexpr std::string_view appliedAfterNonzeroExit = "applied-after-nonzero-exit";
inline constexpr std::string_view failed = "failed";
inline constexpr std::string_view failedBeforeLaunch = "failed-before-launch";
inline constexpr std::string_view uncertainInterrupted = "uncertain-interrupted";

// A run under way, or cut short before its outcome was recorded: recovery marks it.
inline bool isUnfinished(std::string_view state) noexcept { return state == applying || state == executing; }
// The command ran, or may have run: the operation spent its plan.
inline bool spentPlan(std::string_view state) noexcept {
  return state == applied || state == appliedVerificationPending || state == appliedAfterNonzeroExit ||
         state == uncertainInterrupted;
}
}  // namespace PluginOperationState

struct PluginLifecycleOperation {
  std::int64_t schemaVersion = 1;
  Uuid operationID;
  Uuid planID;
  std::string planDigest;
  MCPHost host = MCPHost::claudeCode;
  PluginLifecycleAction action = PluginLifecycleAction::install;
  std::string pluginID;
  PluginLifecycleScope scope = PluginLifecycleScope::user;
  std::string workingDirectory;
  std::string executablePath;
  std::vector<std::string> arguments;
  bool keepData = false;
  Date createdAt{};
  // Set when the outcome is recorded.
  std::optional<Date> finishedAt;
  std::string state;
  std::optional<std::int32_t> exitCode;  // absent while pending and when the program was never started
  bool timedOut = false;
  PluginLifecycleObservation before;
  std::optional<PluginLifecycleObservation> after;
  std::string sanitizedStdout;  // cut, then redacted
  std::string sanitizedStderr;
  // What each stream delivered and what of it was kept; absent while pending and in records written before
  // they were kept.
  std::optional<PluginCommandStream> stdoutRead;
  std::optional<PluginCommandStream> stderrRead;
  // The fingerprint of the whole output, empty while pending: with stdoutRead and stderrRead, the SHA-256 of
  // their two digests joined by "\n" (every byte printed counts, kept or not: pluginOutputFingerprint); in a
  // record without them, of the kept stdout text, "\n" and the kept stderr text.
  std::string outputSHA256;
  std::string message;       // for the user; empty while pending

  bool operator==(const PluginLifecycleOperation&) const = default;
};

// The fingerprint of a whole output from its two streams' digests (outputSHA256).
std::string pluginOutputFingerprint(const PluginCommandStream& stdoutRead, const PluginCommandStream& stderrRead);

struct PluginLifecycleExecution {
  Uuid operationID;
  std::string journalPath;
  std::string state;
  std::string message;
  bool planConsumed = false;  // the facade marks the plan applied: it must never run a second time
  bool succeeded = false;

  bool operator==(const PluginLifecycleExecution&) const = default;
};

enum class OperationKind { fileTransaction, pluginLifecycle };

std::string_view toString(OperationKind kind) noexcept;  // "file-transaction", "plugin-lifecycle"

struct OperationInspection {
  Uuid operationID;
  OperationKind kind = OperationKind::fileTransaction;
  std::string state;
  std::string projectPath;  // a plugin operation's working directory
  Uuid planID;
  std::string planDigest;
  Date createdAt{};
  std::vector<FileTransactionStep> steps;          // empty for a plugin operation
  std::optional<PluginLifecycleOperation> plugin;  // the whole plugin journal

  static OperationInspection of(const FileTransactionJournal& journal);
  static OperationInspection of(const PluginLifecycleOperation& operation);

  bool operator==(const OperationInspection&) const = default;
};

void to_json(Json& json, const PluginLifecycleOperation& operation);
void from_json(const Json& json, PluginLifecycleOperation& operation);
void to_json(Json& json, const PluginLifecycleExecution& execution);
void from_json(const Json& json, PluginLifecycleExecution& execution);
void to_json(Json& json, OperationKind kind);
void from_json(const Json& json, OperationKind& kind);
void to_json(Json& json, const OperationInspection& inspection);
void from_json(const Json& json, OperationInspection& inspection);

// The bytes of plugin-operation.json, and the journal in such bytes.
std::string pluginOperationBytes(const PluginLifecycleOperation& operation);
PluginLifecycleOperation decodePluginOperation(std::string_view bytes);

}  // namespace lumarc
