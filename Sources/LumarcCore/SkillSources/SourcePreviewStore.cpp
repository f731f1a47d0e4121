/*
 * Keeps preview records on disk and makes each preview appear in or vanish from the listing by a
 * single rename. list and load share readRecord, while save and publish share encode. The order of
 * steps in publish and remove carries the guarantee: the record is written before the folder gets
 * its visible name, and the folder loses that name before its contents are deleted.
 */
#include "LumarcCore/SkillSources/SourcePreviewStore.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {

SourcePreviewStore::SourcePreviewStore(Path rootURL, FileManager fileManager)
    : rootURL(std::move(rootURL)), fileManager(std::move(fileManager)) {}

std::string SourcePreviewStore::encode(const SourcePreviewRecord& record) {
  return json::writePrettySorted(Json(record), false);
}

SourcePreviewRecord SourcePreviewStore::readRecord(const Path& file, const FileManager& fileManager) {
  try {
    return json::parse(fileManager.readFile(file)).get<SourcePreviewRecord>();
  } catch (const SimulatedCrash&) {
    // Must stay ahead of the general handler, which would otherwise turn a simulated crash into
    // corruptPreview if that type derives from std::exception.
    throw;
  } catch (const std::exception&) {
    throw SourcePreviewError::corruptPreview(file.string());
  }
}

std::vector<SourcePreviewRecord> SourcePreviewStore::list() const {
  if (!fileManager.exists(rootURL)) return {};
  std::vector<std::string> names = fileManager.listNames(rootURL);
  // Directory order must not decide the order of records with equal times.
  std::sort(names.begin(), names.end());
  std::vector<SourcePreviewRecord> records;
  for (const std::string& name : names) {
    if (name.starts_with(".")) continue;
    // Names that are no UUID are passed over without error, but a folder whose name parses must
    // hold a readable record. The path is rebuilt from the parsed identifier, not from the name as
    // listed.
    const std::optional<Uuid> id = Uuid::parse(name);
    if (!id) continue;
    records.push_back(readRecord(recordURL(*id), fileManager));
  }
  std::stable_sort(
      records.begin(), records.end(),
      [](const SourcePreviewRecord& a, const SourcePreviewRecord& b) { return a.createdAt > b.createdAt; });
  return records;
}

SourcePreviewRecord SourcePreviewStore::load(const Uuid& id) const {
  return readRecord(recordURL(id), fileManager);
}

void SourcePreviewStore::save(const SourcePreviewRecord& record) const {
  const Path folder = previewFolder(record.id);
  fileManager.createDirectories(folder);
  fileManager.writeAtomically(folder / recordFileName, encode(record));
}

void SourcePreviewStore::publish(const SourcePreviewRecord& record, const Path& stagedFolder) const {
  fileManager.writeAtomically(stagedFolder / recordFileName, encode(record));
  fileManager.moveNoReplace(stagedFolder, previewFolder(record.id));
}

void SourcePreviewStore::remove(const Uuid& id) const {
  // A new UUID for each removal keeps the name from clashing with a hidden folder left by an
  // earlier failed deletion.
  const Path aside = rootURL / (".removed-" + Uuid::random().string());
  fileManager.moveNoReplace(previewFolder(id), aside);
  try {
    fileManager.removeItem(aside);
  } catch (const PlatformError&) {
    // The preview has already left the listing; a leftover hidden folder is harmless.
  }
}

}  // namespace lumarc
