/*
 * Finds the folder of built-in resources by turning the executable's location and a compiled-in
 * path into an ordered candidate list and taking the first that is a folder. The helpers return
 * none on failure; requireCoreResources is the one place that turns none into an abort.
 * coreResourcesDirectory chains them and keeps the answer for the life of the process.
 */
#include "LumarcCore/Records/CoreResources.hpp"

#include <cstdio>
#include <cstdlib>

namespace lumarc {

std::optional<Path> currentExecutablePath() {
  try {
    const std::string target = FileManager().readLink("/proc/self/exe");
    // An absolute path is needed because the candidates are built from its parent folder; a
    // relative one would depend on the working directory.
    if (target.empty() || target.front() != '/') return std::nullopt;
    return Path(target);
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

std::optional<Path> buildTreeCoreResources() {
#ifdef LUMARC_BUILD_RESOURCES_DIR
  return Path(LUMARC_BUILD_RESOURCES_DIR);
#else
  return std::nullopt;
#endif
}

std::vector<Path> coreResourceCandidates(const std::optional<Path>& executablePath,
                                         const std::optional<Path>& buildTreeDirectory) {
  std::vector<Path> candidates;
  if (executablePath) {
    const Path folder = FileManager::standardize(*executablePath).parent_path();
    candidates.push_back(folder / "Resources" / "Core");
    // Standardising folds the "..": /usr/bin/lumarc gives /usr/share/lumarc/Resources/Core.
    candidates.push_back(FileManager::standardize(folder / ".." / "share" / "lumarc" / "Resources" / "Core"));
  }
  if (buildTreeDirectory) candidates.push_back(FileManager::standardize(*buildTreeDirectory));
  return candidates;
}

std::optional<Path> locateCoreResources(const std::optional<Path>& executablePath,
                                        const std::optional<Path>& buildTreeDirectory) {
  const FileManager files;
  for (const Path& candidate : coreResourceCandidates(executablePath, buildTreeDirectory)) {
    if (files.isDirectoryFollowingLinks(candidate)) return candidate;
  }
  return std::nullopt;
}

Path requireCoreResources(const std::optional<Path>& located) {
  if (located) return *located;
  // A string_view need not end in a null character, so the length is passed as the precision.
  std::fprintf(stderr, "Fatal error: %.*s\n", static_cast<int>(kMissingCoreResourcesMessage.size()),
               kMissingCoreResourcesMessage.data());
  // abort() does not promise to flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

const Path& coreResourcesDirectory() {
  // Immutable once computed; the language guarantees one initialisation even under concurrent first use.
  static const Path directory =
      requireCoreResources(locateCoreResources(currentExecutablePath(), buildTreeCoreResources()));
  return directory;
}

std::optional<Path> coreResourcePath(const Path& directory, const Path& relativePath) {
  Path candidate = directory / relativePath;
  if (!FileManager().exists(candidate)) return std::nullopt;
  return candidate;
}

}  // namespace lumarc
