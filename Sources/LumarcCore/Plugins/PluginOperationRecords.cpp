/*
 * Converts the plugin operation records to and from JSON, and brings file transactions and plugin
 * operations into one inspection shape. Each to_json has a from_json that must use the same keys
 * and agree on which may be absent, or stored journals stop loading. Nested records, such as the
 * operation inside an inspection, go through their own pair. pluginOperationBytes and
 * decodePluginOperation lead from a whole journal file into these conversions.
 */
#include "LumarcCore/Plugins/PluginOperationRecords.hpp"

#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {

// The only place the two spellings are written; from_json compares against them. Any value but
// fileTransaction gives the plugin name, so a further kind would need a branch here and in
// from_json.
std::string_view toString(OperationKind kind) noexcept {
  return kind == OperationKind::fileTransaction ? "file-transaction" : "plugin-lifecycle";
}

// Leaves plugin unset, which drops that key from the JSON; the steps carry the detail of a file
// transaction.
OperationInspection OperationInspection::of(const FileTransactionJournal& journal) {
  OperationInspection inspection;
  inspection.operationID = journal.operationID;
  inspection.kind = OperationKind::fileTransaction;
  inspection.state = journal.state;
  inspection.projectPath = journal.projectPath;
  inspection.planID = journal.planID;
  inspection.planDigest = journal.planDigest;
  inspection.createdAt = journal.createdAt;
  inspection.steps = journal.steps;
  return inspection;
}

// Fills the same common fields from a plugin operation; steps keeps its default and stays an empty
// list.
OperationInspection OperationInspection::of(const PluginLifecycleOperation& operation) {
  OperationInspection inspection;
  inspection.operationID = operation.operationID;
  inspection.kind = OperationKind::pluginLifecycle;
  inspection.state = operation.state;
  inspection.projectPath = operation.workingDirectory;
  inspection.planID = operation.planID;
  inspection.planDigest = operation.planDigest;
  inspection.createdAt = operation.createdAt;
  // The full copy keeps what has no common field, such as the exit code, the streams and the
  // observations before and after.
  inspection.plugin = operation;
  return inspection;
}

void to_json(Json& json, const PluginLifecycleOperation& operation) {
  // Starting from a fresh object discards whatever the target held, so no old key survives beside
  // an optional one that is left out below.
  json = Json::object();
  json["schemaVersion"] = operation.schemaVersion;
  json["operationID"] = json::encode(operation.operationID);
  json["planID"] = json::encode(operation.planID);
  json["planDigest"] = operation.planDigest;
  json["host"] = operation.host;
  json["action"] = operation.action;
  json["pluginID"] = operation.pluginID;
  json["scope"] = operation.scope;
  json["workingDirectory"] = operation.workingDirectory;
  json["executablePath"] = operation.executablePath;
  json["arguments"] = operation.arguments;
  json["keepData"] = operation.keepData;
  json["createdAt"] = json::encode(operation.createdAt);
  // An operation still pending has no finish time and so no key, which optionalField reads back as
  // no value.
  if (operation.finishedAt) json["finishedAt"] = json::encode(*operation.finishedAt);
  json["state"] = operation.state;
  json::setOptional(json, "exitCode", operation.exitCode);
  json["timedOut"] = operation.timedOut;
  json["before"] = operation.before;
  json::setOptional(json, "after", operation.after);
  json["sanitizedStdout"] = operation.sanitizedStdout;
  json["sanitizedStderr"] = operation.sanitizedStderr;
  json::setOptional(json, "stdoutRead", operation.stdoutRead);
  json::setOptional(json, "stderrRead", operation.stderrRead);
  json["outputSHA256"] = operation.outputSHA256;
  json["message"] = operation.message;
}

// Fields are filled one after another, so a bad key throws with the target half filled.
// decodePluginOperation returns by value, so its callers never see such a partial record.
void from_json(const Json& json, PluginLifecycleOperation& operation) {
  json::requireObject(json, "PluginLifecycleOperation");
  operation.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  operation.operationID = json::field<Uuid>(json, "operationID");
  operation.planID = json::field<Uuid>(json, "planID");
  operation.planDigest = json::field<std::string>(json, "planDigest");
  operation.host = json::field<MCPHost>(json, "host");
  operation.action = json::field<PluginLifecycleAction>(json, "action");
  operation.pluginID = json::field<std::string>(json, "pluginID");
  operation.scope = json::field<PluginLifecycleScope>(json, "scope");
  operation.workingDirectory = json::field<std::string>(json, "workingDirectory");
  operation.executablePath = json::field<std::string>(json, "executablePath");
  operation.arguments = json::field<std::vector<std::string>>(json, "arguments");
  operation.keepData = json::field<bool>(json, "keepData");
  operation.createdAt = json::field<Date>(json, "createdAt");
  operation.finishedAt = json::optionalField<Date>(json, "finishedAt");
  // Taken as any string, with no check against the known states. An unknown one is not unfinished,
  // so recovery leaves that journal as it is.
  operation.state = json::field<std::string>(json, "state");
  operation.exitCode = json::optionalField<std::int32_t>(json, "exitCode");
  operation.timedOut = json::field<bool>(json, "timedOut");
  operation.before = json::field<PluginLifecycleObservation>(json, "before");
  operation.after = json::optionalField<PluginLifecycleObservation>(json, "after");
  operation.sanitizedStdout = json::field<std::string>(json, "sanitizedStdout");
  operation.sanitizedStderr = json::field<std::string>(json, "sanitizedStderr");
  operation.stdoutRead = json::optionalField<PluginCommandStream>(json, "stdoutRead");
  operation.stderrRead = json::optionalField<PluginCommandStream>(json, "stderrRead");
  operation.outputSHA256 = json::field<std::string>(json, "outputSHA256");
  operation.message = json::field<std::string>(json, "message");
}

