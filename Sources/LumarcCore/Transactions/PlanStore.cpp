#include "LumarcCore/Transactions/PlanStore.hpp"

#include <algorithm>
#include <cassert>
#include <ctime>
#include <utility>

#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"

namespace lumarc {
namespace {

constexpr std::string_view kRecordFileName = "plan.json";
// A discarded plan's folder on its way out: a name the listing never takes for a plan.
constexpr std::string_view kDiscardedPrefix = ".discarded-";
// How old, in seconds, a temporary file of a record write must be before it counts as left by a write cut
// short.
constexpr std::int64_t kCutShortWriteAge = 60;

struct CaseText {
  std::string_view code;
  std::string_view message;
};

CaseText textOf(DeploymentPlanStoreError::Case kind) noexcept {
  using C = DeploymentPlanStoreError::Case;
  switch (kind) {
    case C::planNotFound: return {"PLAN_NOT_FOUND", "找不到变更计划："};
    case C::expired: return {"PLAN_EXPIRED", "变更计划已过期，请重新生成："};
    case C::approvalRequired: return {"APPROVAL_REQUIRED", "变更计划尚未获得本机人工批准："};
    case C::alreadyApplied: return {"PLAN_ALREADY_APPLIED", "变更计划已经执行，不能重复应用："};
    case C::invalidState: return {"PLAN_INVALID_STATE", "计划状态不允许当前操作："};
    case C::corruptRecord: return {"PLAN_RECORD_CORRUPT", "计划记录无法读取："};
    case C::digestMismatch: return {"PLAN_DIGEST_MISMATCH", "计划内容与提交的 digest 不一致。"};
  }
  assert(false && "unknown DeploymentPlanStoreError case");
  return {"PLAN_INVALID_STATE", "计划状态不允许当前操作："};
}

std::string messageOf(DeploymentPlanStoreError::Case kind, const std::optional<std::string>& payload) {
  std::string message(textOf(kind).message);
  if (payload) message += *payload;
  return message;
}

}  // namespace

// ---- approval state ----

std::string_view toString(DeploymentApprovalState state) noexcept {
  switch (state) {
    case DeploymentApprovalState::pending: return "pending";
    case DeploymentApprovalState::approved: return "approved";
    case DeploymentApprovalState::applied: return "applied";
  }
  return "pending";
}

std::optional<DeploymentApprovalState> parseDeploymentApprovalState(std::string_view text) noexcept {
  for (auto state : {DeploymentApprovalState::pending, DeploymentApprovalState::approved,
                     DeploymentApprovalState::applied}) {
    if (toString(state) == text) return state;
  }
  return std::nullopt;
}

void to_json(Json& json, DeploymentApprovalState state) { json = std::string(toString(state)); }

void from_json(const Json& json, DeploymentApprovalState& state) {
  const auto text = json::decode<std::string>(json);
  const auto parsed = parseDeploymentApprovalState(text);
  if (!parsed) throw JsonDecodeError("", "not an approval state: " + text);
  state = *parsed;
}

// ---- stored record ----

void to_json(Json& json, const StoredDeploymentPlan& stored) {
  json = Json::object();
  json["schemaVersion"] = stored.schemaVersion;
  json["plan"] = Json(stored.plan);
  json["expiresAt"] = json::encode(stored.expiresAt);
  json["stagingPath"] = stored.stagingPath;
  json["approvalState"] = Json(stored.approvalState);
  json::setOptional(json, "approvedAt", stored.approvedAt);
  json::setOptional(json, "operationID", stored.operationID);
  json::setOptional(json, "approvedDigest", stored.approvedDigest);
}

void from_json(const Json& json, StoredDeploymentPlan& stored) {
  json::requireObject(json, "StoredDeploymentPlan");
  StoredDeploymentPlan decoded;
  decoded.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  decoded.plan = json::field<DeploymentPlan>(json, "plan");
  decoded.expiresAt = json::field<Date>(json, "expiresAt");
  decoded.stagingPath = json::field<std::string>(json, "stagingPath");
  decoded.approvalState = json::field<DeploymentApprovalState>(json, "approvalState");
  decoded.approvedAt = json::optionalField<Date>(json, "approvedAt");
  decoded.operationID = json::optionalField<Uuid>(json, "operationID");
  decoded.approvedDigest = json::optionalField<std::string>(json, "approvedDigest");
  stored = std::move(decoded);
}

// ---- error ----

DeploymentPlanStoreError::DeploymentPlanStoreError(Case kind, std::optional<std::string> payload)
    : LumarcCodedError(std::string(textOf(kind).code), messageOf(kind, payload)),
      kind_(kind),
      payload_(std::move(payload)) {}

DeploymentPlanStoreError DeploymentPlanStoreError::planNotFound(std::string planID) {
  return {Case::planNotFound, std::move(planID)};
}
DeploymentPlanStoreError DeploymentPlanStoreError::expired(std::string planID) {
  return {Case::expired, std::move(planID)};
}
DeploymentPlanStoreError DeploymentPlanStoreError::approvalRequired(std::string planID) {
  return {Case::approvalRequired, std::move(planID)};
}
DeploymentPlanStoreError DeploymentPlanStoreError::alreadyApplied(std::string planID) {
  return {Case::alreadyApplied, std::move(planID)};
}
DeploymentPlanStoreError DeploymentPlanStoreError::invalidState(std::string reason) {
  return {Case::invalidState, std::move(reason)};
}
DeploymentPlanStoreError DeploymentPlanStoreError::corruptRecord(std::string path) {
  return {Case::corruptRecord, std::move(path)};
}
DeploymentPlanStoreError DeploymentPlanStoreError::digestMismatch() { return {Case::digestMismatch, std::nullopt}; }

std::string_view DeploymentPlanStoreError::codeOf(Case kind) noexcept { return textOf(kind).code; }

// ---- store ----

DeploymentPlanStore::DeploymentPlanStore(Path rootURL, FileManager fileManager, Clock clock)
    : rootURL_(std::move(rootURL)), fileManager_(std::move(fileManager)), clock_(std::move(clock)) {
  assert(clock_ && "a plan store needs a clock");
}

Path DeploymentPlanStore::defaultRootURL() { return LumarcRuntimePaths::standardApplicationSupportRoot() / "plans"; }

Path DeploymentPlanStore::dataRoot() const { return FileManager::standardize(rootURL_).parent_path(); }

Path DeploymentPlanStore::recordPath(const Uuid& id) const { return rootURL_ / id.string() / kRecordFileName; }

StoredDeploymentPlan DeploymentPlanStore::read(const Uuid& id) const {
  const Path path = recordPath(id);
  const FileType folder = fileManager_.typeOf(path.parent_path());
  if (folder == FileType::missing || (folder == FileType::directory && !fileManager_.exists(path)))
    throw DeploymentPlanStoreError::planNotFound(id.string());
  // A plan is a folder of its own: a link in its place leads to a folder that is not this plan's.
  if (folder != FileType::directory) throw DeploymentPlanStoreError::corruptRecord(path.string());
  StoredDeploymentPlan stored;
  try {
    // Only a regular file, and only up to the cap: a record linked to a device or a huge file must not hang
    // every listing.
    stored = json::decode<StoredDeploymentPlan>(json::parse(readRegularFile(fileManager_, path, recordByteLimit)));
  } catch (const PlatformError&) {
    throw DeploymentPlanStoreError::corruptRecord(path.string());
  } catch (const JsonDecodeError&) {
    throw DeploymentPlanStoreError::corruptRecord(path.string());
  } catch (const Json::exception&) {
    throw DeploymentPlanStoreError::corruptRecord(path.string());
  }
  // Another plan's record in this folder would be listed twice, and a change to it written to the other's.
  if (stored.id() != id) throw DeploymentPlanStoreError::corruptRecord(path.string());
  return stored;
}

void DeploymentPlanStore::write(const StoredDeploymentPlan& stored) const {
  const Path folder = rootURL_ / stored.id().string();
  createFoldersInDataRoot(fileManager_, dataRoot(), folder);
  const std::string bytes = json::writePrettySorted(Json(stored), /*finalNewline=*/false);
  fileManager_.writeAtomically(folder / kRecordFileName, bytes);
}

StoredDeploymentPlan DeploymentPlanStore::save(const DeploymentPlan& plan, const std::string& stagingPath,
                                               std::optional<Date> expiresAt) const {
  StoredDeploymentPlan stored;
  stored.schemaVersion = 1;
  stored.plan = plan;
  stored.expiresAt = expiresAt ? *expiresAt : clock_() + kDefaultLifetime;
  stored.stagingPath = stagingPath;
  stored.approvalState = DeploymentApprovalState::pending;
  const Path folder = rootURL_ / plan.id.string();
  const bool makesFolder = !fileManager_.exists(folder);
  try {
    write(stored);
  } catch (const std::exception&) {
    if (makesFolder) ignoringOrdinaryErrors([&] { fileManager_.removeItem(folder); });
    throw;
  }
  return stored;
}

StoredDeploymentPlan DeploymentPlanStore::load(const Uuid& id) const { return read(id); }

DeploymentPlanStore::Listing DeploymentPlanStore::listing() const {
  Listing listing;
  if (!fileManager_.exists(rootURL_)) return listing;
  // The folder's own order changes as plans come and go; in name order, plans made within the same second
  // (times are whole seconds) are listed in the same order each time.
  std::vector<DirectoryEntry> entries = fileManager_.listEntries(rootURL_);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  for (const DirectoryEntry& entry : entries) {
    // A plan lives under its identifier's canonical text and nowhere else: a copy under another spelling
    // of the name, or a link to a folder, is no plan (each would list one a second time).
    const auto id = Uuid::parse(entry.name);
    if (!id || id->string() != entry.name || entry.type != FileType::directory) continue;
    try {
      listing.plans.push_back(read(*id));
    } catch (const DeploymentPlanStoreError&) {
      listing.unreadable.push_back(rootURL_ / entry.name);
    }
  }
  std::stable_sort(listing.plans.begin(), listing.plans.end(),
                   [](const auto& a, const auto& b) { return a.plan.createdAt > b.plan.createdAt; });
  return listing;
}

std::vector<StoredDeploymentPlan> DeploymentPlanStore::list() const {
  return listing().plans;
}

StoredDeploymentPlan DeploymentPlanStore::approve(const Uuid& id, const std::string& digest) const {
  // Without the lock, an approval that read "pending" before an apply finished could write "approved" over
  // "applied" and open the plan to a second apply.
  const DataRootLock lock(dataRoot());
  StoredDeploymentPlan stored = read(id);
  if (stored.plan.digest != digest) throw DeploymentPlanStoreError::digestMismatch();
  if (stored.isExpired(clock_())) throw DeploymentPlanStoreError::expired(id.string());
  switch (stored.approvalState) {
    case DeploymentApprovalState::approved:
      if (stored.approvedDigest == digest) return stored;
      break;  // "approved" without the digest it was given to: the approval is recorded now
    case DeploymentApprovalState::applied: throw DeploymentPlanStoreError::alreadyApplied(id.string());
    case DeploymentApprovalState::pending: break;
  }
  stored.approvalState = DeploymentApprovalState::approved;
  stored.approvedAt = clock_();
  stored.approvedDigest = digest;
  write(stored);
  return stored;
}

StoredDeploymentPlan DeploymentPlanStore::markApplied(const Uuid& id, const std::string& digest,
                                                      const Uuid& operationID) const {
  StoredDeploymentPlan stored = read(id);
  if (stored.plan.digest != digest) throw DeploymentPlanStoreError::digestMismatch();
  switch (stored.approvalState) {
    case DeploymentApprovalState::pending: throw DeploymentPlanStoreError::approvalRequired(id.string());
    case DeploymentApprovalState::applied:
      if (stored.operationID == operationID) return stored;
      throw DeploymentPlanStoreError::alreadyApplied(id.string());
    case DeploymentApprovalState::approved: break;
  }
  // No expiry check here: the apply gate checked it, and the change is already on disk.
  stored.approvalState = DeploymentApprovalState::applied;
  stored.operationID = operationID;
  write(stored);
  return stored;
}

void DeploymentPlanStore::discard(const Uuid& id, const std::string& digest, const DataRootLock& held) const {
  held.requireGuarding(dataRoot());
  const StoredDeploymentPlan stored = read(id);
  if (stored.plan.digest != digest) throw DeploymentPlanStoreError::digestMismatch();
  if (stored.approvalState == DeploymentApprovalState::applied)
    throw DeploymentPlanStoreError::alreadyApplied(id.string());
  // One rename takes the plan out of every listing; what a failed removal leaves is no plan's folder.
  const Path aside = rootURL_ / (std::string(kDiscardedPrefix) + id.string());
  fileManager_.removeIfPresent(aside);
  fileManager_.moveNoReplace(rootURL_ / id.string(), aside);
  // Discarded from here on: a removal cut short leaves a folder that is no plan's, never a failed discard.
  ignoringOrdinaryErrors([&] { fileManager_.removeItem(aside); });
}

void DeploymentPlanStore::removeDiscardedLeftovers(const DataRootLock& held) const {
  held.requireGuarding(dataRoot());
  if (fileManager_.lstatInfo(rootURL_).type != FileType::directory) return;
  const std::string leftoverPrefix = "." + std::string(kRecordFileName) + ".";
  const std::int64_t aMinuteAgo = static_cast<std::int64_t>(::time(nullptr)) - kCutShortWriteAge;
  for (const std::string& name : fileManager_.listNames(rootURL_)) {
    if (const std::optional<Uuid> plan = Uuid::parse(name); plan && plan->string() == name) {
      ignoringOrdinaryErrors([&] {
        const Path folder = rootURL_ / name;
        if (fileManager_.lstatInfo(folder).type != FileType::directory) return;
        for (const std::string& entry : fileManager_.listNames(folder)) {
          if (!entry.starts_with(leftoverPrefix) || !entry.ends_with(".tmp")) continue;
          if (fileManager_.lstatInfo(folder / entry).modificationSeconds > aMinuteAgo) continue;
          fileManager_.removeIfPresent(folder / entry);
        }
      });
      continue;
    }
    if (!name.starts_with(kDiscardedPrefix)) continue;
    const std::optional<Uuid> id = Uuid::parse(std::string_view(name).substr(kDiscardedPrefix.size()));
    if (!id || id->string() != name.substr(kDiscardedPrefix.size())) continue;
    ignoringOrdinaryErrors([&] { fileManager_.removeItem(rootURL_ / name); });
  }
}

StoredDeploymentPlan DeploymentPlanStore::requireApprovedForApply(const Uuid& id, const std::string& digest) const {
  StoredDeploymentPlan stored = read(id);
  if (stored.plan.digest != digest) throw DeploymentPlanStoreError::digestMismatch();
  switch (stored.approvalState) {
    case DeploymentApprovalState::applied: throw DeploymentPlanStoreError::alreadyApplied(id.string());
    case DeploymentApprovalState::pending: throw DeploymentPlanStoreError::approvalRequired(id.string());
    case DeploymentApprovalState::approved:
      // A state written by anything but approve() carries no approved digest.
      if (stored.approvedDigest != digest) throw DeploymentPlanStoreError::approvalRequired(id.string());
      break;
  }
  if (stored.isExpired(clock_())) throw DeploymentPlanStoreError::expired(id.string());
  return stored;
}

}  // namespace lumarc
