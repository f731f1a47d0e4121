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
  return SkillAssetWalkSession(kTimes * (SourceCandidateScan::maxFiles + SourceCandidateScan::maxFiles),
                               kTimes * SourceCandidateScan::maxBytes);
}

SourcePreviewError workspaceLimitError(std::int64_t files, std::int64_t bytes) {
  std::string detail = std::to_string(files);
  detail.append(" 个文件 / ").append(std::to_string(bytes)).append(" 字节");
  return SourcePreviewError::workspaceLimitExceeded(std::move(detail));
}

SourcePreviewError workspaceLimitError(const SkillAssetLimitExceeded& stop) {
  return workspaceLimitError(stop.files(), stop.bytes());
}

SourcePreviewError workspaceLimitError(const SkillAssetBudgetExhausted& stop) {
  return workspaceLimitError(stop.paths(), stop.bytes());
}

SkillAssetCopyResult WorkspaceBudget::copySkillFolder(const std::filesystem::path& from,
                                                      const std::filesystem::path& to,
                                                      const FileManager& fileManager,
                                                      SkillAssetWalkSession* session) {
  SkillAssetWalkLimits limits = limits_;
  if (limits.maxFiles) limits.maxFiles = std::max<std::int64_t>(*limits.maxFiles - files_, 0);
  if (limits.maxBytes) limits.maxBytes = std::max<std::int64_t>(*limits.maxBytes - bytes_, 0);
  try {
    SkillAssetCopyResult result =
        SkillAssetCopier::copy(from, to, fileManager, limits, Durability::immediate, session);
    files_ += static_cast<std::int64_t>(result.fileManifest.size());
    bytes_ += result.bytes;
    return result;
  } catch (const SkillAssetLimitExceeded& stop) {
    throw workspaceLimitError(files_ + stop.files(), bytes_ + stop.bytes());
  } catch (const SkillAssetBudgetExhausted& stop) {
    throw workspaceLimitError(stop);
  }
}

void WorkspaceBudget::chargeFile(std::int64_t bytes, SkillAssetWalkSession* session) {
  files_ += 1;
  bytes_ += std::max<std::int64_t>(bytes, 0);
  if ((limits_.maxFiles && files_ > *limits_.maxFiles) || (limits_.maxBytes && bytes_ > *limits_.maxBytes)) {
    throw workspaceLimitError(files_, bytes_);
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
