/*
 * Turns transaction journals and their steps into JSON text and back, and builds the coded errors
 * the executor throws. Writing goes through the to_json functions and a sorted pretty printer,
 * reading through parse and the from_json functions, so each key name appears once on either side
 * and both must agree. The encoder yields the same layout as the plain encode function but keeps
 * the text of the head and of each step between calls, encoding again only what changed. That
 * reuse relies on the printed form of the journal, so a change to its keys or to the printer's
 * layout concerns the encoder too.
 */
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"

#include <algorithm>

namespace lumarc {

// The base class is initialised before the members, so the lambda reads the payload through its
// reference while the text is still there; only afterwards is it moved into payload_.
FileTransactionError::FileTransactionError(Case kind, std::string payload)
    : LumarcCodedError(std::string(codeOf(kind)),
                       [&] {
                         switch (kind) {
                           case Case::staleFile: return "目标文件在生成计划后发生变化：" + payload;
                           case Case::unsafeDestination: return "目标路径不安全：" + payload;
                           case Case::journalCorrupt: return "操作 journal 无法读取：" + payload;
                           case Case::rollbackConflict: return "目标文件已漂移，不能自动回滚：" + payload;
                           case Case::operationNotFound: return "找不到操作：" + payload;
                           case Case::invalidStaging: return "staging 目录不完整：" + payload;
                           case Case::interruptedWrite:
                             return "中断的写入操作尚未结束，要先重试恢复或作出选择，操作记录在：" + payload;
                           case Case::recordUnreadable:
                             return "操作记录现在无法读取：" + payload;
                           case Case::operationsUnreadable:
                             return "操作记录文件夹现在无法读取：" + payload;
                         }
                         // Reached only by a kind outside the listed cases: the message is then
                         // the bare payload.
                         return payload;
                       }()),
      kind_(kind),
      payload_(std::move(payload)) {}

FileTransactionError FileTransactionError::staleFile(std::string relativePath) {
  return {Case::staleFile, std::move(relativePath)};
}
FileTransactionError FileTransactionError::unsafeDestination(std::string path) {
  return {Case::unsafeDestination, std::move(path)};
}
FileTransactionError FileTransactionError::journalCorrupt(std::string path) {
  return {Case::journalCorrupt, std::move(path)};
}
// Thrown where content on disk has a hash the step does not account for. The payload is the step's
// relative path, while several other kinds carry a full path or an operation ID.
FileTransactionError FileTransactionError::rollbackConflict(std::string relativePath) {
  return {Case::rollbackConflict, std::move(relativePath)};
}
FileTransactionError FileTransactionError::operationNotFound(std::string operationID) {
  return {Case::operationNotFound, std::move(operationID)};
}
FileTransactionError FileTransactionError::invalidStaging(std::string path) {
  return {Case::invalidStaging, std::move(path)};
}
FileTransactionError FileTransactionError::interruptedWrite(std::string path) {
  return {Case::interruptedWrite, std::move(path)};
}
FileTransactionError FileTransactionError::recordUnreadable(std::string path) {
  return {Case::recordUnreadable, std::move(path)};
}
FileTransactionError FileTransactionError::operationsUnreadable(std::string path) {
  return {Case::operationsUnreadable, std::move(path)};
}

// Four kinds share RECOVERY_REQUIRED, so the code alone does not tell a corrupt journal from an
// interrupted write; the kind does. The views point at string literals and stay valid for the
// whole run.
std::string_view FileTransactionError::codeOf(Case kind) noexcept {
  switch (kind) {
    case Case::staleFile: return "PLAN_STALE";
    case Case::unsafeDestination: return "PATH_OUTSIDE_ROOT";
    case Case::journalCorrupt:
    case Case::interruptedWrite:
    case Case::recordUnreadable:
    case Case::operationsUnreadable:
      return "RECOVERY_REQUIRED";
    case Case::rollbackConflict: return "ROLLBACK_CONFLICT";
    case Case::operationNotFound: return "OPERATION_NOT_FOUND";
    case Case::invalidStaging: return "STAGING_INVALID";
  }
  return "";
}

void to_json(Json& json, const FileTransactionStep& step) {
  json = Json::object();
  json::setOptional(json, "scope", step.scope);
  json["relativePath"] = step.relativePath;
  json["action"] = std::string(step.action.text());
  json::setOptional(json, "beforeHash", step.beforeHash);
  json::setOptional(json, "afterHash", step.afterHash);
  json["state"] = std::string(step.state.text());
  json::setOptional(json, "temporaryPath", step.temporaryPath);
  json::setOptional(json, "displacedPath", step.displacedPath);
  json::setOptional(json, "restorePath", step.restorePath);
  json::setOptional(json, "discardedPath", step.discardedPath);
  // The order of the list matters: a choice carried on after a cut takes the last entry as the
  // copy it was making.
  json::setOptional(json, "keptCopies", step.keptCopies);
  json::setOptional(json, "folderGone", step.folderGone);
}

void from_json(const Json& json, FileTransactionStep& step) {
  step.scope = json::optionalField<std::string>(json, "scope");
  step.relativePath = json::field<std::string>(json, "relativePath");
  step.action = json::field<FileTransactionAction>(json, "action");
  step.beforeHash = json::optionalField<std::string>(json, "beforeHash");
  step.afterHash = json::optionalField<std::string>(json, "afterHash");
  step.state = json::field<FileTransactionStepState>(json, "state");
  step.temporaryPath = json::optionalField<std::string>(json, "temporaryPath");
  step.displacedPath = json::optionalField<std::string>(json, "displacedPath");
  step.restorePath = json::optionalField<std::string>(json, "restorePath");
  step.discardedPath = json::optionalField<std::string>(json, "discardedPath");
  step.keptCopies = json::optionalField<std::vector<std::string>>(json, "keptCopies");
  step.folderGone = json::optionalField<bool>(json, "folderGone");
}

void to_json(Json& json, const FileTransactionJournal& journal) {
  json = Json::object();
  json["operationID"] = json::encode(journal.operationID);
  json["projectPath"] = journal.projectPath;
  json["planID"] = json::encode(journal.planID);
  json["planDigest"] = journal.planDigest;
  json["createdAt"] = json::encode(journal.createdAt);
  json["state"] = std::string(journal.state.text());
  // The key is written even when there are no steps, because the encoder looks for the empty array
  // at the end of the text.
  Json steps = Json::array();
  for (const auto& step : journal.steps) steps.push_back(Json(step));
  json["steps"] = std::move(steps);
  if (journal.ownershipReceipt) json["ownershipReceipt"] = Json(*journal.ownershipReceipt);
  json::setOptional(json, "metadata", journal.metadata);
  json::setOptional(json, "createdFolders", journal.createdFolders);
  if (journal.choice) json["choice"] = std::string(journal.choice->text());
}

void from_json(const Json& json, FileTransactionJournal& journal) {
  journal.operationID = json::field<Uuid>(json, "operationID");
  journal.projectPath = json::field<std::string>(json, "projectPath");
  journal.planID = json::field<Uuid>(json, "planID");
  journal.planDigest = json::field<std::string>(json, "planDigest");
  journal.createdAt = json::field<Date>(json, "createdAt");
  journal.state = json::field<FileTransactionJournalState>(json, "state");
  journal.steps = json::field<std::vector<FileTransactionStep>>(json, "steps");
  journal.ownershipReceipt = json::optionalField<ProjectOwnershipReceipt>(json, "ownershipReceipt");
  journal.metadata = json::optionalField<std::map<std::string, std::string>>(json, "metadata");
  journal.createdFolders = json::optionalField<std::vector<std::string>>(json, "createdFolders");
  // A choice this version does not know (a later version's) is read as none: the question is asked again.
  journal.choice.reset();
  // Read as a plain string first, so an unknown value leaves the choice empty and the rest of the
  // journal still decodes. Encoding that journal again leaves the key out.
  if (const std::optional<std::string> choice = json::optionalField<std::string>(json, "choice")) {
    if (const auto known = FileTransactionChoice::parse(*choice)) journal.choice = FileTransactionChoice(*known);
  }
}

// True between the last step being applied and the journal's own state moving on from applying.
// With steps applied, applied, pending it is false. The check for empty steps is needed because
// all_of holds for an empty range, which would make a journal without steps count as committed.
bool FileTransactionJournal::isCommitted() const noexcept {
  return state == FileTransactionJournalState::applying && !steps.empty() &&
         std::all_of(steps.begin(), steps.end(), [](const FileTransactionStep& step) {
           return step.state == FileTransactionStepState::applied;
         });
}

std::string encodeFileTransactionJournal(const FileTransactionJournal& journal) {
  return json::writePrettySorted(Json(journal), false);
}

// Reuse is decided by comparing values, not by tracking changes, so a caller may alter the journal
// freely between calls. If one step of fifty changes its state and nothing else does, one step is
// printed and the other 49 texts and the head are only copied.
std::string FileTransactionJournalEncoder::encode(const FileTransactionJournal& journal) {
  // "steps" sorts last, so the journal without steps ends in its empty array; the steps' texts go in its place,
  // one level deeper.
  static constexpr std::string_view kEmptySteps = "\n  \"steps\" : []\n}";
  FileTransactionJournal head = journal;
  head.steps.clear();
  if (!head_ || !(*head_ == head)) {
    std::string text = json::writePrettySorted(Json(head), false);
    // A new key that sorts after "steps", such as "target", would fail this test. The whole
    // journal is then printed on every call, and head_ is dropped so that a later call does not
    // pair it with an old headText_.
    if (!std::string_view(text).ends_with(kEmptySteps)) {
      head_.reset();
      return encodeFileTransactionJournal(journal);
    }
    // The four characters are the two brackets, the line break and the closing brace; what stays
    // ends right after the colon and space, ready for an array.
    text.resize(text.size() - 4);  // without "[]\n}"
    headText_ = std::move(text);
    head_ = std::move(head);
  }
  // The general path would put line breaks between the brackets, unlike the printer's own form of
  // an empty array.
  if (journal.steps.empty()) return headText_ + "[]\n}";

  steps_.resize(journal.steps.size());
  std::size_t size = headText_.size() + 8;
  for (std::size_t index = 0; index < journal.steps.size(); ++index) {
    auto& [step, text] = steps_[index];
    // An empty text marks a slot resize has just added, since a printed step has at least its
    // braces. Without this test a new slot whose default step equals the journal's would stay
    // blank.
    if (text.empty() || !(step == journal.steps[index])) {
      step = journal.steps[index];
      text.clear();
      for (const char c : json::writePrettySorted(Json(step), false)) {
        text.push_back(c);
        // JSON strings hold line breaks escaped, so a raw one is layout only and indenting after
        // it cannot alter a value.
        if (c == '\n') text.append("    ");
      }
    }
    // Six is the length of the separator: comma, line break, four spaces. The opening and closing
    // pieces take twelve more, and with one separator fewer than steps, the eight added to the
    // head covers the rest with two to spare.
    size += text.size() + 6;
  }
  std::string bytes;
  bytes.reserve(size);
  bytes += headText_;
  bytes += "[\n    ";
  for (std::size_t index = 0; index < journal.steps.size(); ++index) {
    if (index > 0) bytes += ",\n    ";
    bytes += steps_[index].second;
  }
  bytes += "\n  ]\n}";
  return bytes;
}

// Errors from parsing or from a field pass through unchanged; journalCorrupt is not raised here.
FileTransactionJournal decodeFileTransactionJournal(std::string_view bytes) {
  return json::decode<FileTransactionJournal>(json::parse(bytes));
}

}  // namespace lumarc
