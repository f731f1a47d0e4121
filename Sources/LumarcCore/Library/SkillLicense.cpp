#include "LumarcCore/Library/SkillLicense.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>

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
  const std::string probe = upperCasedPrefix(utf8, licenseProbeCharacters);
  if (has(probe, "MIT LICENSE")) return LicenseKind::mit;
  if (has(probe, "APACHE LICENSE")) return LicenseKind::apache;
  if (has(probe, "GNU GENERAL PUBLIC LICENSE")) return LicenseKind::gpl;
  // A BSD licence's copyright line also says "All rights reserved": its conditions are what tell it.
  if (has(probe, "REDISTRIBUTION AND USE IN SOURCE AND BINARY FORMS")) return LicenseKind::bsd;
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
  return {declaredLicense(skillFolder, fileManager), readLicenseFiles(skillFolder, fileManager)};
}

std::optional<LicenseKind> readSourceLicense(const Path& skillFolder, const FileManager& fileManager) {
  const std::vector<LicenseFile> files = readLicenseFiles(skillFolder / sourceLicenseFolderName, fileManager);
  if (files.empty()) return std::nullopt;
  for (const LicenseFile& file : files) {
    if (file.kind != LicenseKind::undetermined) return file.kind;
  }
  return LicenseKind::undetermined;
}

LicenseKind SkillOwnLicense::kind() const {
  if (declared) {
    if (const LicenseKind named = classifyDeclaredLicense(*declared); named != LicenseKind::undetermined) return named;
  }
  for (const LicenseFile& file : files) {
    if (file.kind != LicenseKind::undetermined) return file.kind;
  }
  return LicenseKind::undetermined;
}

std::string SkillOwnLicense::label() const {
  if (declared) return *declared;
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

std::optional<std::string> ownLicenseNote(const SkillEntry& entry, const Path& folder, const FileManager& fileManager) {
  if (!entry.sourceId.starts_with("source-")) return std::nullopt;
  const SkillOwnLicense own = readSkillOwnLicense(folder, fileManager);
  if (!own.differsFrom(readSourceLicense(folder, fileManager))) return std::nullopt;
  return entry.id + std::string(ownLicenseNoteMiddle) + own.label() + "。";
}

}  // namespace lumarc
