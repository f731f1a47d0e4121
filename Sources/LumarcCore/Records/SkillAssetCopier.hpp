#pragma once

// A skill is a folder, and everything the system records about a skill's content rests on one definition, the
// content hash ("sha256:path-content-executable:v1"): the SHA-256 of a compact JSON list giving, for every
// regular file of the folder in path order, its relative path, the SHA-256 of its bytes and whether any
// execute bit is set. Timestamps, owners, sizes, empty folders and the other permission bits never enter it.
//
// SkillAssetCopier walks a skill folder under one set of rules and, on that walk, copies it, analyses it
// (manifest and content hash, nothing written) or collects its files. The same walk serves all three, so a
// folder has one content hash whichever of them computed it, and a copy hashes like its source.
//
// The walk:
//   - lists every entry, hidden ones and ".git" included, sorted per folder by text::compare;
//   - reads through descriptors from the folder down (fstatat, openat with O_NOFOLLOW), so what it checks is
//     what it reads;
//   - follows a symbolic link only while it resolves inside the folder, resolving it component by component
//     as the kernel would (no PATH_MAX on the way) before opening anything behind it; the entry is recorded
//     under the link's own path with its target's content and permissions, and a copy holds a real entry
//     there;
//   - refuses, with SkillAssetCopyError (code "SKILL_ASSET_UNSAFE"), at the first fault in walk order:
//       "软链越出 Skill 根目录"  an entry resolving outside the folder, or a link whose resolution cannot
//                              be completed (an unreadable folder on the way), so it cannot be shown inside
//       "软链形成循环"  a folder entered again while it is one of its own ancestors on the walk
//       "软链目标不存在"  a dangling symbolic link, or links looping into one another
//       "仅允许普通文件"  neither a folder nor a regular file (pipe, socket, device), and also an
//                        entry whose name is not valid UTF-8 (it cannot be recorded as a path)
//   - a folder missing or not a folder at the start is DeploymentError::skillSourceMissing;
//   - stops with SkillAssetLimitExceeded once it passes a limit the caller set (SkillAssetWalkLimits). Links
//     to folders make a folder's files appear once per path that reaches it, so a folder from outside
//     holding a few nested folders of such links reaches a number of paths exponential in their depth; the
//     limits count every path, and a caller that walks such folders sets them. Without limits (the default)
//     nothing is counted;
//   - with a SkillAssetWalkSession, shares digests and one budget of work with the caller's other walks
//     (SkillAssetWalkSession.hpp): a file already hashed in the session is not read again, and passing the
//     session's budget stops the walk with SkillAssetBudgetExhausted.
// Platform failures (listing, reading, writing) are PlatformError, passed on unchanged.
//
// copy() is all or nothing: it builds the copy in a fresh hidden sibling of the destination and moves it into
// place only once it is complete, so a failed copy leaves no destination behind and an existing destination
// is replaced only by a finished copy.
//
// All operations are static, synchronous and keep no state.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Records/SkillAssetWalkSession.hpp"
#include "LumarcCore/Support/FileBytes.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/WorkerPool.hpp"

namespace lumarc {

class FileManager;
class SkillAssetFileReader;

// One file of a skill folder. JSON keys are the field names; decoding requires all four.
struct SkillAssetFile {
  std::string path;         // relative to the folder, "/"-separated, no leading "/"
  std::string sha256;       // 64 lower-case hexadecimal digits
  bool executable = false;  // mode & 0111 != 0
  std::int64_t bytes = 0;   // size as the file system reports it; 0 when it cannot be read

  bool operator==(const SkillAssetFile&) const = default;
};

void to_json(nlohmann::json& json, const SkillAssetFile& value);
void from_json(const nlohmann::json& json, SkillAssetFile& value);

// The result of copying or analysing a folder. The constructor sorts the manifest by path (text::compare), so
// it is always in path order.
struct SkillAssetCopyResult {
  std::vector<SkillAssetFile> fileManifest;
  std::string contentHash;
  // Sum of the content lengths of all entries (a file reached by two paths counts twice).
  std::int64_t bytes = 0;

  SkillAssetCopyResult() = default;
  SkillAssetCopyResult(std::vector<SkillAssetFile> fileManifest, std::string contentHash, std::int64_t bytes);

  // The path of every manifest entry, in manifest order.
  std::vector<std::string> files() const;

