#include "LumarcCore/SkillSources/SourcePreview.hpp"

#include <uriparser/Uri.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/SkillSources/SourcePreviewStore.hpp"
#include "LumarcCore/SkillSources/SourceWorkspaceBudget.hpp"
#include "LumarcCore/Support/PathRemovalGuard.hpp"
#include "LumarcCore/Support/PercentDecoding.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

constexpr std::string_view kSkillDocument = "SKILL.md";

// The folder a "file://" text names, or nothing when it is not a plain local file URL (a host other than
// "localhost", a query or fragment, no path, an escaped NUL).
std::optional<Path> localFileURLPath(const std::string& text) {
  UriUriA uri{};
  const char* errorPosition = nullptr;
  if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorPosition) != URI_SUCCESS) {
    uriFreeUriMembersA(&uri);
    return std::nullopt;
  }
  auto textOf = [](const UriTextRangeA& range) {
    return range.first == nullptr ? std::string() : std::string(range.first, range.afterLast);
  };
  const std::string host = text::asciiLowercased(textOf(uri.hostText));
  const bool plain = uri.query.first == nullptr && uri.fragment.first == nullptr &&
                     uri.userInfo.first == nullptr && uri.portText.first == nullptr &&
                     (host.empty() || host == "localhost");
  std::string rawPath;
  for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr; segment = segment->next) {
    rawPath.append("/").append(textOf(segment->text));
  }
  uriFreeUriMembersA(&uri);
  if (!plain || rawPath.empty()) return std::nullopt;
  const std::string path = text::percentDecoded(rawPath);
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return Path(path);
}

// A backslash, "|" and a line feed are escaped with a backslash, so that every line of the fingerprint
// splits into exactly one path and one hash and no set of candidates can be spelt as another. Names without
// those characters keep the text, and so the commit value, they always had.
std::string fingerprintField(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == '|') {
      escaped.push_back('\\');
      escaped.push_back(c);
    } else if (c == '\n') {
      escaped.append("\\n");
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

bool isBlank(const std::optional<std::string>& text) {
  return !text || text::trimWhitespaceAndNewlines(*text).empty();
}

}  // namespace

SourcePreviewService::SourcePreviewService(Path previewsRoot, std::set<std::string> allowedHosts,
                                           FileManager fileManager, Clock clock, UuidGenerator idGenerator,
                                           std::map<std::string, std::string> gitEnvironment)
    : previewsRoot(std::move(previewsRoot)),
      allowedHosts(std::move(allowedHosts)),
      fileManager(std::move(fileManager)),
      clock(clock ? std::move(clock) : Clock(systemNow)),
      idGenerator(idGenerator ? std::move(idGenerator) : UuidGenerator(Uuid::random)),
      gitEnvironment(std::move(gitEnvironment)) {}

SourcePreviewService::ParsedSource SourcePreviewService::parseSource(std::string_view input) const {
  return SourceAddress::parse(input, allowedHosts);
}

std::optional<std::string> SourcePreviewService::validateRef(const std::optional<std::string>& ref) const {
  return SourceAddress::validateRef(ref);
}

SourcePreviewRecord SourcePreviewService::scan(const Path& checkout, const Uuid& previewID,
                                               const std::string& inputURL,
                                               const std::optional<ParsedSource>& source,
                                               const std::string& commit,
                                               const std::optional<std::string>& requestedRef) const {
  return SourceCandidateScan(fileManager, clock)
      .scan(checkout, previewID, inputURL, source, commit, requestedRef);
}

WorkspaceUsage SourcePreviewService::workspaceUsage(const Path& folder) const {
  return SourceCandidateScan(fileManager, clock).workspaceUsage(folder);
}

GitRunner SourcePreviewService::gitRunner() const {
  return GitRunner(gitEnvironment, gitProgram, gitTimeLimits);
}

