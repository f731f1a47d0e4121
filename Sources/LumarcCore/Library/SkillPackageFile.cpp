/*
 * Lists, locates and previews the files attached to a skill package. Listing and locating both
 * start from the standardized package root and test paths relative to it, so one exclusion rule
 * serves both. A listing walks the folder recursively and returns sorted records, while a lookup
 * validates a single requested path and returns its location. Preview goes through that lookup
 * first, then reads a bounded prefix and classifies its bytes.
 */
#include "LumarcCore/Library/SkillPackageFile.hpp"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

std::string SkillPackageFile::name() const {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SkillPackageFile::directory() const {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

SkillPackageError::SkillPackageError(Case kind)
    : LumarcCodedError("SKILL_FILE_LIMIT_EXCEEDED", ""), kind_(kind) {}

SkillFilePreview classifyPreviewBytes(std::string bytes, std::uint64_t limit) {
  // Size is tested first because a prefix cut at limit + 1 bytes can end inside a multi-byte
  // character, which the UTF-8 test would report as unsupported.
  if (bytes.size() > limit) return SkillFilePreview::tooLarge();
  if (bytes.find('\0') != std::string::npos) return SkillFilePreview::unsupported();
  if (!text::isValidUtf8(bytes)) return SkillFilePreview::unsupported();
  // Scalars below U+0020 are single bytes in UTF-8 and never occur inside a longer sequence.
  const bool hasControl = std::any_of(bytes.begin(), bytes.end(), [](char c) {
    // Where char is signed, a byte such as 0xC3 is -61 and would pass for a control character
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
  });
  if (hasControl) return SkillFilePreview::unsupported();
  return SkillFilePreview::makeText(std::move(bytes));
}

// An excluded path covers itself and everything below it: "docs" matches "docs" and "docs/a.md"
// but not "docs2/a.md", because the character after the prefix must be a slash.
bool SkillLibraryStore::isExcluded(std::string_view relativePath, const SkillEntry& entry) const {
  return std::any_of(entry.excludedPaths.begin(), entry.excludedPaths.end(),
                     [&](const std::string& excluded) {
                       return relativePath == excluded ||
                              (relativePath.size() > excluded.size() && relativePath.starts_with(excluded) &&
                               relativePath[excluded.size()] == '/');
                     });
}

namespace {

// One listing: a depth-first walk that takes every item of the folder (hidden ones included), does not follow
// symbolic links and stops at the first fault.
class PackageListing {
 public:
  PackageListing(const SkillLibraryStore& store, Path root)
      : store_(store), root_(std::move(root)), rootText_(root_.string() + "/") {}

  std::vector<SkillPackageFile> run(const std::function<bool(std::string_view)>& isExcluded) {
    if (store_.fileManager().lstatInfo(root_).type != FileType::directory) {
      throw PlatformError("enumerate", root_, ENOENT);
    }
    walk(root_, isExcluded);
    std::vector<std::pair<std::string, SkillPackageFile>> keyed;
    keyed.reserve(files_.size());
    // The key is the normalized path, computed once per file; the record keeps the spelling found
    // on disk, which later lookups need.
    for (SkillPackageFile& file : files_) keyed.emplace_back(text::nfc(file.path), std::move(file));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SkillPackageFile> sorted;
    sorted.reserve(keyed.size());
    for (auto& item : keyed) sorted.push_back(std::move(item.second));
    return sorted;
  }

 private:
  void walk(const Path& folder, const std::function<bool(std::string_view)>& isExcluded) {
    for (const std::string& name : store_.fileManager().listNames(folder)) {
      // The count runs across all recursion levels: item 12,000 is accepted and item 12,001
      // throws.
      if (++taken_ > skillPackageListingLimit) throw SkillPackageError::fileLimitExceeded();
      const Path item = FileManager::standardize(folder / name);
      const std::string itemText = item.string();
      // The prefix must hold before the substr below, which cuts it off by length alone.
      if (!itemText.starts_with(rootText_)) throw SkillLibraryError::unsafePath();
      const std::string relative = itemText.substr(rootText_.size());
      // Exclusion comes before the path and type checks, so an excluded symbolic link does not
      // fail the listing and an excluded folder is not entered.
      if (isExcluded(relative)) continue;
      store_.checkPath(item, root_);
      const FileInfo info = store_.fileManager().lstatInfo(item);
      switch (info.type) {
        case FileType::directory:
          walk(item, isExcluded);
          break;
        case FileType::regular:
          // Compares the whole relative path, so docs/SKILL.md is still listed.
          if (relative != "SKILL.md") files_.push_back({relative, info.size});
          break;
        case FileType::missing:  // vanished during the walk: its type can no longer be read
        case FileType::symlink:
        case FileType::other:
          throw SkillLibraryError::unsafePath();
      }
    }
  }

  const SkillLibraryStore& store_;
  Path root_;
  // Ends in a slash so that a sibling such as /a/pkg2 does not count as inside /a/pkg. Declared
  // after root_, from which it is initialized.
  std::string rootText_;
  std::size_t taken_ = 0;
  std::vector<SkillPackageFile> files_;
};

// Rejects empty, "." and ".." components, hence also "", "/a", "a//b" and "a/".
bool isPlainRelativePath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view piece =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

std::vector<SkillPackageFile> SkillLibraryStore::attachedFiles(
    const SkillEntry& entry, const std::optional<Path>& repositoryRoot) const {
  const Path root = FileManager::standardize(FileManager::resolve(sourceURL(entry, repositoryRoot)));
  PackageListing listing(*this, root);
  return listing.run([&](std::string_view relative) { return isExcluded(relative, entry); });
}

Path SkillLibraryStore::attachedFileURL(std::string_view relativePath, const SkillEntry& entry,
                                        const std::optional<Path>& repositoryRoot) const {
  // Must precede the exclusion test, which compares plain text: "x/../docs/a.md" would not match
  // an excluded "docs".
  if (!isPlainRelativePath(relativePath)) throw SkillLibraryError::unsafePath();
  if (isExcluded(relativePath, entry)) throw SkillLibraryError::unsafePath();
  const Path root = FileManager::standardize(FileManager::resolve(sourceURL(entry, repositoryRoot)));
  const Path location = root / std::string(relativePath);
  checkPath(location, root);
  const FileInfo info = fileManager_.lstatInfo(location);
  if (info.type == FileType::missing) throw PlatformError("read attributes", location, ENOENT);
  if (info.type != FileType::regular) throw SkillLibraryError::unsafePath();
  return location;
}

SkillFilePreview SkillLibraryStore::previewAttachedFile(std::string_view relativePath,
                                                        const SkillEntry& entry,
                                                        const std::optional<Path>& repositoryRoot) const {
  const Path location = attachedFileURL(relativePath, entry, repositoryRoot);
  // Avoids reading a file already known to be too large. The extra byte requested below still
  // exposes one that grows past the limit after this check.
  if (fileManager_.lstatInfo(location).size > static_cast<std::int64_t>(previewByteLimit)) {
    return SkillFilePreview::tooLarge();
  }
  return classifyPreviewBytes(fileManager_.readPrefix(location, previewByteLimit + 1, /*noFollow=*/true),
                              previewByteLimit);
}

}  // namespace lumarc
