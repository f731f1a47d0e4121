/*
 * Carries out FileManager's changes to the disk: writing, moving, exchanging, linking, changing
 * modes, removing and syncing. The members call beforeMutation before they touch anything, then
 * work through local helpers and the fsdetail functions. writeAtomically and publishNewFile
 * complete and sync the content before it gets its final name, while writeNewFileFrom creates the
 * file under that name and writeInPlace truncates what is there. Where a parent folder is synced,
 * that comes after its entry changed, because the folder's sync is what makes the change of name
 * durable. Tree removal returns errno values up to removeItemOnce, which turns them into
 * exceptions.
 */
#include <fcntl.h>
#include <stdio.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "LumarcCore/Support/FileManagerDetail.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/FsExchange.hpp"

// Writes, moves, links and removals. Each public member is exactly one counted operation.

namespace lumarc {

using namespace fsdetail;

namespace {

// A file this object created and that must disappear again unless the operation completes.
class CreatedEntryGuard {
 public:
  // The descriptor is borrowed, so the folder's UniqueFd has to be declared before the guard and
  // thus outlive it. Build a guard only once an O_EXCL creation has succeeded; otherwise it would
  // delete an entry that somebody else made.
  CreatedEntryGuard(int directoryFd, std::string name) : directoryFd_(directoryFd), name_(std::move(name)) {}
  ~CreatedEntryGuard() {
    // A failure here is ignored: the destructor may run while an exception with the real errno is
    // already on its way.
    if (armed_) ::unlinkat(directoryFd_, name_.c_str(), 0);
  }
  // A copy would unlink the same name a second time, by when it may belong to another file.
  CreatedEntryGuard(const CreatedEntryGuard&) = delete;
  CreatedEntryGuard& operator=(const CreatedEntryGuard&) = delete;
  void dismiss() noexcept { armed_ = false; }

