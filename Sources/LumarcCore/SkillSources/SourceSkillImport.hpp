#pragma once

// Takes one candidate of a stored source preview into the skill library:
//   - sourceForImport finds the candidate again in <data root>/cache/sources/<ID>/preview.json, proves that
//   its
//     folder still lies inside the preview's checkout without a symbolic link on the way and still has the
//     recorded content hash, and collects the licence files of the checkout root that travel with it;
//   - sourceSkillImportDraft turns that into an editable draft (SKILL.md text, files, origin, proposed slug);
//   - importSourceSkill checks the candidate once more against the draft and hands it to the library.
// The first two write nothing; the third writes only through the library store. Nothing is kept between
// calls.
//
// Errors: SourcePreviewError::corruptPreview (preview.json missing, unreadable or undecodable);
// SourceSkillImportError::unavailable (record of another id or schema, no such candidate, a candidate with
// issues or no hash, a licence file over 2 MiB or a 33rd one), ::unsafePath (a path that is not a plain
// relative path; checkout, candidate folder, SKILL.md or a licence file reached through a link; a SKILL.md
// that is not a regular file), ::changed (content or origin differs from the preview or the draft, or the
// folder now passes the preview's limits, which its previewed analysis kept within);
// SkillLibraryError::invalidDocument (a SKILL.md over 2 MiB for a draft); the library's, the analyser's and
// the file system's errors unchanged.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Records/SourceSkillOrigin.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"
#include "LumarcCore/Records/SourceSkillImportDraft.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

// What sourceForImport proves and collects about one candidate.
struct SourceImportCandidate {
  Path source;                     // the candidate folder inside the checkout, standardised
  SourceSkillCandidate candidate;  // as recorded in the preview
  SourceSkillOrigin origin;
  SkillAssetCopyResult analysis;  // the folder as it is now
  std::map<std::string, std::string>
      licenses;  // licence file name -> bytes; the keys of origin.licenseHashes

  bool operator==(const SourceImportCandidate&) const = default;
};

class SourceSkillImport {
 public:
  static constexpr std::size_t maxLicenseFiles = 32;
  static constexpr std::uint64_t maxLicenseBytes = 2097152;
  static constexpr std::uint64_t maxDocumentBytes = 2097152;
  static constexpr std::size_t maxSlugLength = 80;
  static constexpr std::string_view fallbackSlug = "imported-skill";

  explicit SourceSkillImport(LumarcRuntimePaths paths, FileManager fileManager = {},
                             UuidGenerator idGenerator = Uuid::random);

  SourceImportCandidate sourceForImport(const Uuid& previewID, const std::string& path) const;
  SourceSkillImportDraft sourceSkillImportDraft(const Uuid& previewID, const std::string& path) const;
  SkillEntry importSourceSkill(const SourceSkillImportDraft& draft) const;

  // The library slug proposed for a candidate's folder name.
  static std::string proposedSlug(std::string_view candidateSlug);
  // LICENSE, LICENCE, COPYING or NOTICE (any case), alone or followed by "." or "-" and more.
  static bool isLicenseFileName(std::string_view name);

 private:
  LumarcRuntimePaths paths_;
  FileManager fileManager_;
  UuidGenerator idGenerator_;
};

}  // namespace lumarc
