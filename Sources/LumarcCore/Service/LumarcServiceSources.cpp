// Source previews, the library's synchronisation with them, and the skill imports (forwarded).

#include "LumarcCore/Records/HostHomes.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/SkillSources/SourcePreview.hpp"
#include "LumarcCore/SkillSources/SourcePreviewStore.hpp"
#include "LumarcCore/Support/Environment.hpp"

namespace lumarc {

// Builds a fresh service by value on each call. The callback holds this facade's address, so the
// returned object must not outlive the facade. Going through previewSource gives a preview made by
// an import the same synchronisation and rollback as one asked for directly.
SourceImportService LumarcService::sourceImport() const {
  return SourceImportService(paths_, HostHomes::detect(processEnvironment()),
                             [this](const std::string& urlString, const std::optional<std::string>& ref,
                                    const std::optional<Uuid>& replacing) {
                               return previewSource(urlString, ref, replacing);
                             });
}

// The callback resolves a preview's path through sourceForImport, which builds its own
// SourceImportService for each lookup. The returned object keeps this facade's address and is
// meant for use within the calling method.
SourceLibrarySync LumarcService::sourceLibrarySync() const {
  return SourceLibrarySync(paths_, [this](const Uuid& previewID, const std::string& path) {
    return sourceForImport(previewID, path);
  });
}

void LumarcService::synchronizeSourceLibrary(const std::optional<Uuid>& excluding) const {
  sourceLibrarySync().synchronize(excluding);
}

void LumarcService::removeSource(const Uuid& previewID) const { sourceLibrarySync().removeSource(previewID); }

SourcePreviewRecord LumarcService::previewSource(const std::string& urlString, const std::optional<std::string>& ref,
                                                 const std::optional<Uuid>& replacing) const {
  const SourcePreviewStore store(paths_.previewsRoot());
  // The record read is discarded: an error here ends the call before a new preview is created.
  if (replacing) SourcePreviewStore::readRecord(store.recordURL(*replacing), store.fileManager);
  const SourcePreviewRecord created = SourcePreviewService(paths_.previewsRoot(), {}, FileManager()).preview(urlString, ref);
  try {
    // Runs while the replaced preview is still stored, but leaves it out by its identifier. If
    // this throws, the new preview is removed again and the old one stays as it was.
    synchronizeSourceLibrary(replacing);
  } catch (...) {
    try {
      store.remove(created.id);
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the synchronisation's error is reported
    }
    throw;
  }
  // Comes last because the old preview is what remains when creating or synchronising the new one
  // fails.
  if (replacing) store.remove(*replacing);
  return created;
}

SourceImportCandidate LumarcService::sourceForImport(const Uuid& previewID, const std::string& path) const {
  return sourceImport().sourceForImport(previewID, path);
}

SourceSkillImportDraft LumarcService::sourceSkillImportDraft(const Uuid& previewID, const std::string& path) const {
  return sourceImport().sourceSkillImportDraft(previewID, path);
}

SkillEntry LumarcService::importSourceSkill(const SourceSkillImportDraft& draft) const {
  return sourceImport().importSourceSkill(draft);
}

std::vector<InstalledSkillObservation> LumarcService::scanInstalledSkills(const std::vector<Path>& additionalRoots) const {
  return sourceImport().scanInstalledSkills(additionalRoots);
}

SourcePreviewRecord LumarcService::importInstalledSkills(const std::vector<InstalledSkillObservation>& observations) const {
  return sourceImport().importInstalledSkills(observations);
}

}  // namespace lumarc
