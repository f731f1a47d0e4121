// The two walks of the candidate scan over a checkout: the measure of its size and the search for candidate
// folders. Both read through descriptors from the checkout down and know each folder's real path from its
// parent's, so their cost grows with the number of folders rather than with their depth; only a symbolic link
// is resolved, from where it stands.

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "LumarcCore/SkillSources/SourceCandidateScan.hpp"
#include "LumarcCore/Support/DirectoryHandle.hpp"
#include "LumarcCore/Support/PathResolver.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

namespace lumarc {

WorkspaceUsage SourceCandidateScan::workspaceUsage(const Path& folder, SkillAssetWalkSession* session) const {
  WorkspaceUsage usage;
  std::optional<DirectoryHandle> root;
  try {
    root.emplace(DirectoryHandle::open(folder));
  } catch (const PlatformError&) {
    return usage;  // the walk of the scan opens it again and reports the failure
  }
  std::vector<FolderBelow> pending = {{{}, root->info()}};
  while (!pending.empty()) {
    const FolderBelow next = std::move(pending.back());
    pending.pop_back();
    std::optional<DirectoryHandle> directory;
    std::vector<std::string> names;
    try {
      directory.emplace(DirectoryHandle::openBelow(*root, next));
      names = directory->names();
    } catch (const PlatformError&) {
      continue;  // likewise
    }
    for (const std::string& name : names) {
      if (session != nullptr) session->chargePath();
      const FileInfo info = directory->entryInfo(name);
      if (info.type == FileType::regular) {
        usage.files += 1;
        usage.bytes += info.size;
        if (info.size > usage.largestFileBytes) {
          const std::string below = next.relativePath();
          usage.largestFile = below.empty() ? name : below + "/" + name;
          usage.largestFileBytes = info.size;
        }
        if (usage.files > maxFiles || usage.bytes > maxBytes) return usage;
      } else if (info.type == FileType::directory && !(next.real.empty() && name == gitFolder)) {
        pending.push_back(next.child(name, info));
      }
    }
  }
  return usage;
}

// Depth first from the root, the last name of a folder first; each real folder once, however many links lead
// to it, under the route met first. A folder's real path is its parent's and its name; only a link is
// resolved, from where it stands.
std::vector<SourceSkillCandidate> SourceCandidateScan::findCandidates(const Path& root,
                                                                      const std::string& namespaceText,
                                                                      SkillAssetWalkSession& session) const {
  struct Pending {
    FolderBelow folder;
    std::string relativePath;  // the names as listed, through links
    std::string slug;
  };
  const DirectoryHandle top = DirectoryHandle::open(root);
  const std::vector<std::string> rootComponents = text::splitDroppingEmpty(root.native(), '/');
  std::vector<SourceSkillCandidate> candidates;
  std::set<std::string> visited;
  std::vector<Pending> pending = {{{{}, top.info()}, "", root.filename().string()}};
  while (!pending.empty()) {
    const Pending next = std::move(pending.back());
    pending.pop_back();
    if (!visited.insert(next.folder.relativePath()).second) continue;
    session.chargePath();
    const DirectoryHandle directory = DirectoryHandle::openBelow(top, next.folder);
    std::vector<std::string> names = directory.names();
    std::sort(names.begin(), names.end(), text::Less());

    const auto resolveLink = [&](const std::string& name) {
      PathResolver resolver(directory.duplicate(), next.folder.from(rootComponents));
      const int error = resolver.follow(name);
      return std::make_pair(error, std::move(resolver));
    };
    if (std::find(names.begin(), names.end(), skillDocument) != names.end()) {
      const FileInfo document = directory.entryInfo(std::string(skillDocument));
      const bool exists = document.type == FileType::symlink
                              ? resolveLink(std::string(skillDocument)).first == 0
                              : document.type != FileType::missing;
      if (exists) {
        candidates.push_back(
            candidateAt(root, directory.path(), next.relativePath, next.slug, namespaceText, session));
      }
    }

    for (const std::string& name : names) {
      if (name == gitFolder || !text::isValidUtf8(name)) continue;
      const std::string childPath = next.relativePath.empty() ? name : next.relativePath + "/" + name;
      const FileInfo info = directory.entryInfo(name);
      if (info.type == FileType::directory) {
        pending.push_back({next.folder.child(name, info), childPath, name});
      } else if (info.type == FileType::symlink) {
        auto [error, resolver] = resolveLink(name);
        if (error != 0 || resolver.info().type != FileType::directory) continue;
        std::optional<std::vector<std::string>> real = resolver.below(rootComponents);
        if (real) pending.push_back({{*std::move(real), resolver.info()}, childPath, name});
      }
    }
  }
  return candidates;
}

}  // namespace lumarc
