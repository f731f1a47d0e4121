#include "LumarcCore/Records/SkillAssetWalk.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/PathResolver.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

using Path = std::filesystem::path;

// A name that is not valid UTF-8 cannot be recorded as a manifest path; name it in the error with the invalid
// bytes replaced, so that the message stays displayable.
std::string displayable(std::string_view path) {
  return text::isValidUtf8(path) ? std::string(path) : text::encode(text::decode(path));
}

[[noreturn]] void refuse(std::string_view relativePath, std::string_view reason) {
  throw SkillAssetCopyError(relativePath.empty() ? std::string(".") : displayable(relativePath),
                            std::string(reason));
}

// What the walk has met so far, every path counted, against the caller's limits and the session's budget.
class Tally {
 public:
  Tally(const SkillAssetWalkLimits& limits, SkillAssetWalkSession* session)
      : limits_(limits), session_(session) {}

  void addFolder() {
    ++folders_;
    checkLimits();
  }
  void addFile(std::int64_t size, const std::string& relativePath) {
    ++files_;
    bytes_ += std::max<std::int64_t>(size, 0);
    // Only while limits are set: the walks without any pay nothing for it.
    if (limited() && (largestFile_.empty() || size > largestFileBytes_)) {
      largestFile_ = relativePath;
      largestFileBytes_ = size;
    }
    checkLimits();
  }

 private:
  static bool passes(std::int64_t count, const std::optional<std::int64_t>& limit) {
    return limit && count > *limit;
  }
  bool limited() const noexcept { return limits_.maxFiles || limits_.maxBytes || limits_.maxFolders; }
  void checkLimits() const {
    if (passes(files_, limits_.maxFiles) || passes(bytes_, limits_.maxBytes) ||
        passes(folders_, limits_.maxFolders)) {
      throw SkillAssetLimitExceeded(files_, bytes_, folders_, largestFile_, largestFileBytes_);
    }
    if (session_ != nullptr) session_->chargePath();
  }

  const SkillAssetWalkLimits& limits_;
  SkillAssetWalkSession* session_;
  std::int64_t files_ = 0;
  std::int64_t bytes_ = 0;
  std::int64_t folders_ = 0;
  std::string largestFile_;
  std::int64_t largestFileBytes_ = 0;
};

// A folder of the walk: where it lies below the root and, while it is being read, an open handle. The handle
// is let go while a subfolder is walked (one descriptor per level would run out on a deep tree) and opened
// again afterwards.
struct Folder {
  FolderBelow below;
  std::optional<DirectoryHandle> handle;
};

Folder folderOf(DirectoryHandle handle, std::vector<std::string> real) {
  FolderBelow below{std::move(real), handle.info()};
  return Folder{std::move(below), std::move(handle)};
}

struct Walker {
  const SkillAssetRoot& root;
  const SkillAssetWalkCallbacks& callbacks;
  Tally tally;
  std::vector<std::string> ancestors;  // real paths of the folders on the current chain from the root

  void walk(Folder& folder, const std::string& relativePath) {
    const std::string realPath = folder.below.relativePath();
    if (std::find(ancestors.begin(), ancestors.end(), realPath) != ancestors.end()) {
      refuse(relativePath, SkillAssetCopyError::linkCycle);
    }
    ancestors.push_back(realPath);
    std::vector<std::string> names = handleOf(folder).names();
    std::stable_sort(names.begin(), names.end(), text::Less{});
    for (const std::string& name : names) {
      visit(folder, name, relativePath.empty() ? name : relativePath + "/" + name);
    }
    ancestors.pop_back();
  }

  DirectoryHandle& handleOf(Folder& folder) const {
    if (!folder.handle) folder.handle.emplace(DirectoryHandle::openBelow(root.handle, folder.below));
    return *folder.handle;
  }

  void visit(Folder& folder, const std::string& name, const std::string& relativePath) {
    if (!text::isValidUtf8(name)) refuse(relativePath, SkillAssetCopyError::regularFilesOnly);
    DirectoryHandle& handle = handleOf(folder);
    const FileInfo info = handle.entryInfo(name);
    switch (info.type) {
      case FileType::missing:  // gone since the listing
        refuse(relativePath, SkillAssetCopyError::linkTargetMissing);
      case FileType::directory: {
        DirectoryHandle opened = handle.openFolder(name);
        Folder child{folder.below.child(name, opened.info()), std::move(opened)};
        enter(folder, child, relativePath);
        return;
      }
      case FileType::regular:
        yield(handle.descriptor(), name, handle.path() / name, info, relativePath);
        return;
      case FileType::symlink:
        followLink(folder, name, relativePath);
        return;
      case FileType::other:
        refuse(relativePath, SkillAssetCopyError::regularFilesOnly);
    }
  }

