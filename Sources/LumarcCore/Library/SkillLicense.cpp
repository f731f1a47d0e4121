#include "LumarcCore/Library/SkillLicense.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "LumarcCore/Library/SkillHeaderYaml.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

namespace lumarc {
namespace {

constexpr std::array<std::string_view, 3> kLicenseBaseNames = {"LICENSE", "LICENCE", "COPYING"};
constexpr std::uint64_t kMaxSkillDocumentBytes = 2097152;

// The upper-cased first `count` user-perceived characters of valid UTF-8.
std::string upperCasedPrefix(std::string_view utf8, std::size_t count) {
  std::u32string out;
  utf8proc_int32_t state = 0;
  utf8proc_int32_t previous = -1;
  std::size_t clusters = 0;
  for (char32_t scalar : text::decode(utf8)) {
    const auto current = static_cast<utf8proc_int32_t>(scalar);
    if (previous < 0 || utf8proc_grapheme_break_stateful(previous, current, &state)) {
      if (++clusters > count) break;
    }
    previous = current;
    out.push_back(static_cast<char32_t>(utf8proc_toupper(current)));
  }
  return text::encode(out);
}

bool has(std::string_view text, std::string_view phrase) { return text.find(phrase) != std::string_view::npos; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// `text` with every run of spaces, tabs and line ends made one space, so that a phrase is found however the
// licence's lines are wrapped.
std::string collapsedSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!isSpace(c)) {
      out.push_back(c);
    } else if (!out.empty() && out.back() != ' ') {
      out.push_back(' ');
    }
  }
  return out;
}

// Where the upper-cased `text` first speaks of third parties ("THIRD-PARTY", "THIRD PARTIES", however wrapped).
std::size_t firstThirdPartyMention(std::string_view text) {
  for (std::size_t at = text.find("THIRD"); at != std::string_view::npos; at = text.find("THIRD", at + 1)) {
    std::size_t next = at + 5;
    const std::size_t gap = next;
    while (next < text.size() && (text[next] == '-' || isSpace(text[next]))) ++next;
    if (next > gap && text.substr(next).starts_with("PART")) return at;
  }
  return std::string_view::npos;
}

// The start of the sentence holding `at`: after the last sentence end or blank line before it.
std::size_t sentenceStart(std::string_view text, std::size_t at) {
  for (std::size_t index = at; index > 0; --index) {
    const char before = text[index - 1];
    const bool sentenceEnd = before == '.' || before == '!' || before == '?' || before == ';' || before == ':';
    if (sentenceEnd && isSpace(text[index])) return index;
    if (before != '\n') continue;
    std::size_t back = index - 1;
    while (back > 0 && (text[back - 1] == ' ' || text[back - 1] == '\t' || text[back - 1] == '\r')) --back;
    if (back > 0 && text[back - 1] == '\n') return index;
  }
  return 0;
}

// What a licence text says of the work it comes with: the text before the sentence in which it turns to
// third parties. A notice about bundled third-party parts names their licences ("… is licensed under the MIT
// License"), which are not the work's own.
std::string_view ownPart(std::string_view upper) {
  const std::size_t mention = firstThirdPartyMention(upper);
  if (mention == std::string_view::npos) return upper;
  return upper.substr(0, sentenceStart(upper, mention));
}

// The phrases by which a licence text grants a known licence's permissions, or names it in its title. A
// copyright line of such a text may also say "All rights reserved": the grant is what holds.
struct LicenceGrant {
  LicenseKind kind;
  std::string_view phrase;  // upper case, single-spaced
};
constexpr std::array<LicenceGrant, 5> kLicenceGrants = {{
    {LicenseKind::mit, "MIT LICENSE"},
    {LicenseKind::mit, "PERMISSION IS HEREBY GRANTED, FREE OF CHARGE, TO ANY PERSON OBTAINING A COPY"},
    {LicenseKind::apache, "APACHE LICENSE"},
    {LicenseKind::gpl, "GNU GENERAL PUBLIC LICENSE"},
    {LicenseKind::bsd, "REDISTRIBUTION AND USE IN SOURCE AND BINARY FORMS"},
}};

