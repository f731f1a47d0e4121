#include "LumarcApp/Model/State/AppModel.hpp"

// Licences as the window shows them: read from the skill's folder in the library (its own licence, and the
// source's root files kept beside it) or from a preview's checkout, each time they are shown, so that nothing
// stored changes shape. Reading is bounded (SkillLicense.hpp) and never fails.

#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/PathComponent.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

std::optional<LocalizedText> AppModel::skillLicense(const SkillEntry& entry) const {
  assertOnModelThread();
  const bool inLibrary = entry.sourceId == SkillLibraryStore::sourceID || entry.sourceId.starts_with("source-");
  if (!inLibrary && !runtimePaths_.repositoryRoot()) return std::nullopt;
  if (!hasOnlyPlainComponents(entry.path)) return std::nullopt;
  const Path folder = (inLibrary ? runtimePaths_.libraryRoot() : *runtimePaths_.repositoryRoot()) / entry.path;
  const FileManager fileManager;
  const auto origin = sourceOrigins_.find(entry.id);
  std::optional<std::string> evidence;
  // The user's own skills, copied from the hosts' folders, have no source whose licence could cover them.
  if (origin != sourceOrigins_.end() &&
      !SkillLibraryStore::isInstalledSkillImport(origin->second.url, runtimePaths_.localImportsRoot())) {
    evidence = origin->second.licenseEvidence;
  }
  return UserFacingText::skillLicense(readSkillOwnLicense(folder, fileManager), evidence,
                                      readSourceLicense(folder, fileManager));
}

bool AppModel::isInstalledSkillsSource(const SourcePreviewRecord& preview) const {
  return SkillLibraryStore::isInstalledSkillImport(preview.canonicalURL, runtimePaths_.localImportsRoot());
}

std::map<std::string, std::string> AppModel::collectedSkillFolders(const std::string& sourceURL) const {
  if (!SkillLibraryStore::isInstalledSkillImport(sourceURL, runtimePaths_.localImportsRoot())) return {};
  return InstalledSkillScan::collectedFrom(Path(sourceURL));
}

AppModel::SourceLicenses AppModel::sourceLicenses(const SourcePreviewRecord& preview) const {
  assertOnModelThread();
  const Path checkout = runtimePaths_.previewsRoot() / preview.id.string() / "checkout";
  const FileManager fileManager;
  SourceLicenses licences;
  UserFacingText::SourceLicenceCounts counts{preview.candidates.size()};
  for (const SourceSkillCandidate& candidate : preview.candidates) {
    // preview.json is a file any process of the user can edit: only paths inside the checkout are read.
    if (candidate.path != "." && !hasOnlyPlainComponents(candidate.path)) continue;
    const SkillOwnLicense own =
        readSkillOwnLicense(candidate.path == "." ? checkout : checkout / candidate.path, fileManager);
    if (own.hasOwn()) ++counts.withOwn;
    if (own.hasOwn() && own.reservesRights()) ++counts.reservingRights;
    if (std::optional<LocalizedText> line = UserFacingText::candidateLicense(own, preview.licenseEvidence)) {
      licences.candidates.emplace(candidate.path, std::move(*line));
    }
  }
  // The user's own skills, copied from the hosts' folders: nobody else's licence to weigh.
  licences.verdict = isInstalledSkillsSource(preview)
                         ? LocalizedText(u"你自己已安装的技能，不作再分发判断"_s)
                         : UserFacingText::sourceLicense(preview.licenseEvidence, counts);
  return licences;
}

}  // namespace lumarc
