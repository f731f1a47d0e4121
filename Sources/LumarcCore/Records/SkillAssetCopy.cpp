// SkillAssetCopier::copy and write. The copy is built in a private hidden sibling of the destination and moved
// into place only when it is complete: a copy that fails half-way (an unsafe entry deep in the folder, a full
// disk) must not leave a partial skill folder where a host or the executor would take it for the real one,
// nor destroy the folder it was meant to replace.

#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Records/SkillAssetWalk.hpp"
#include "LumarcCore/Support/FolderWriter.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {
namespace {

using Path = std::filesystem::path;

// Until dismissed, removes what the copy created: its private folder and the parent folders it had to make
// (those only while still empty). Failures of the removal are ignored; the error that ended the copy is the
// one the caller needs.
class CreatedItems {
 public:
  explicit CreatedItems(const FileManager& fileManager) : fileManager_(fileManager) {}
  CreatedItems(const CreatedItems&) = delete;
  CreatedItems& operator=(const CreatedItems&) = delete;
  ~CreatedItems() {
    if (dismissed_) return;
    if (staging_) ignoringFailure([&] { fileManager_.removeIfPresent(*staging_); });
    for (const Path& parent : parents_) {  // deepest first
      ignoringFailure([&] {
        if (fileManager_.typeOf(parent) == FileType::directory && fileManager_.listNames(parent).empty()) {
          fileManager_.removeItem(parent);
        }
      });
    }
  }

  void setParents(std::vector<Path> parents) { parents_ = std::move(parents); }
  void setStaging(Path staging) { staging_ = std::move(staging); }
  void dismiss() noexcept { dismissed_ = true; }

 private:
  template <class F>
  static void ignoringFailure(F&& operation) noexcept {
    try {
      operation();
    } catch (...) {  // also a simulated crash: the original exception is already on its way out
    }
  }

  const FileManager& fileManager_;
  std::vector<Path> parents_;
  std::optional<Path> staging_;
  bool dismissed_ = false;
};

std::vector<Path> missingFolders(const FileManager& fileManager, const Path& folder) {
  std::vector<Path> missing;
  for (Path path = folder; fileManager.typeOf(path) == FileType::missing; path = path.parent_path()) {
    missing.push_back(path);
    if (path == path.parent_path()) break;
  }
  return missing;
}

Path hiddenSibling(const Path& parent) {
  std::string name(1, '.');
  name += Uuid::random().string();
  return parent / name;
}

// Builds a folder at `to` through `build`, which fills the fresh hidden sibling it is given, and puts it in
// place: moved there when nothing is at `to`, else swapped with what is there, which is then removed.
template <class Build>
SkillAssetCopyResult buildInPlace(const Path& to, const FileManager& fileManager, Durability durability,
                                  Build&& build) {
  const Path destination = FileManager::standardize(to);
  const Path parent = destination.parent_path();
  CreatedItems created(fileManager);
  created.setParents(missingFolders(fileManager, parent));
  fileManager.createDirectories(parent);
  const Path staging = hiddenSibling(parent);
  created.setStaging(staging);
  fileManager.createDirectory(staging, 0755, durability);

  SkillAssetCopyResult result = build(staging);

  if (fileManager.typeOf(destination) == FileType::missing) {
    fileManager.moveNoReplace(staging, destination, durability);
    created.dismiss();
    return result;
  }
  // Replace the old destination only now that the copy is complete: set it aside, move the copy in, then
  // remove it. A link there is set aside and removed as a link, never followed.
  const Path displaced = hiddenSibling(parent);
  fileManager.moveNoReplace(destination, displaced, durability);
  try {
    fileManager.moveNoReplace(staging, destination, durability);
  } catch (...) {
    try {
      fileManager.moveNoReplace(displaced, destination, durability);
    } catch (...) {  // the error of the failed move is the one to report
    }
    throw;
  }
  created.dismiss();
  try {
    fileManager.removeItem(displaced);
  } catch (const PlatformError&) {
    // The new copy is in place and complete; an old folder that cannot be removed (a read-only subfolder)
    // stays behind under its hidden name rather than turning a finished copy into a reported failure.
  }
  return result;
}

}  // namespace

SkillAssetCopyResult SkillAssetCopier::copy(const Path& from, const Path& to, const FileManager& fileManager,
                                            const SkillAssetWalkLimits& limits, Durability durability,
                                            SkillAssetWalkSession* session) {
  const SkillAssetRoot root = openSkillFolder(from);
  const Path& source = root.path;
  const Path resolvedDestination = FileManager::resolve(to);
  if (resolvedDestination.native() == source.native() ||
      FileManager::isStrictlyInside(resolvedDestination, source) ||
      FileManager::isStrictlyInside(source, resolvedDestination)) {
    throw SkillAssetCopyError(to.string(), std::string(SkillAssetCopyError::destinationInsideSource));
  }

  return buildInPlace(to, fileManager, durability, [&](const Path& staging) {
    std::vector<SkillAssetHashEntry> entries;
    std::vector<SkillAssetFile> files;
    std::int64_t total = 0;
    walkSkillFolder(
        root,
        {[&](const std::string& relativePath) {
           fileManager.createDirectories(staging / relativePath, 0755, durability);
         },
         [&](const SkillAssetWalkFile& file) {
           SkillAssetFileReader& reader = file.reader();
           if (session != nullptr) session->chargeBytes(reader.size());
           // Copied while hashed, a piece at a time: what is held does not depend on the file's size.
           Sha256 hasher;
           std::int64_t bytes = 0;
           fileManager.writeNewFileFrom(
               staging / file.relativePath,
               [&](const ByteSink& sink) {
                 bytes = reader.stream([&](std::string_view piece) {
                   hasher.update(piece);
                   sink(piece);
                 });
               },
               file.mode, durability);  // exact bits
           entries.push_back({file.relativePath, file.mode, hasher.finishHex()});
           files.push_back({file.relativePath, entries.back().sha256, (file.mode & 0111) != 0, bytes});
           total += bytes;
         }},
        limits, session);
    return SkillAssetCopyResult(std::move(files), hashManifest(std::move(entries)), total);
  });
}

SkillAssetCopyResult SkillAssetCopier::write(const SkillAssetCollection& collection, const Path& to,
                                             const FileManager& fileManager, Durability durability) {
  return buildInPlace(to, fileManager, durability, [&](const Path& staging) {
    // The private folder was just made: its files are written through one descriptor of it.
    const FolderWriter writer(fileManager, staging);
    for (const std::string& folder : collection.folders) writer.createDirectory(folder, 0755, durability);
    for (const SkillAssetFileRecord& file : collection.files) {
      writer.writeNewFile(file.relativePath, file.content, file.mode, durability);  // exact bits
    }
    return collection.analysis;
  });
}

}  // namespace lumarc
