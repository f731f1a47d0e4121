/*
 * Creates files and folders and moves entries below one folder, through a descriptor opened once
 * in the constructor. Paths are relative to that folder; full() rebuilds the long form for errors
 * and the fault hook. The public writers go through createFile, which fills the file and returns
 * it open, and then finishFile, which syncs if asked and closes it. Modes are given at creation
 * when creationIsExact shows that nothing can alter them, which saves a chmod per entry.
 */
#include "LumarcCore/Support/FolderWriter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "LumarcCore/Support/FileManagerDetail.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {

using namespace fsdetail;

namespace {

// Whether new entries of the folder take their bits from a default ACL rather than from the umask; an answer
// the folder cannot give counts as yes, so that the bits are then set explicitly.
bool hasDefaultACL(int folder) {
  // A size of 0 asks only for the attribute's length, so no buffer is needed.
  if (::fgetxattr(folder, "system.posix_acl_default", nullptr, 0) >= 0) return true;
  // ENODATA means that the folder has no default ACL, ENOTSUP that the file system keeps none.
  return errno != ENODATA && errno != ENOTSUP;
}

// "a/b/c" gives "a/b"; a bare "c" gives an empty string, which syncFolderOf takes as the top
// folder.
std::string parentPart(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(relative.substr(0, slash));
}

}  // namespace

// The initialisers build on each other: fd_ opens folder_, and defaultACL_ asks fd_. The umask and
// the ACL answer are taken once, so creationIsExact does not notice a later change to either.
FolderWriter::FolderWriter(FileManager fileManager, const Path& folder)
    : fileManager_(std::move(fileManager)),
      folder_(FileManager::standardize(folder)),
      fd_(openDirectory(folder_, "open")),
      creationMask_(FileManager::creationMask()),
      defaultACL_(hasDefaultACL(fd_.get())) {}

void FolderWriter::syncFolderOf(std::string_view relative, std::string_view operation) const {
  const std::string parent = parentPart(relative);
  if (parent.empty()) {
    fsyncOrFail(fd_.get(), operation, folder_);
    return;
  }
  const UniqueFd folder = openDirectoryAt(fd_.get(), parent.c_str(), full(parent), operation);
  fsyncOrFail(folder.get(), operation, full(parent));
}

Path FolderWriter::full(std::string_view relative) const { return folder_ / Path(std::string(relative)); }

bool FolderWriter::creationIsExact(mode_t permissions) const noexcept {
  // With a umask of 022, 0644 is exact, as the two share no bit. 0664 is not (0664 & 022 is 020),
  // nor is 02755, which has a bit outside 0777; such entries start private and get their bits from
  // a chmod.
  return !defaultACL_ && (permissions & ~mode_t{0777}) == 0 && (permissions & creationMask_) == 0;
}

void FolderWriter::createDirectory(std::string_view relative, mode_t permissions, Durability durability) const {
  const std::string name(relative);
  if (fileManager_.faults()) fileManager_.faults()->beforeMutation("createDirectory", full(relative));
  const bool exact = creationIsExact(permissions);
  if (::mkdirat(fd_.get(), name.c_str(), exact ? permissions : 0700) != 0) {
    fail("createDirectory", full(relative), errno);
  }
  // If the mode cannot be set, the folder just made is removed again, with errno saved before that
  // cleanup.
  if (!exact && ::fchmodat(fd_.get(), name.c_str(), permissions, 0) != 0) {
    const int error = errno;
    ::unlinkat(fd_.get(), name.c_str(), AT_REMOVEDIR);
    fail("createDirectory", full(relative), error);
  }
  if (durability == Durability::immediate) syncFolderOf(relative, "createDirectory");
}

