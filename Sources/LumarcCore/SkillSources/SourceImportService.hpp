#pragma once

// The source-import operations of the service facade, gathered in one value the facade forwards to:
// sourceForImport, sourceSkillImportDraft and importSourceSkill (a previewed candidate into the library) and
// scanInstalledSkills and importInstalledSkills (the hosts' installed skills into the library as a local
// source). Each call builds its components afresh from the runtime paths and the hosts' homes; the
// value keeps nothing between calls. See SourceSkillImport.hpp and InstalledSkillScan.hpp for the rules and
// errors.
//
// `previewSource` is how the installed-skill import previews its folder. The facade passes its own
// previewSource, which also synchronises the source-derived library skills; left empty, a plain local preview
// into <data root>/cache/sources is made.

#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Records/HostHomes.hpp"
#include "LumarcCore/SkillSources/InstalledSkillScan.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/SkillSources/SourceSkillImport.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

class SourceImportService {
 public:
  using PreviewSource = InstalledSkillScan::PreviewSource;

  SourceImportService(LumarcRuntimePaths paths, HostHomes homes,
                      PreviewSource previewSource = {}, Clock clock = systemNow,
                      UuidGenerator idGenerator = Uuid::random);

  const LumarcRuntimePaths& paths() const noexcept { return paths_; }
  const HostHomes& homes() const noexcept { return homes_; }

  SourceImportCandidate sourceForImport(const Uuid& previewID, const std::string& path) const;
  SourceSkillImportDraft sourceSkillImportDraft(const Uuid& previewID, const std::string& path) const;
  SkillEntry importSourceSkill(const SourceSkillImportDraft& draft) const;

  std::vector<InstalledSkillObservation> scanInstalledSkills(
      const std::vector<Path>& additionalRoots = {}) const;
  SourcePreviewRecord importInstalledSkills(const std::vector<InstalledSkillObservation>& observations) const;

 private:
  SourceSkillImport sourceImport() const;
  InstalledSkillScan installedScan() const;

  LumarcRuntimePaths paths_;
  HostHomes homes_;
  PreviewSource previewSource_;
  Clock clock_;
  UuidGenerator idGenerator_;
};

}  // namespace lumarc
