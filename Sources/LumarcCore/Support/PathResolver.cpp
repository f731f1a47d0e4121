/*
 * Walks a path one component at a time from an open folder, keeping the descriptor, the list of
 * real names and the FileInfo in step. followPath splits the text, follow holds a queue for one
 * component, and step takes the front of that queue and puts a link's text back there until
 * nothing is left. The link count is never reset, so the limit covers all calls on one resolver. A
 * walk that stops returns an errno, but an error opening "/" goes to fail.
 */
#include "LumarcCore/Support/PathResolver.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "LumarcCore/Support/FileManagerDetail.hpp"

namespace lumarc {

using namespace fsdetail;

namespace {

UniqueFd openFileSystemRoot() {
  UniqueFd fd(retryOnInterrupt([] { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd) fail("open", "/", errno);
  return fd;
}

// The text of the link `name` in the folder `folderFd`; 0 or an errno.
int readLinkAt(int folderFd, const std::string& name, std::string& text) {
  text.assign(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(folderFd, name.c_str(), text.data(), text.size());
    if (length < 0) return errno;
    // readlinkat neither ends the text with NUL nor reports a cut, so only a length below the
    // buffer size proves it whole: 256 bytes read into 256 are read again with 512.
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return 0;
    }
    text.resize(text.size() * 2);
  }
}

}  // namespace

PathResolver::PathResolver() {
  enterRoot();
}

PathResolver::PathResolver(UniqueFd folder, std::vector<std::string> components)
    : folder_(std::move(folder)), components_(std::move(components)) {
  // Only the descriptor is examined; the components are taken as given, and path() and below()
  // rely on them being its real path.
  struct stat st {};
  if (::fstat(folder_.get(), &st) != 0) fail("fstat", path(), errno);
  info_ = infoFrom(st);
}

Path PathResolver::path() const {
  std::string text;
  for (const std::string& component : components_) text.append("/").append(component);
  return Path(text.empty() ? std::string("/") : text);
}

std::deque<std::string> PathResolver::componentsOf(std::string_view text) {
  std::deque<std::string> components;
  std::size_t start = 0;
  // Repeated and leading slashes yield nothing: "/a//b/" gives "a", "b", ".", while "/" gives no
  // components at all.
  while (start < text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) components.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!text.empty() && text.back() == '/' && !components.empty()) components.emplace_back(".");
  return components;
}

std::optional<std::vector<std::string>> PathResolver::below(const std::vector<std::string>& root) const {
  // Compares whole names, so a root of "a", "b" does not contain "a", "bc".
  if (components_.size() < root.size() || !std::equal(root.begin(), root.end(), components_.begin())) {
    return std::nullopt;
  }
  return std::vector<std::string>(components_.begin() + static_cast<std::ptrdiff_t>(root.size()),
                                  components_.end());
}

int PathResolver::follow(std::string_view component) {
  std::deque<std::string> pending;
  pending.emplace_back(component);
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (const int error = step(name, pending); error != 0) return error;
  }
  return 0;
}

int PathResolver::followPath(std::string_view path) {
  if (!path.empty() && path.front() == '/') {
    if (const int error = enterRoot(); error != 0) return error;
  }
  for (const std::string& component : componentsOf(path)) {
    if (const int error = follow(component); error != 0) return error;
  }
  return 0;
}

int PathResolver::enterRoot() {
  folder_ = openFileSystemRoot();
  components_.clear();
  atFolder_ = true;
  struct stat st {};
  if (::fstat(folder_.get(), &st) != 0) return errno;
  info_ = infoFrom(st);
  return 0;
}

// One component: "." stays, ".." goes up, a link puts its text in front of what is left, anything else is
// entered (a folder) or reached (the rest). Only a folder can be passed through.
int PathResolver::step(const std::string& name, std::deque<std::string>& pending) {
  // Once a file has been reached even "." fails here, which is how a trailing "/" after a file is
  // refused.
  if (!atFolder_) return ENOTDIR;
  if (name.empty() || name == ".") return 0;
  if (name == "..") {
    // Going up from the root stays at the root, as in the kernel.
    if (components_.empty()) return 0;
    UniqueFd parent(
        retryOnInterrupt([&] { return ::openat(folder_.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    if (!parent) return errno;
    struct stat st {};
    if (::fstat(parent.get(), &st) != 0) return errno;
    // Changed only after both calls succeeded, so descriptor, names and info still describe the
    // same folder.
    folder_ = std::move(parent);
    components_.pop_back();
    info_ = infoFrom(st);
    return 0;
  }

  struct stat st {};
  if (::fstatat(folder_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISLNK(st.st_mode)) {
    // The 40th link is still followed; the 41st gives ELOOP.
    if (++links_ > maxLinks) return ELOOP;
    std::string text;
    if (const int error = readLinkAt(folder_.get(), name, text); error != 0) return error;
    if (text.empty()) return ENOENT;
    std::deque<std::string> target = componentsOf(text);
    // The link's own name is never added to components_, so a text of "../x" goes up from the
    // folder that holds the link.
    pending.insert(pending.begin(), target.begin(), target.end());
    return text.front() == '/' ? enterRoot() : 0;
  }
  if (S_ISDIR(st.st_mode)) {
    UniqueFd child(retryOnInterrupt([&] {
      // O_NOFOLLOW makes the open fail if the name has become a link since fstatat, instead of
      // following it uncounted.
      return ::openat(folder_.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }));
    if (!child) return errno;
    folder_ = std::move(child);
  } else {
    // folder_ stays on the folder holding the entry.
    atFolder_ = false;
  }
  components_.push_back(name);
  info_ = infoFrom(st);
  return 0;
}

}  // namespace lumarc
