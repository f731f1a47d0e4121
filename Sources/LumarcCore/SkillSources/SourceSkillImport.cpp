/*
 * Checks a previewed candidate against its stored record and turns it into an import draft, then
 * into a library entry. sourceForImport does the checking: it finds the candidate in the record,
 * refuses paths that lead through links, analyses the folder again and gathers the licence files.
 * sourceSkillImportDraft runs it to build the draft, and importSourceSkill runs it again, since
 * the files may have changed while the draft was open. The second result must have the same origin
 * as the draft before anything goes to the library.
 */
#include "LumarcCore/Library/SkillDocumentSize.hpp"
#include "LumarcCore/SkillSources/SourceSkillImport.hpp"

#include <errno.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <utility>

#include "LumarcCore/Library/SkillLibraryError.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/SkillSources/SourcePreviewStore.hpp"
#include "LumarcCore/Records/SourceSkillImportError.hpp"
#include "LumarcCore/SkillSources/SourceWorkspaceBudget.hpp"
#include "LumarcCore/Support/PathComponent.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

constexpr std::string_view kSkillDocument = "SKILL.md";
constexpr std::array<std::string_view, 4> kLicenseBaseNames = {"LICENSE", "LICENCE", "COPYING", "NOTICE"};

// Text that is not valid UTF-8 cannot be decoded into scalars, so only its ASCII letters are
// raised and its other bytes stay as they are. Valid text is mapped scalar by scalar.
std::string upperCased(std::string_view name) {
  if (!text::isValidUtf8(name)) {
    std::string out(name);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  std::u32string scalars = text::decode(name);
  for (char32_t& scalar : scalars) {
    scalar = static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(scalar)));
  }
  return text::encode(scalars);
}

// "." (the checkout itself) or components that each name one entry, none of them ".git".
bool isPlainRelativePath(std::string_view path) {
  // The loop below would judge "." as a component, so the checkout itself is accepted first.
  // Otherwise "skills/pdf" is tested as "skills", then "pdf", and one refused component refuses
  // the whole path.
  if (path == ".") return true;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view component = path.substr(start, slash - start);  // to the end when no "/" is left
    if (!isPlainPathComponent(component) || component == ".git") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// A path that cannot be resolved at all (links looping into one another) is not a plain path either.
bool isUnchangedByResolving(const Path& path) {
  // True when no link changes where the path leads. The comparison is exact, so callers pass
  // standardized paths.
  try {
    return FileManager::resolve(path) == path;
  } catch (const PlatformError&) {
    return false;
  }
}

}  // namespace

// An empty generator is replaced by Uuid::random, because sourceSkillImportDraft calls
// idGenerator_ without testing it.
SourceSkillImport::SourceSkillImport(LumarcRuntimePaths paths, FileManager fileManager,
                                     UuidGenerator idGenerator)
    : paths_(std::move(paths)),
      fileManager_(std::move(fileManager)),
      idGenerator_(idGenerator ? std::move(idGenerator) : UuidGenerator(Uuid::random)) {}

// A base name counts alone or when followed by "." or "-". "License.md" becomes "LICENSE.MD" and
// matches; "LICENSES" does not, as an "S" follows the base.
bool SourceSkillImport::isLicenseFileName(std::string_view name) {
  const std::string upper = upperCased(name);
  for (std::string_view base : kLicenseBaseNames) {
    if (upper == base) return true;
    if (upper.size() > base.size() && upper.compare(0, base.size(), base) == 0 &&
        (upper[base.size()] == '.' || upper[base.size()] == '-')) {
      return true;
    }
  }
  return false;
}

