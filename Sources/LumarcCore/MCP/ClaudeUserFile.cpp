/*
 * Chooses between two candidate settings files from what the disk holds, then lists the
 * `.claude.json` paths that were not chosen, so a caller passes the result of the first step into
 * the second.
 */
#include "LumarcCore/MCP/ClaudeUserFile.hpp"

#include <algorithm>

#include "LumarcCore/Records/HostHomes.hpp"
#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {
namespace {

// A failed stat becomes a default FileInfo instead of an exception, so the choice still completes.
FileInfo infoOf(const Path& path, const FileManager& fileManager) {
  try {
    return fileManager.statInfo(path);
  } catch (const PlatformError&) {
    return FileInfo{};
  }
}

}  // namespace

ClaudeUserFile ClaudeUserFile::locate(const Path& home, const std::map<std::string, std::string>& environment,
                                      const FileManager& fileManager) {
  const ClaudeUserFile plain{HostHomes::claudeUserFileFolder(home, environment), std::string(kName)};
  const Path configFolder =
      HostHomes(home, std::nullopt, HostHomes::folderVariable(environment, "CLAUDE_CONFIG_DIR")).claudeRoot;
  const ClaudeUserFile inConfigFolder{configFolder, std::string(kConfigFolderName)};
  const FileInfo config = infoOf(inConfigFolder.path(), fileManager);
  if (config.type != FileType::regular) return plain;
  if (config.size > 0) return inConfigFolder;
  // Any write bit counts: 0644 & 0222 leaves 0200, while 0444 leaves 0 and the empty file loses to
  // `plain`.
  const bool writable = (config.permissions & 0222) != 0;
  if (writable && infoOf(plain.path(), fileManager).type == FileType::missing) return inConfigFolder;
  return plain;
}

std::vector<Path> ClaudeUserFile::otherFiles(const Path& home, const std::map<std::string, std::string>& environment,
                                             const ClaudeUserFile& read) {
  const Path readPath = FileManager::standardize(read.path());
  std::vector<Path> others;
  for (const Path& folder : {FileManager::resolve(home), HostHomes::claudeUserFileFolder(home, environment)}) {
    const Path file = FileManager::standardize(folder / std::string(kName));
    // With CLAUDE_CONFIG_DIR unset both folders can be the home, hence the duplicate test; when a
    // `.config.json` was read, neither candidate equals `readPath` and both stay.
    if (file != readPath && std::find(others.begin(), others.end(), file) == others.end()) others.push_back(file);
  }
  return others;
}

}  // namespace lumarc