  bool operator==(const SkillAssetCopyResult&) const = default;
};

// Refusal of an unsafe folder entry or destination. what() is path + "：" + reason.
class SkillAssetCopyError : public LumarcCodedError {
 public:
  static constexpr std::string_view linkEscapesRoot = "软链越出 Skill 根目录";
  static constexpr std::string_view linkCycle = "软链形成循环";
  static constexpr std::string_view linkTargetMissing = "软链目标不存在";
  static constexpr std::string_view regularFilesOnly = "仅允许普通文件";
  static constexpr std::string_view destinationInsideSource = "目标不能位于来源目录内";

  // `path` is the entry's path relative to the folder ("." for the folder itself), or the destination as the
  // caller passed it.
  SkillAssetCopyError(std::string path, std::string reason);

  const std::string& path() const noexcept { return path_; }
  const std::string& reason() const noexcept { return reason_; }

  bool operator==(const SkillAssetCopyError& other) const noexcept {
    return path_ == other.path_ && reason_ == other.reason_;
  }

 private:
  std::string path_;
  std::string reason_;
};

// Bounds on one walk; each absent bound is no bound. Every path counts: a file reached by two paths is two
// files and its bytes count twice, a folder entered by two paths is two folders (the root is not counted).
struct SkillAssetWalkLimits {
  std::optional<std::int64_t> maxFiles;    // file entries yielded
  std::optional<std::int64_t> maxBytes;    // their total size, taken when each file is opened
  std::optional<std::int64_t> maxFolders;  // folders entered below the root

  bool operator==(const SkillAssetWalkLimits&) const = default;
};

// A walk passed one of its limits. It stops before the entry that passed the limit is handed on (a copy then
// removes what it had built, as on any failure); the counts include that entry. Code
// "SKILL_ASSET_LIMIT_EXCEEDED", no message: callers that set limits turn it into their own error.
class SkillAssetLimitExceeded : public LumarcCodedError {
 public:
  // `largestFile`: the relative path of the largest file the walk met (that entry included), empty when it
  // met none; `largestFileBytes` its size.
  SkillAssetLimitExceeded(std::int64_t files, std::int64_t bytes, std::int64_t folders, std::string largestFile = {},
                          std::int64_t largestFileBytes = 0);

  std::int64_t files() const noexcept { return files_; }
  std::int64_t bytes() const noexcept { return bytes_; }
  std::int64_t folders() const noexcept { return folders_; }
  const std::string& largestFile() const noexcept { return largestFile_; }
  std::int64_t largestFileBytes() const noexcept { return largestFileBytes_; }

 private:
  std::int64_t files_;
  std::int64_t bytes_;
  std::int64_t folders_;
  std::string largestFile_;
  std::int64_t largestFileBytes_;
};

// What a measuring walk counted: files and their bytes, every path counted.
struct SkillAssetWalkTally {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::string largestFile;  // relative to the folder; empty when it holds no file
  std::int64_t largestFileBytes = 0;

  bool operator==(const SkillAssetWalkTally&) const = default;
};

// What the walk yields per file: the content is the whole file (held apart from the allocator's arenas when
// large, FileBytes.hpp); mode is st_mode & 0777.
struct SkillAssetFileRecord {
  std::string relativePath;
  FileBytes content;
  std::uint16_t mode = 0;

  bool operator==(const SkillAssetFileRecord&) const = default;
};

// The input of hashManifest. Only the execute bits of `mode` count.
struct SkillAssetHashEntry {
  std::string relativePath;
  std::uint16_t mode = 0;
  std::string sha256;

  bool operator==(const SkillAssetHashEntry&) const = default;
};

// A folder read once: every file with its bytes and mode, and the folder's analysis taken from those very
// bytes. `files` and `analysis.fileManifest` list the same paths in the same order. `folders` names every
// folder the walk entered below the root, parents first, so that a copy written from the collection has the
// empty folders a copy of the folder would have.
struct SkillAssetCollection {
  SkillAssetCopyResult analysis;
  std::vector<SkillAssetFileRecord> files;
  std::vector<std::string> folders;

  bool operator==(const SkillAssetCollection&) const = default;
};

class SkillAssetCopier {
 public:
  SkillAssetCopier() = delete;

