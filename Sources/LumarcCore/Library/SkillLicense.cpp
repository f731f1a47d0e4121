/*
 * Works out which licence a skill folder carries and turns the finding into notes for the user.
 * readSkillOwnLicense reads the disk once: the `license:` value of SKILL.md, the licence files
 * beside it, the texts behind `LicenseRef-` names and the file the value points to. The
 * SkillOwnLicense methods then answer from those stored fields alone, without touching the disk
 * again. The source's licence is read separately from its own subfolder and counts only where the
 * skill has none of its own. skillLicenceNotes brings both together, asking first whether
 * redistribution is refused, then whether a condition applies, then whether the two licences
 * differ. A PlatformError while reading a licence becomes "none" instead of reaching the caller.
 */
#include "LumarcCore/Library/SkillLicense.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>

#include "LumarcCore/Library/SkillHeaderYaml.hpp"
#include "LumarcCore/Library/SkillLicenseEncoding.hpp"
#include "LumarcCore/Library/SkillLicenseTerms.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

namespace lumarc {
namespace {

// Upper case, because isOwnLicenseFileName compares them with the upper-cased file name.
constexpr std::array<std::string_view, 3> kLicenseBaseNames = {"LICENSE", "LICENCE", "COPYING"};
// A longer SKILL.md is cut at this size, not refused, so a header at its start is still read.
constexpr std::uint64_t kMaxSkillDocumentBytes = 2097152;

// A regular file inside `folder` (links resolved and kept inside), its first `maxBytes` bytes; none otherwise.
std::optional<std::string> readInside(const Path& file, const Path& folder, std::uint64_t maxBytes,
                                      const FileManager& fileManager) {
  try {
    // Both paths are resolved before they are compared, so a link that leads out of the folder is
    // refused while one that stays inside is followed.
    const Path resolved = FileManager::resolve(file);
    if (!FileManager::isSameOrInside(resolved, FileManager::resolve(folder))) return std::nullopt;
    if (fileManager.lstatInfo(resolved).type != FileType::regular) return std::nullopt;
    std::string bytes = fileManager.readPrefix(resolved, maxBytes, true);
    // The cut at `maxBytes` can fall inside a multi-byte character. Without dropping that remnant,
    // the UTF-8 check in declaredLicense would reject the whole document for its last bytes.
    bytes.resize(text::withoutCutSequence(bytes).size());
    return bytes;
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

// The `license:` value of SKILL.md. A returned value is never empty: an absent file, bytes that
// are not UTF-8, a missing header and a blank value all give none, so `declared` having a value
// means there is text to judge.
std::optional<std::string> declaredLicense(const Path& skillFolder, const FileManager& fileManager) {
  const std::optional<std::string> bytes = readInside(skillFolder / "SKILL.md", skillFolder, kMaxSkillDocumentBytes,
                                                      fileManager);
  if (!bytes || !text::isValidUtf8(*bytes)) return std::nullopt;
  const PreparedSkillDocument prepared = prepareSkillDocument(*bytes);
  const std::optional<std::string> header = skillHeaderText(prepared.text);
  if (!header) return std::nullopt;
  std::optional<std::string> value;
  // Once the header reads as YAML its answer is final, even when it has no licence field; the line
  // scan below serves only headers that fail to parse.
  if (const std::optional<SkillHeaderFields> fields = readSkillHeaderYaml(*header)) {
    value = fields->license;
  } else {
    // Not YAML: the last "license:" line, as the other header values are read then.
    for (const std::string& line : text::splitDroppingEmpty(*header, '\n')) {
      // The key must start the line, in any letter case; an indented one does not match. There is
      // no break, so a later line replaces an earlier one. `License: "MIT"` leaves ` "MIT"` after
      // the eight characters, then `MIT` without blanks and quotes.
      if (text::asciiLowercased(std::string_view(line).substr(0, 8)) != "license:") continue;
      const std::string trimmed = text::trimWhitespaceAndNewlines(std::string_view(line).substr(8));
      std::string_view rest = trimmed;
      while (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) rest.remove_prefix(1);
      while (!rest.empty() && (rest.back() == '"' || rest.back() == '\'')) rest.remove_suffix(1);
      value = std::string(rest);
    }
  }
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// Whether a word of a `license:` value is written as a file's name: a stem and an extension of two to eight
// letters and digits ("LICENSE.txt", "TERMS.md"); not a version ("Apache-2.0") nor an abbreviation ("e.g").
bool looksLikeFileName(std::string_view word) {
  const std::size_t dot = word.rfind('.');
  // Exactly one dot, with at least two characters before it: "e.g" has its dot at position 1 and
  // fails.
  if (dot == std::string_view::npos || dot < 2 || word.find('.') != dot) return false;
  const std::string_view extension = word.substr(dot + 1);
  if (extension.size() < 2 || extension.size() > 8) return false;
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // The extension must begin with a letter, so "v1.25" is no file name although "25" is long
  // enough.
  if (!isLetter(extension.front())) return false;
  return std::all_of(extension.begin(), extension.end(),
                     [&](char c) { return isLetter(c) || (c >= '0' && c <= '9'); });
}

// The file of `folder` that `declared` points to ("Complete terms in LICENSE.txt", "SEE LICENSE IN LICENSE.md",
// "see LICENSE"): a word of it, without the quotes, brackets and punctuation around it, that names a regular
// file inside the folder other than SKILL.md (the first such word). Where a word is written as a file's name,
// only such words point ("LICENSE.md", not the "LICENSE" before it); the first of them the folder lacks is
// `missing`.
struct PointedFile {
  std::optional<std::string> present;
  // Can be set together with `present`, when an earlier word named a file that is lacking;
  // readSkillOwnLicense then uses `present` alone.
  std::optional<std::string> missing;
};

// Returns a view into its argument, so the caller copies it before the argument goes away; an
// empty result means the word can name no file. `(LICENSE.txt).` becomes `LICENSE.txt`. The dot is
// trimmed only at the end, because a leading one may belong to the name or to "./".
std::string_view pointerWord(std::string_view word) {
  constexpr std::string_view kLeading = "\"'([<`";
  constexpr std::string_view kTrailing = "\"'()[]<>`.,;:!?";
  while (!word.empty() && kLeading.find(word.front()) != std::string_view::npos) word.remove_prefix(1);
  // Repeats because removing a full-width mark can uncover ASCII punctuation: `LICENSE.txt)。`
  // loses the mark in the first round and the bracket in the second. The marks take several bytes
  // each, so they are compared as whole strings, not byte by byte.
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    while (!word.empty() && kTrailing.find(word.back()) != std::string_view::npos) word.remove_suffix(1);
    for (std::string_view mark : {std::string_view("。"), std::string_view("，"), std::string_view("；")}) {
      if (word.ends_with(mark)) {
        word.remove_suffix(mark.size());
        trimmed = true;
      }
    }
  }
  if (word.starts_with("./")) word.remove_prefix(2);
  // A slash left after the "./" is refused, so a word can only name something directly in the
  // folder.
  if (word.empty() || word == "." || word == ".." || word.find('/') != std::string_view::npos ||
      word.find('\0') != std::string_view::npos || word == "SKILL.md" || !text::isValidUtf8(word)) {
    return {};
  }
  return word;
}

PointedFile pointedFile(std::string_view declared, const Path& folder, const FileManager& fileManager) {
  std::vector<std::string> words;
  for (const std::string& piece : text::splitDroppingEmpty(declared, ' ')) {
    // Bounds the number of file lookups one long value can cause.
    if (words.size() >= 64) break;
    if (const std::string_view word = pointerWord(piece); !word.empty()) words.emplace_back(word);
  }
  // "SEE LICENSE IN LICENSE.md" keeps only `LICENSE.md`; "see LICENSE" has no word in file-name
  // form and keeps both of its words as candidates.
  if (std::any_of(words.begin(), words.end(), looksLikeFileName)) std::erase_if(words, std::not_fn(looksLikeFileName));
  PointedFile pointed;
  for (const std::string& word : words) {
    // Caught word by word, so a name the file system cannot resolve does not end the search for
    // the next one.
    try {
      const Path resolved = FileManager::resolve(folder / word);
      if (FileManager::isSameOrInside(resolved, FileManager::resolve(folder)) &&
          fileManager.lstatInfo(resolved).type == FileType::regular) {
        pointed.present = word;
        return pointed;
      }
    } catch (const PlatformError&) {
    }
    // Also reached for a folder or for a link that leads outside, which count as missing too. A
    // plain word such as "LICENSE" is never reported missing, since it may be ordinary prose.
    if (!pointed.missing && looksLikeFileName(word)) pointed.missing = word;
  }
  return pointed;
}

// Each `LicenseRef-` of the declared value judged by its text: `LICENSES/<reference>.txt` (the place the REUSE
// convention gives it) or a file of the reference's name beside SKILL.md; else, where the folder holds licence
// files, by them (the reference names the terms the skill carries); else it is an unread reference.
void readReferences(SkillOwnLicense& own, const Path& folder, const FileManager& fileManager) {
  // `own.declared` must have a value, and `own.files` must already hold the folder's licence
  // files, because the fallback below judges by them.
  for (const std::string& reference : licenceReferences(*own.declared)) {
    // Such a reference is not a plain file name and must not be built into a path.
    if (reference.find('/') != std::string::npos || reference.find(':') != std::string::npos) continue;
    // `references` is keyed by the upper-cased reference, while the file lookups below keep the
    // spelling as written.
    const std::string key = upperCasedPrefix(reference, reference.size());
    std::optional<LicenseFile> text;
    for (const std::string& name : {"LICENSES/" + reference + ".txt", "LICENSES/" + reference + ".md",
                                    "LICENSES/" + reference, reference + ".txt", reference + ".md", reference}) {
      // The first name that can be read ends the search, even when its text is undetermined; none
      // means only that there is no readable regular file there.
      if (const std::optional<LicenseKind> kind = readLicenseFileKind(folder / name, folder, fileManager)) {
        text = LicenseFile{name, *kind};
        break;
      }
    }
    if (text) {
      own.references[key] = text->kind;
      // The text joins `files`, so the later checks for reserved rights and conditions see it;
      // this test keeps a name from being listed twice.
      if (std::none_of(own.files.begin(), own.files.end(),
                       [&](const LicenseFile& file) { return file.name == text->name; })) {
        own.files.push_back(*text);
      }
      continue;
    }
    // Files added for earlier references in this loop count here too.
    const auto known = std::find_if(own.files.begin(), own.files.end(),
                                    [](const LicenseFile& file) { return file.kind != LicenseKind::undetermined; });
    if (known != own.files.end()) {
      own.references[key] = known->kind;
    } else if (!own.files.empty()) {
      // Licence files exist but none was recognised: the reference is recorded as undetermined and
      // does not become an unread one.
      own.references[key] = LicenseKind::undetermined;
    } else if (!own.unreadReference) {
      // Only the first unread reference is kept, and it gets no entry in `references`.
      own.unreadReference = reference;
    }
  }
  // Texts were appended at the end. The methods that take the first matching file rely on name
  // order for a stable answer.
  std::sort(own.files.begin(), own.files.end(),
            [](const LicenseFile& a, const LicenseFile& b) { return text::less(a.name, b.name); });
}

// What the rest of a long text takes away, read in pieces: each piece with the end of the one before, so that
// a sentence cut between two pieces is still found whole.
class RestOfText {
 public:
  void add(std::string_view utf8) {
    // The window is the kept tail plus the new piece in upper case; only a to z change, other
    // bytes stay as they are. Text in the tail is examined twice, which does no harm because the
    // findings are only ever added together.
    std::string window = std::move(carry_);
    for (const char c : utf8) window.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    restrictions_ |= restrictionsIn(window);
    // A window of 10000 bytes keeps its last 4096, from position 5904; a shorter window is kept
    // whole, so small pieces accumulate.
    carry_ = window.substr(window.size() > kOverlap ? window.size() - kOverlap : 0);
  }
  const LicenceRestrictions& restrictions() const { return restrictions_; }

 private:
  // A passage with more than this many bytes before the cut is no longer found whole.
  static constexpr std::size_t kOverlap = 4096;
  std::string carry_;
  LicenceRestrictions restrictions_;
};

// Thrown from a piece's sink to stop reading at licenceTextReadLimit; never leaves this file.
struct EnoughRead {};

}  // namespace

// Tells two outcomes apart: none when there is no regular file inside `folder` or it cannot be
// read, and `undetermined` when a text was read but not recognised. The start of the text is kept
// for classification, while the remainder is only searched for restrictions, so a long file is not
// held in memory whole.
std::optional<LicenseKind> readLicenseFileKind(const Path& file, const Path& folder, const FileManager& fileManager) {
  try {
    const Path resolved = FileManager::resolve(file);
    if (!FileManager::isSameOrInside(resolved, FileManager::resolve(folder))) return std::nullopt;
    if (fileManager.lstatInfo(resolved).type != FileType::regular) return std::nullopt;
    std::string raw;  // the first bytes, until the encoding is known
    std::optional<LicenceTextDecoder> decoder;
    std::string head;
    RestOfText rest;
    std::uint64_t read = 0;
    const auto take = [&](std::string_view utf8) {
      // The size is tested before appending, so the piece that crosses the limit goes to `head`
      // entirely and `head` can end up longer than the limit.
      if (head.size() < licenceTextWholeBytes) {
        head.append(utf8);
      } else {
        rest.add(utf8);
      }
    };
    const auto sink = [&](std::string_view piece) {
      // The piece that reaches the limit is shortened to fit and still used; the throw comes only
      // with the next one.
      if (read >= licenceTextReadLimit) throw EnoughRead{};
      const std::uint64_t left = licenceTextReadLimit - read;
      piece = piece.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), left)));
      read += piece.size();
      if (!decoder) {
        raw.append(piece);
        // The encoding is judged once, on at least 4096 bytes. Pieces collect in `raw` until then
        // and are decoded together, so nothing read before the decision is lost.
        if (raw.size() < 4096) return;
        decoder.emplace(detectLicenceTextEncoding(raw));
        take(decoder->decode(raw));
        raw.clear();
        return;
      }
      take(decoder->decode(piece));
    };
    // The stop signal is caught right here, so a file over the limit is still classified by what
    // was read of it.
    try {
      fileManager.readPieces(resolved, sink);
    } catch (const EnoughRead&) {
    }
    // A file under 4096 bytes, an empty one included, never reached the decision in the sink; it
    // is decoded here in one go.
    if (!decoder) {
      decoder.emplace(detectLicenceTextEncoding(raw));
      take(decoder->decode(raw));
    }
    take(decoder->finish());
    return classifyLicenceHead(head, rest.restrictions());
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

// The name shown to users. Empty for `undetermined`, which label() relies on to show the file
// names alone.
std::string_view licenseKindName(LicenseKind kind) noexcept {
  switch (kind) {
    case LicenseKind::mit:
      return "MIT";
    case LicenseKind::mit0:
      return "MIT-0";
    case LicenseKind::apache:
      return "Apache-2.0";
    case LicenseKind::gpl:
      return "GPL";
    case LicenseKind::bsd:
      return "BSD";
    case LicenseKind::isc:
      return "ISC";
    case LicenseKind::nonCommercial:
      return "CC BY-NC";
    case LicenseKind::polyformNonCommercial:
      return "PolyForm-Noncommercial-1.0.0";
    case LicenseKind::polyformSmallBusiness:
      return "PolyForm-Small-Business-1.0.0";
    case LicenseKind::polyformPerimeter:
      return "PolyForm-Perimeter-1.0.0";
    case LicenseKind::polyformShield:
      return "PolyForm-Shield-1.0.0";
    case LicenseKind::polyformInternalUse:
      return "PolyForm-Internal-Use-1.0.0";
    case LicenseKind::polyformStrict:
      return "PolyForm-Strict-1.0.0";
    case LicenseKind::polyformFreeTrial:
      return "PolyForm-Free-Trial-1.0.0";
    case LicenseKind::mitCommonsClause:
      return "MIT + Commons Clause";
    case LicenseKind::commonsClause:
      return "Commons Clause";
    case LicenseKind::businessSource:
      return "BUSL-1.1";
    case LicenseKind::evaluationOnly:
      return "Evaluation only";
    case LicenseKind::allRightsReserved:
      return "Proprietary";
    case LicenseKind::undetermined:
      break;
  }
  return "";
}

// Kinds that refuse redistribution altogether give `none` here; callers ask about redistribution
// first, as skillLicenceNotes does.
LicenceCondition conditionOf(LicenseKind kind) noexcept {
  switch (kind) {
    case LicenseKind::nonCommercial:
    case LicenseKind::polyformNonCommercial:
      return LicenceCondition::nonCommercial;
    case LicenseKind::mitCommonsClause:
    case LicenseKind::commonsClause:
      return LicenceCondition::noSale;
    case LicenseKind::businessSource:
      return LicenceCondition::nonProduction;
    case LicenseKind::polyformSmallBusiness:
      return LicenceCondition::smallBusiness;
    case LicenseKind::polyformPerimeter:
    case LicenseKind::polyformShield:
      return LicenceCondition::noCompetingProduct;
    default:
      return LicenceCondition::none;
  }
}

// `undetermined` is not in the list: a text that was not recognised does not by itself count as
// reserving rights.
bool grantsNoRedistribution(LicenseKind kind) noexcept {
  switch (kind) {
    case LicenseKind::allRightsReserved:
    case LicenseKind::evaluationOnly:
    case LicenseKind::polyformInternalUse:
    case LicenseKind::polyformStrict:
    case LicenseKind::polyformFreeTrial:
      return true;
    default:
      return false;
  }
}

// Ignores ASCII letter case. "license.md" and "LICENSE-MIT" match; "LICENSES" does not, and
// neither does "LICENSE.", because something must follow the dot or hyphen.
bool isOwnLicenseFileName(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  for (std::string_view base : kLicenseBaseNames) {
    if (upper == base) return true;
    if (upper.size() > base.size() + 1 && upper.starts_with(base) &&
        (upper[base.size()] == '.' || upper[base.size()] == '-')) {
      return true;
    }
  }
  return false;
}

// The folder's own licence files, not those in subfolders, sorted by name. A folder that cannot be
// listed gives an empty list, the same as one without licence files.
std::vector<LicenseFile> readLicenseFiles(const Path& folder, const FileManager& fileManager) {
  std::vector<std::string> names;
  try {
    names = fileManager.listNames(folder);
  } catch (const PlatformError&) {
    return {};
  }
  std::vector<LicenseFile> files;
  for (const std::string& name : names) {
    // The limit counts files that were read, and it applies in listing order, before the sort.
    if (files.size() >= maxLicenseFiles) break;
    if (!text::isValidUtf8(name) || !isOwnLicenseFileName(name)) continue;
    const std::optional<LicenseKind> kind = readLicenseFileKind(folder / name, folder, fileManager);
    // A folder or unreadable file with a licence name is left out and takes up no place under the
    // limit.
    if (!kind) continue;
    files.push_back({name, *kind});
  }
  std::sort(files.begin(), files.end(),
            [](const LicenseFile& a, const LicenseFile& b) { return text::less(a.name, b.name); });
  return files;
}

// The order matters: readReferences needs `files` filled, and the search for a pointed file must
// see the list that readReferences may have extended. On return, a set `pointsTo` has its entry in
// `files`, and `pointsTo` and `missingFile` are never both set.
SkillOwnLicense readSkillOwnLicense(const Path& skillFolder, const FileManager& fileManager) {
  SkillOwnLicense own;
  own.declared = declaredLicense(skillFolder, fileManager);
  own.files = readLicenseFiles(skillFolder, fileManager);
  if (own.declared) readReferences(own, skillFolder, fileManager);
  // A value that names a recognised licence is not searched for file names, so "MIT" leaves
  // `pointsTo` and `missingFile` absent.
  if (!own.declared || classifyDeclaredLicense(*own.declared) != LicenseKind::undetermined) return own;
  PointedFile pointed = pointedFile(*own.declared, skillFolder, fileManager);
  own.pointsTo = std::move(pointed.present);
  if (!own.pointsTo) {
    own.missingFile = std::move(pointed.missing);
    return own;
  }
  const bool listed = std::any_of(own.files.begin(), own.files.end(),
                                  [&](const LicenseFile& file) { return file.name == *own.pointsTo; });
  if (!listed) {
    // A file of another name ("TERMS.md"): its text is the licence all the same.
    const std::optional<LicenseKind> kind = readLicenseFileKind(skillFolder / *own.pointsTo, skillFolder, fileManager);
    if (!kind) {
      // The file was there but could not be read. It is dropped as a pointer and is not reported
      // as missing either.
      own.pointsTo.reset();
      return own;
    }
    own.files.push_back({*own.pointsTo, *kind});
    std::sort(own.files.begin(), own.files.end(),
              [](const LicenseFile& a, const LicenseFile& b) { return text::less(a.name, b.name); });
  }
  return own;
}

// None when the source left no licence file, `undetermined` when there are files but none was
// recognised. forbidsRedistribution treats the two differently, so they must not be merged.
std::optional<LicenseKind> readSourceLicense(const Path& skillFolder, const FileManager& fileManager) {
  const std::vector<LicenseFile> files = readLicenseFiles(skillFolder / sourceLicenseFolderName, fileManager);
  if (files.empty()) return std::nullopt;
  for (const LicenseFile& file : files) {
    if (file.kind != LicenseKind::undetermined) return file.kind;
  }
  return LicenseKind::undetermined;
}

// The result points into `files`: it becomes invalid when that list changes or the object goes
// away.
const LicenseFile* SkillOwnLicense::pointedFile() const {
  if (!pointsTo) return nullptr;
  const auto found =
      std::find_if(files.begin(), files.end(), [&](const LicenseFile& file) { return file.name == *pointsTo; });
  return found == files.end() ? nullptr : &*found;
}

bool SkillOwnLicense::declaresLicence() const noexcept {
  // A value that only points to a file the folder lacks names no licence, nor does "Unknown" or "see …"
  // where it points to no file of the folder.
  return declared.has_value() && !missingFile && (pointsTo.has_value() || !namesNoLicense(*declared));
}

LicenseKind SkillOwnLicense::declaredKind() const {
  if (!declaresLicence()) return LicenseKind::undetermined;
  return declaredLicenceKind(*declared, references);
}

// The first file, by name, whose recognised kind is not among those the declaration names. A value
// naming several licences agrees with a file of any one of them, and unrecognised files never
// disagree. With "MIT" declared and a LICENSE read as GPL, that LICENSE is returned.
const LicenseFile* SkillOwnLicense::disagreeingFile() const {
  if (declaredKind() == LicenseKind::undetermined) return nullptr;
  // `declared` has a value here, since declaredKind() gives `undetermined` without one.
  const std::vector<LicenseKind> named = declaredLicenceKinds(*declared, references);
  const auto found = std::find_if(files.begin(), files.end(), [&](const LicenseFile& file) {
    return file.kind != LicenseKind::undetermined &&
           std::find(named.begin(), named.end(), file.kind) == named.end();
  });
  return found == files.end() ? nullptr : &*found;
}

// A contradiction comes first and yields `undetermined`, so neither side wins. After that the
// declaration counts before the file it points to, and that file before the first recognised one
// by name.
LicenseKind SkillOwnLicense::kind() const {
  if (disagreeingFile()) return LicenseKind::undetermined;
  if (const LicenseKind named = declaredKind(); named != LicenseKind::undetermined) return named;
  if (const LicenseFile* pointed = pointedFile(); pointed && pointed->kind != LicenseKind::undetermined) {
    return pointed->kind;
  }
  for (const LicenseFile& file : files) {
    if (file.kind != LicenseKind::undetermined) return file.kind;
  }
  return LicenseKind::undetermined;
}

namespace {

bool grantsNothing(LicenseKind kind) { return grantsNoRedistribution(kind); }

}  // namespace

// Stricter than kind(): one reserving text is enough, even beside a file that grants more or a
// declaration that contradicts it.
bool SkillOwnLicense::reservesRights() const {
  if (grantsNothing(declaredKind())) return true;
  return std::any_of(files.begin(), files.end(), [](const LicenseFile& file) { return grantsNothing(file.kind); });
}

// The declaration's condition comes first, then the first one found among the files in name order.
// It does not go through kind(), so a condition still shows when declaration and files disagree.
LicenceCondition SkillOwnLicense::condition() const {
  if (const LicenceCondition declaredCondition = conditionOf(declaredKind());
      declaredCondition != LicenceCondition::none) {
    return declaredCondition;
  }
  for (const LicenseFile& file : files) {
    if (const LicenceCondition fileCondition = conditionOf(file.kind);
        fileCondition != LicenceCondition::none) {
      return fileCondition;
    }
  }
  return LicenceCondition::none;
}

std::string SkillOwnLicense::label() const {
  if (const LicenseFile* other = disagreeingFile()) {
    // Neither is taken over the other: both are named, each where it is written.
    return "SKILL.md: " + *declared + "; " + other->name + ": " + std::string(licenseKindName(other->kind));
  }
  const LicenseFile* pointed = pointedFile();
  // The declared terms refuse redistribution, but the text behind the reference was not found, so
  // the label says so in front of the value.
  if (unreadReference && grantsNothing(declaredKind())) return std::string(unreadReferenceLabelHead) + *declared;
  if (declaresLicence() && !pointed) {
    if (std::optional<std::string> id = licenceAddressIdentifier(*declared)) return *id;
    if (isUnjudgedAddress(*declared)) return std::string(unjudgedAddressLabelHead) + *declared;
  }
  // The declared text is shown as written when no file stands behind it, or when that file was not
  // recognised and could add no name.
  if (declaresLicence() && (!pointed || pointed->kind == LicenseKind::undetermined)) return *declared;
  // From here the files speak. A lone LICENSE read as MIT gives "MIT · LICENSE"; an unrecognised
  // one gives just "LICENSE".
  if (files.empty()) return {};
  std::string names;
  for (const LicenseFile& file : files) names += (names.empty() ? "" : ", ") + file.name;
  const std::string_view kindName = licenseKindName(kind());
  return kindName.empty() ? names : std::string(kindName) + " · " + names;
}

// Equality has to be shown: an undetermined own licence or an absent source licence counts as
// different.
bool SkillOwnLicense::differsFrom(const std::optional<LicenseKind>& sourceKind) const {
  if (!hasOwn()) return false;
  const LicenseKind own = kind();
  return own == LicenseKind::undetermined || !sourceKind || own != *sourceKind;
}

// The skill's own licence decides alone where there is one. Otherwise a skill not taken from a
// source is never refused, and one from a source is refused when the source has no licence file or
// a reserving one. An `undetermined` source text does not refuse.
bool forbidsRedistribution(const SkillOwnLicense& own, const std::optional<LicenseKind>& sourceKind,
                           bool takenFromSource) {
  if (own.hasOwn()) return own.reservesRights();
  if (!takenFromSource) return false;
  return !sourceKind || grantsNothing(*sourceKind);
}

LicenceCondition licenceCondition(const SkillOwnLicense& own, const std::optional<LicenseKind>& sourceKind,
                                  bool takenFromSource) {
  if (own.hasOwn()) return own.condition();
  return takenFromSource && sourceKind ? conditionOf(*sourceKind) : LicenceCondition::none;
}

namespace {

// The library's own entries have the sourceId "personal" and fail this test, so no source licence
// is looked up for them.
bool takenFromSource(const SkillEntry& entry) { return entry.sourceId.starts_with("source-"); }

std::optional<std::string> differingNote(const SkillEntry& entry, const SkillOwnLicense& own,
                                         const std::optional<LicenseKind>& sourceKind) {
  if (!takenFromSource(entry) || !own.differsFrom(sourceKind)) return std::nullopt;
  return entry.id + std::string(ownLicenseNoteMiddle) + own.label() + "。";
}

// Must not be asked about `none`, which would get the competing-product wording; skillLicenceNotes
// checks for that first.
std::string_view conditionNoteMiddle(LicenceCondition condition) {
  switch (condition) {
    case LicenceCondition::nonCommercial:
      return nonCommercialLicenseNoteMiddle;
    case LicenceCondition::noSale:
      return noSaleLicenseNoteMiddle;
    case LicenceCondition::nonProduction:
      return nonProductionLicenseNoteMiddle;
    case LicenceCondition::smallBusiness:
      return smallBusinessLicenseNoteMiddle;
    case LicenceCondition::noCompetingProduct:
    case LicenceCondition::none:
      break;
  }
  return noCompetingProductLicenseNoteMiddle;
}

std::string restrictedNote(const SkillEntry& entry, const SkillOwnLicense& own,
                           const std::optional<LicenseKind>& sourceKind, LicenceNoteTarget target) {
  // The first that applies: the skill's own licence, the source's, the file the declaration names
  // but the folder lacks, and last the statement that no licence was found.
  const std::string label = own.hasOwn()      ? own.label()
                            : sourceKind      ? std::string(licenseKindName(*sourceKind))
                            : own.missingFile ? std::string(missingLicenseFileLabelHead) + *own.missingFile
                                              : std::string(noLicenseFoundLabel);
  const std::string_view middle = target == LicenceNoteTarget::projectCopy ? restrictedLicenseNoteMiddle
                                  : target == LicenceNoteTarget::projectLink
                                      ? restrictedLinkedLicenseNoteMiddle
                                      : restrictedUserLevelLicenseNoteMiddle;
  return entry.id + std::string(middle) + label + "。";
}

}  // namespace

std::optional<std::string> ownLicenseNote(const SkillEntry& entry, const Path& folder, const FileManager& fileManager) {
  // Checked before any reading, so other skills cost no file access.
  if (!takenFromSource(entry)) return std::nullopt;
  return differingNote(entry, readSkillOwnLicense(folder, fileManager), readSourceLicense(folder, fileManager));
}

std::vector<std::string> skillLicenceNotes(const std::vector<PlannedSkillFolder>& skills,
                                           const std::set<std::string>& installedSkillIDs, LicenceNoteTarget target,
                                           const FileManager& fileManager) {
  // Two lists, so that the result gives the review notes of the skills first and all licence notes
  // after them, each in the order of `skills`.
  std::vector<std::string> reviews;
  std::vector<std::string> licences;
  for (const PlannedSkillFolder& skill : skills) {
    // Installed skills are the user's own: they get no note of either kind and their folders are
    // not read.
    if (installedSkillIDs.contains(skill.entry.id)) continue;
    const SkillOwnLicense own = readSkillOwnLicense(skill.folder, fileManager);
    const std::optional<LicenseKind> sourceKind =
        takenFromSource(skill.entry) ? readSourceLicense(skill.folder, fileManager) : std::nullopt;
    // Must come before the condition: a refused skill gets only the restricted note, with no
    // review note beside it.
    if (forbidsRedistribution(own, sourceKind, takenFromSource(skill.entry))) {
      licences.push_back(restrictedNote(skill.entry, own, sourceKind, target));
      continue;
    }
    reviews.push_back(skill.entry.licenceNote());
    // Without a licence of the skill's own, a condition can only come from `sourceKind`, which
    // therefore has a value where the label below reads it.
    if (const LicenceCondition condition = licenceCondition(own, sourceKind, takenFromSource(skill.entry));
        condition != LicenceCondition::none) {
      // The condition travels with the skill: whoever receives the project is bound by it too.
      const std::string label = own.hasOwn() ? own.label() : std::string(licenseKindName(*sourceKind));
      const std::string_view middle = conditionNoteMiddle(condition);
      licences.push_back(skill.entry.id + std::string(middle) + label + "。");
      // One licence note per skill: the condition's note already carries the label, so the note
      // about a differing licence is skipped.
      continue;
    }
    if (std::optional<std::string> note = differingNote(skill.entry, own, sourceKind)) {
      licences.push_back(std::move(*note));
    }
  }
  reviews.insert(reviews.end(), std::make_move_iterator(licences.begin()), std::make_move_iterator(licences.end()));
  return reviews;
}

}  // namespace lumarc
