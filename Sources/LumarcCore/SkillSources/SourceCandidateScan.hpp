#pragma once

// Turns a finished, isolated checkout of a source into a SourcePreviewRecord: refuses a checkout over the
// workspace limits, walks it for folders holding a SKILL.md (the candidates), gives each its identifier,
// path, declared name and description, category and review state, content hash, file count and size, orders
// them, counts them per state, reads a licence signal from the checkout's root and attaches the two fixed
// warnings. It reads files and never writes or runs anything.
//
// The checkout is outside input. The scan:
//   - counts every regular file toward the limits, hidden ones included (only the top-level ".git" folder
//     that git itself made is left out), and stops counting as soon as a limit is passed, before any SKILL.md
//     is read or any folder hashed;
//   - reads folders through descriptors from the checkout down, knowing each folder's real path from its
//     parent's (only a symbolic link is resolved, from where it stands), so its cost grows with the number of
//     folders, not with their depth;
//   - enters folders reached through symbolic links only while they resolve inside the checkout, each real
//     folder once, and never enters ".git" or a folder whose name is not valid UTF-8;
//   - reads a SKILL.md or licence file only when it resolves to a regular file inside the checkout, and reads
//     at most a bounded prefix of it (an oversized SKILL.md gives the fallbacks, as an unreadable one does);
//   - does all of it within one budget of work for the whole preview (previewWorkSession(), or the session a
//     preview flow passes in): a file is hashed once however many nested candidates hold it, and every path
//     the measure, the walk and the analyses visit is counted.
//
// Throws SourcePreviewError::workspaceLimitExceeded (the figures beside their limits, and the largest file
// met) over the limits or the budget, and PlatformError when a folder of the checkout cannot be listed. A candidate whose folder cannot
// be analysed is not an error: it carries the analysis error's message as its one issue. The analysis of a
// candidate is bounded by the same limits, every path through links to folders counted
// (SourceWorkspaceBudget.hpp): a candidate that passes them carries that limit error's message as its issue.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCore/Records/SkillAssetWalkSession.hpp"
#include "LumarcCore/SkillSources/SourceAddress.hpp"
#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"

namespace lumarc {

struct WorkspaceUsage {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  // The largest non-empty file met, relative to the folder measured; empty when none.
  std::string largestFile;
  std::int64_t largestFileBytes = 0;

  bool operator==(const WorkspaceUsage&) const = default;
};

struct SkillMetadata {
  std::string name;
  std::string description;
  std::vector<std::string> notes;  // skillHeaderNotReadable when the header is not read as the hosts read it

  bool operator==(const SkillMetadata&) const = default;
};

class SourceCandidateScan {
 public:
  static constexpr std::int64_t maxFiles = 12000;
  static constexpr std::int64_t maxBytes = 536870912;  // 512 MiB
  // A SKILL.md longer than this is not read for its header (the library refuses it anyway).
  static constexpr std::uint64_t maxSkillDocumentBytes = 2097152;
  // Bytes of a licence file read for its probe; 8192 characters fit many times over.
  static constexpr std::uint64_t maxLicenseProbeBytes = ::lumarc::maxLicenseProbeBytes;
  static constexpr std::size_t licenseProbeCharacters = ::lumarc::licenseProbeCharacters;

  static constexpr std::string_view noLicense = "未检测到根许可文件 · 禁止默认再分发";
  static constexpr std::string_view mitLicense = "MIT · 仍需逐 skill 审查";
  static constexpr std::string_view apacheLicense = "Apache-2.0 迹象 · 仍需逐 skill 审查";
  static constexpr std::string_view gplLicense = "GPL 迹象 · 需合规审查";
  static constexpr std::string_view undeterminedLicense = "检测到许可文件 · 未自动判定";
  static constexpr std::string_view cloneWarning =
      "预览只 clone 固定提交并读取文本，不执行仓库脚本、hooks、postinstall 或子模块。";
  static constexpr std::string_view reviewWarning = "内容指纹与许可提示不等于安全、合规或模型行为审核。";

  SourceCandidateScan(FileManager fileManager, Clock clock);

  // `source` is absent for a local folder: the namespace is then "source" and the canonical address
  // `inputURL`. `session` is the preview's budget when the flow has already spent some of it (copies).
  SourcePreviewRecord scan(const Path& checkout, const Uuid& previewID, const std::string& inputURL,
                           const std::optional<ParsedSource>& source, const std::string& commit,
                           const std::optional<std::string>& requestedRef,
                           SkillAssetWalkSession* session = nullptr) const;

  // Regular files under the folder and their bytes, links not followed; stops once a limit is passed. Every
  // entry met is charged to `session` when one is given (SkillAssetBudgetExhausted past its budget).
  WorkspaceUsage workspaceUsage(const Path& folder, SkillAssetWalkSession* session = nullptr) const;

  // (category, state) of a candidate's relative path.
  static std::pair<std::string, SourceCandidateState> classify(std::string_view path);
  // The header's name and description of a SKILL.md read as YAML (SkillHeaderYaml.hpp), with the folder name
  // and "" as fallbacks; a header that is not YAML, or one behind a byte-order mark, gets a note. `root` bounds
  // what may be read: a file resolving outside it is treated as unreadable. Never fails.
  SkillMetadata readMetadata(const Path& skillFile, const Path& root) const;
  // The licence verdict of the scanned root folder. Never fails.
  std::string detectLicense(const Path& root) const;
  // The header parse of readMetadata on text already read.
  static SkillMetadata parseMetadata(std::string_view text, const std::string& fallbackName);

 private:
  static constexpr std::string_view skillDocument = "SKILL.md";
  static constexpr std::string_view gitFolder = ".git";

  SourcePreviewRecord scanWithin(const Path& checkout, const Uuid& previewID, const std::string& inputURL,
                                 const std::optional<ParsedSource>& source, const std::string& commit,
                                 const std::optional<std::string>& requestedRef,
                                 SkillAssetWalkSession& session) const;
  std::vector<SourceSkillCandidate> findCandidates(const Path& root, const std::string& namespaceText,
                                                   SkillAssetWalkSession& session) const;
  SourceSkillCandidate candidateAt(const Path& root, const Path& folder, const std::string& relativePath,
                                   const std::string& slug, const std::string& namespaceText,
                                   SkillAssetWalkSession& session) const;
  std::optional<std::string> readInside(const Path& file, const Path& root, std::uint64_t maxBytes,
                                        bool refuseLonger) const;

  FileManager fileManager_;
  Clock clock_;
};

}  // namespace lumarc
