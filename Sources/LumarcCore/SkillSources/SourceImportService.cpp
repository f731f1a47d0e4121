/*
 * Resolves the collaborators once, in the constructor, then serves each operation by building a
 * short-lived SourceSkillImport or InstalledSkillScan from the stored members and returning its
 * result by value.
 */
#include "LumarcCore/SkillSources/SourceImportService.hpp"

#include <utility>

#include "LumarcCore/SkillSources/SourcePreview.hpp"

namespace lumarc {

// An empty clock or generator passed explicitly bypasses the default arguments, so it is replaced
// here as well. The body must use clock_ and idGenerator_, because the parameters may already have
// been moved from.
SourceImportService::SourceImportService(LumarcRuntimePaths paths,
                                         HostHomes homes,
                                         PreviewSource previewSource, Clock clock, UuidGenerator idGenerator)
    : paths_(std::move(paths)),
      homes_(std::move(homes)),
      previewSource_(std::move(previewSource)),
      clock_(clock ? std::move(clock) : Clock(systemNow)),
      idGenerator_(idGenerator ? std::move(idGenerator) : UuidGenerator(Uuid::random)) {
  if (!previewSource_) {
    // Captures copies rather than `this`, so the callable stays valid when the service is copied,
    // moved or destroyed.
    previewSource_ = [previewsRoot = paths_.previewsRoot(), clock = clock_, idGenerator = idGenerator_](
                         const std::string& urlString, const std::optional<std::string>& ref,
                         const std::optional<Uuid>& replacing) {
      // A path such as "/a/b" takes the local branch of preview(), which never consults the empty
      // host set; a non-blank ref with it throws invalidRef.
      return SourcePreviewService(previewsRoot, {}, FileManager(), clock, idGenerator)
          .preview(urlString, ref, replacing);
    };
  }
}

SourceSkillImport SourceImportService::sourceImport() const {
  return SourceSkillImport(paths_, FileManager(), idGenerator_);
}

InstalledSkillScan SourceImportService::installedScan() const {
  return InstalledSkillScan(paths_, homes_, previewSource_, FileManager(), clock_, idGenerator_);
}

SourceImportCandidate SourceImportService::sourceForImport(const Uuid& previewID,
                                                           const std::string& path) const {
  return sourceImport().sourceForImport(previewID, path);
}

SourceSkillImportDraft SourceImportService::sourceSkillImportDraft(const Uuid& previewID,
                                                                   const std::string& path) const {
  return sourceImport().sourceSkillImportDraft(previewID, path);
}

SkillEntry SourceImportService::importSourceSkill(const SourceSkillImportDraft& draft) const {
  return sourceImport().importSourceSkill(draft);
}

std::vector<InstalledSkillObservation> SourceImportService::scanInstalledSkills(
    const std::vector<Path>& additionalRoots) const {
  return installedScan().scanInstalledSkills(additionalRoots);
}

// Works from the observations passed in: the scan object that scanInstalledSkills used is already
// gone.
SourcePreviewRecord SourceImportService::importInstalledSkills(
    const std::vector<InstalledSkillObservation>& observations) const {
  return installedScan().importInstalledSkills(observations);
}

}  // namespace lumarc
