#include "LumarcCore/Records/SkillAssetWalk.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Fs.hpp"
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

// Folders on the current chain from the root (resolved paths): entering one of them again is a cycle.
class Ancestors {
 public:
  bool contains(const std::string& path) const {
    return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
  }
  void push(std::string path) { paths_.push_back(std::move(path)); }
  void pop() { paths_.pop_back(); }

 private:
  std::vector<std::string> paths_;
};

// What the walk has met so far, every path counted, against the caller's limits.
class Tally {
 public:
  explicit Tally(const SkillAssetWalkLimits& limits) : limits_(limits) {}

  void addFolder() {
    ++folders_;
    checkLimits();
  }
  void addFile(std::int64_t size) {
    ++files_;
    bytes_ += std::max<std::int64_t>(size, 0);
    checkLimits();
  }

 private:
  static bool passes(std::int64_t count, const std::optional<std::int64_t>& limit) {
    return limit && count > *limit;
  }
  void checkLimits() const {
    if (passes(files_, limits_.maxFiles) || passes(bytes_, limits_.maxBytes) ||
        passes(folders_, limits_.maxFolders)) {
      throw SkillAssetLimitExceeded(files_, bytes_, folders_);
    }
  }

  const SkillAssetWalkLimits& limits_;
  std::int64_t files_ = 0;
  std::int64_t bytes_ = 0;
  std::int64_t folders_ = 0;
};

struct Walker {
  const Path& root;
  const FileManager& fileManager;
  const SkillAssetWalkCallbacks& callbacks;
  Tally tally;
  Ancestors ancestors;

  // `folder` is resolved already: the root by its caller, every other folder by visit().
  void walk(const Path& folder, const std::string& relativePath) {
    if (ancestors.contains(folder.native())) refuse(relativePath, SkillAssetCopyError::linkCycle);
    ancestors.push(folder.native());

    std::vector<std::string> names = fileManager.listNames(folder);
    std::stable_sort(names.begin(), names.end(), text::Less{});
    for (const std::string& name : names) {
      const std::string childPath = relativePath.empty() ? name : relativePath + "/" + name;
      visit(folder / name, childPath, name);
    }
    ancestors.pop();
  }

  void visit(const Path& entry, const std::string& relativePath, std::string_view name) {
    if (!text::isValidUtf8(name)) refuse(relativePath, SkillAssetCopyError::regularFilesOnly);

    // `entry` lies in a resolved folder inside the root, so only a link needs resolving and the bounds check.
    Path resolved = entry;
    FileInfo info = fileManager.lstatInfo(entry);
    if (info.type == FileType::symlink) {
      resolved = FileManager::resolve(entry);
      if (!FileManager::isSameOrInside(resolved, root))
        refuse(relativePath, SkillAssetCopyError::linkEscapesRoot);
      info = fileManager.statInfo(resolved);
    }
    switch (info.type) {
      case FileType::missing:
        refuse(relativePath, SkillAssetCopyError::linkTargetMissing);
      case FileType::directory:
        tally.addFolder();
        if (callbacks.onDirectory) callbacks.onDirectory(relativePath);
        walk(resolved, relativePath);
        return;
      case FileType::regular:
        break;
      case FileType::symlink:
      case FileType::other:
        refuse(relativePath, SkillAssetCopyError::regularFilesOnly);
    }

    std::optional<SkillAssetFileReader> reader = SkillAssetFileReader::open(resolved);
    if (!reader) refuse(relativePath, SkillAssetCopyError::regularFilesOnly);
    tally.addFile(reader->size());
    const auto mode = static_cast<std::uint16_t>(reader->permissions() & 0777);
    callbacks.onFile(SkillAssetWalkFile{relativePath, *reader, mode});
  }
};

}  // namespace

Path resolveSkillFolder(const Path& folder, const FileManager& fileManager) {
  Path resolved = FileManager::resolve(folder);
  if (fileManager.statInfo(resolved).type != FileType::directory) {
    throw DeploymentError::skillSourceMissing(resolved.string());
  }
  return resolved;
}

void walkSkillFolder(const Path& root, const FileManager& fileManager,
                     const SkillAssetWalkCallbacks& callbacks, const SkillAssetWalkLimits& limits) {
  Walker walker{root, fileManager, callbacks, Tally(limits), {}};
  walker.walk(root, "");
}

}  // namespace lumarc
