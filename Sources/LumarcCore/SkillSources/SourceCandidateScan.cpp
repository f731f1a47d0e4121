/*
 * Builds the preview record of a checked-out source: which skills it holds, how they are classed
 * and sorted, what each declares, its content hash, and which licence the source shows. The whole
 * tree is measured against the workspace limits first, then each candidate is read and analysed,
 * with one walk session passed through both steps. Trouble within one candidate becomes an issue
 * on it and the rest go on, while an exhausted session budget ends the whole preview. Text files
 * are read through one helper that refuses anything resolving outside the root.
 */
#include "LumarcCore/Library/SkillDocumentSize.hpp"
#include "LumarcCore/SkillSources/SourceCandidateScan.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "LumarcCore/Library/SkillHeaderYaml.hpp"
#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/SkillSources/SourceWorkspaceBudget.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

namespace lumarc {
namespace {

// The order is the precedence: detectLicense stops at the first of these it can read as UTF-8
// text.
constexpr std::array<std::string_view, 4> kLicenseNames = {"LICENSE", "LICENSE.md", "LICENSE.txt", "COPYING"};

// Sort key for the candidate list, lowest first. A value outside the enum ranks with other.
int rankOf(SourceCandidateState state) {
  switch (state) {
    case SourceCandidateState::promoted:
      return 0;
    case SourceCandidateState::inProgress:
      return 1;
    case SourceCandidateState::other:
      return 2;
    case SourceCandidateState::misc:
      return 3;
    case SourceCandidateState::deprecated:
      return 4;
  }
  return 2;
}

// Strips every leading and trailing quote of either kind without pairing them, so both "'x'" and
// "x' come out as x. A value made only of quotes becomes empty.
std::string trimQuotes(std::string_view value) {
  std::size_t first = 0;
  std::size_t last = value.size();
  while (first < last && (value[first] == '"' || value[first] == '\'')) ++first;
  while (last > first && (value[last - 1] == '"' || value[last - 1] == '\'')) --last;
  return std::string(value.substr(first, last - first));
}


}  // namespace

SourceCandidateScan::SourceCandidateScan(FileManager fileManager, Clock clock)
    : fileManager_(std::move(fileManager)), clock_(std::move(clock)) {}

// The component after the first "skills" is the category, matched with case:
// "skills/engineering/foo" gives engineering and promoted. For "skills/foo" the skill's own folder
// name becomes the category, with state other. A path without "skills", or ending in it, gives
// other for both.
std::pair<std::string, SourceCandidateState> SourceCandidateScan::classify(std::string_view path) {
  const std::vector<std::string> pieces = text::splitDroppingEmpty(path, '/');
  const auto skills = std::find(pieces.begin(), pieces.end(), "skills");
  if (skills == pieces.end() || skills + 1 == pieces.end()) return {"other", SourceCandidateState::other};
  const std::string& category = *(skills + 1);
  SourceCandidateState state = SourceCandidateState::other;
  if (category == "engineering" || category == "productivity")
    state = SourceCandidateState::promoted;
  else if (category == "in-progress")
    state = SourceCandidateState::inProgress;
  else if (category == "deprecated")
    state = SourceCandidateState::deprecated;
  else if (category == "misc")
    state = SourceCandidateState::misc;
  return {category, state};
}

// Returns the file's bytes, or nothing when it is missing, unreadable, not a regular file or
// outside root. A file over maxBytes is refused or shortened, as refuseLonger says. The root must
// already be resolved, because it is compared with a fully resolved path; scanWithin sees to that.
std::optional<std::string> SourceCandidateScan::readInside(const Path& file, const Path& root,
                                                           std::uint64_t maxBytes, bool refuseLonger) const {
  try {
    // Links are followed before the containment check, so a link inside the checkout that leads
    // out of it is refused by its target.
    const Path resolved = FileManager::resolve(file);
    if (!FileManager::isSameOrInside(resolved, root)) return std::nullopt;
    if (fileManager_.lstatInfo(resolved).type != FileType::regular) return std::nullopt;
    // One byte beyond the limit tells a file of exactly maxBytes, which is accepted whole, from a
    // longer one.
    std::string bytes = fileManager_.readPrefix(resolved, maxBytes + 1, true);
    if (bytes.size() > maxBytes) {
      if (refuseLonger) return std::nullopt;
      // The cut may fall inside a multi-byte character. Dropping that partial sequence keeps the
      // caller's UTF-8 check from rejecting a valid text merely because it was shortened.
      bytes.resize(text::withoutCutSequence(std::string_view(bytes).substr(0, maxBytes)).size());
    }
    return bytes;
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

// Starts from the fallback name and an empty description, and replaces them only with what the
// header yields. A text without a header returns those defaults, with the byte order mark note if
// one was found.
SkillMetadata SourceCandidateScan::parseMetadata(std::string_view text, const std::string& fallbackName) {
  const PreparedSkillDocument prepared = prepareSkillDocument(text);
  SkillMetadata metadata{fallbackName, "", {}};
  if (prepared.hadByteOrderMark) metadata.notes.emplace_back(skillHeaderNotReadable);
  const std::optional<std::string> header = skillHeaderText(prepared.text);
  if (!header) return metadata;

  std::optional<SkillHeaderFields> fields = readSkillHeaderYaml(*header);
  if (!fields) {
    // Not YAML: each "key: value" line, the last of a key winning, its value stripped of quotes.
    fields.emplace();
    for (const std::string& line : text::splitDroppingEmpty(*header, '\n')) {
      // Only the first colon splits the line, so "description: a: b" keeps "a: b" as its value.
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string key = text::trimWhitespaceAndNewlines(std::string_view(line).substr(0, colon));
      std::string value = trimQuotes(text::trimWhitespaceAndNewlines(std::string_view(line).substr(colon + 1)));
      if (key == "name") fields->name = std::move(value);
      if (key == "description") fields->description = std::move(value);
    }
    // The byte order mark may already have added this same note, and it should appear once.
    if (metadata.notes.empty()) metadata.notes.emplace_back(skillHeaderNotReadable);
  }
  // An empty name keeps the fallback, so a candidate is not left nameless by its header.
  if (fields->name && !fields->name->empty()) metadata.name = *fields->name;
  if (fields->description) metadata.description = *fields->description;
  return metadata;
}

// A document that is absent, too long or not UTF-8 gives the folder's name and no note.
SkillMetadata SourceCandidateScan::readMetadata(const Path& skillFile, const Path& root) const {
  const std::string fallbackName = skillFile.parent_path().filename().string();
  const std::optional<std::string> bytes = readInside(skillFile, root, maxSkillDocumentBytes, true);
  if (!bytes || !text::isValidUtf8(*bytes)) return {fallbackName, "", {}};
  return parseMetadata(*bytes, fallbackName);
}

std::string SourceCandidateScan::detectLicense(const Path& root) const {
  for (std::string_view name : kLicenseNames) {
    const std::optional<std::string> bytes = readInside(root / name, root, maxLicenseProbeBytes, false);
    // An unreadable file lets the next name have its turn. A readable one settles the answer even
    // when its kind is not recognised: an unknown LICENSE means COPYING is not consulted.
    if (!bytes || !text::isValidUtf8(*bytes)) continue;
    switch (classifyLicenseText(*bytes)) {
      case LicenseKind::mit:
        return std::string(mitLicense);
      case LicenseKind::apache:
        return std::string(apacheLicense);
      case LicenseKind::gpl:
        return std::string(gplLicense);
      default:
        break;
    }
    return std::string(undeterminedLicense);
  }
  return std::string(noLicense);
}

SourcePreviewRecord SourceCandidateScan::scan(const Path& checkout, const Uuid& previewID,
                                              const std::string& inputURL,
                                              const std::optional<ParsedSource>& source,
                                              const std::string& commit,
                                              const std::optional<std::string>& requestedRef,
                                              SkillAssetWalkSession* session) const {
  // Used only when the caller passes no session; a caller's session carries its already spent
  // budget into this scan.
  SkillAssetWalkSession own = previewWorkSession();
  try {
    return scanWithin(checkout, previewID, inputURL, source, commit, requestedRef, session ? *session : own);
  } catch (const SkillAssetBudgetExhausted& stop) {
    throw workspaceLimitError(stop);
  }
}

SourceSkillCandidate SourceCandidateScan::candidateAt(const Path& root, const Path& folder,
                                                      const std::string& relativePath,
                                                      const std::string& slug,
                                                      const std::string& namespaceText,
                                                      SkillAssetWalkSession& session) const {
  SourceSkillCandidate candidate;
  // An empty relative path means the checkout root is itself the skill; it is recorded as ".".
  candidate.path = relativePath.empty() ? "." : relativePath;
  candidate.slug = slug;
  candidate.id = namespaceText + "/" + candidate.slug;
  std::tie(candidate.category, candidate.state) = classify(candidate.path);
  const SkillMetadata metadata = readMetadata(folder / skillDocument, root);
  candidate.declaredName = metadata.name;
  candidate.description = metadata.description;
  candidate.notes = metadata.notes;
  // The refusal is held back until the analysis has run, so hash, size and file count are still
  // filled in and an analysis issue takes precedence over it.
  std::optional<std::string> documentRefused;
  try {
    requireReadableSkillDocument(folder, candidate.slug, fileManager_);
  } catch (const SkillDocumentTooLarge& refused) {
    documentRefused = refused.what();
  }
  try {
    const SkillAssetCopyResult analysis =
        SkillAssetCopier::analyze(folder, fileManager_, sourceWalkLimits(), &session);
    candidate.contentHash = analysis.contentHash;
    candidate.fileCount = static_cast<std::int64_t>(analysis.fileManifest.size());
    candidate.bytes = analysis.bytes;
  } catch (const SkillAssetLimitExceeded& stop) {
    // This folder alone passed a limit, so it stays in the list with the reason and without a hash
    // from this analysis.
    candidate.issues = {workspaceLimitError(stop).what()};
  } catch (const SkillAssetBudgetExhausted&) {
    // Must stand ahead of the std::exception handler, which would otherwise turn the stop into an
    // issue of this candidate; scan turns it into the workspace limit error.
    throw;  // the whole preview stops, not this candidate
  } catch (const SimulatedCrash&) {
    throw;
  } catch (const std::exception& error) {
    candidate.issues = {error.what()};
  }
  // A SKILL.md no reader takes: the candidate cannot enter the library, and says why.
  if (documentRefused && candidate.issues.empty()) candidate.issues = {*documentRefused};
  return candidate;
}

SourcePreviewRecord SourceCandidateScan::scanWithin(const Path& checkout, const Uuid& previewID,
                                                    const std::string& inputURL,
                                                    const std::optional<ParsedSource>& source,
                                                    const std::string& commit,
                                                    const std::optional<std::string>& requestedRef,
                                                    SkillAssetWalkSession& session) const {
  // Resolved once here, as readInside compares resolved paths with it.
  const Path root = FileManager::resolve(checkout);
  // Without a parsed source, the ids start with the fixed word "source" and the typed input serves
  // as the canonical address.
  const std::string namespaceText = source ? source->namespace_ : "source";
  const std::string canonicalURL = source ? source->canonicalURL : inputURL;

  const WorkspaceUsage usage = workspaceUsage(root, &session);
  // Checked before any candidate is looked for, so an oversized tree costs no hashing. Usage
  // exactly at a limit passes.
  if (usage.files > maxFiles || usage.bytes > maxBytes) {
    throw workspaceLimitError(usage.files, usage.bytes, usage.largestFile, usage.largestFileBytes);
  }

  std::vector<SourceSkillCandidate> candidates = findCandidates(root, namespaceText, session);
  // State rank decides first and path second, so a promoted "skills/productivity/z" comes before a
  // deprecated "skills/deprecated/a".
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const SourceSkillCandidate& a, const SourceSkillCandidate& b) {
                     const int rankA = rankOf(a.state);
                     const int rankB = rankOf(b.state);
                     if (rankA != rankB) return rankA < rankB;
                     return text::less(a.path, b.path);
                   });

  SourcePreviewRecord record;
  record.schemaVersion = 1;
  record.id = previewID;
  record.inputURL = inputURL;
  record.requestedRef = requestedRef;
  record.canonicalURL = canonicalURL;
  record.namespace_ = namespaceText;
  record.resolvedCommit = commit;
  record.createdAt = clock_();
  record.workspacePath = root.string();
  record.licenseEvidence = detectLicense(root);
  // Counts every candidate under its state, promoted ones too. It has to run before the list is
  // moved into the record below.
  for (const SourceSkillCandidate& candidate : candidates)
    record.excludedCounts[std::string(toString(candidate.state))] += 1;
  record.candidates = std::move(candidates);
  record.warnings = {std::string(cloneWarning), std::string(reviewWarning)};
  return record;
}

}  // namespace lumarc