// Whether the stream was cut is not stored but follows from the two counts: 50000 bytes read and
// 40000 kept make cut() true again after loading.
void to_json(Json& json, const PluginCommandStream& stream) {
  json = Json::object();
  json["bytesRead"] = stream.bytesRead;
  json["bytesKept"] = stream.bytesKept;
  json["sha256"] = stream.sha256;
}

void from_json(const Json& json, PluginCommandStream& stream) {
  json::requireObject(json, "PluginCommandStream");
  stream.bytesRead = json::field<std::int64_t>(json, "bytesRead");
  stream.bytesKept = json::field<std::int64_t>(json, "bytesKept");
  stream.sha256 = json::field<std::string>(json, "sha256");
}

// The order of the streams matters: digests "aa" and "bb" are hashed as "aa\nbb", and swapping
// them gives another fingerprint. Only the digests enter, so changing how many bytes are kept does
// not alter the result.
std::string pluginOutputFingerprint(const PluginCommandStream& stdoutRead, const PluginCommandStream& stderrRead) {
  return Sha256::hex(stdoutRead.sha256 + "\n" + stderrRead.sha256);
}

// planConsumed and succeeded are written as the execution holds them, not worked out from state,
// so a reader needs no knowledge of the state names.
void to_json(Json& json, const PluginLifecycleExecution& execution) {
  json = Json::object();
  json["operationID"] = json::encode(execution.operationID);
  json["journalPath"] = execution.journalPath;
  json["state"] = execution.state;
  json["message"] = execution.message;
  json["planConsumed"] = execution.planConsumed;
  json["succeeded"] = execution.succeeded;
}

void from_json(const Json& json, PluginLifecycleExecution& execution) {
  json::requireObject(json, "PluginLifecycleExecution");
  execution.operationID = json::field<Uuid>(json, "operationID");
  execution.journalPath = json::field<std::string>(json, "journalPath");
  execution.state = json::field<std::string>(json, "state");
  execution.message = json::field<std::string>(json, "message");
  execution.planConsumed = json::field<bool>(json, "planConsumed");
  execution.succeeded = json::field<bool>(json, "succeeded");
}

void to_json(Json& json, OperationKind kind) {
  json = toString(kind);
}

// The match is exact, including case: "plugin-lifecycle" is accepted, "Plugin-Lifecycle" throws
// and leaves kind unchanged.
void from_json(const Json& json, OperationKind& kind) {
  const std::string text = json::decode<std::string>(json);
  if (text == toString(OperationKind::fileTransaction)) {
    kind = OperationKind::fileTransaction;
  } else if (text == toString(OperationKind::pluginLifecycle)) {
    kind = OperationKind::pluginLifecycle;
  } else {
    throw JsonDecodeError("", "unknown operation kind \"" + text + "\"");
  }
}

void to_json(Json& json, const OperationInspection& inspection) {
  json = Json::object();
  json["operationID"] = json::encode(inspection.operationID);
  json["kind"] = inspection.kind;
  json["state"] = inspection.state;
  json["projectPath"] = inspection.projectPath;
  json["planID"] = json::encode(inspection.planID);
  json["planDigest"] = inspection.planDigest;
  json["createdAt"] = json::encode(inspection.createdAt);
  // Written even when empty, as for a plugin operation, because from_json requires the key.
  json["steps"] = inspection.steps;
  json::setOptional(json, "plugin", inspection.plugin);
}

void from_json(const Json& json, OperationInspection& inspection) {
  json::requireObject(json, "OperationInspection");
  inspection.operationID = json::field<Uuid>(json, "operationID");
  inspection.kind = json::field<OperationKind>(json, "kind");
  inspection.state = json::field<std::string>(json, "state");
  inspection.projectPath = json::field<std::string>(json, "projectPath");
  inspection.planID = json::field<Uuid>(json, "planID");
  inspection.planDigest = json::field<std::string>(json, "planDigest");
  inspection.createdAt = json::field<Date>(json, "createdAt");
  inspection.steps = json::field<std::vector<FileTransactionStep>>(json, "steps");
  // Absent for a file transaction; when present, the nested object must itself satisfy every
  // requirement of an operation, or the whole inspection fails to decode.
  inspection.plugin = json::optionalField<PluginLifecycleOperation>(json, "plugin");
}

// Sorting the keys makes the bytes independent of the order of assignments in to_json, so fields
// may be moved there without changing stored files.
std::string pluginOperationBytes(const PluginLifecycleOperation& operation) {
  return json::writePrettySorted(Json(operation));
}

// Malformed JSON and a wrong or missing field both surface as exceptions here; loadOperation turns
// JsonDecodeError into operationCorrupt.
PluginLifecycleOperation decodePluginOperation(std::string_view bytes) {
  return json::decode<PluginLifecycleOperation>(json::parse(bytes));
}

}  // namespace lumarc
