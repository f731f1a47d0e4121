#pragma once

// The preview service: previews a git repository or a local folder into a private folder of its own under the
// previews root, scans it for skill candidates and stores the record. Skills reach the library from previews
// only. The service is a plain value; it keeps nothing between calls and takes no lock.
//
// preview(urlString, ref, replacing):
//   - "/…", "~/…" or "file://…" (after trimming) name a local folder: a non-blank reference is refused
//     (invalidRef), a "file://" text that is no plain local file URL is refused (invalidURL); the folder's
//     skill folders and plain files are copied (never its ".git", never links to files) and scanned once,
//     a fingerprint of the candidates becoming the commit value; the copies stop with
//     workspaceLimitExceeded as soon as together they pass the checkout's limits, every path through a
//     link to a folder counted, and the copies and the scan share the preview's one budget of work;
//   - anything else is a remote address: checked (SourceAddress), cloned shallowly by the hardened git
//     runner without a checkout, the reference (when one is asked for) fetched; the tree of that commit (or
//     of the default branch) is listed first and refused with workspaceLimitExceeded when its regular files
//     pass the checkout's limits, so nothing is written for such a tree; otherwise it is checked out in a run
//     that reads no user configuration (GitRunner.hpp), its HEAD read (40 or 64 hexadecimal digits), then
//     scanned.
// `replacing` names an earlier preview that must exist and be readable (else corruptPreview before anything
// is created) and is removed once the new one is stored.
//
// A new preview is built in a hidden folder `.preview-<ID>` under the previews root and moved to `<ID>` only
// once its preview.json is written, so a preview interrupted half-way never shows in the store's listing. Any
// failure after that folder was created removes it (and the published folder, if the removal of the replaced
// preview is what failed), then throws the first error.
//
// Errors: SourcePreviewError (invalidURL, invalidRef, unsupportedHost, credentialsInURL, gitFailed for a
// failed or timed-out run or an unreadable commit, workspaceLimitExceeded, corruptPreview), PlatformError
// (folders, copies, a git program that cannot be started), the copier's errors for a local folder.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "LumarcCore/SkillSources/GitRunner.hpp"
#include "LumarcCore/SkillSources/SourceAddress.hpp"
#include "LumarcCore/SkillSources/SourceCandidateScan.hpp"
#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

class SourcePreviewService {
 public:
  using ParsedSource = lumarc::ParsedSource;

  Path previewsRoot;
  std::set<std::string> allowedHosts;  // lower-case; empty accepts every host
  FileManager fileManager;
  Clock clock;
  UuidGenerator idGenerator;
  std::map<std::string, std::string> gitEnvironment;  // extra variables for every git run
  // Seams for tests: the git program (the system's by default) and the time limits of its runs.
  std::optional<Path> gitProgram;
  GitTimeLimits gitTimeLimits;

  SourcePreviewService(Path previewsRoot, std::set<std::string> allowedHosts, FileManager fileManager,
                       Clock clock = systemNow, UuidGenerator idGenerator = Uuid::random,
                       std::map<std::string, std::string> gitEnvironment = {});

  // Whether `urlString` (trimmed) names a local folder ("/…", "~/…", "file://…") rather than a remote
  // address: the one rule preview() goes by, for callers that word what is about to happen.
  static bool namesLocalFolder(std::string_view urlString);

  ParsedSource parseSource(std::string_view input) const;
  std::optional<std::string> validateRef(const std::optional<std::string>& ref) const;

  SourcePreviewRecord preview(std::string_view urlString,
                              const std::optional<std::string>& ref = std::nullopt,
                              const std::optional<Uuid>& replacing = std::nullopt) const;

  // The candidate scan and the workspace measure it uses (the service's file manager and clock).
  SourcePreviewRecord scan(const Path& checkout, const Uuid& previewID, const std::string& inputURL,
                           const std::optional<ParsedSource>& source, const std::string& commit,
                           const std::optional<std::string>& requestedRef) const;
  WorkspaceUsage workspaceUsage(const Path& folder) const;

  // The runner every git run goes through (gitEnvironment, gitProgram, gitTimeLimits).
  GitRunner gitRunner() const;

  // The commit value of a local preview: SHA-256 of the sorted "path|contentHash" lines joined by "\n",
  // with "\\", "|" and a line feed inside a path or hash escaped by a backslash (so a folder name cannot
  // pass for two candidates).
  static std::string localFingerprint(const std::vector<SourceSkillCandidate>& candidates);

 private:
  SourcePreviewRecord previewRemote(std::string_view urlString, const std::optional<std::string>& ref,
                                    const std::optional<Uuid>& replacing) const;
  SourcePreviewRecord previewLocal(const Path& directory, const std::optional<Uuid>& replacing) const;
  // What copyLocalSkills would copy, counted and sized from listings alone before anything is written:
  // refused at once with the limit passed and the largest file met.
  void measureLocalSkills(const Path& root) const;
  void copyLocalSkills(const Path& root, const Path& checkout, SkillAssetWalkSession& session) const;
  // Hands each entry of a local folder that its checkout copies to `folder` (a skill folder, with its name in
  // the checkout) or `file` (a plain file at the top, with its name and lstat).
  void forEachLocalEntry(const Path& root, const std::function<void(const Path&, const std::string&)>& folder,
                         const std::function<void(const Path&, const std::string&, const FileInfo&)>& file) const;
};

}  // namespace lumarc
