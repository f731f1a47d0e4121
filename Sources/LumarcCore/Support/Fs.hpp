#pragma once

// The file layer every component uses instead of touching the file system itself. A `FileManager` is a cheap
// value (it plays the part the stores' "file manager" argument plays); tests give it a `FaultInjector` so that
// the N-th mutating operation fails, so that the disk "freezes" from the N-th operation on (a simulated
// crash), or so that another program's edit happens just before the N-th operation. Read-only operations are
// never counted.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {

using Path = std::filesystem::path;

enum class FileType { missing, regular, directory, symlink, other };

// When a write must be on disk. `immediate`: before the call returns (the default everywhere). `deferred`: the
// entries are written but not flushed; the caller owes one `syncFileSystem` of the file system that holds them
// before any durable record (a journal, a stored document, a lock) starts relying on them. Meant for content
// that many calls create together and that nothing relies on until one such record is written.
enum class Durability { immediate, deferred };

// Content handed on in pieces, so that no one holds a whole file: a producer calls the sink once per piece, in
// order (never with more than the 1 MiB the readers use), and a piece is valid only during its call.
using ByteSink = std::function<void(std::string_view piece)>;
using ByteProducer = std::function<void(const ByteSink& sink)>;

// One entry of a folder listing: its name as raw bytes and what lstat would call it.
struct DirectoryEntry {
  std::string name;
  FileType type = FileType::missing;

  bool operator==(const DirectoryEntry&) const = default;
};

// One entry below a folder that FileManager::digestTree met.
struct TreeEntryDigest {
  std::string relativePath;  // from the folder walked, components joined by "/", raw bytes
  Path path;                 // the folder walked joined with relativePath
  FileType type = FileType::missing;
  mode_t permissions = 0;  // st_mode & 07777, as lstat found them
  std::string sha256;      // a regular file's content digest (lowercase hex); empty for any other entry
};

// The first entry of a tree whose removal the file system would refuse, and the errno it would refuse it with
// (RemovalCheck.hpp says which entries those are).
struct RemovalRefusal {
  Path entry;
  int errorNumber = 0;
};

struct FileInfo {
  FileType type = FileType::missing;
  mode_t permissions = 0;  // st_mode & 07777
  std::int64_t size = 0;
  std::int64_t modificationSeconds = 0;
  // Together with device, inode and size, the modification and inode change times tell whether a file is
  // still the one once seen: a write always moves the change time.
  std::int64_t modificationNanoseconds = 0;  // within the second
  std::int64_t changeSeconds = 0;            // inode change time (ctime), which no caller can set back
  std::int64_t changeNanoseconds = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// Thrown instead of a PlatformError while a simulated crash is in force: nothing after the crash point
// reaches the disk, and code under test must not be able to tell it from a dying process by catching it as
// an ordinary failure. It is deliberately not a std::exception, so `catch (const std::exception&)` never
// handles it; code that ignores a failure does so through ignoringOrdinaryErrors (OrdinaryErrors.hpp) and
// never with `catch (...)`.
struct SimulatedCrash {
  const char* what() const noexcept { return "simulated crash"; }
};

// Counts mutating operations (1-based) and decides which of them fail. Shared by the FileManager copies a
// test hands out; thread-safe.
class FaultInjector {
 public:
  enum class Mode { countOnly, failOnce, failMatching, crash, act };
  // What another program does at a chosen moment: called with the operation's name and path.
  using Action = std::function<void(std::string_view operation, const Path& path)>;

  FaultInjector() = default;
  static std::shared_ptr<FaultInjector> counting();
  static std::shared_ptr<FaultInjector> failingAt(std::uint64_t operation);
  static std::shared_ptr<FaultInjector> crashingAt(std::uint64_t operation);
  // Fails every mutation `matches` accepts, whichever thread makes it and whenever it comes.
  using Match = std::function<bool(std::string_view operation, const Path& path)>;
  static std::shared_ptr<FaultInjector> failingWhere(Match matches);
  // Runs `action` just before the `operation`-th mutation, which then goes ahead as usual: a user saving a
  // file, or a host rewriting its configuration, at exactly that moment. The action must not use a
  // FileManager that shares this injector.
  static std::shared_ptr<FaultInjector> actingAt(std::uint64_t operation, Action action);

  // Called by FileManager before each mutating operation; throws PlatformError(EIO) or SimulatedCrash, or
  // runs the action.
  void beforeMutation(std::string_view operation, const Path& path);
  std::uint64_t operationCount() const noexcept { return count_.load(); }
  bool crashed() const noexcept { return crashed_.load(); }

