#pragma once

// Source library synchronisation: rebuilds every source-derived record of the skill library's index from the
// source previews stored at that moment, and removes one preview with the library following it.
//
// synchronize(excluding): the records that are not source-derived (sourceId not beginning with "source-")
// stay first, in index order; then, for each stored preview newest first (skipping the excluded one and any
// older preview of an address already seen), each sound candidate (no issues, a content hash) becomes
//   id          source-<sha256(canonicalURL)>/<first 12 hex of sha256(path)>/<slug>
//   package     packages/<new UUID>, a copy of the candidate folder (found again and verified by
//               `sourceForImport`) without ".git", with the source's licence files in "_source_licenses"
//               (one more "_" for each name the package already uses);
// unless the first index record of that id with the same origin still has a package with its recorded
// content hash, which is kept as it is. The index is written with the loaded schema and hidden ids (an
// index that would come out unchanged is left alone).
// Any failure removes every package folder this run created and leaves index.json as it was; dropped
// records' packages are never deleted. The run holds the data-root lock from reading the index to writing
// it, as every read-modify-write of the index does.
//
// removeSource(id): moves <previews>/<ID> to <previews>/.pending-remove-<ID>, synchronises, then deletes the
// moved folder (ignoring a failure); when the synchronisation fails the folder is moved back first.
//
// Licence file names must be single plain path components (SourceSkillImportError::unsafePath otherwise):
// they come from a repository, and a name such as "../x" must not write outside the package.
//
// Errors: the library's (LIBRARY_CORRUPT, PATH_OUTSIDE_ROOT), the preview store's (SOURCE_PREVIEW_CORRUPT),
// those of `sourceForImport`, SourceSkillImportError::changed for a copy whose hash differs from the preview,
// the copier's and the file system's, all unchanged.

#include <functional>
#include <optional>
#include <string>

#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/SkillSources/SourceSkillImport.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

class SourceLibrarySync {
 public:
  using CandidateSource = std::function<SourceImportCandidate(const Uuid& previewID, const std::string& path)>;

  static constexpr std::string_view licenseFolderName = "_source_licenses";

  SourceLibrarySync(LumarcRuntimePaths paths, CandidateSource sourceForImport, FileManager fileManager = {},
                    UuidGenerator makeID = Uuid::random);

  void synchronize(const std::optional<Uuid>& excluding) const;
  void removeSource(const Uuid& previewID) const;

  static std::string sourceIdentifier(const std::string& canonicalURL);
  static std::string recordIdentifier(const std::string& sourceID, const std::string& candidatePath,
                                      const std::string& slug);

 private:
  LumarcRuntimePaths paths_;
  CandidateSource sourceForImport_;
  FileManager fileManager_;
  UuidGenerator makeID_;
};

}  // namespace lumarc
