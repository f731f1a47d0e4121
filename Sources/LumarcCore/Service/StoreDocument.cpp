#include "LumarcCore/Service/StoreDocument.hpp"

namespace lumarc {

std::optional<std::string> readStoreDocument(const FileManager& files, const Path& file) {
  if (files.statInfo(file).type == FileType::missing) return std::nullopt;
  return files.readFile(file);
}

void writeStoreDocument(const FileManager& files, const Path& root, const Path& file, const Json& document) {
  // Encode first: a record that cannot be written faithfully must not leave a new folder behind either.
  const std::string bytes = json::writePrettySorted(document, false);
  files.createDirectories(root);
  files.writeAtomically(file, bytes);
}

}  // namespace lumarc