std::string SourcePreviewService::localFingerprint(const std::vector<SourceSkillCandidate>& candidates) {
  std::vector<std::string> lines;
  lines.reserve(candidates.size());
  for (const SourceSkillCandidate& candidate : candidates)
    lines.push_back(fingerprintField(candidate.path) + "|" + fingerprintField(candidate.contentHash));
  std::sort(lines.begin(), lines.end(), text::Less());
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += "\n";
    joined += lines[i];
  }
  return Sha256::hex(joined);
}

bool SourcePreviewService::namesLocalFolder(std::string_view urlString) {
  const std::string trimmed = text::trimWhitespaceAndNewlines(urlString);
  return trimmed.starts_with("/") || trimmed.starts_with("~/") || trimmed.starts_with("file://");
}

SourcePreviewRecord SourcePreviewService::preview(std::string_view urlString,
                                                  const std::optional<std::string>& ref,
                                                  const std::optional<Uuid>& replacing) const {
  if (!namesLocalFolder(urlString)) return previewRemote(urlString, ref, replacing);
  const std::string trimmed = text::trimWhitespaceAndNewlines(urlString);
  const bool isFileURL = trimmed.starts_with("file://");
  if (!isBlank(ref)) throw SourcePreviewError::invalidRef(*ref);
  Path directory;
  if (isFileURL) {
    const std::optional<Path> path = localFileURLPath(trimmed);
    if (!path) throw SourcePreviewError::invalidURL(trimmed);
    directory = *path;
  } else if (trimmed.starts_with("~/")) {
    directory = LumarcRuntimePaths::homeDirectory() / trimmed.substr(2);
  } else {
    directory = Path(trimmed);
  }
  return previewLocal(directory, replacing);
}

SourcePreviewRecord SourcePreviewService::previewRemote(std::string_view urlString,
                                                        const std::optional<std::string>& ref,
                                                        const std::optional<Uuid>& replacing) const {
  const ParsedSource source = parseSource(urlString);
  const std::optional<std::string> requestedRef = validateRef(ref);
  const Uuid id = idGenerator();
  const SourcePreviewStore store(previewsRoot, fileManager);
  if (replacing) {
    if (*replacing == id) throw SourcePreviewError::corruptPreview(id.string());
    store.load(*replacing);
  }

  const Path staged = previewsRoot / (".preview-" + id.string());
  const Path checkout = staged / SourcePreviewStore::checkoutFolderName;
  fileManager.createDirectories(checkout);
  PathRemovalGuard guard(fileManager, staged);

  const GitRunner git = gitRunner();
  auto require = [](const GitRunResult& result) {
    if (!result.succeeded()) throw SourcePreviewError::gitFailed(GitRunner::trimmedGitMessage(result.output));
  };
  // Nothing is checked out before the tree it would write is known to be within the preview's limits: a
  // small repository can name a million files. With a reference, only that commit is ever checked out.
  require(git.clone(source.cloneURL, checkout, false));
  std::string revision = "HEAD";
  if (requestedRef) {
    require(git.fetch(checkout, *requestedRef));
    revision = "FETCH_HEAD";
  }
  const GitRunResult listing = git.listTree(checkout, revision);
  require(listing);
  const GitRunner::TreeSize tree =
      GitRunner::treeSize(listing, SourceCandidateScan::maxFiles, SourceCandidateScan::maxBytes);
  if (!tree.withinLimits) throw workspaceLimitError(tree.files, tree.bytes);
  require(git.checkoutRevision(checkout, revision));
  const GitRunResult head = git.revParseHead(checkout);
  require(head);
  const std::string commit = text::trimWhitespaceAndNewlines(head.standardOutput);
  if (!GitRunner::isCommitID(commit))
    throw SourcePreviewError::gitFailed(GitRunner::trimmedGitMessage(head.output));

  SourcePreviewRecord record = scan(checkout, id, std::string(urlString), source, commit, requestedRef);
  record.workspacePath =
      (FileManager::resolve(previewsRoot) / id.string() / SourcePreviewStore::checkoutFolderName).string();
  store.publish(record, staged);
  guard.moved(store.previewFolder(id));
  if (replacing) store.remove(*replacing);
  guard.dismiss();
  return record;
}