// A regular file inside `folder` (links resolved and kept inside), its first `maxBytes` bytes; none otherwise.
std::optional<std::string> readInside(const Path& file, const Path& folder, std::uint64_t maxBytes,
                                      const FileManager& fileManager) {
  try {
    const Path resolved = FileManager::resolve(file);
    if (!FileManager::isSameOrInside(resolved, FileManager::resolve(folder))) return std::nullopt;
    if (fileManager.lstatInfo(resolved).type != FileType::regular) return std::nullopt;
    std::string bytes = fileManager.readPrefix(resolved, maxBytes, true);
    bytes.resize(text::withoutCutSequence(bytes).size());
    return bytes;
  } catch (const PlatformError&) {
    return std::nullopt;
  }
}

std::optional<std::string> declaredLicense(const Path& skillFolder, const FileManager& fileManager) {
  const std::optional<std::string> bytes = readInside(skillFolder / "SKILL.md", skillFolder, kMaxSkillDocumentBytes,
                                                      fileManager);
  if (!bytes || !text::isValidUtf8(*bytes)) return std::nullopt;
  const PreparedSkillDocument prepared = prepareSkillDocument(*bytes);
  const std::optional<std::string> header = skillHeaderText(prepared.text);
  if (!header) return std::nullopt;
  std::optional<std::string> value;
  if (const std::optional<SkillHeaderFields> fields = readSkillHeaderYaml(*header)) {
    value = fields->license;
  } else {
    // Not YAML: the last "license:" line, as the other header values are read then.
    for (const std::string& line : text::splitDroppingEmpty(*header, '\n')) {
      if (!line.starts_with("license:")) continue;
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
  if (dot == std::string_view::npos || dot < 2 || word.find('.') != dot) return false;
  const std::string_view extension = word.substr(dot + 1);
  if (extension.size() < 2 || extension.size() > 8) return false;
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isLetter(extension.front())) return false;
  return std::all_of(extension.begin(), extension.end(),
                     [&](char c) { return isLetter(c) || (c >= '0' && c <= '9'); });
}

// The file of `folder` that `declared` points to ("Complete terms in LICENSE.txt", "see LICENSE"): a word of
// it, without the quotes, brackets and punctuation around it, that names a regular file inside the folder
// other than SKILL.md (the first such word); else, as `missing`, the first word written as a file's name that
// the folder does not hold.
struct PointedFile {
  std::optional<std::string> present;
  std::optional<std::string> missing;
};

PointedFile pointedFile(std::string_view declared, const Path& folder, const FileManager& fileManager) {
  constexpr std::string_view kLeading = "\"'([<`";
  constexpr std::string_view kTrailing = "\"'()[]<>`.,;:!?";
  PointedFile pointed;
  std::size_t words = 0;
  for (const std::string& piece : text::splitDroppingEmpty(declared, ' ')) {
    if (++words > 64) break;
    std::string_view word = piece;
    while (!word.empty() && kLeading.find(word.front()) != std::string_view::npos) word.remove_prefix(1);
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
    if (word.empty() || word == "." || word == ".." || word.find('/') != std::string_view::npos ||
        word.find('\0') != std::string_view::npos || word == "SKILL.md" || !text::isValidUtf8(word)) {
      continue;
    }
    try {
      const Path file = folder / std::string(word);
      const Path resolved = FileManager::resolve(file);
      if (FileManager::isSameOrInside(resolved, FileManager::resolve(folder)) &&
          fileManager.lstatInfo(resolved).type == FileType::regular) {
        pointed.present = std::string(word);
        return pointed;
      }
    } catch (const PlatformError&) {
    }
    if (!pointed.missing && looksLikeFileName(word)) pointed.missing = std::string(word);
  }
  return pointed;
}

}  // namespace

std::string_view licenseKindName(LicenseKind kind) noexcept {
  switch (kind) {
    case LicenseKind::mit:
      return "MIT";
    case LicenseKind::apache:
      return "Apache-2.0";
    case LicenseKind::gpl:
      return "GPL";
    case LicenseKind::bsd:
      return "BSD";
    case LicenseKind::allRightsReserved:
      return "Proprietary";
    case LicenseKind::undetermined:
      break;
  }
  return "";
}

