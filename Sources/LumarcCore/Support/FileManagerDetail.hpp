#pragma once

// Helpers shared by the FileManager source files. Not part of the platform layer's interface: components use
// FileManager, never these.

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/UniqueFd.hpp"

namespace lumarc::fsdetail {

// The piece a file is streamed in, held on the reading thread's stack and so reused by every file that thread
// reads. A heap block per file of a megabyte is above the allocator's threshold for a mapping of its own, so
// that each file could cost an mmap and a munmap; 64 KiB costs neither, and its system calls cost little next
// to hashing the bytes.
inline constexpr std::size_t kPieceBytes = std::size_t{1} << 16;

[[noreturn]] inline void fail(std::string_view operation, const Path& path, int errorNumber) {
  throw PlatformError(std::string(operation), path, errorNumber);
}

// Repeats a system call while it is interrupted by a signal.
template <typename Call>
auto retryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

FileType typeFromMode(mode_t mode) noexcept;
FileInfo infoFrom(const struct stat& st);

// The folder holding `path` ("." for a bare name, "/" for "/").
Path parentOf(const Path& path);

// Writes every byte, resuming after short writes and interruptions.
void writeAll(int fd, std::string_view bytes, std::string_view operation, const Path& path);

UniqueFd openDirectory(const Path& path, std::string_view operation);
UniqueFd openDirectoryAt(int parentFd, const char* name, const Path& pathForErrors, std::string_view operation);
void fsyncOrFail(int fd, std::string_view operation, const Path& path);
void fsyncDirectory(const Path& path, std::string_view operation);

// Entry names of an open folder (the descriptor stays open and owned by the caller).
std::vector<std::string> namesIn(int directoryFd, const Path& pathForErrors);
// The same entries with their types (DirectoryEntry), links not followed.
std::vector<DirectoryEntry> entriesIn(int directoryFd, const Path& pathForErrors);

// 16 hexadecimal digits from the kernel's random source, for unguessable sibling names.
std::string randomSuffix();

// rename(2) of `from` to `to`, both relative to `folder` (or AT_FDCWD), refusing to replace anything; where the
// file system lacks the flag, a file is linked and unlinked instead. Throws PlatformError("moveNoReplace").
void moveNoReplaceAt(int folder, const char* from, const char* to, const Path& fromForErrors,
                     const Path& toForErrors);

// Whether the entry `name` inside the folder `parentFd` carries a flag that refuses its own removal (chattr +i
// or +a). A link is not followed; an entry that cannot be opened or asked counts as not flagged.
bool refusesItsOwnRemoval(int parentFd, const char* name);
// 0, or the errno with which the file system would refuse to remove the entry `name` of the folder `parentFd`
// (lstat gave `st`) before anything inside it is looked at: flagged as above (EPERM), or a folder of another
// owner this process may not write (EACCES; a folder of its own gets its rights back before a removal).
// `opened`, when not -1, is a descriptor of the entry already open, asked instead of opening it again.
int ownRemovalRefusal(int parentFd, const char* name, const struct stat& st, int opened = -1);

// Removes `name` inside the folder `parentFd` (a whole tree when it is a folder), never following a link.
// Returns 0 or an errno; `refused`, when given, is then set to the path (relative to the folder, beginning with
// `name`) of the entry whose removal failed, or of the folder that refused it.
int removeTreeAt(int parentFd, const char* name, std::string* refused = nullptr);

}  // namespace lumarc::fsdetail
