#pragma once

// The workspace limits of a source preview (12000 files, 512 MiB) applied to the skill-folder walks that
// read or copy a source's content.
//
// The scan measures a checkout's raw listing, where a symbolic link counts as nothing. The skill-folder walk
// follows links to folders inside the folder it walks, so a few nested folders of such links (a holding ten
// links to b, b ten links to c, ...) make one small file appear under an exponential number of paths, and
// hashing or copying that folder would read or write every one of them. Each walk over source content is
// therefore bounded by the same numbers, counting every path:
//   - sourceWalkLimits(): the limits of one walk (files and bytes as for a checkout; folders entered, as many
//     as files), for the analysis of one candidate or one installed skill;
//   - WorkspaceBudget: the limits shared by the copies that together make one checkout (the local preview,
//     and the installed-skill import's folder that the local preview then copies), so the copying stops as
//     soon as the checkout would be refused, before writing the rest.
// workspaceLimitError(files, bytes, largest file) is the preview's error for passing them: the figures beside
// their limits and the largest file met (SourcePreviewError::workspaceLimitExceeded(SourceWorkspaceFigures)).
//
// Those limits bound each walk on its own, and a preview makes many: the copies of a local folder, the
// measure of the checkout, the candidate walk, and one analysis per candidate, each of which walks everything
// below it again (nested candidates). previewWorkSession() is the one budget of a whole preview, four times
// what one walk may meet: 96000 paths visited (4 × (12000 files + 12000 folders), every path of every walk
// counted) and 2 GiB read (4 × 512 MiB; each file is hashed once per preview, SkillAssetWalkSession). Passing
// it refuses the preview with the same error, the counts being the paths visited and the bytes read.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Records/SkillAssetWalkSession.hpp"
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"

namespace lumarc {

class FileManager;

SkillAssetWalkLimits sourceWalkLimits();

SkillAssetWalkSession previewWorkSession();

// `largestFile`: relative to the source, empty when not known.
SourcePreviewError workspaceLimitError(std::int64_t files, std::int64_t bytes, std::string largestFile = {},
                                       std::int64_t largestFileBytes = 0);

// The error for a walk bounded by sourceWalkLimits() that stopped.
SourcePreviewError workspaceLimitError(const SkillAssetLimitExceeded& stop);
// The error for a preview whose budget ran out.
SourcePreviewError workspaceLimitError(const SkillAssetBudgetExhausted& stop);

class WorkspaceBudget {
 public:
  // `limits`: the checkout's files and bytes, and the folders of each single copy (a seam for tests).
  explicit WorkspaceBudget(SkillAssetWalkLimits limits = sourceWalkLimits()) : limits_(std::move(limits)) {}

  // Copies the skill folder as SkillAssetCopier::copy does, within what is left of the budget, and charges
  // the copy's files and bytes. Throws workspaceLimitError with the checkout's totals (this copy's counts
  // up to where it stopped included) when the copy would pass a limit, or with the session's when it runs
  // out; the copy then leaves nothing behind. Otherwise throws as SkillAssetCopier::copy.
  SkillAssetCopyResult copySkillFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                                       const FileManager& fileManager,
                                       SkillAssetWalkSession* session = nullptr);

  // Charges the skill folder's files and bytes as copySkillFolder would, counted from its listings alone
  // (SkillAssetCopier::measure): nothing is read or written. `name` is the folder's name in the checkout.
  // Throws as copySkillFolder does when the totals pass a limit.
  void measureSkillFolder(const std::filesystem::path& from, const std::string& name);

  // Charges one plain file of `bytes` bytes, `name` in the checkout, before it is copied (to the session too,
  // when one is given); throws workspaceLimitError with the totals when that passes a limit.
  void chargeFile(std::int64_t bytes, const std::string& name, SkillAssetWalkSession* session = nullptr);

  std::int64_t files() const noexcept { return files_; }
  std::int64_t bytes() const noexcept { return bytes_; }

 private:
  // The largest file charged or copied so far, named as in the checkout.
  void noteFile(const std::string& path, std::int64_t bytes);
  // This budget's limits less what it has charged, for one more walk.
  SkillAssetWalkLimits remainingLimits() const;
  // The refusal for these totals, beside this budget's limits.
  SourcePreviewError refusal(std::int64_t files, std::int64_t bytes) const;

  SkillAssetWalkLimits limits_;
  std::int64_t files_ = 0;
  std::int64_t bytes_ = 0;
  std::string largestFile_;
  std::int64_t largestFileBytes_ = 0;
};

}  // namespace lumarc