// Every run of other bytes becomes one dash, then dashes at both ends go: "My  Skill!" gives
// "my-skill-", then "my-skill". A character outside ASCII is several bytes but still one run, so a
// name made only of such characters is left empty and gets the fallback.
std::string SourceSkillImport::proposedSlug(std::string_view candidateSlug) {
  const std::string lower = text::lowercased(candidateSlug);
  std::string slug;
  bool inRun = false;
  for (char c : lower) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug.push_back(c);
      inRun = false;
    } else if (!inRun) {
      slug.push_back('-');
      inRun = true;
    }
  }
  auto trimDashes = [](std::string& text) {
    const std::size_t first = text.find_first_not_of('-');
    if (first == std::string::npos) {
      text.clear();
      return;
    }
    text = text.substr(first, text.find_last_not_of('-') - first + 1);
  };
  trimDashes(slug);
  if (slug.empty()) return std::string(fallbackSlug);
  slug.resize(std::min(slug.size(), maxSlugLength));
  // The cut can fall just after a dash, so the end is trimmed once more. The text still begins
  // with a letter or digit, so this cannot empty it.
  trimDashes(slug);
  return slug;
}

SourceImportCandidate SourceSkillImport::sourceForImport(const Uuid& previewID,
                                                         const std::string& path) const {
  const SourcePreviewStore store(paths_.previewsRoot(), fileManager_);
  const SourcePreviewRecord record = SourcePreviewStore::readRecord(store.recordURL(previewID), fileManager_);
  // The identifier inside the record must match the folder it was read from, so a record copied
  // into another preview's folder is refused.
  if (record.id != previewID || record.schemaVersion != 1) throw SourceSkillImportError::unavailable();

  const auto found =
      std::find_if(record.candidates.begin(), record.candidates.end(),
                   [&](const SourceSkillCandidate& candidate) { return candidate.path == path; });
  if (found == record.candidates.end()) throw SourceSkillImportError::unavailable();
  const SourceSkillCandidate& candidate = *found;
  // A candidate whose analysis failed has no hash to compare with later, so it cannot be imported.
  if (!candidate.issues.empty() || candidate.contentHash.empty()) {
    // A SKILL.md too large to read is said as the preview said it (a look at its size reads nothing).
    if (isPlainRelativePath(path)) {
      const Path checkout = FileManager::standardize(store.checkoutURL(previewID));
      requireReadableSkillDocument(path == "." ? checkout : checkout / path, candidate.slug, fileManager_);
    }
    throw SourceSkillImportError::unavailable();
  }

  // The path comes from the caller and from a file on disk, so its text is checked before it is
  // joined to the checkout.
  if (!isPlainRelativePath(path)) throw SourceSkillImportError::unsafePath();
  const Path checkout = FileManager::standardize(store.checkoutURL(previewID));
  const Path source = path == "." ? checkout : FileManager::standardize(checkout / path);
  // Three conditions together: the checkout is not reached through a link, neither is the
  // candidate's folder, and that folder lies within the checkout.
  if (!isUnchangedByResolving(checkout) || !isUnchangedByResolving(source) ||
      !FileManager::isSameOrInside(source, checkout)) {
    throw SourceSkillImportError::unsafePath();
  }
  const Path document = source / kSkillDocument;
  // The document gets its own check because the folder test says nothing of its entries: SKILL.md
  // itself could be a link or a folder.
  if (!isUnchangedByResolving(document) || fileManager_.lstatInfo(document).type != FileType::regular) {
    throw SourceSkillImportError::unsafePath();
  }
  requireReadableSkillDocument(source, candidate.slug, fileManager_);

  SourceImportCandidate result;
  try {
    result.analysis = SkillAssetCopier::analyze(source, fileManager_, sourceWalkLimits());
  } catch (const SkillAssetLimitExceeded&) {
    // The preview analysed the candidate within these limits, so its content is no longer the one previewed.
    throw SourceSkillImportError::changed();
  }
  // The preview's hash is the reference: a file edited in the checkout since the scan ends the
  // import here.
  if (result.analysis.contentHash != candidate.contentHash) throw SourceSkillImportError::changed();

  std::map<std::string, std::string> licenseHashes;
  // When the checkout itself is the candidate, its top-level licence files already belong to the
  // analysed folder. For a deeper candidate they lie outside it and are collected separately, from
  // the top level only.
  if (path != ".") {
    for (const std::string& name : fileManager_.listNames(checkout)) {
      const Path file = FileManager::standardize(checkout / name);
      const std::string fileName = file.filename().string();
      if (!isLicenseFileName(fileName)) continue;
      // A licence name that is a link refuses the import, whereas a folder of that name is merely
      // skipped below.
      if (!isUnchangedByResolving(file)) throw SourceSkillImportError::unsafePath();
      const FileInfo info = fileManager_.lstatInfo(file);
      if (info.type != FileType::regular) continue;
      // Size and count are tested before the read, so an oversized file is not loaded. The count
      // is compared before adding, so exactly maxLicenseFiles are accepted and one more refuses
      // the import.
      if (static_cast<std::uint64_t>(info.size) > maxLicenseBytes ||
          result.licenses.size() >= maxLicenseFiles) {
        throw SourceSkillImportError::unavailable();
      }
      std::string bytes = fileManager_.readFile(file, maxLicenseBytes);
      licenseHashes[fileName] = Sha256::hex(bytes);
      result.licenses[fileName] = std::move(bytes);
    }
  }

  result.source = source;
  result.candidate = candidate;
  // These fields form the origin that importSourceSkill compares with the draft's, so a value that
  // differs between two runs on unchanged files would make each import fail as changed.
  result.origin.url = record.canonicalURL;
  result.origin.commit = record.resolvedCommit;
  result.origin.path = path;
  result.origin.contentHash = candidate.contentHash;
  result.origin.licenseEvidence = record.licenseEvidence;
  result.origin.licenseHashes = std::move(licenseHashes);
  return result;
}

