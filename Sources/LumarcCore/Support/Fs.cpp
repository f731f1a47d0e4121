/*
 * Turns paths into standardised or resolved text, and answers queries, listings and reads through
 * short-lived descriptors. File reads open through openForReading, which refuses folders, FIFOs
 * and sockets, and then loop until end of file or a byte limit; listings open the folder and pass
 * through visitEntries. System call failures become errors through fail with the errno of that
 * call, so nothing that could change errno may come between the two. A missing entry is an
 * ordinary answer for the stat queries but an error for reads. The fsdetail helpers hold no state
 * and leave descriptors passed to them open.
 */
#include "LumarcCore/Support/Fs.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>

#include "LumarcCore/Support/FileManagerDetail.hpp"
#include "LumarcCore/Support/PathResolver.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

// Paths, queries, reads and the shared helpers. Mutations live in FileManagerMutations.cpp, copies in
// FileManagerCopy.cpp, hashing in FileManagerHash.cpp.

namespace lumarc {

namespace fsdetail {

// Does not return FileType::missing, which leaves that value free to mean "no entry" or "type not
// known"; FIFOs, sockets and devices become other.
FileType typeFromMode(mode_t mode) noexcept {
  if (S_ISREG(mode)) return FileType::regular;
  if (S_ISDIR(mode)) return FileType::directory;
  if (S_ISLNK(mode)) return FileType::symlink;
  return FileType::other;
}

FileInfo infoFrom(const struct stat& st) {
  FileInfo info;
  info.type = typeFromMode(st.st_mode);
  // The mask drops the file type bits and keeps setuid, setgid and sticky: a mode of 0100644
  // becomes 0644, 0041777 becomes 01777.
  info.permissions = st.st_mode & 07777;
  info.size = static_cast<std::int64_t>(st.st_size);
  info.modificationSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  info.modificationNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  info.changeSeconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
  info.changeNanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
  info.device = st.st_dev;
  info.inode = st.st_ino;
  return info;
}

// Gives a folder that can be opened: "/a/b" yields "/a", a bare "b" yields "." instead of an empty
// path, and "/" is its own parent. A trailing slash counts as an empty last component, so "a/"
// yields "a".
Path parentOf(const Path& path) {
  if (path == "/") return path;
  Path parent = path.parent_path();
  return parent.empty() ? Path(".") : parent;
}

// write may take fewer bytes than it was given, so the accepted part is cut off and the rest tried
// again. Empty input makes no call. A failure part way leaves the earlier bytes in the file, for
// the caller to deal with.
void writeAll(int fd, std::string_view bytes, std::string_view operation, const Path& path) {
  while (!bytes.empty()) {
    const ssize_t written = retryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (written < 0) fail(operation, path, errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Follows a link at the end of the path, unlike openDirectoryAt; O_DIRECTORY makes anything that
// is not a folder fail instead of being opened.
UniqueFd openDirectory(const Path& path, std::string_view operation) {
  UniqueFd fd(retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd) fail(operation, path, errno);
  return fd;
}

UniqueFd openDirectoryAt(int parentFd, const char* name, const Path& pathForErrors, std::string_view operation) {
  // O_NOFOLLOW refuses a link standing at `name`, so a walk going down one component at a time is
  // not led out of its tree by a folder swapped for a link.
  UniqueFd fd(retryOnInterrupt(
      [&] { return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
  if (!fd) fail(operation, pathForErrors, errno);
  return fd;
}

void fsyncOrFail(int fd, std::string_view operation, const Path& path) {
  if (retryOnInterrupt([&] { return ::fsync(fd); }) != 0) fail(operation, path, errno);
}

// Flushing a file does not make its name durable; a created, renamed or removed entry is on disk
// once the folder holding it has been flushed.
void fsyncDirectory(const Path& path, std::string_view operation) {
  const UniqueFd fd = openDirectory(path, operation);
  fsyncOrFail(fd.get(), operation, path);
}

namespace {

// Calls visit(entry) for every entry of an open folder but "." and "..", in directory order.
template <class Visit>
void visitEntries(int directoryFd, const Path& pathForErrors, Visit&& visit) {
  // fdopendir takes the descriptor over, so it gets a duplicate; rewinding makes repeated listings complete.
  UniqueFd copy(::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0));
  if (!copy) fail("list", pathForErrors, errno);
  UniqueDir dir(::fdopendir(copy.get()));
  if (!dir) fail("list", pathForErrors, errno);
  // The stream owns the duplicate from here and closes it. Releasing before fdopendir had
  // succeeded would leak the descriptor on failure; not releasing it would close it twice.
  copy.release();
  ::rewinddir(dir.get());
  for (;;) {
    // readdir returns null both at the end and on an error, and errno alone tells them apart. It
    // is cleared in each round because visit may have left a value there.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) fail("list", pathForErrors, errno);
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    visit(*entry);
  }
}

// The type readdir reports, or FileType::missing when the file system does not say.
FileType typeFromDirectoryEntry(unsigned char type) noexcept {
  switch (type) {
    case DT_UNKNOWN:
      return FileType::missing;
    case DT_REG:
      return FileType::regular;
    case DT_DIR:
      return FileType::directory;
    case DT_LNK:
      return FileType::symlink;
    default:
      return FileType::other;
  }
}

}  // namespace

// The duplicate that visitEntries reads shares its position with directoryFd, so two listings
// through the same descriptor must not run at the same time.
std::vector<std::string> namesIn(int directoryFd, const Path& pathForErrors) {
  std::vector<std::string> names;
  visitEntries(directoryFd, pathForErrors, [&](const dirent& entry) { names.emplace_back(entry.d_name); });
  return names;
}

std::vector<DirectoryEntry> entriesIn(int directoryFd, const Path& pathForErrors) {
  std::vector<DirectoryEntry> entries;
  visitEntries(directoryFd, pathForErrors, [&](const dirent& entry) {
    FileType type = typeFromDirectoryEntry(entry.d_type);
    if (type == FileType::missing) {
      struct stat st {};
      // Looked up through the open folder and without following a link, so the answer matches what
      // the listing would have said: a link is a symlink, whatever it points to.
      if (::fstatat(directoryFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = typeFromMode(st.st_mode);
      } else if (errno == ENOENT) {
        return;  // removed since the folder was read
      } else {
        fail("lstat", pathForErrors / entry.d_name, errno);
      }
    }
    entries.push_back({entry.d_name, type});
  });
  return entries;
}

// Eight random bytes become 16 lowercase hex digits, high half first: 0xa3 gives "a3". getrandom
// may be interrupted or return fewer bytes than asked, so the loop goes on from `filled`.
std::string randomSuffix() {
  std::array<unsigned char, 8> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail("getrandom", Path(), errno);
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0f]);
  }
  return text;
}

}  // namespace fsdetail

using namespace fsdetail;

namespace {

// Joins the first `count` parts, which must not exceed parts.size(): "a" and "b" give "/a/b", and
// no parts give the root.
std::string joinAbsolute(const std::vector<std::string>& parts, std::size_t count) {
  if (count == 0) return "/";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "/" + parts[i];
  return text;
}

// Leaves "." and ".." in place, because resolve has to walk them after the links before them.
Path absoluteText(const Path& path) {
  if (path.is_absolute()) return path;
  std::error_code error;
  const Path current = std::filesystem::current_path(error);
  if (error) fail("getcwd", path, error.value());
  return current / path;
}

// Opens a file for reading without blocking on a FIFO (the flag is cleared again for a regular file).
UniqueFd openForReading(const Path& path, bool noFollow, bool refuseNonRegular, struct stat& info) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type could be checked;
  // O_NOCTTY keeps a terminal from becoming the process's controlling one.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (noFollow) flags |= O_NOFOLLOW;
  UniqueFd fd(retryOnInterrupt([&] { return ::open(path.c_str(), flags); }));
  if (!fd) fail("open", path, errno);
  if (::fstat(fd.get(), &info) != 0) fail("fstat", path, errno);
  if (S_ISDIR(info.st_mode)) fail("read", path, EISDIR);
  // Devices pass unless the caller refuses everything that is not regular; FIFOs and sockets are
  // refused in both cases. The check uses the opened descriptor, so the entry cannot change
  // between check and read.
  if (!S_ISREG(info.st_mode) && (refuseNonRegular || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
    fail("read", path, EINVAL);
  }
  const int current = ::fcntl(fd.get(), F_GETFL);
  if (current < 0 || ::fcntl(fd.get(), F_SETFL, current & ~O_NONBLOCK) != 0) fail("fcntl", path, errno);
  return fd;
}

// Reads up to `limit` bytes; `limit` of nullopt reads to the end.
std::string readUpTo(int fd, std::optional<std::uint64_t> limit, std::uint64_t sizeHint, const Path& path) {
  std::string bytes;
  // The size is a hint for the reservation and does not bound the read: a file that grew is still
  // read to its end or limit. The reservation stops at 64 MiB, so a huge reported size does not
  // claim that memory up front.
  const std::uint64_t reserve = limit ? std::min(*limit, sizeHint) : sizeHint;
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(reserve, 64u << 20)));
  std::array<char, 65536> buffer{};
  for (;;) {
    std::size_t want = buffer.size();
    if (limit) {
      // Cannot wrap below zero, since no round asks for more than what is left.
      const std::uint64_t left = *limit - bytes.size();
      if (left == 0) break;
      want = static_cast<std::size_t>(std::min<std::uint64_t>(want, left));
    }
    const ssize_t got = retryOnInterrupt([&] { return ::read(fd, buffer.data(), want); });
    if (got < 0) fail("read", path, errno);
    if (got == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return bytes;
}

FileInfo statOrMissing(const Path& path, bool followLinks) {
  struct stat st {};
  const int result = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (result == 0) return infoFrom(st);
  // A default FileInfo has type missing. ENOTDIR means a parent is not a folder, so nothing can
  // exist there. A link loop counts as missing just when links are followed; other errors, such as
  // EACCES, are thrown, because the entry may well exist.
  if (errno == ENOENT || errno == ENOTDIR || (followLinks && errno == ELOOP)) return FileInfo{};
  fail(followLinks ? "stat" : "lstat", path, errno);
}

}  // namespace

Path FileManager::standardize(const Path& path) {
  const std::vector<std::string> parts = text::splitDroppingEmpty(absoluteText(path).native(), '/');
  std::vector<std::string> kept;
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." at the root stays there, as in the kernel: "/../x" gives "/x", and "/a/./b/../c/"
      // gives "/a/c".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  return Path(joinAbsolute(kept, kept.size()));
}

Path FileManager::resolve(const Path& path) {
  // Walked as the kernel walks it (a ".." after a link leaves the link's target), so ".." is not collapsed
  // before the existing part has been resolved.
  const std::vector<std::string> parts = text::splitDroppingEmpty(absoluteText(path).native(), '/');
  // After a failed walk this is the index of the part that failed, so the parts before it are the
  // existing prefix.
  std::size_t reached = 0;
  int error = 0;
  {
    PathResolver resolver;
    for (; reached < parts.size(); ++reached) {
      error = resolver.follow(parts[reached]);
      if (error != 0) break;
    }
    if (error == 0) return resolver.path();
  }
  // Only a path that leads nowhere keeps its unresolved rest; anything else that stops the walk is an error
  // rather than a guess at where the path would lead.
  if (!PathResolver::leadsNowhere(error)) fail("resolve", path, error);
  // Walks again just the parts that succeeded. For "/l/x/../y", with l a link to /d and x absent,
  // reached is 1, the prefix becomes "/d", the joined text "/d/x/../y" and the result "/d/y".
  PathResolver prefix;
  for (std::size_t i = 0; i < reached; ++i) {
    if (const int again = prefix.follow(parts[i]); again != 0) fail("resolve", path, again);
  }
  std::string text = prefix.path().native();
  for (std::size_t i = reached; i < parts.size(); ++i) text += "/" + parts[i];
  return standardize(Path(text));
}

bool FileManager::isSameOrInside(const Path& path, const Path& root) {
  return standardize(path) == standardize(root) || isStrictlyInside(path, root);
}

bool FileManager::isStrictlyInside(const Path& path, const Path& root) {
  const std::string pathText = standardize(path).string();
  const std::string rootText = standardize(root).string();
  // The root needs its own case: its text already ends in the slash that the test below looks for
  // after the root's name.
  if (rootText == "/") return pathText != "/";
  // The slash after the root's text keeps "/ab" from counting as inside "/a", while "/a/b" does.
  // The length test comes first, so the index is valid.
  return pathText.size() > rootText.size() + 1 && pathText.compare(0, rootText.size(), rootText) == 0 &&
         pathText[rootText.size()] == '/';
}

mode_t FileManager::creationMask() {
  // umask(2) can only be read by setting it, which would let another thread create a file under the wrong
  // mask meanwhile; the kernel shows it in the process status instead.
  const UniqueFd status(retryOnInterrupt([] { return ::open("/proc/self/status", O_RDONLY | O_CLOEXEC); }));
  if (status) {
    const std::string text = readUpTo(status.get(), 1u << 16, 0, "/proc/self/status");
    // The leading newline ties the label to the start of a line, so the same text inside another
    // field does not match.
    static constexpr std::string_view kLabel = "\nUmask:";
    const std::size_t at = text.find(kLabel);
    if (at != std::string::npos) {
      const char* digits = text.c_str() + at + kLabel.size();
      char* end = nullptr;
      const unsigned long mask = std::strtoul(digits, &end, 8);
      // The value is octal: "0022" gives 18 in decimal, which is 022. If no digit was read, end
      // equals digits and the fallback below is used.
      if (end != digits) return static_cast<mode_t>(mask & 0777);
    }
  }
  // Last resort when /proc gives no answer: the mask is 0022 for the moment between the two calls.
  const mode_t mask = ::umask(0022);
  ::umask(mask);
  return mask;
}

FileInfo FileManager::lstatInfo(const Path& path) const { return statOrMissing(path, false); }

FileInfo FileManager::statInfo(const Path& path) const { return statOrMissing(path, true); }

std::optional<std::uint64_t> FileManager::mountOf(const Path& path) const {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ENOSYS) return std::nullopt;
    fail("statx", path, errno);
  }
  // statx can succeed without filling in the mount id; stx_mask tells whether the field holds an
  // answer.
  if ((info.stx_mask & STATX_MNT_ID) == 0) return std::nullopt;
  return info.stx_mnt_id;
}

bool FileManager::mayWriteInFolder(const Path& folder) const {
  // Any failure counts as no, a missing folder included. Adding or removing an entry takes both
  // write and search permission, hence the two bits.
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string FileManager::readFile(const Path& path, std::optional<std::uint64_t> maxBytes) const {
  struct stat info {};
  const UniqueFd fd = openForReading(path, false, false, info);
  // Refuses a large file before reading it. The reported size can be too small, as for files under
  // /proc, so the length is checked again after the read.
  if (maxBytes && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > *maxBytes) {
    fail("read", path, EFBIG);
  }
  // One byte past the limit tells a file that grew since fstat from one that fits exactly.
  std::optional<std::uint64_t> limit;
  if (maxBytes) limit = *maxBytes + 1;
  std::string bytes = readUpTo(fd.get(), limit, static_cast<std::uint64_t>(info.st_size), path);
  if (maxBytes && bytes.size() > *maxBytes) fail("read", path, EFBIG);
  return bytes;
}

std::int64_t FileManager::readPieces(const Path& path, const ByteSink& sink) const {
  struct stat info {};
  const UniqueFd fd = openForReading(path, false, false, info);
  // What is held never depends on the file's size; not zeroed: read fills what is used.
  std::array<char, kPieceBytes> buffer;
  std::int64_t total = 0;
  for (;;) {
    const ssize_t got = retryOnInterrupt([&] { return ::read(fd.get(), buffer.data(), buffer.size()); });
    if (got < 0) fail("read", path, errno);
    if (got == 0) break;
    // The next read overwrites this buffer, so the sink must copy what it wants to keep. Pieces
    // may be shorter than the buffer, and an empty file produces no call at all.
    sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    total += got;
  }
  return total;
}

std::string FileManager::readPrefix(const Path& path, std::uint64_t maxBytes, bool noFollow) const {
  struct stat info {};
  // noFollow is passed twice: it also refuses whatever is not a regular file, so a device readable
  // by default is an error with it.
  const UniqueFd fd = openForReading(path, noFollow, noFollow, info);
  return readUpTo(fd.get(), maxBytes, static_cast<std::uint64_t>(info.st_size), path);
}

std::string FileManager::readLink(const Path& path) const {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) fail("readlink", path, errno);
    // readlink cuts a long target silently and adds no terminator, so a full buffer may hold a cut
    // one. A result of 256 bytes in 256 is tried again with 512; 255 is known to be complete.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> FileManager::listNames(const Path& directory) const {
  const UniqueFd fd = openDirectory(directory, "list");
  return namesIn(fd.get(), directory);
}

std::vector<DirectoryEntry> FileManager::listEntries(const Path& directory) const {
  const UniqueFd fd = openDirectory(directory, "list");
  return entriesIn(fd.get(), directory);
}

void FileManager::beforeMutation(std::string_view operation, const Path& path) const {
  // An exception from the injector passes on to the caller, so a mutation must come here before it
  // touches the disk.
  if (faults_) faults_->beforeMutation(operation, path);
}

}  // namespace lumarc
