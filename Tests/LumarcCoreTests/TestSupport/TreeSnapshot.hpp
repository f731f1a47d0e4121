#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace lumarc::testing {

// Everything about a folder tree that a user could notice: every entry below the root (hidden ones included)
// with its type, permission bits, the bytes of a file and the destination of a symbolic link. Links are never
// followed. Two snapshots compare equal exactly when the trees are indistinguishable by those measures.
class TreeSnapshot {
 public:
  struct Entry {
    char type = '?';  // 'f' file, 'd' folder, 'l' link, 'o' other
    mode_t mode = 0;
    std::string content;  // file bytes, or link destination

    bool operator==(const Entry&) const = default;
  };

  static TreeSnapshot of(const std::filesystem::path& root) {
    TreeSnapshot snapshot;
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0) return snapshot;  // a missing root is an empty snapshot
    snapshot.entries_["."] = entryOf(root, st);
    if (S_ISDIR(st.st_mode)) walk(root, root, snapshot.entries_);
    return snapshot;
  }

  const std::map<std::string, Entry>& entries() const noexcept { return entries_; }
  // The first file whose bytes contain `bytes`, for tests that prove a secret was not copied anywhere.
  std::optional<std::string> fileHolding(std::string_view bytes) const {
    for (const auto& [path, entry] : entries_) {
      if (entry.type == 'f' && entry.content.find(bytes) != std::string::npos) return path;
    }
    return std::nullopt;
  }
  bool operator==(const TreeSnapshot&) const = default;

  // How a failed expectation shows a snapshot: one entry a line, with its type, mode and size or link.
  friend void PrintTo(const TreeSnapshot& snapshot, std::ostream* out) {
    *out << "{";
    for (const auto& [path, entry] : snapshot.entries_) {
      *out << "\n  " << entry.type << " " << std::oct << entry.mode << std::dec << " " << path;
      if (entry.type == 'f') *out << " (" << entry.content.size() << " bytes)";
      if (entry.type == 'l') *out << " -> " << entry.content;
    }
    *out << "\n}";
  }

  // The differences, one per line, for a failure message.
  static std::string differences(const TreeSnapshot& expected, const TreeSnapshot& actual) {
    std::ostringstream out;
    for (const auto& [path, entry] : expected.entries_) {
      const auto found = actual.entries_.find(path);
      if (found == actual.entries_.end()) {
        out << "missing: " << path << "\n";
      } else if (!(found->second == entry)) {
        out << "changed: " << path << " (" << entry.type << " " << std::oct << entry.mode << " -> "
            << found->second.type << " " << found->second.mode << std::dec
            << (entry.content == found->second.content ? ", same bytes" : ", other bytes") << ")\n";
      }
    }
    for (const auto& [path, entry] : actual.entries_) {
      if (!expected.entries_.contains(path)) out << "extra: " << path << "\n";
    }
    return out.str();
  }

 private:
  static Entry entryOf(const std::filesystem::path& path, const struct stat& st) {
    Entry entry;
    entry.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) {
      entry.type = 'f';
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      entry.content = bytes.str();
    } else if (S_ISDIR(st.st_mode)) {
      entry.type = 'd';
    } else if (S_ISLNK(st.st_mode)) {
      entry.type = 'l';
      entry.mode = 0;  // link bits mean nothing on this platform
      std::error_code ignored;
      entry.content = std::filesystem::read_symlink(path, ignored).string();
    } else {
      entry.type = 'o';
    }
    return entry;
  }

  static void walk(const std::filesystem::path& root, const std::filesystem::path& folder,
                   std::map<std::string, Entry>& entries) {
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
      struct stat st {};
      if (::lstat(item.path().c_str(), &st) != 0) continue;
      entries[item.path().lexically_relative(root).string()] = entryOf(item.path(), st);
      if (S_ISDIR(st.st_mode)) walk(root, item.path(), entries);
    }
  }

  std::map<std::string, Entry> entries_;
};

}  // namespace lumarc::testing