  // The link is resolved from its own folder before anything behind it is opened, and what is opened is what
  // the resolution reached.
  void followLink(Folder& folder, const std::string& name, const std::string& relativePath) {
    const DirectoryHandle& handle = handleOf(folder);
    PathResolver resolver(handle.duplicate(), folder.below.from(root.components));
    if (const int error = resolver.follow(name); error != 0) {
      // A link that leads nowhere (dangling, looping) has no target; one whose resolution cannot be completed
      // cannot be shown to stay inside.
      refuse(relativePath, PathResolver::leadsNowhere(error) || error == ELOOP
                               ? SkillAssetCopyError::linkTargetMissing
                               : SkillAssetCopyError::linkEscapesRoot);
    }
    std::optional<std::vector<std::string>> real = resolver.below(root.components);
    if (!real) refuse(relativePath, SkillAssetCopyError::linkEscapesRoot);
    switch (resolver.info().type) {
      case FileType::directory: {
        Folder child = folderOf(DirectoryHandle::open(resolver), *std::move(real));
        enter(folder, child, relativePath);
        return;
      }
      case FileType::regular:
        yield(resolver.folderDescriptor(), resolver.components().back(), resolver.path(), resolver.info(),
              relativePath);
        return;
      default:
        refuse(relativePath, SkillAssetCopyError::regularFilesOnly);
    }
  }

  void enter(Folder& parent, Folder& child, const std::string& relativePath) {
    tally.addFolder();
    if (callbacks.onDirectory) callbacks.onDirectory(relativePath);
    const Path parentPath = handleOf(parent).path();
    parent.handle.reset();
    walk(child, relativePath);
    // Climbing back by ".." costs one step however deep the tree; a folder entered through a link has
    // another parent, and its parent is opened again from the root when next needed.
    if (child.handle) parent.handle = child.handle->openParent(parentPath, parent.below.identity);
  }

  void yield(int folderDescriptor, const std::string& name, const Path& path, const FileInfo& info,
             const std::string& relativePath) {
    tally.addFile(info.size, relativePath);
    callbacks.onFile(SkillAssetWalkFile(relativePath, info, folderDescriptor, name, path));
  }
};

}  // namespace

SkillAssetRoot openSkillFolder(const Path& folder) {
  PathResolver resolver;
  const int error = resolver.followPath(std::filesystem::absolute(folder).native());
  if (error != 0 || resolver.info().type != FileType::directory) {
    Path shown;
    try {
      shown = FileManager::resolve(folder);
    } catch (const PlatformError&) {
      shown = FileManager::standardize(folder);
    }
    throw DeploymentError::skillSourceMissing(shown.string());
  }
  return SkillAssetRoot{resolver.path(), resolver.components(), DirectoryHandle::open(resolver)};
}

void walkSkillFolder(const SkillAssetRoot& root, const SkillAssetWalkCallbacks& callbacks,
                     const SkillAssetWalkLimits& limits, SkillAssetWalkSession* session) {
  Walker walker{root, callbacks, Tally(limits, session), {}};
  Folder top{FolderBelow{{}, root.handle.info()}, std::nullopt};
  walker.walk(top, "");
}

SkillAssetFileReader& SkillAssetWalkFile::reader() const {
  if (!reader_) {
    reader_ = SkillAssetFileReader::openAt(folderDescriptor_, name_, path_);
    // A link or anything else put in its place since the walk looked is not read.
    if (!reader_ || reader_->info().device != info.device || reader_->info().inode != info.inode) {
      reader_.reset();
      refuse(relativePath, SkillAssetCopyError::regularFilesOnly);
    }
  }
  return *reader_;
}

SkillAssetFileReader SkillAssetWalkFile::takeReader() const {
  reader();
  SkillAssetFileReader taken = *std::move(reader_);
  reader_.reset();
  return taken;
}

SkillAssetDigest digestOf(const SkillAssetWalkFile& file, SkillAssetWalkSession* session) {
  if (session != nullptr) {
    if (std::optional<SkillAssetDigest> known = session->knownDigest(file.info)) return *std::move(known);
    return session->digest(file.reader());
  }
  Sha256 hasher;
  const std::int64_t bytes = file.reader().stream([&](std::string_view chunk) { hasher.update(chunk); });
  return SkillAssetDigest{hasher.finishHex(), bytes};
}

}  // namespace lumarc