 private:
  Mode mode_ = Mode::countOnly;
  std::uint64_t target_ = 0;
  Action action_;
  Match matches_;
  std::atomic<std::uint64_t> count_{0};
  std::atomic<bool> crashed_{false};
};

class FileManager {
 public:
  FileManager() = default;
  explicit FileManager(std::shared_ptr<FaultInjector> faults) : faults_(std::move(faults)) {}

  // ---- paths (pure text, no disk access unless stated) ----
  // Makes the path absolute against the current directory, removes "." and ".." components lexically and any
  // trailing "/". Symbolic links are not resolved.
  static Path standardize(const Path& path);
  // Resolves every symbolic link of the longest existing prefix as the kernel walks the path (PathResolver:
  // no PATH_MAX on the way) and appends the rest, standardised. Only a path that leads nowhere (ENOENT,
  // ENOTDIR) has a rest; one that cannot be walked (ELOOP, EACCES, ...) throws PlatformError("resolve")
  // instead of a guess.
  static Path resolve(const Path& path);
  // True when `path` equals `root` or begins with root + "/" (text comparison of standardised paths).
  static bool isSameOrInside(const Path& path, const Path& root);
  // True only when `path` begins with root + "/".
  static bool isStrictlyInside(const Path& path, const Path& root);

  // The process's file-creation mask (umask), read without changing it.
  static mode_t creationMask();

  // ---- queries (never counted, never throw for a missing entry) ----
  FileInfo lstatInfo(const Path& path) const;  // does not follow a final link; type missing when absent
  FileInfo statInfo(const Path& path) const;   // follows links; missing for a dangling link
  FileType typeOf(const Path& path) const { return lstatInfo(path).type; }
  bool exists(const Path& path) const { return typeOf(path) != FileType::missing; }  // a link counts
  bool isDirectoryFollowingLinks(const Path& path) const { return statInfo(path).type == FileType::directory; }
  // The mount that holds `path` (a final link not followed): two entries can be renamed into each other only
  // within one mount, and a bind mount shares its source's device number, so the device cannot tell. None when
  // the entry is missing or the kernel does not report it.
  std::optional<std::uint64_t> mountOf(const Path& path) const;
  // Whether this process may create and remove entries in the folder (write and search permission, judged
  // with the effective user as the kernel judges a later write; a read-only file system counts as no).
  bool mayWriteInFolder(const Path& folder) const;

  // ---- reads (throw PlatformError) ----
  // Reads the whole file, or throws PlatformError(EFBIG) when it holds more than maxBytes.
  std::string readFile(const Path& path, std::optional<std::uint64_t> maxBytes = std::nullopt) const;
  // Reads at most maxBytes from the start of the file, without following a final symbolic link when
  // noFollow is set (O_NOFOLLOW).
  std::string readPrefix(const Path& path, std::uint64_t maxBytes, bool noFollow = false) const;
  std::string readLink(const Path& path) const;
  // Names of the folder's entries ("." and ".." excluded) as raw bytes, in directory order.
  std::vector<std::string> listNames(const Path& directory) const;
  // listNames with each entry's type, links not followed: one pass over the folder instead of an lstat per
  // name (the type comes from the listing itself; only where the file system leaves it out is the entry
  // examined). An entry removed while the folder is listed is left out.
  std::vector<DirectoryEntry> listEntries(const Path& directory) const;
  std::string sha256OfFile(const Path& path) const;
  // Walks everything below the folder `folder` without following a link: each folder is opened once and its
  // entries are reached through it, not by a path walked again from the root for every file. Calls `visit`
  // once per entry: a regular file with the digest of its bytes (read in pieces), a folder before what it
  // holds (what it holds is walked only when `visit` returns), a link or any other entry as it is. An entry
  // removed while its folder is read is left out. Errors name the entry: "list" (a folder that cannot be
  // opened or read, `folder` itself included), "lstat", "open", "fstat", "read" (an entry that is no longer a
  // regular file when opened: EISDIR or EINVAL). With `removal` given, the same walk notes there the first entry
  // requireRemovable would name, `folder` itself included, without stopping, so that one walk serves a
  // content hash and the removability check of the same tree.
  void digestTree(const Path& folder, const std::function<void(const TreeEntryDigest&)>& visit,
                  std::optional<RemovalRefusal>* removal = nullptr) const;
  // Hands the file's content to `sink` in pieces of at most 1 MiB and returns the number of bytes read; opened
  // and refused as readFile opens and refuses (the same errors), never holding the file.
  std::int64_t readPieces(const Path& path, const ByteSink& sink) const;

