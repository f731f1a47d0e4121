#pragma once

// The one walk of a skill folder behind SkillAssetCopier's copy, analysis and collection (internal to the
// copier; other components call SkillAssetCopier). Rules, refusals and order are those documented in
// SkillAssetCopier.hpp: entries sorted per folder by text::compare, depth first, links followed only inside
// the root, the first fault ends the walk with SkillAssetCopyError, and whatever the callbacks did before it
// stays done (the copier builds its copy in a private folder for that reason). Limits, when given, end the
// walk with SkillAssetLimitExceeded before the entry that passes one reaches a callback; a session, when
// given, is charged for every path the walk visits (SkillAssetWalkSession.hpp).
//
// The walk reads through descriptors from the root down: each entry is examined with fstatat in its folder
// and opened there with O_NOFOLLOW, and a symbolic link is resolved component by component from where it
// stands (PathResolver) before anything behind it is opened. What is checked is what is read, however long
// the path a link leads through.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Records/SkillAssetWalkSession.hpp"
#include "LumarcCore/Support/DirectoryHandle.hpp"
#include "LumarcCore/Support/SkillAssetFileReader.hpp"
#include "LumarcCore/Support/WorkerPool.hpp"

namespace lumarc {

// A regular file the walk reached, not yet opened: a digest the session already holds needs no read at all.
class SkillAssetWalkFile {
 public:
  SkillAssetWalkFile(const std::string& relativePath, const FileInfo& info, int folderDescriptor,
                     const std::string& name, const std::filesystem::path& path)
      : relativePath(relativePath),
        info(info),
        mode(static_cast<std::uint16_t>(info.permissions & 0777)),
        folderDescriptor_(folderDescriptor),
        name_(name),
        path_(path) {}

  const std::string& relativePath;
  const FileInfo& info;  // lstat of the file where the walk met it
  std::uint16_t mode;    // permissions & 0777

  // Opens the file on first use, without following a link, and only when it is still that regular file
  // (else SkillAssetCopyError "仅允许普通文件"); read it whole or stream it.
  SkillAssetFileReader& reader() const;
  // The reader, opened as reader() opens it, for the caller to keep beyond the callback.
  SkillAssetFileReader takeReader() const;

 private:
  int folderDescriptor_;
  const std::string& name_;
  const std::filesystem::path& path_;
  mutable std::optional<SkillAssetFileReader> reader_;
};

struct SkillAssetWalkCallbacks {
  std::function<void(const std::string& relativePath)> onDirectory;  // may be empty
  std::function<void(const SkillAssetWalkFile& file)> onFile;
};

// A skill folder ready to be walked: its real path (no links), as text and as components, and a handle on it.
struct SkillAssetRoot {
  std::filesystem::path path;
  std::vector<std::string> components;
  DirectoryHandle handle;
};

// Resolves `folder` and opens it; throws DeploymentError::skillSourceMissing with the resolved path when it
// is not an existing folder.
SkillAssetRoot openSkillFolder(const std::filesystem::path& folder);

void walkSkillFolder(const SkillAssetRoot& root, const SkillAssetWalkCallbacks& callbacks,
                     const SkillAssetWalkLimits& limits = {}, SkillAssetWalkSession* session = nullptr);

// Walks the folder without a session and hashes its files on `pool`'s threads (started only once the folder
// passes a megabyte; at most a few hundred files held open, so what is hashed is what the walk checked),
// handing each file's path, mode and digest to `record` in walk order once the walk is done. A fault of the
// walk is thrown only once the files before it are hashed, so the error is the one a walk in one thread would
// have met first.
void hashSkillFolderInParallel(
    const SkillAssetRoot& root, const SkillAssetWalkLimits& limits, const WorkerPool& pool,
    const std::function<void(const std::string& relativePath, std::uint16_t mode, const SkillAssetDigest& digest)>&
        record);

// The SHA-256 and size of a walked file: the session's when it has read the same file before, else read now.
SkillAssetDigest digestOf(const SkillAssetWalkFile& file, SkillAssetWalkSession* session);

}  // namespace lumarc
