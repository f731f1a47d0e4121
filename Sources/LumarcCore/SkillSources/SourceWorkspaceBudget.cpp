/*
 * Keeps a running total of files and bytes across the pieces of one checkout and turns every
 * overrun into the preview's workspace-limit error. Each folder copy or measurement is walked
 * under whatever the earlier ones left, and its result is added only once the walk succeeds;
 * single files are added first and checked afterwards. Two kinds of stop are told apart: passing
 * the checkout's own limits reports these totals, while an exhausted session reports the work of
 * the whole preview.
 */
#include "LumarcCore/SkillSources/SourceWorkspaceBudget.hpp"

#include <algorithm>
#include <string>

#include "LumarcCore/SkillSources/SourceCandidateScan.hpp"

namespace lumarc {

SkillAssetWalkLimits sourceWalkLimits() {
  return {SourceCandidateScan::maxFiles, SourceCandidateScan::maxBytes, SourceCandidateScan::maxFiles};
}

SkillAssetWalkSession previewWorkSession() {
  constexpr std::int64_t kTimes = 4;
  // Paths cover files and folders alike, so the per-walk file limit is counted twice, the second
  // time for folders, which share that number in sourceWalkLimits().
  return SkillAssetWalkSession(kTimes * (SourceCandidateScan::maxFiles + SourceCandidateScan::maxFiles),
                               kTimes * SourceCandidateScan::maxBytes);
}

SourcePreviewError workspaceLimitError(std::int64_t files, std::int64_t bytes, std::string largestFile,
                                       std::int64_t largestFileBytes) {
  return SourcePreviewError::workspaceLimitExceeded(SourceWorkspaceFigures{files, SourceCandidateScan::maxFiles, bytes,
                                                                           SourceCandidateScan::maxBytes,
                                                                           std::move(largestFile), largestFileBytes});
}

SourcePreviewError workspaceLimitError(const SkillAssetLimitExceeded& stop) {
  return workspaceLimitError(stop.files(), stop.bytes(), stop.largestFile(), stop.largestFileBytes());
}

SourcePreviewError workspaceLimitError(const SkillAssetBudgetExhausted& stop) {
  // The figures of the whole preview's work, beside the preview's budget.
  const SkillAssetWalkSession budget = previewWorkSession();
  return SourcePreviewError::workspaceLimitExceeded(
      SourceWorkspaceFigures{stop.paths(), budget.maxPaths(), stop.bytes(), budget.maxBytes(), {}, 0});
}

SkillAssetCopyResult WorkspaceBudget::copySkillFolder(const std::filesystem::path& from,
                                                      const std::filesystem::path& to,
                                                      const FileManager& fileManager,
                                                      SkillAssetWalkSession* session) {
  try {
    SkillAssetCopyResult result =
        SkillAssetCopier::copy(from, to, fileManager, remainingLimits(), Durability::immediate, session);
    files_ += static_cast<std::int64_t>(result.fileManifest.size());
    bytes_ += result.bytes;
    // Named as in the checkout, where the copy lies under its own name.
    const std::string prefix = to.filename().string() + "/";
    for (const SkillAssetFile& file : result.fileManifest) noteFile(prefix + file.path, file.bytes);
    return result;
  } catch (const SkillAssetLimitExceeded& stop) {
    // Must come before refusal(), which reads the largest file from the members; otherwise the
    // error could name a smaller file from an earlier copy.
    if (!stop.largestFile().empty()) noteFile(to.filename().string() + "/" + stop.largestFile(), stop.largestFileBytes());
    // The stop counts this walk alone, so the earlier charges are added for the message: with
    // 11990 files charged and a stop at 11, the error says 12001. The members themselves keep
    // their old totals.
    throw refusal(files_ + stop.files(), bytes_ + stop.bytes());
  } catch (const SkillAssetBudgetExhausted& stop) {
    throw workspaceLimitError(stop);
  }
}

void WorkspaceBudget::measureSkillFolder(const std::filesystem::path& from, const std::string& name) {
  try {
    const SkillAssetWalkTally tally = SkillAssetCopier::measure(from, remainingLimits());
    files_ += tally.files;
    bytes_ += tally.bytes;
    if (!tally.largestFile.empty()) noteFile(name + "/" + tally.largestFile, tally.largestFileBytes);
  } catch (const SkillAssetLimitExceeded& stop) {
    if (!stop.largestFile().empty()) noteFile(name + "/" + stop.largestFile(), stop.largestFileBytes());
    throw refusal(files_ + stop.files(), bytes_ + stop.bytes());
  }
}

// A limit that is not set stays unset, and the folder limit passes through whole because it
// applies to each walk separately. With 12000 files allowed and 11990 charged, the next walk may
// meet 10. The clamp to 0 matters after chargeFile has thrown, since its totals then already
// exceed the limit.
SkillAssetWalkLimits WorkspaceBudget::remainingLimits() const {
  SkillAssetWalkLimits limits = limits_;
  if (limits.maxFiles) limits.maxFiles = std::max<std::int64_t>(*limits.maxFiles - files_, 0);
  if (limits.maxBytes) limits.maxBytes = std::max<std::int64_t>(*limits.maxBytes - bytes_, 0);
  return limits;
}

SourcePreviewError WorkspaceBudget::refusal(std::int64_t files, std::int64_t bytes) const {
  return SourcePreviewError::workspaceLimitExceeded(
      SourceWorkspaceFigures{files, limits_.maxFiles.value_or(SourceCandidateScan::maxFiles), bytes,
                             limits_.maxBytes.value_or(SourceCandidateScan::maxBytes), largestFile_, largestFileBytes_});
}

void WorkspaceBudget::noteFile(const std::string& path, std::int64_t bytes) {
  // The empty name means nothing has been noted yet, so even a zero-byte first file is taken; on
  // equal sizes the earlier file stays.
  if (largestFile_.empty() || bytes > largestFileBytes_) {
    largestFile_ = path;
    largestFileBytes_ = bytes;
  }
}

void WorkspaceBudget::chargeFile(std::int64_t bytes, const std::string& name, SkillAssetWalkSession* session) {
  files_ += 1;
  bytes_ += std::max<std::int64_t>(bytes, 0);
  noteFile(name, bytes);
  // Reaching a limit exactly is allowed; only going past it refuses. The session below is charged
  // only when this check passes.
  if ((limits_.maxFiles && files_ > *limits_.maxFiles) || (limits_.maxBytes && bytes_ > *limits_.maxBytes)) {
    throw refusal(files_, bytes_);
  }
  if (session == nullptr) return;
  try {
    session->chargePath();
    session->chargeBytes(bytes);
  } catch (const SkillAssetBudgetExhausted& stop) {
    throw workspaceLimitError(stop);
  }
}

}  // namespace lumarc