  // ---- mutations (each is one counted operation; throw PlatformError) ----
  // Exclusive sibling, write, fsync, rename onto the target, fsync the folder. On any failure the sibling is
  // removed and the target is untouched. `permissions` defaults to 0644 for a new file and to the old file's
  // bits when one is replaced.
  // The sibling is ".<name>.<random>.tmp". A symbolic link at `path` is replaced by the new file (its target
  // is left alone); the bits default to those of the file the link pointed to.
  void writeAtomically(const Path& path, std::string_view bytes,
                       std::optional<mode_t> permissions = std::nullopt) const;
  // Writes a new file that must not exist yet (O_EXCL) and fsyncs it and its folder (deferred: neither).
  void writeNewFile(const Path& path, std::string_view bytes, mode_t permissions = 0644,
                    Durability durability = Durability::immediate) const;
  // The same with the content produced piece by piece (a file copied as it is read); the file is removed again
  // when the producer throws, and its error passes on.
  void writeNewFileFrom(const Path& path, const ByteProducer& content, mode_t permissions = 0644,
                        Durability durability = Durability::immediate) const;
  // Writes a new file that must not exist yet and that appears whole or not at all, even when the process is
  // killed while it writes: an unnamed file in the folder (O_TMPFILE), written and fsynced, then linked under
  // its name (EEXIST when taken), the folder fsynced. Where the file system has no unnamed files, the bytes go
  // to a hidden ".<name>.<random>.tmp" first and are moved under the name.
  void publishNewFile(const Path& path, std::string_view bytes, mode_t permissions = 0644) const;
  // Writes in place (O_TRUNC, created 0644 when missing) and fsyncs, for the few documents that are not
  // replaced atomically.
  void writeInPlace(const Path& path, std::string_view bytes) const;
  // rename(2) with RENAME_NOREPLACE; EEXIST when the destination exists. Files fall back to link+unlink where
  // the file system lacks the flag. Fsyncs both parent folders (deferred: neither).
  void moveNoReplace(const Path& from, const Path& to, Durability durability = Durability::immediate) const;
  // Copies one regular file keeping its permission bits; the destination must not exist. Fsyncs it.
  void copyFile(const Path& from, const Path& to) const;
  // Copies a file, a folder (recursively) or a symbolic link (as a link) keeping permission bits, less
  // `clearedBits` (taken away from every file and folder the copy creates, e.g. the bits a umask withholds);
  // the destination must not exist. Fsyncs what it wrote (deferred: nothing). A folder cannot be copied into
  // itself (EINVAL); FIFOs, sockets and devices are refused (EINVAL). On failure nothing of the copy remains.
  void copyItem(const Path& from, const Path& to, Durability durability = Durability::immediate,
                mode_t clearedBits = 0) const;
  // Modes given to the two calls below are exact (the umask does not narrow them); folders that already
  // exist keep theirs.
  // EEXIST when present. Fsyncs the parent (deferred: does not).
  void createDirectory(const Path& path, mode_t permissions = 0755,
                       Durability durability = Durability::immediate) const;
  // No error when present. Fsyncs the parent of each folder it creates (deferred: none).
  void createDirectories(const Path& path, mode_t permissions = 0755,
                         Durability durability = Durability::immediate) const;
  // The same, except that folders it creates at `privateThrough` or above it get mode 0700 (a private root
  // such as the data root, and the folders leading to it). One counted operation, like the one above.
  void createDirectories(const Path& path, mode_t permissions, Durability durability,
                         const Path& privateThrough) const;
  // Fsyncs the link's folder (deferred: does not).
  void createSymlink(const Path& target, const Path& link, Durability durability = Durability::immediate) const;
  void setPermissions(const Path& path, mode_t permissions) const;
  void removeFile(const Path& path) const;   // unlink a file or a link; ENOENT when absent
  // File, link (not its target) or whole folder, never following a link inside it; read-only folders this
  // process owns are opened up first. ENOENT when absent.
  void removeItem(const Path& path) const;
  void removeIfPresent(const Path& path) const;  // removeItem that ignores absence
  // rmdir: removes a folder only while it is empty; false when it is not empty or absent.
  bool removeEmptyDirectory(const Path& path) const;
  void syncDirectory(const Path& directory) const;
  // Flushes everything written to the file system that holds `path` (syncfs): the one flush owed after
  // deferred writes. `path` must exist; a link at it is followed.
  void syncFileSystem(const Path& path) const;

  const std::shared_ptr<FaultInjector>& faults() const noexcept { return faults_; }

 private:
  void beforeMutation(std::string_view operation, const Path& path) const;
  std::shared_ptr<FaultInjector> faults_;
};

}  // namespace lumarc