 private:
  int directoryFd_;
  std::string name_;
  bool armed_ = true;
};

// Gives the last component, for use relative to an open parent folder. "a/b" gives "b", but "a/b/"
// has an empty filename and is refused with EINVAL, as are "." and "..", which name no entry that
// could be replaced or removed.
std::string nameOf(const Path& path, std::string_view operation) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") fail(operation, path, EINVAL);
  return name;
}

// The bits a replaced file had (following a link to it), when it is a regular file.
std::optional<mode_t> existingFileBits(int directoryFd, const std::string& name) {
  struct stat st {};
  // The mask drops the file type and keeps the setuid, setgid and sticky bits: 0100755 becomes
  // 0755.
  if (::fstatat(directoryFd, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return std::nullopt;
}

void syncParents(const Path& first, const Path& second, std::string_view operation) {
  const Path a = parentOf(first);
  const Path b = parentOf(second);
  fsyncDirectory(a, operation);
  // The paths are compared in standard form, so two spellings of one folder cost a single sync. A
  // move from a/x to a/y syncs only a; one from a/x to b/y syncs both.
  if (FileManager::standardize(a) != FileManager::standardize(b)) fsyncDirectory(b, operation);
}

// "a/b//" becomes "a/b", which lets nameOf find a name; "/" keeps its only character and is then
// refused by nameOf.
Path withoutTrailingSlash(const Path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return Path(text);
}

void removeItemOnce(const Path& given, bool ignoreAbsence) {
  const Path path = withoutTrailingSlash(given);
  const Path parent = parentOf(path);
  const std::string name = nameOf(path, "remove");
  UniqueFd parentFd(retryOnInterrupt([&] { return ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!parentFd) {
    // ENOTDIR counts as absence too: when a component above the item is not a folder, the item
    // cannot exist.
    if (ignoreAbsence && (errno == ENOENT || errno == ENOTDIR)) return;
    fail("remove", path, errno);
  }
  std::string refused;
  const int error = removeTreeAt(parentFd.get(), name.c_str(), &refused);
  // Only the absence of the item itself is forgiven, which is why the refused path must equal the
  // top name.
  if (error == ENOENT && ignoreAbsence && refused == name) return;
  // The entry the system refused, not the folder the removal began at: that is what the user can change.
  if (error != 0) fail("remove", refused.empty() ? path : parent / refused, error);
  fsyncOrFail(parentFd.get(), "remove", parent);
}

void createDirectoriesOnce(const Path& full, mode_t permissions, Durability durability,
                           const std::optional<Path>& privateThrough) {
  // Most calls find the folder there already: one stat instead of a mkdir per component.
  struct stat existing {};
  // A folder that is already there keeps its mode, and nothing is synced for it.
  if (::stat(full.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return;
  // The folders to make, found by climbing to the deepest one that is there (mostly the parent) instead of
  // trying every component from the root.
  std::vector<Path> missing{full};
  // For /a/b/c where only /a exists, this collects /a/b/c and then /a/b, and stops at /a. The loop
  // condition ends the climb at the root, whose parent_path is itself.
  for (Path parent = full.parent_path(); parent != missing.back(); parent = parent.parent_path()) {
    struct stat st {};
    if (::stat(parent.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) fail("createDirectories", parent, ENOTDIR);
      break;
    }
    // Only ENOENT means that the climb should go on. Another error, such as EACCES, says nothing
    // about whether the folder exists, so it is reported.
    if (errno != ENOENT) fail("createDirectories", parent, errno);
    missing.push_back(parent);
  }
  // Walked in reverse, because the list runs from the deepest folder upwards and a parent must
  // exist before its child.
  for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
    const Path& current = *made;
    // Made with 0700 and widened by chmod afterwards: the umask cannot narrow the final bits, and
    // other users cannot enter in the meantime.
    if (::mkdir(current.c_str(), 0700) == 0) {
      const bool isPrivate = privateThrough && FileManager::isSameOrInside(*privateThrough, current);
      if (::chmod(current.c_str(), isPrivate ? 0700 : permissions) != 0) {
        fail("createDirectories", current, errno);
      }
      // The new folder's name lives in its parent, so the parent is what gets synced, once for
      // each folder made.
      if (durability == Durability::immediate) fsyncDirectory(parentOf(current), "createDirectories");
      continue;
    }
    const int error = errno;
    struct stat st {};
    // Somebody else may have made the folder since the climb. That counts as success and its mode
    // is left alone. The errno of mkdir was saved first because this stat can overwrite it.
    if (error == EEXIST && ::stat(current.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) fail("createDirectories", current, ENOTDIR);
      continue;
    }
    fail("createDirectories", current, error);
  }
}

}  // namespace

namespace fsdetail {

void moveNoReplaceAt(int folder, const char* from, const char* to, const Path& fromForErrors,
                     const Path& toForErrors) {
#ifndef RENAME_NOREPLACE
  constexpr unsigned int RENAME_NOREPLACE = 1;
#endif
  if (::syscall(SYS_renameat2, folder, from, folder, to, RENAME_NOREPLACE) == 0) return;
  const int error = errno;
  // EINVAL and ENOSYS can mean that the flag or the call is not supported. Other errors are final,
  // above all EEXIST when the destination is taken.
  if (error != EINVAL && error != ENOSYS) fail("moveNoReplace", fromForErrors, error);
  // The file system lacks the flag: a hard link is just as exclusive for anything but a folder.
  struct stat st {};
  if (::fstatat(folder, from, &st, AT_SYMLINK_NOFOLLOW) != 0) fail("moveNoReplace", fromForErrors, errno);
  // Folders cannot be hard linked, so the fallback ends here with the error of the rename.
  if (S_ISDIR(st.st_mode)) fail("moveNoReplace", fromForErrors, error);
  // linkat fails with EEXIST when the destination exists, which keeps the promise not to replace
  // anything. With flags 0 a symbolic link is linked itself, not its target. Until the unlink
  // below, the entry has both names.
  if (::linkat(folder, from, folder, to, 0) != 0) fail("moveNoReplace", toForErrors, errno);
  if (::unlinkat(folder, from, 0) != 0) {
    // Saved before the new name is taken back, since that cleanup can change errno. Taking it back
    // avoids leaving the entry under two names after a reported failure.
    const int unlinkError = errno;
    ::unlinkat(folder, to, 0);
    fail("moveNoReplace", fromForErrors, unlinkError);
  }
}

bool refusesItsOwnRemoval(int parentFd, const char* name) {
  // O_NONBLOCK keeps the open from waiting for a writer when the entry is a pipe; O_NOFOLLOW makes
  // it fail on a link.
  const UniqueFd entry(::openat(parentFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!entry) return false;
  int flags = 0;
  if (::ioctl(entry.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
  return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

int ownRemovalRefusal(int parentFd, const char* name, const struct stat& st, int opened) {
  int flags = 0;
  const bool flagged = opened == -1 ? refusesItsOwnRemoval(parentFd, name)
                                    : ::ioctl(opened, FS_IOC_GETFLAGS, &flags) == 0 &&
                                          (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
  if (flagged) return EPERM;
  // Removing what a folder holds takes both write and search rights on it. AT_EACCESS checks them
  // with the effective ids, the ones the kernel uses for the removal.
  if (S_ISDIR(st.st_mode) && st.st_uid != ::geteuid() && ::faccessat(parentFd, name, W_OK | X_OK, AT_EACCESS) != 0) {
    return EACCES;
  }
  return 0;
}

namespace {

std::string joined(const std::string& folder, const char* name) {
  return folder.empty() ? std::string(name) : folder + "/" + name;
}

// removeTreeAt below `folder` (the relative path of parentFd's folder from the top, empty at the top).
int removeTreeBelow(int parentFd, const char* name, const std::string& folder, std::string* refused) {
  const std::string here = joined(folder, name);
  // Records the path where a failure arises. Callers further up return a child's error without
  // calling this again, so the deepest entry is the one reported.
  const auto refuse = [&](int error, const std::string& entry) {
    if (refused) *refused = entry;
    return error;
  };
  struct stat st {};
  if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return refuse(errno, here);
  // With folder "pkg" and entry "pkg/a", an EACCES names "pkg" unless "a" carries a flag of its
  // own. At the top there is no relative folder path to give, so the entry itself is named.
  const auto unlinked = [&](int flags) {
    if (::unlinkat(parentFd, name, flags) == 0) return 0;
    const int error = errno;
    // Refused by the folder it lies in (its own flag, or its owner and mode) rather than by the entry itself:
    // the folder is what the user must change.
    if ((error == EPERM || error == EACCES) && !folder.empty() && !refusesItsOwnRemoval(parentFd, name)) {
      return refuse(error, folder);
    }
    return refuse(error, here);
  };
  if (!S_ISDIR(st.st_mode)) return unlinked(0);
  // A folder this process owns may have been made read-only (a copied package keeps its modes); removing it
  // on purpose needs the owner's rights back first.
  if (st.st_uid == ::geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU) {
    // Adds the owner's bits and keeps the others: 0555 becomes 0755.
    if (::fchmodat(parentFd, name, (st.st_mode & 07777) | S_IRWXU, 0) != 0) return refuse(errno, here);
  }
  UniqueFd directory(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!directory) return refuse(errno, here);
  std::vector<std::string> names;
  try {
    // The names are all read before anything is deleted, so the removals cannot disturb the
    // listing. A PlatformError is turned into an errno because this function reports failures by
    // its return value.
    names = namesIn(directory.get(), Path(name));
  } catch (const PlatformError& error) {
    return refuse(error.errorNumber(), here);
  }
  for (const std::string& child : names) {
    const int error = removeTreeBelow(directory.get(), child.c_str(), here, refused);
    // A child that vanished since the listing is already gone, as wanted. The path it left in
    // refused does no harm: a later failure overwrites it, and on success it is not read.
    if (error != 0 && error != ENOENT) return error;
  }
  directory.reset();
  return unlinked(AT_REMOVEDIR);
}

}  // namespace

int removeTreeAt(int parentFd, const char* name, std::string* refused) {
  return removeTreeBelow(parentFd, name, "", refused);
}

}  // namespace fsdetail

// Readers of the path see either the old content or the whole new content, since the name switches
// in one rename. If a step before that fails, the guard removes the temporary file and the old one
// stays as it was.
void FileManager::writeAtomically(const Path& path, std::string_view bytes, std::optional<mode_t> permissions) const {
  beforeMutation("writeAtomically", path);
  const std::string name = nameOf(path, "writeAtomically");
  const Path directory = parentOf(path);
  const UniqueFd directoryFd = openDirectory(directory, "writeAtomically");
  // Without explicit permissions the new file takes over the bits of the regular file it replaces,
  // or 0644 if there is none. They are read now because the rename discards the old entry.
  const mode_t bits = permissions ? *permissions : existingFileBits(directoryFd.get(), name).value_or(0644);

  std::string temporaryName;
  UniqueFd file;
  // Only a name collision (EEXIST) leads to another attempt with a fresh suffix; other errors end
  // the operation at once.
  for (int attempt = 0; attempt < 16 && !file; ++attempt) {
    // The temporary lies in the destination's own folder so that the rename stays within one
    // directory. For "config" it is ".config.", 16 hexadecimal digits and ".tmp".
    temporaryName = "." + name + "." + randomSuffix() + ".tmp";
    file.reset(retryOnInterrupt([&] {
      return ::openat(directoryFd.get(), temporaryName.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (!file && errno != EEXIST) fail("writeAtomically", path, errno);
  }
  if (!file) fail("writeAtomically", path, EEXIST);
  CreatedEntryGuard guard(directoryFd.get(), temporaryName);

  writeAll(file.get(), bytes, "writeAtomically", path);
  // fchmod rather than the creation mode, so the umask cannot narrow the bits the caller asked for.
  if (::fchmod(file.get(), bits) != 0) fail("writeAtomically", path, errno);
  // The content must reach the disk before the rename does, or a crash could leave the final name
  // on an incomplete file.
  fsyncOrFail(file.get(), "writeAtomically", path);
  // Some file systems report a write error only at close, so this is checked while the old file is
  // still in place.
  if (file.closeChecked() != 0) fail("writeAtomically", path, errno);
  if (::renameat(directoryFd.get(), temporaryName.c_str(), directoryFd.get(), name.c_str()) != 0) {
    fail("writeAtomically", path, errno);
  }
  // The temporary name is gone after the rename. If the folder sync below fails, the call throws
  // although the new content is already in place.
  guard.dismiss();
  fsyncOrFail(directoryFd.get(), "writeAtomically", directory);
}

void FileManager::writeNewFile(const Path& path, std::string_view bytes, mode_t permissions,
                               Durability durability) const {
  // Hands the bytes over as a single piece. beforeMutation is left to writeNewFileFrom, so the
  // operation is counted once.
  writeNewFileFrom(path, [bytes](const ByteSink& sink) { sink(bytes); }, permissions, durability);
}

void FileManager::writeNewFileFrom(const Path& path, const ByteProducer& content, mode_t permissions,
                                   Durability durability) const {
  beforeMutation("writeNewFile", path);
  const std::string name = nameOf(path, "writeNewFile");
  const Path directory = parentOf(path);
  const UniqueFd directoryFd = openDirectory(directory, "writeNewFile");
  // O_EXCL refuses a name that is already taken, even by a dangling link. The guard below may
  // therefore unlink the final name: this call created it.
  UniqueFd file(retryOnInterrupt([&] {
    return ::openat(directoryFd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }));
  if (!file) fail("writeNewFile", path, errno);
  CreatedEntryGuard guard(directoryFd.get(), name);
  // The producer may call the sink many times, or not at all, which leaves an empty file. An
  // exception it throws passes through the guard, which removes the partial file.
  content([&](std::string_view piece) { writeAll(file.get(), piece, "writeNewFile", path); });
  if (::fchmod(file.get(), permissions) != 0) fail("writeNewFile", path, errno);
  const bool immediate = durability == Durability::immediate;
  if (immediate) fsyncOrFail(file.get(), "writeNewFile", path);
  if (file.closeChecked() != 0) fail("writeNewFile", path, errno);
  // Dismissed before the folder sync, so a failure of that sync is thrown but the complete file
  // stays.
  guard.dismiss();
  if (immediate) fsyncOrFail(directoryFd.get(), "writeNewFile", directory);
}

void FileManager::publishNewFile(const Path& path, std::string_view bytes, mode_t permissions) const {
  beforeMutation("publishNewFile", path);
  const std::string name = nameOf(path, "publishNewFile");
  const Path directory = parentOf(path);
  const UniqueFd directoryFd = openDirectory(directory, "publishNewFile");
  // O_TMPFILE gives a file without a name, which the kernel discards when it is closed. That is
  // why this path needs no guard.
  UniqueFd file(retryOnInterrupt([&] { return ::openat(directoryFd.get(), ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600); }));
  if (!file) {
    // EOPNOTSUPP or EISDIR: no unnamed files here. The named temporary is whole before it takes the name.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail("publishNewFile", path, errno);
    const std::string temporary = "." + name + "." + randomSuffix() + ".tmp";
    UniqueFd named(retryOnInterrupt([&] {
      return ::openat(directoryFd.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (!named) fail("publishNewFile", path, errno);
    CreatedEntryGuard guard(directoryFd.get(), temporary);
    writeAll(named.get(), bytes, "publishNewFile", path);
    if (::fchmod(named.get(), permissions) != 0) fail("publishNewFile", path, errno);
    fsyncOrFail(named.get(), "publishNewFile", path);
    if (named.closeChecked() != 0) fail("publishNewFile", path, errno);
    // A plain rename would replace a file that took the name in the meantime; this fails instead,
    // and the guard then removes the temporary.
    moveNoReplaceAt(directoryFd.get(), temporary.c_str(), name.c_str(), directory / temporary, path);
    guard.dismiss();
    fsyncOrFail(directoryFd.get(), "publishNewFile", directory);
    return;
  }
  writeAll(file.get(), bytes, "publishNewFile", path);
  if (::fchmod(file.get(), permissions) != 0) fail("publishNewFile", path, errno);
  fsyncOrFail(file.get(), "publishNewFile", path);
  // Linking an unnamed file by its descriptor needs a privilege; through /proc it needs none.
  const std::string self = "/proc/self/fd/" + std::to_string(file.get());
  // AT_SYMLINK_FOLLOW leads through the /proc link to the open file, so the descriptor must still
  // be open here. An existing name makes linkat fail with EEXIST, so nothing is replaced.
  if (::linkat(AT_FDCWD, self.c_str(), directoryFd.get(), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    fail("publishNewFile", path, errno);
  }
  fsyncOrFail(directoryFd.get(), "publishNewFile", directory);
}

void FileManager::writeInPlace(const Path& path, std::string_view bytes) const {
  beforeMutation("writeInPlace", path);
  // An existing file keeps its inode, mode and hard links, but O_TRUNC empties it before the first
  // byte is written, so a failure can leave it short. The 0644, narrowed by the umask, applies
  // only to a file created here.
  UniqueFd file(
      retryOnInterrupt([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }));
  if (!file) fail("writeInPlace", path, errno);
  writeAll(file.get(), bytes, "writeInPlace", path);
  fsyncOrFail(file.get(), "writeInPlace", path);
  if (file.closeChecked() != 0) fail("writeInPlace", path, errno);
}

void FileManager::moveNoReplace(const Path& from, const Path& to, Durability durability) const {
  beforeMutation("moveNoReplace", from);
  moveNoReplaceAt(AT_FDCWD, from.c_str(), to.c_str(), from, to);
  if (durability == Durability::immediate) syncParents(from, to, "moveNoReplace");
}

void exchangeEntries(const FileManager& fileManager, const Path& first, const Path& second, Durability durability) {
  // Not a member of FileManager, so it reports to the fault hook itself.
  if (fileManager.faults()) fileManager.faults()->beforeMutation("exchange", first);
#ifndef RENAME_EXCHANGE
  constexpr unsigned int RENAME_EXCHANGE = 2;
#endif
  // The swap is atomic and both entries must exist. There is no fallback for kernels without the
  // call; their ENOSYS is passed on as EINVAL, the errno a file system without the flag gives, so
  // callers have one case to handle.
  if (::syscall(SYS_renameat2, AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0)
    fail("exchange", second, errno == ENOSYS ? EINVAL : errno);
  if (durability == Durability::immediate) syncParents(first, second, "exchange");
}

void FileManager::createDirectory(const Path& path, mode_t permissions, Durability durability) const {
  beforeMutation("createDirectory", path);
  if (::mkdir(path.c_str(), 0700) != 0) fail("createDirectory", path, errno);
  // As in createDirectoriesOnce, the exact mode is set after a private creation. If that fails,
  // the new folder is removed again and the saved errno reported.
  if (::chmod(path.c_str(), permissions) != 0) {
    const int error = errno;
    ::rmdir(path.c_str());
    fail("createDirectory", path, error);
  }
  if (durability == Durability::immediate) fsyncDirectory(parentOf(path), "createDirectory");
}

void FileManager::createDirectories(const Path& path, mode_t permissions, Durability durability) const {
  beforeMutation("createDirectories", path);
  createDirectoriesOnce(standardize(path), permissions, durability, std::nullopt);
}

void FileManager::createDirectories(const Path& path, mode_t permissions, Durability durability,
                                    const Path& privateThrough) const {
  beforeMutation("createDirectories", path);
  // Both paths are put in standard form because isSameOrInside compares them with each other.
  createDirectoriesOnce(standardize(path), permissions, durability, standardize(privateThrough));
}

void FileManager::createSymlink(const Path& target, const Path& link, Durability durability) const {
  beforeMutation("createSymlink", link);
  // The target is stored as given and need not exist; an existing entry at the link's path makes
  // the call fail.
  if (::symlink(target.c_str(), link.c_str()) != 0) fail("createSymlink", link, errno);
  if (durability == Durability::immediate) fsyncDirectory(parentOf(link), "createSymlink");
}

void FileManager::setPermissions(const Path& path, mode_t permissions) const {
  beforeMutation("setPermissions", path);
  // chmod follows a link, so the target's mode changes. Nothing is synced here.
  if (::chmod(path.c_str(), permissions) != 0) fail("setPermissions", path, errno);
}

void FileManager::removeFile(const Path& path) const {
  beforeMutation("removeFile", path);
  if (::unlink(path.c_str()) != 0) fail("removeFile", path, errno);
  fsyncDirectory(parentOf(path), "removeFile");
}

void FileManager::removeItem(const Path& path) const {
  beforeMutation("removeItem", path);
  removeItemOnce(path, false);
}

void FileManager::removeIfPresent(const Path& path) const {
  beforeMutation("removeIfPresent", path);
  removeItemOnce(path, true);
}

bool FileManager::removeEmptyDirectory(const Path& path) const {
  beforeMutation("removeEmptyDirectory", path);
  if (::rmdir(path.c_str()) != 0) {
    // rmdir tests for emptiness and removes in one step, so nothing added in between can be lost.
    // Systems may report a folder with content as ENOTEMPTY or EEXIST; an absent folder also gives
    // false.
    if (errno == ENOTEMPTY || errno == EEXIST || errno == ENOENT) return false;
    fail("removeEmptyDirectory", path, errno);
  }
  fsyncDirectory(parentOf(path), "removeEmptyDirectory");
  return true;
}

void FileManager::syncDirectory(const Path& directory) const {
  beforeMutation("syncDirectory", directory);
  fsyncDirectory(directory, "syncDirectory");
}

void FileManager::syncFileSystem(const Path& path) const {
  beforeMutation("syncFileSystem", path);
  const UniqueFd fd(retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
  if (!fd) fail("syncFileSystem", path, errno);
  // Flushes the whole file system that holds the path, not just this entry; one call can stand in
  // for many separate syncs.
  if (::syncfs(fd.get()) != 0) fail("syncFileSystem", path, errno);
}

}  // namespace lumarc
