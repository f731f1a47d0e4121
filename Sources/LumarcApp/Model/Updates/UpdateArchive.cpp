#include "LumarcApp/Model/Updates/UpdateArchive.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LumarcApp/Model/Updates/GzipInflater.hpp"
#include "LumarcApp/Model/Updates/TarReader.hpp"
#include "LumarcApp/Model/Updates/UpdateError.hpp"
#include "LumarcApp/Model/Updates/UpdateFileStreams.hpp"
#include "LumarcCore/Support/PathComponent.hpp"

namespace lumarc {

namespace {

constexpr std::size_t kMaximumEntries = 100'000;
constexpr std::int64_t kMaximumFileSize = std::int64_t{512} << 20;
constexpr std::int64_t kMaximumTotalSize = std::int64_t{4} << 30;
constexpr std::size_t kMaximumDepth = 64;
constexpr mode_t kFolderMode = 0755;
constexpr std::size_t kPiece = std::size_t{1} << 20;
// What a file takes on the disk beyond its bytes, at most: the rest of its last block, and its inode.
constexpr std::uint64_t kPerFileOverhead = 8192;

[[noreturn]] void invalid(const std::string& why) {
  throw UpdateError(UpdateError::Reason::archiveInvalid, why);
}

// A control character (C0, DEL, or C1 in UTF-8): no line of the install record can hold it, and no name of a
// build of ours has one.
bool holdsControlCharacter(const std::string& name) {
  for (std::size_t index = 0; index < name.size(); ++index) {
    const auto byte = static_cast<unsigned char>(name[index]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && index + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[index + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

// The name as a diagnosis may show it: control characters written as \xNN.
std::string visible(const std::string& name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string shown;
  for (const char character : name) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0xF];
    } else {
      shown += character;
    }
  }
  return shown;
}

// The components of a stored name, or none for the archive's own top ("." or "./").
std::vector<std::string> componentsOf(std::string name) {
  if (holdsControlCharacter(name)) invalid("an entry name holds a control character: " + visible(name));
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
  Unpacker(const FileManager& fileManager, Path destination, const DiskSpaceQuery& diskSpace)
      : fileManager_(fileManager), destination_(std::move(destination)), diskSpace_(diskSpace), piece_(kPiece) {}

  // `archiveSize`: what the downloaded archive takes, which is free again once the update has ended.
  void run(TarReader& reader, std::uint64_t archiveSize) {
    fileManager_.createDirectory(destination_, kFolderMode, Durability::deferred);
    while (const std::optional<TarEntry> entry = reader.next()) {
      count(*entry);
      const std::vector<std::string> components = componentsOf(entry->path);
      if (components.empty()) {
        if (entry->type != TarEntry::Type::directory) invalid("the archive's top is not a folder");
        continue;
      }
      const Path target = ensureParents(components);
      if (entry->type == TarEntry::Type::directory) {
        ensureFolder(target);
      } else {
        writeFile(target, *entry, reader, archiveSize);
      }
    }
    fileManager_.syncFileSystem(destination_);
  }

 private:
  void count(const TarEntry& entry) {
    if (++entries_ > kMaximumEntries) invalid("too many entries");
    if (entry.size > kMaximumFileSize) invalid("a file is too large: " + visible(entry.path));
    total_ += entry.size;
    if (total_ > kMaximumTotalSize) invalid("the archive unpacks too large");
  }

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

  void writeFile(const Path& path, const TarEntry& entry, TarReader& reader, std::uint64_t archiveSize) {
    if (fileManager_.exists(path)) invalid("an entry comes twice: " + entry.path);
    const std::uint64_t room = static_cast<std::uint64_t>(entry.size) + kPerFileOverhead;
    // The room now, and the room there was less what this update took of it since: whichever is smaller,
    // when someone else writes meanwhile or frees space.
    const DiskSpace space = diskSpace_(destination_);
    if (!first_) first_ = space;
    if (!space.holds(room) || !first_->holds(written_ + room)) refuseForRoom(reader, archiveSize, room);
    written_ += room;
    const mode_t mode = (entry.mode & 0111) != 0 ? 0755 : 0644;
    NewFileWriter file(fileManager_, path, mode);
    while (const std::size_t got = reader.readContent(piece_.data(), piece_.size())) {
      file.write(std::string_view(piece_.data(), got));
    }
    file.finish();
  }

  // The update does not fit: how much it needs is counted from the rest of the archive, read without
  // writing (the archive's own limits still apply), against the room there was before unpacking began. The
  // downloaded archive is counted on both sides: the next attempt downloads it again.
  [[noreturn]] void refuseForRoom(TarReader& reader, std::uint64_t archiveSize, std::uint64_t room) {
    std::uint64_t needed = room;
    while (const std::optional<TarEntry> entry = reader.next()) {
      count(*entry);
      componentsOf(entry->path);
      if (entry->type == TarEntry::Type::file) needed += static_cast<std::uint64_t>(entry->size) + kPerFileOverhead;
    }
    const DiskSpace before = *first_;
    throw UpdateError::notEnoughRoomFor(written_ + needed + archiveSize + before.reserve(),
                                        before.available + archiveSize);
  }

  const FileManager& fileManager_;
  Path destination_;
  const DiskSpaceQuery& diskSpace_;
  std::vector<char> piece_;
  std::size_t entries_ = 0;
  std::int64_t total_ = 0;
  std::uint64_t written_ = 0;       // room taken by the files written so far
  std::optional<DiskSpace> first_;  // the room there was when the first file was written
};

}  // namespace

void unpackUpdateArchive(const FileManager& fileManager, const Path& archive, const Path& destination,
                         const DiskSpaceQuery& diskSpace) {
  try {
    ArchiveFileReader file(archive);
    const auto archiveSize = static_cast<std::uint64_t>(std::max<std::int64_t>(fileManager.lstatInfo(archive).size, 0));
    GzipInflater inflater([&file](char* buffer, std::size_t size) { return file.read(buffer, size); });
    TarReader reader([&inflater](char* buffer, std::size_t size) { return inflater.read(buffer, size); });
    Unpacker(fileManager, destination, diskSpace).run(reader, archiveSize);
  } catch (const PlatformError& error) {
    throw UpdateError(UpdateError::Reason::installFailed, error.what());
  }
}

}  // namespace lumarc
