#include "LumarcCore/Records/RuntimePaths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "LumarcCore/Support/DataRootFolders.hpp"
#include "LumarcCore/Support/Environment.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/PathRemovalGuard.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {
namespace {

using Path = std::filesystem::path;

constexpr int kRepositorySearchDepth = 12;

// Upward search for a folder holding registry/catalog.json (a file or a folder, links followed).
std::optional<Path> repositoryRoot(const Path& startingAt, const FileManager& fileManager) {
  const bool denotesDirectory = !startingAt.has_filename();
  Path folder = FileManager::standardize(denotesDirectory ? startingAt : startingAt.parent_path());
  for (int examined = 1;; ++examined) {
    if (fileManager.statInfo(folder / "registry" / "catalog.json").type != FileType::missing) {
      return FileManager::resolve(folder);
    }
    const Path parent = folder.parent_path();
    if (parent.native() == folder.native() || examined == kRepositorySearchDepth) return std::nullopt;
    folder = parent;
  }
}

// Detection never fails: a start that cannot be examined simply yields nothing.
std::optional<Path> searchQuietly(const Path& startingAt, const FileManager& fileManager) {
  try {
    return repositoryRoot(startingAt, fileManager);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Path> defaultLegacySource() {
#if defined(__APPLE__)
  return LumarcRuntimePaths::homeDirectory() / "Library" / "Application Support" / "Lumarc";
#else
  return std::nullopt;
#endif
}

}  // namespace

LumarcRuntimePaths::LumarcRuntimePaths(const Path& applicationSupportRoot,
                                       const std::optional<Path>& repositoryRoot)
    : applicationSupportRoot_(FileManager::standardize(applicationSupportRoot)) {
  if (repositoryRoot) repositoryRoot_ = FileManager::resolve(*repositoryRoot);
}

LumarcRuntimePaths LumarcRuntimePaths::detect(const Environment& environment,
                                              const std::optional<Path>& executableURL,
                                              const Path& /*currentDirectoryURL*/,
                                              const Path& applicationSupportRoot) {
  const FileManager fileManager;
  std::vector<Path> starts;
  if (const auto variable = environment.find("LUMARC_REPOSITORY_ROOT");
      variable != environment.end() && !variable->second.empty()) {
    starts.push_back(Path(variable->second) / "");  // a folder: the search starts in it
  }
  if (executableURL) starts.push_back(*executableURL);

  std::optional<Path> found;
  for (const Path& start : starts) {
    if ((found = searchQuietly(start, fileManager))) break;
  }

  Path dataRoot = FileManager::standardize(applicationSupportRoot);
  try {
    dataRoot = FileManager::resolve(dataRoot);
  } catch (const std::exception&) {
    // Unresolvable (an unreadable folder on the way): keep the standardised path.
  }
  return LumarcRuntimePaths(dataRoot, found);
}

LumarcRuntimePaths::Path LumarcRuntimePaths::homeDirectory() {
  if (const std::optional<std::string> home = environmentValue("HOME"); home && !home->empty())
    return Path(*home);
  long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(bufferSize > 0 ? bufferSize : 16384));
  struct passwd entry {};
  struct passwd* result = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (result != nullptr && result->pw_dir != nullptr && *result->pw_dir != '\0') return Path(result->pw_dir);
  return Path("/");
}

LumarcRuntimePaths::Path LumarcRuntimePaths::standardApplicationSupportRoot() {
  return homeDirectory() / ".ombrel";
}

std::optional<LumarcRuntimePaths::Path> LumarcRuntimePaths::repositoryCatalogURL() const {
  if (!repositoryRoot_) return std::nullopt;
  return *repositoryRoot_ / "registry" / "catalog.json";
}

void LumarcRuntimePaths::migrateLegacyState(const std::optional<Path>& from) const {
  migrateLegacyState(from, FileManager());
}

void LumarcRuntimePaths::migrateLegacyState(const std::optional<Path>& from,
                                            const FileManager& fileManager) const {
  const Path& dataRoot = applicationSupportRoot_;

  std::optional<Path> source = from;
  if (!from) {
    const Path standard = standardApplicationSupportRoot();
    const bool isStandard = dataRoot.native() == FileManager::standardize(standard).native() ||
                            dataRoot.native() == FileManager::resolve(standard).native();
    if (isStandard) source = defaultLegacySource();
  }
  if (!source || fileManager.typeOf(dataRoot) != FileType::missing ||
      !fileManager.isDirectoryFollowingLinks(*source)) {
    // A data root this call creates is private to the user, and so becomes one that exists: every entry
    // point (the window, the facade) passes here before it keeps anything in it.
    ensureDataRoot(fileManager, dataRoot);
    makeDataRootPrivate(fileManager, dataRoot);
    return;
  }

  // Copy the folder the source leads to, never a link to it: the copy must not reach back into the legacy
  // folder, which is never changed.
  const Path legacy = FileManager::resolve(*source);
  // The temporary copy lies beside the data root; inside the source it would be copied into itself.
  if (FileManager::isSameOrInside(FileManager::resolve(dataRoot.parent_path()), legacy)) {
    throw PlatformError("migrateLegacyState", legacy, EINVAL);
  }
  fileManager.createDirectories(dataRoot.parent_path());
  std::string temporaryName = ".ombrel-migrate-";
  temporaryName += Uuid::random().string();
  // Removed on any failure; once moved into place it is the data root and stays.
  PathRemovalGuard temporary(fileManager, dataRoot.parent_path() / temporaryName);
  fileManager.copyItem(legacy, temporary.path());

  static const std::pair<const char*, const char*> kRenames[] = {{"skill-library", "skills"},
                                                                 {"previews", "cache/sources"}};
  for (const auto& [oldName, newName] : kRenames) {
    const Path oldPath = temporary.path() / oldName;
    if (fileManager.typeOf(oldPath) == FileType::missing) continue;
    const Path newPath = temporary.path() / newName;
    fileManager.createDirectories(newPath.parent_path());
    fileManager.moveNoReplace(oldPath, newPath);
  }
  try {
    fileManager.removeItem(temporary.path() / "plans");
  } catch (const PlatformError&) {
    // Stored plans of the old installation are never carried over; absence is fine.
  }
  fileManager.setPermissions(temporary.path(), kDataRootPermissions);
  fileManager.moveNoReplace(temporary.path(), dataRoot);
  temporary.dismiss();
}

}  // namespace lumarc