LicenseKind classifyLicenseText(std::string_view utf8) {
  if (!text::isValidUtf8(utf8)) return LicenseKind::undetermined;
  const std::string upper = upperCasedPrefix(utf8, licenseProbeCharacters);
  const std::string probe = collapsedSpaces(ownPart(upper));
  for (const LicenceGrant& grant : kLicenceGrants) {
    if (has(probe, grant.phrase)) return grant.kind;
  }
  if (has(probe, "ALL RIGHTS RESERVED") || has(probe, "PROPRIETARY")) return LicenseKind::allRightsReserved;
  return LicenseKind::undetermined;
}

LicenseKind classifyDeclaredLicense(std::string_view declared) {
  if (!text::isValidUtf8(declared)) return LicenseKind::undetermined;
  const std::string upper = upperCasedPrefix(text::trimWhitespaceAndNewlines(declared), licenseProbeCharacters);
  if (upper == "MIT" || upper.starts_with("MIT ") || upper == "MIT-0") return LicenseKind::mit;
  if (upper.starts_with("APACHE")) return LicenseKind::apache;
  if (upper.starts_with("GPL") || upper.starts_with("GNU GENERAL PUBLIC")) return LicenseKind::gpl;
  if (upper.starts_with("BSD")) return LicenseKind::bsd;
  if (upper.starts_with("PROPRIETARY") || has(upper, "ALL RIGHTS RESERVED")) return LicenseKind::allRightsReserved;
  return LicenseKind::undetermined;
}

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

std::vector<LicenseFile> readLicenseFiles(const Path& folder, const FileManager& fileManager) {
  std::vector<std::string> names;
  try {
    names = fileManager.listNames(folder);
  } catch (const PlatformError&) {
    return {};
  }
  std::vector<LicenseFile> files;
  for (const std::string& name : names) {
    if (files.size() >= maxLicenseFiles) break;
    if (!text::isValidUtf8(name) || !isOwnLicenseFileName(name)) continue;
    const std::optional<std::string> bytes = readInside(folder / name, folder, maxLicenseProbeBytes, fileManager);
    if (!bytes) continue;
    files.push_back({name, classifyLicenseText(*bytes)});
  }
  std::sort(files.begin(), files.end(),
            [](const LicenseFile& a, const LicenseFile& b) { return text::less(a.name, b.name); });
  return files;
}

SkillOwnLicense readSkillOwnLicense(const Path& skillFolder, const FileManager& fileManager) {
  SkillOwnLicense own{declaredLicense(skillFolder, fileManager), readLicenseFiles(skillFolder, fileManager), {}, {}};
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
    const std::optional<std::string> bytes =
        readInside(skillFolder / *own.pointsTo, skillFolder, maxLicenseProbeBytes, fileManager);
    if (!bytes) {
      own.pointsTo.reset();
      return own;
    }
    own.files.push_back({*own.pointsTo, classifyLicenseText(*bytes)});
    std::sort(own.files.begin(), own.files.end(),
              [](const LicenseFile& a, const LicenseFile& b) { return text::less(a.name, b.name); });
  }
  return own;
}

std::optional<LicenseKind> readSourceLicense(const Path& skillFolder, const FileManager& fileManager) {
  const std::vector<LicenseFile> files = readLicenseFiles(skillFolder / sourceLicenseFolderName, fileManager);
  if (files.empty()) return std::nullopt;
  for (const LicenseFile& file : files) {
    if (file.kind != LicenseKind::undetermined) return file.kind;
  }
  return LicenseKind::undetermined;
}

const LicenseFile* SkillOwnLicense::pointedFile() const {
  if (!pointsTo) return nullptr;
  const auto found =
      std::find_if(files.begin(), files.end(), [&](const LicenseFile& file) { return file.name == *pointsTo; });
  return found == files.end() ? nullptr : &*found;
}

LicenseKind SkillOwnLicense::declaredKind() const {
  // A value that only points to a file the folder lacks names no licence.
  if (!declared || missingFile) return LicenseKind::undetermined;
  return classifyDeclaredLicense(*declared);
}

const LicenseFile* SkillOwnLicense::disagreeingFile() const {
  const LicenseKind named = declaredKind();
  if (named == LicenseKind::undetermined) return nullptr;
  const auto found = std::find_if(files.begin(), files.end(), [&](const LicenseFile& file) {
    return file.kind != LicenseKind::undetermined && file.kind != named;
  });
  return found == files.end() ? nullptr : &*found;
}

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