SourceSkillImportDraft SourceSkillImport::sourceSkillImportDraft(const Uuid& previewID,
                                                                 const std::string& path) const {
  const SourceImportCandidate found = sourceForImport(previewID, path);
  const Path documentURL = found.source / kSkillDocument;
  // The size from lstat is tested first, so a document over the limit gets invalidDocument without
  // being read.
  if (static_cast<std::uint64_t>(fileManager_.lstatInfo(documentURL).size) > maxDocumentBytes) {
    throw SkillLibraryError::invalidDocument();
  }
  std::string document = fileManager_.readFile(documentURL, maxDocumentBytes);
  // The draft carries the document as text, so bytes that are no UTF-8 are reported as a read
  // error (EILSEQ) and not passed on.
  if (!text::isValidUtf8(document)) throw PlatformError("read", documentURL, EILSEQ);

  SourceSkillImportDraft draft;
  draft.id = idGenerator_();
  draft.previewID = previewID;
  draft.origin = found.origin;
  draft.document = std::move(document);
  for (const SkillAssetFile& file : found.analysis.fileManifest) {
    // The main document travels in draft.document, so it is left out of the file list. Only the
    // top-level one is meant: "docs/SKILL.md" stays, and so does ".github/x", as the prefix tested
    // ends in a slash.
    if (file.path == kSkillDocument || file.path == ".git" || file.path.starts_with(".git/")) continue;
    draft.files.push_back(file);
  }
  draft.slug = proposedSlug(found.candidate.slug);
  return draft;
}

// Source folder and licences come from the fresh check, not from the draft, so the library
// receives what was just verified. The draft's slug and document take no part in the comparison.
SkillEntry SourceSkillImport::importSourceSkill(const SourceSkillImportDraft& draft) const {
  const SourceImportCandidate fresh = sourceForImport(draft.previewID, draft.origin.path);
  if (fresh.origin != draft.origin) throw SourceSkillImportError::changed();
  const SkillLibraryStore library(FileManager::standardize(paths_.libraryRoot()), FileManager());
  return library.importSource(draft, fresh.source, fresh.licenses);
}

}  // namespace lumarc