  // Copies the folder `from` to `to` (replacing whatever is there once the copy is complete) and returns the
  // copy's manifest, content hash and byte total. Throws DeploymentError (source missing or not a folder),
  // SkillAssetCopyError (unsafe entry; destination equal to, inside or containing the source, checked before
  // anything is written) or PlatformError. On any failure the destination and its parents are as they were.
  // `limits` bound the walk (SkillAssetLimitExceeded). The copy is on disk when it returns; with
  // `Durability::deferred` it is not flushed, and the caller syncs the file system before anything durable
  // relies on it.
  // The folder is read through descriptors; `fileManager` makes the copy's folders and files.
  static SkillAssetCopyResult copy(const std::filesystem::path& from, const std::filesystem::path& to,
                                   const FileManager& fileManager, const SkillAssetWalkLimits& limits = {},
                                   Durability durability = Durability::immediate,
                                   SkillAssetWalkSession* session = nullptr);

  // What copy() would make of the collected folder, written from the collected bytes: the same folders, files,
  // modes, replacement of whatever is at `to` and all-or-nothing behaviour, without reading or hashing the
  // folder again. Returns the collection's analysis. Throws PlatformError.
  static SkillAssetCopyResult write(const SkillAssetCollection& collection, const std::filesystem::path& to,
                                    const FileManager& fileManager, Durability durability = Durability::immediate);

  // The manifest and content hash of the folder; writes nothing. Files are streamed through SHA-256, never
  // held whole (and with a session, not read at all when the session has hashed them). Throws as copy() does.
  // The file manager plays no part: the folder is read through descriptors.
  // Without a session, large files are hashed on `pool`'s threads while the walk goes on; the result is the
  // same whatever the thread count, and so is the error (the first in walk order).
  static SkillAssetCopyResult analyze(const std::filesystem::path& from, const FileManager& fileManager,
                                      const SkillAssetWalkLimits& limits = {},
                                      SkillAssetWalkSession* session = nullptr,
                                      const WorkerPool& pool = WorkerPool());

  // Every file of the folder with its bytes and mode, ascending by relative path. Holds every file's content
  // at once. Throws as analyze() does.
  static std::vector<SkillAssetFileRecord> collectFiles(const std::filesystem::path& from,
                                                        const FileManager& fileManager);

  // One file handed on by analyzeHandingOn: its relative path, mode (st_mode & 0777), SHA-256 and content.
  using HandedOnFile = std::function<void(const std::string& relativePath, std::uint16_t mode,
                                          const std::string& sha256, std::int64_t bytes,
                                          SkillAssetFileReader& content)>;
  // analyze() on one thread, handing every file on in walk order once it is hashed, its reader back at the
  // start of the file: a caller stores what it needs of the file from the very descriptor that was hashed,
  // streaming it, without holding it. What the caller reads may differ from what was hashed when the file
  // changes meanwhile; a caller that stores it checks what it stored. Throws as analyze() does, and whatever
  // `handOn` throws.
  static SkillAssetCopyResult analyzeHandingOn(const std::filesystem::path& from, const HandedOnFile& handOn,
                                               const SkillAssetWalkLimits& limits = {});

  // The files and bytes of the folder as the walk counts them (every path), from its listings alone: nothing is
  // opened, read or written, so a folder over `limits` is refused (SkillAssetLimitExceeded, with the largest
  // file met) at the cost of listing what was met so far. Throws as analyze() does for unsafe entries.
  static SkillAssetWalkTally measure(const std::filesystem::path& from, const SkillAssetWalkLimits& limits);

  // collectFiles and analyze from one walk that reads each file once. Throws as analyze() does; `limits`
  // bound the walk (and so what it holds in memory). `beforeHolding`, when given, is told the size of each
  // file before it is read into memory (and of whatever it grew by while read); it may stop the walk by
  // throwing.
  static SkillAssetCollection collect(const std::filesystem::path& from, const FileManager& fileManager,
                                      const SkillAssetWalkLimits& limits = {},
                                      const std::function<void(std::int64_t bytes)>& beforeHolding = {});

  // SHA-256 as 64 lower-case hexadecimal digits.
  static std::string sha256(std::string_view bytes);
  static std::string sha256OfFile(const std::filesystem::path& path);  // throws PlatformError

  // The content hash of the entries, in any order. Never fails.
  static std::string hashManifest(std::vector<SkillAssetHashEntry> entries);
  // The exact text hashManifest hashes (compact JSON, keys "executable", "path", "sha256", "/" unescaped).
  static std::string manifestText(std::vector<SkillAssetHashEntry> entries);
  // The hash entry of a recorded file: mode 0755 when executable, else 0644.
  static SkillAssetHashEntry hashEntry(const SkillAssetFile& file);
};

}  // namespace lumarc
