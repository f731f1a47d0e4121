/*
 * Creates the data root on first use, narrows the mode of one that is already there, and creates
 * folders inside it, leaving the disk work to the given FileManager.
 */
#include "LumarcCore/Support/DataRootFolders.hpp"

namespace lumarc {

void ensureDataRoot(const FileManager& fileManager, const Path& dataRoot) {
  if (fileManager.statInfo(dataRoot).type != FileType::missing) return;
  fileManager.createDirectories(dataRoot, kDataRootPermissions);
}

void makeDataRootPrivate(const FileManager& fileManager, const Path& dataRoot) {
  const FileInfo info = fileManager.statInfo(dataRoot);
  if (info.type != FileType::directory || (info.permissions & 0077) == 0) return;
  // Bits are only taken away: 0755 becomes 0700, 0550 becomes 0500.
  fileManager.setPermissions(dataRoot, info.permissions & ~static_cast<mode_t>(0077));
}

void createFoldersInDataRoot(const FileManager& fileManager, const Path& dataRoot, const Path& folder,
                             mode_t permissions, Durability durability) {
  fileManager.createDirectories(folder, permissions, durability, dataRoot);
}

}  // namespace lumarc