// The caller gets the file open and must pass it to finishFile. The fault hook is left to the
// callers, so each write reports once.
UniqueFd FolderWriter::createFile(std::string_view relative, const ByteProducer& content, mode_t permissions,
                                  bool readable) const {
  const std::string name(relative);
  const bool exact = creationIsExact(permissions);
  const int access = readable ? O_RDWR : O_WRONLY;
  UniqueFd file(retryOnInterrupt([&] {
    return ::openat(fd_.get(), name.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    exact ? permissions : 0600);
  }));
  if (!file) fail("writeNewFile", full(relative), errno);
  // Covers exceptions from the producer as well as failed writes, so a partial file does not keep
  // its name.
  try {
    content([&](std::string_view piece) { writeAll(file.get(), piece, "writeNewFile", full(relative)); });
    // Only where the creation could have narrowed the bits: exact bits, whatever the umask.
    if (!exact && ::fchmod(file.get(), permissions) != 0) fail("writeNewFile", full(relative), errno);
  } catch (...) {
    ::unlinkat(fd_.get(), name.c_str(), 0);
    throw;
  }
  return file;
}

void FolderWriter::finishFile(UniqueFd& file, std::string_view relative, Durability durability) const {
  const bool immediate = durability == Durability::immediate;
  // A file whose sync or close fails is removed, as its content may not be stored. The folder sync
  // comes after the try block: if that fails, the complete file stays.
  try {
    if (immediate) fsyncOrFail(file.get(), "writeNewFile", full(relative));
    if (file.closeChecked() != 0) fail("writeNewFile", full(relative), errno);
  } catch (...) {
    ::unlinkat(fd_.get(), std::string(relative).c_str(), 0);
    throw;
  }
  if (immediate) syncFolderOf(relative, "writeNewFile");
}

void FolderWriter::writeNewFile(std::string_view relative, std::string_view bytes, mode_t permissions,
                                Durability durability) const {
  writeNewFileFrom(relative, [bytes](const ByteSink& sink) { sink(bytes); }, permissions, durability);
}

void FolderWriter::writeNewFileFrom(std::string_view relative, const ByteProducer& content, mode_t permissions,
                                    Durability durability) const {
  if (fileManager_.faults()) fileManager_.faults()->beforeMutation("writeNewFile", full(relative));
  UniqueFd file = createFile(relative, content, permissions, false);
  finishFile(file, relative, durability);
}

std::string FolderWriter::writeNewFileHashingBack(std::string_view relative, const ByteProducer& content,
                                                  mode_t permissions, Durability durability) const {
  if (fileManager_.faults()) fileManager_.faults()->beforeMutation("writeNewFile", full(relative));
  UniqueFd file = createFile(relative, content, permissions, true);
  // Read to the end, past what was produced, so that a longer file shows in the digest.
  Sha256 stored;
  std::array<char, kPieceBytes> buffer;  // not zeroed: pread fills what is used
  // pread takes its own offset, so reading starts at 0 although the writes left the file position
  // at the end.
  for (off_t have = 0;;) {
    const ssize_t got =
        retryOnInterrupt([&] { return ::pread(file.get(), buffer.data(), buffer.size(), have); });
    if (got < 0) fail("read", full(relative), errno);
    if (got == 0) break;
    stored.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    have += got;
  }
  // Comes after the hashing because it closes the descriptor that pread uses.
  finishFile(file, relative, durability);
  return stored.finishHex();
}

void FolderWriter::moveNoReplace(std::string_view from, std::string_view to, Durability durability) const {
  if (fileManager_.faults()) fileManager_.faults()->beforeMutation("moveNoReplace", full(from));
  moveNoReplaceAt(fd_.get(), std::string(from).c_str(), std::string(to).c_str(), full(from), full(to));
  if (durability == Durability::immediate) {
    syncFolderOf(from, "moveNoReplace");
    // A move within one folder needs one sync; from "a/x" to "b/y", both a and b have changed.
    if (parentPart(from) != parentPart(to)) syncFolderOf(to, "moveNoReplace");
  }
}

}  // namespace lumarc
