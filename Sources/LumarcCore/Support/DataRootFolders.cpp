#include "LumarcCore/Support/DataRootFolders.hpp"

namespace lumarc {

void ensureDataRoot(const FileManager& fileManager, const Path& dataRoot) {
  if (fileManager.statInfo(dataRoot).type != FileType::missing) return;
  fileManager.createDirectories(dataRoot, kDataRootPermissions);
}

void createFoldersInDataRoot(const FileManager& fileManager, const Path& dataRoot, const Path& folder,
                             mode_t permissions, Durability durability) {
  fileManager.createDirectories(folder, permissions, durability, dataRoot);
}

}  // namespace lumarc