bool SkillOwnLicense::reservesRights() const {
  if (declaredKind() == LicenseKind::allRightsReserved) return true;
  return std::any_of(files.begin(), files.end(),
                     [](const LicenseFile& file) { return file.kind == LicenseKind::allRightsReserved; });
}

std::string SkillOwnLicense::label() const {
  if (const LicenseFile* other = disagreeingFile()) {
    // Neither is taken over the other: both are named, each where it is written.
    return "SKILL.md: " + *declared + "; " + other->name + ": " + std::string(licenseKindName(other->kind));
  }
  const LicenseFile* pointed = pointedFile();
  if (declared && !missingFile && (!pointed || pointed->kind == LicenseKind::undetermined)) return *declared;
  if (files.empty()) return {};
  std::string names;
  for (const LicenseFile& file : files) names += (names.empty() ? "" : ", ") + file.name;
  const std::string_view kindName = licenseKindName(kind());
  return kindName.empty() ? names : std::string(kindName) + " · " + names;
}

bool SkillOwnLicense::differsFrom(const std::optional<LicenseKind>& sourceKind) const {
  if (!hasOwn()) return false;
  const LicenseKind own = kind();
  return own == LicenseKind::undetermined || !sourceKind || own != *sourceKind;
}

bool forbidsRedistribution(const SkillOwnLicense& own, const std::optional<LicenseKind>& sourceKind,
                           bool takenFromSource) {
  if (own.hasOwn()) return own.reservesRights();
  if (!takenFromSource) return false;
  return !sourceKind || *sourceKind == LicenseKind::allRightsReserved;
}

namespace {

bool takenFromSource(const SkillEntry& entry) { return entry.sourceId.starts_with("source-"); }

std::optional<std::string> differingNote(const SkillEntry& entry, const SkillOwnLicense& own,
                                         const std::optional<LicenseKind>& sourceKind) {
  if (!takenFromSource(entry) || !own.differsFrom(sourceKind)) return std::nullopt;
  return entry.id + std::string(ownLicenseNoteMiddle) + own.label() + "。";
}

std::string restrictedNote(const SkillEntry& entry, const SkillOwnLicense& own,
                           const std::optional<LicenseKind>& sourceKind, LicenceNoteTarget target) {
  const std::string label = own.hasOwn()      ? own.label()
                            : sourceKind      ? std::string(licenseKindName(*sourceKind))
                            : own.missingFile ? std::string(missingLicenseFileLabelHead) + *own.missingFile
                                              : std::string();
  const std::string_view middle = target == LicenceNoteTarget::projectCopy ? restrictedLicenseNoteMiddle
                                  : target == LicenceNoteTarget::projectLink
                                      ? restrictedLinkedLicenseNoteMiddle
                                      : restrictedUserLevelLicenseNoteMiddle;
  return entry.id + std::string(middle) + label + "。";
}

}  // namespace

std::optional<std::string> ownLicenseNote(const SkillEntry& entry, const Path& folder, const FileManager& fileManager) {
  if (!takenFromSource(entry)) return std::nullopt;
  return differingNote(entry, readSkillOwnLicense(folder, fileManager), readSourceLicense(folder, fileManager));
}

std::vector<std::string> skillLicenceNotes(const std::vector<PlannedSkillFolder>& skills,
                                           const std::set<std::string>& installedSkillIDs, LicenceNoteTarget target,
                                           const FileManager& fileManager) {
  std::vector<std::string> reviews;
  std::vector<std::string> licences;
  for (const PlannedSkillFolder& skill : skills) {
    if (installedSkillIDs.contains(skill.entry.id)) continue;
    const SkillOwnLicense own = readSkillOwnLicense(skill.folder, fileManager);
    const std::optional<LicenseKind> sourceKind =
        takenFromSource(skill.entry) ? readSourceLicense(skill.folder, fileManager) : std::nullopt;
    if (forbidsRedistribution(own, sourceKind, takenFromSource(skill.entry))) {
      licences.push_back(restrictedNote(skill.entry, own, sourceKind, target));
      continue;
    }
    reviews.push_back(skill.entry.licenceNote());
    if (std::optional<std::string> note = differingNote(skill.entry, own, sourceKind)) {
      licences.push_back(std::move(*note));
    }
  }
  reviews.insert(reviews.end(), std::make_move_iterator(licences.begin()), std::make_move_iterator(licences.end()));
  return reviews;
}

}  // namespace lumarc