void SourcePreviewService::forEachLocalEntry(
    const Path& root, const std::function<void(const Path&, const std::string&)>& folder,
    const std::function<void(const Path&, const std::string&, const FileInfo&)>& file) const {
  if (fileManager.statInfo(root / kSkillDocument).type != FileType::missing) {
    folder(root, root.filename().string());
    return;
  }
  for (const std::string& name : fileManager.listNames(root)) {
    if (name == ".git") continue;
    const Path entry = root / name;
    const FileType target = fileManager.statInfo(entry).type;
    if (target == FileType::missing) continue;
    if (target == FileType::directory) {
      folder(entry, name);
    } else if (FileManager::resolve(entry) == entry) {
      const FileInfo info = fileManager.lstatInfo(entry);
      if (info.type == FileType::regular) file(entry, name, info);
    }
  }
}

// A source of a hundred thousand small files would otherwise be copied, each file synced, up to the limit
// before it is refused; counted from the listings, it is refused before the preview writes anything.
void SourcePreviewService::measureLocalSkills(const Path& root) const {
  WorkspaceBudget budget;
  forEachLocalEntry(
      root, [&](const Path& folder, const std::string& name) { budget.measureSkillFolder(folder, name); },
      [&](const Path&, const std::string& name, const FileInfo& info) { budget.chargeFile(info.size, name); });
}

// The copies together make the checkout, so they share its limits: copying stops once the scan would refuse
// the checkout, before links to folders inside a copied folder multiply its files on disk (the source may
// have grown since it was measured).
void SourcePreviewService::copyLocalSkills(const Path& root, const Path& checkout,
                                           SkillAssetWalkSession& session) const {
  const FileManager copierFileManager;
  WorkspaceBudget budget;
  forEachLocalEntry(
      root,
      [&](const Path& folder, const std::string& name) {
        budget.copySkillFolder(folder, checkout / name, copierFileManager, &session);
      },
      [&](const Path& entry, const std::string& name, const FileInfo& info) {
        budget.chargeFile(info.size, name, &session);
        fileManager.copyFile(entry, checkout / name);
      });
}

SourcePreviewRecord SourcePreviewService::previewLocal(const Path& directory,
                                                       const std::optional<Uuid>& replacing) const {
  const Path root = FileManager::resolve(directory);
  const Uuid id = idGenerator();
  const SourcePreviewStore store(previewsRoot, fileManager);
  if (replacing) store.load(*replacing);

  const Path resolvedPreviews = FileManager::resolve(previewsRoot);
  const Path finalCheckout = resolvedPreviews / id.string() / SourcePreviewStore::checkoutFolderName;
  const Path staged = previewsRoot / (".preview-" + id.string());
  const Path checkout = staged / SourcePreviewStore::checkoutFolderName;
  // Copying a folder that holds the preview cache would copy the cache into itself.
  if (FileManager::isSameOrInside(finalCheckout, root) ||
      FileManager::isSameOrInside(
          resolvedPreviews / staged.filename() / SourcePreviewStore::checkoutFolderName, root)) {
    throw SourcePreviewError::invalidURL(root.string());
  }

  measureLocalSkills(root);
  fileManager.createDirectories(checkout);
  PathRemovalGuard guard(fileManager, staged);
  // The copies and the scan are one preview's work, within one budget.
  SkillAssetWalkSession session = previewWorkSession();
  copyLocalSkills(root, checkout, session);

  // The commit of a local preview is a fingerprint of its candidates, and the commit is the only thing that
  // takes no part in finding them: one scan gives both, instead of hashing every copied skill a second time.
  SourcePreviewRecord record =
      SourceCandidateScan(fileManager, clock)
          .scan(checkout, id, root.string(), std::nullopt, "local", std::nullopt, &session);
  record.resolvedCommit = localFingerprint(record.candidates);
  record.workspacePath = finalCheckout.string();
  store.publish(record, staged);
  guard.moved(store.previewFolder(id));
  if (replacing) store.remove(*replacing);
  guard.dismiss();
  return record;
}

}  // namespace lumarc
