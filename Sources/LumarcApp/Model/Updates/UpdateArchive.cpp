#include "LumarcApp/Model/Updates/UpdateArchive.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "LumarcApp/Model/Updates/GzipInflater.hpp"
#include "LumarcApp/Model/Updates/TarReader.hpp"
#include "LumarcApp/Model/Updates/UpdateError.hpp"
#include "LumarcApp/Model/Updates/UpdateFeed.hpp"
#include "LumarcCore/Support/PathComponent.hpp"

namespace lumarc {

namespace {

constexpr std::size_t kMaximumEntries = 100'000;
constexpr std::int64_t kMaximumFileSize = std::int64_t{512} << 20;
constexpr std::int64_t kMaximumTotalSize = std::int64_t{4} << 30;
constexpr std::size_t kMaximumDepth = 64;
constexpr mode_t kFolderMode = 0755;

[[noreturn]] void invalid(const std::string& why) {
  throw UpdateError(UpdateError::Reason::archiveInvalid, why);
}

// The components of a stored name, or none for the archive's own top ("." or "./").
std::vector<std::string> componentsOf(std::string name) {
  while (name.starts_with("./")) name.erase(0, 2);
  if (name == "." || name.empty()) return {};
  if (name.ends_with('/')) name.pop_back();
  std::vector<std::string> components;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    std::string component =
        name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!isPlainPathComponent(component)) invalid("an entry name leaves the install folder: " + name);
    components.push_back(std::move(component));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (components.size() > kMaximumDepth) invalid("an entry lies too deep: " + name);
  return components;
}

class Unpacker {
 public:
  Unpacker(const FileManager& fileManager, Path destination)
      : fileManager_(fileManager), destination_(std::move(destination)) {}

  void run(TarReader& reader) {
    fileManager_.createDirectory(destination_, kFolderMode, Durability::deferred);
    while (const std::optional<TarEntry> entry = reader.next()) {
      if (++entries_ > kMaximumEntries) invalid("too many entries");
      const std::vector<std::string> components = componentsOf(entry->path);
      if (components.empty()) {
        if (entry->type != TarEntry::Type::directory) invalid("the archive's top is not a folder");
        continue;
      }
      const Path target = ensureParents(components);
      if (entry->type == TarEntry::Type::directory) {
        ensureFolder(target);
      } else {
        writeFile(target, *entry, reader);
      }
    }
    fileManager_.syncFileSystem(destination_);
  }

 private:
  // Makes every folder above the entry that does not exist yet; returns the entry's own path.
  Path ensureParents(const std::vector<std::string>& components) {
    Path path = destination_;
    for (std::size_t index = 0; index + 1 < components.size(); ++index) {
      path /= components[index];
      ensureFolder(path);
    }
    return path / components.back();
  }

  void ensureFolder(const Path& path) {
    switch (fileManager_.typeOf(path)) {
      case FileType::directory:
        return;
      case FileType::missing:
        fileManager_.createDirectory(path, kFolderMode, Durability::deferred);
        return;
      default:
        invalid("a folder has the name of a file: " + path.lexically_relative(destination_).string());
    }
  }

  void writeFile(const Path& path, const TarEntry& entry, TarReader& reader) {
    if (fileManager_.exists(path)) invalid("an entry comes twice: " + entry.path);
    if (entry.size > kMaximumFileSize) invalid("a file is too large: " + entry.path);
    total_ += entry.size;
    if (total_ > kMaximumTotalSize) invalid("the archive unpacks too large");
    const mode_t mode = (entry.mode & 0111) != 0 ? 0755 : 0644;
    fileManager_.writeNewFile(path, reader.readContent(), mode, Durability::deferred);
  }

  const FileManager& fileManager_;
  Path destination_;
  std::size_t entries_ = 0;
  std::int64_t total_ = 0;
};

}  // namespace

void unpackUpdateArchive(const FileManager& fileManager, const Path& archive, const Path& destination) {
  std::string compressed;
  try {
    compressed = fileManager.readFile(archive, UpdateFeed::maximumArchiveLength);
  } catch (const PlatformError& error) {
    throw UpdateError(UpdateError::Reason::installFailed, error.what());
  }
  GzipInflater inflater(compressed);
  TarReader reader([&inflater](char* buffer, std::size_t size) { return inflater.read(buffer, size); });
  try {
    Unpacker(fileManager, destination).run(reader);
  } catch (const PlatformError& error) {
    throw UpdateError(UpdateError::Reason::installFailed, error.what());
  }
}

}  // namespace lumarc
