#pragma once

// Which licence a skill folder carries of its own, and which its source's root carries, for display: a
// collection's root licence does not always cover its skills (a skill may reserve all rights in its own
// LICENSE.txt under an MIT root, or every skill may carry an Apache licence where the root has none).
//
//   classifyLicenseText   the kind a licence file's text names, by its phrases over the whole text (the source
//                         preview's root verdict uses it too), in UTF-8, UTF-16 (with or without a byte-order
//                         mark) or a single-byte Western encoding; the grant is read before the first sentence
//                         that scopes a grant to named parts of the work ("Portions of scripts/ are licensed
//                         under", "bundled", "vendored", "third-party components"): licences named for such
//                         parts are not the work's own, while "Except for the third-party components listed in
//                         …, this skill is licensed under" is its grant. What takes a right away (a Commons
//                         Clause, "may not be redistributed") counts wherever it stands, unless its sentence
//                         speaks of such parts;
//   readLicenseFileKind   the same of a file, read in pieces: its first licenceTextWholeBytes bytes are judged
//                         whole, what follows up to licenceTextReadLimit is searched for what takes a right
//                         away, and nothing past that is read;
//   classifyDeclaredLicense  the kind a SKILL.md header's `license:` value names ("MIT license", "Apache-2.0",
//                         "Proprietary. LICENSE.txt has complete terms"), an SPDX expression read by its
//                         operators: `WITH` adds an exception or clause to its licence (Commons Clause takes
//                         the right to sell), `OR` leaves the user the most permissive choice, `AND` binds by
//                         the most restrictive; classifyDeclaredLicenses each kind an expression names;
//                         namesNoLicense whether the value names none ("Unknown", "N/A", "TBD", "none", "see …");
//                         a `LicenseRef-` is a licence of the author's own that only its text can tell;
//   readSkillOwnLicense   the header's `license:` (the key in any case) and the licence files at the top of
//                         the skill folder; a header that names no licence but a file of the folder ("Complete
//                         terms in LICENSE.txt") is read through that file, and a `LicenseRef-<name>` through
//                         `LICENSES/LicenseRef-<name>.txt` or a file of that name beside SKILL.md;
//   readSourceLicense     the kind of the licence files the library keeps beside a skill taken from a source
//                         (its "_source_licenses" folder, the source's root files);
//   skillLicenceNotes     a plan's notes on the licences of its skills: the review each still needs, the skills
//                         whose licence does not allow redistribution, those whose own licence differs from
//                         their source's.
//
// Folders are outside input: files are read only where they are regular files inside the folder (links
// resolving elsewhere are not read), in pieces and within licenceTextReadLimit each, at most maxLicenseFiles of
// them, so that memory never depends on a file's size. Nothing here
// throws for what it cannot read: an unreadable file is listed with an undetermined kind, an unreadable folder
// has no licence. Nothing is written.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

// nonCommercial: a Creative Commons licence that allows non-commercial use only (CC BY-NC and its variants),
// passed on with that condition, as PolyForm Noncommercial is; a licence under the Commons Clause is passed
// on without the right to sell, a Business Source License for non-production use only (until its change date,
// which a copy cannot be trusted to know); evaluationOnly: terms that let the work be tried and grant nothing
// else.
// The PolyForm licences share one frame and differ in what they permit: Noncommercial, Small Business,
// Perimeter and Shield each grant a licence to distribute (for non-commercial use; for small businesses; for
// anything but a product that competes with the work), while Internal Use, Strict and Free Trial grant none
// ("you may not distribute the software", "other than distributing the software"), so whoever receives a copy
// holds no licence to it.
enum class LicenseKind {
  mit,
  mit0,
  apache,
  gpl,
  bsd,
  isc,
  nonCommercial,
  polyformNonCommercial,
  polyformSmallBusiness,
  polyformPerimeter,
  polyformShield,
  polyformInternalUse,
  polyformStrict,
  polyformFreeTrial,
  mitCommonsClause,
  commonsClause,
  businessSource,
  evaluationOnly,
  allRightsReserved,
  undetermined
};

// "MIT", "MIT-0", "Apache-2.0", "GPL", "BSD", "ISC", "CC BY-NC", "PolyForm-Noncommercial-1.0.0" (and the
// other PolyForm licences by their identifiers: "PolyForm-Strict-1.0.0", …), "MIT + Commons Clause", "Commons
// Clause", "BUSL-1.1", "Evaluation only", "Proprietary"; "" for undetermined.
std::string_view licenseKindName(LicenseKind kind) noexcept;

// The condition on which a licence lets the work be passed on: whoever receives it is bound by it too.
enum class LicenceCondition { none, nonCommercial, noSale, nonProduction, smallBusiness, noCompetingProduct };
LicenceCondition conditionOf(LicenseKind kind) noexcept;
// Whether a licence of this kind lets nobody who receives a copy hold a licence to it (all rights reserved,
// evaluation only, the PolyForm licences that grant no distribution).
bool grantsNoRedistribution(LicenseKind kind) noexcept;

struct LicenseFile {
  std::string name;  // the file's name in its folder
  LicenseKind kind = LicenseKind::undetermined;

  bool operator==(const LicenseFile&) const = default;
};

struct SkillOwnLicense {
  std::optional<std::string> declared;  // the header's `license:`, trimmed; absent when missing or empty
  std::vector<LicenseFile> files;       // the folder's own licence files, in name order
  // The file of the folder a declared value that names no licence points to, by its name ("Complete terms in
  // LICENSE.txt"); it is among `files`, whatever its name.
  std::optional<std::string> pointsTo;
  // The file a declared value that names no licence points to by its name ("Complete terms in LICENSE.txt")
  // where the folder does not hold it: no licence is found there, and the declared value is not one.
  std::optional<std::string> missingFile;
  // A `LicenseRef-<name>` the declared value names whose text is nowhere in the folder while the folder holds no
  // licence file either: a licence of the author's own that SPDX does not define and nothing here can read, so
  // nothing the skill carries grants a right to pass it on.
  std::optional<std::string> unreadReference;
  // The kind each `LicenseRef-` the declared value names has by the text found for it, by the reference in
  // upper case; a reference without one is absent.
  std::map<std::string, LicenseKind> references;

  // A declared value counts where it names a licence: not one that points to a missing file, nor one that
  // names none ("Unknown", "see …").
  bool hasOwn() const noexcept { return declaresLicence() || !files.empty(); }
  // Undetermined where a licence file names a known licence the declared value does not name (a value
  // naming several, "MIT OR Apache-2.0", agrees with a file of each); else the declared value's (first) kind
  // where it names one, else the kind of the file it points to where that is known, else the
  // first file whose kind is known, else undetermined.
  LicenseKind kind() const;
  // Whether the declared value or one of the licence files reserves all rights (UNLICENSED and evaluation-only
  // terms among them): then, whatever else the folder says, the skill may not be passed on.
  bool reservesRights() const;
  // The condition of the licence's grant (the declared value's, else the first a licence file says): the
  // skill may be passed on with it.
  LicenceCondition condition() const;
  // How the licence is named to the user: both where the declared value and a file disagree
  // ("SKILL.md: MIT; LICENSE.txt: Apache-2.0"), else the declared value as written (unless it only points to
  // a file whose kind is known, or to a missing one), else the files' kind and names
  // ("Apache-2.0 · LICENSE.txt"), else the file names alone; "" without a licence of its own. A declared
  // address names the licence it is the address of ("MIT" for https://opensource.org/licenses/MIT); one that
  // names none is unjudgedAddressLabelHead and the address.
  std::string label() const;
  // Whether the skill's own licence is not plainly the source's: it has one, and its kind is undetermined or
  // differs from `sourceKind` (none: the source has no root licence file).
  bool differsFrom(const std::optional<LicenseKind>& sourceKind) const;

  bool operator==(const SkillOwnLicense&) const = default;

 private:
  bool declaresLicence() const noexcept;
  const LicenseFile* pointedFile() const;
  LicenseKind declaredKind() const;
  // The first licence file whose known kind is not the one the declared value names.
  const LicenseFile* disagreeingFile() const;
};

// A header's value is read up to licenseProbeCharacters characters; a source's root licence file up to
// maxLicenseProbeBytes bytes.
inline constexpr std::size_t licenseProbeCharacters = 8192;
inline constexpr std::uint64_t maxLicenseProbeBytes = 262144;
// A licence text up to this size is judged whole; past it, only what takes a right away is looked for, and
// nothing past licenceTextReadLimit is read.
inline constexpr std::uint64_t licenceTextWholeBytes = 1048576;
inline constexpr std::uint64_t licenceTextReadLimit = 16777216;
inline constexpr std::size_t maxLicenseFiles = 32;
inline constexpr std::string_view sourceLicenseFolderName = "_source_licenses";

// The label head of a declared address that names no licence this program knows: its terms are not judged.
inline constexpr std::string_view unjudgedAddressLabelHead = "未判断的许可地址 ";
// The label head of a `LicenseRef-` whose text the skill does not carry (SkillOwnLicense::unreadReference).
inline constexpr std::string_view unreadReferenceLabelHead = "作者自定的许可（SPDX 未定义），未找到其条款：";

// The kind a licence text grants, judged by the sentence that makes each grant: a licence quoted, or named as
// a contrast to the text's own terms ("Unlike the MIT License, which says 'Permission is hereby granted…', this
// Agreement grants you none of those rights"), grants nothing. A grant that lists its rights without the right
// to distribute, or a text that says the work may not be redistributed, lets nobody pass it on. `bytes` in any
// encoding licenceTextAsUtf8 reads; the caller bounds its size.
LicenseKind classifyLicenseText(std::string_view bytes);
// The kind of the licence file `file` (a regular file inside `folder`, links resolved and kept inside), read in
// pieces as described above; none where it cannot be read.
std::optional<LicenseKind> readLicenseFileKind(const Path& file, const Path& folder, const FileManager& fileManager);
// The licence identifier a register's address names, as written ("MIT" of https://opensource.org/licenses/MIT,
// "Apache-2.0" of https://spdx.org/licenses/Apache-2.0.html), where it names a known licence.
std::optional<std::string> licenceAddressIdentifier(std::string_view declared);
// Whether `declared` is an address alone that names no known licence: what lies there is not judged.
bool isUnjudgedAddress(std::string_view declared);
LicenseKind classifyDeclaredLicense(std::string_view declared);
// The kinds of the licences an expression joins with OR or AND, in order; the value's one kind where any of
// them is not known.
std::vector<LicenseKind> classifyDeclaredLicenses(std::string_view declared);
bool namesNoLicense(std::string_view declared);

// LICENSE, LICENCE or COPYING, any case, alone or followed by "." or "-" and more ("LICENSE.txt", "COPYING-MIT").
bool isOwnLicenseFileName(std::string_view name);

// The licence files at the top of `folder` (regular files inside it), classified, in name order.
std::vector<LicenseFile> readLicenseFiles(const Path& folder, const FileManager& fileManager);
SkillOwnLicense readSkillOwnLicense(const Path& skillFolder, const FileManager& fileManager);
// The kind of the source's root licence kept with a library skill; none when the folder keeps no licence file.
std::optional<LicenseKind> readSourceLicense(const Path& skillFolder, const FileManager& fileManager);

// Whether the licence that holds for a skill does not let it be passed on: its own licence reserves all
// rights (SkillOwnLicense::reservesRights), or it has none of its own and its source's is such or is missing
// (nothing grants it).
// A skill whose own licence is an expression passes on where the expression lets it (SkillOwnLicense::kind).
// `sourceKind`: the source's root licence (readSourceLicense); a skill that was not taken from a source has
// no source licence to be missing, so only its own licence can forbid it.
bool forbidsRedistribution(const SkillOwnLicense& own, const std::optional<LicenseKind>& sourceKind,
                           bool takenFromSource);
// The condition of the licence that holds for a skill (its own, else its source's).
LicenceCondition licenceCondition(const SkillOwnLicense& own, const std::optional<LicenseKind>& sourceKind,
                                  bool takenFromSource);

// The plan's note on a skill taken from a source whose own licence is not plainly the source's:
// "<id> 自带许可，与来源的许可不同：<label>。" (`folder` is the skill's folder, the source's files kept in it); none for
// any other skill.
inline constexpr std::string_view ownLicenseNoteMiddle = " 自带许可，与来源的许可不同：";
std::optional<std::string> ownLicenseNote(const SkillEntry& entry, const Path& folder, const FileManager& fileManager);

// The plan's note on a skill whose licence does not allow redistribution: "<id> 的许可不允许再分发：<label>。"
// in a project's plan that copies its skills, "<id> 的许可不允许再分发，项目中只放链接：<label>。" in one that
// links them, "<id> 的许可不允许再分发，只供本机使用：<label>。" in a user-level plan; the label is
// noLicenseFoundLabel where neither the skill nor its source carries a licence, or
// missingLicenseFileLabelHead and the file's name where the skill's header points to a file it lacks.
enum class LicenceNoteTarget { projectCopy, projectLink, userLevel };
inline constexpr std::string_view restrictedLicenseNoteMiddle = " 的许可不允许再分发：";
inline constexpr std::string_view restrictedLinkedLicenseNoteMiddle = " 的许可不允许再分发，项目中只放链接：";
inline constexpr std::string_view missingLicenseFileLabelHead = "缺少文件 ";
inline constexpr std::string_view noLicenseFoundLabel = "未找到许可";
inline constexpr std::string_view restrictedUserLevelLicenseNoteMiddle = " 的许可不允许再分发，只供本机使用：";
// The plan's note on a skill whose licence lets it be passed on with a condition:
// "<id> 的许可仅限非商业用途：<label>。", "<id> 的许可不允许出售：<label>。", "<id> 的许可仅限非生产用途：<label>。",
// "<id> 的许可仅限小型企业使用：<label>。", "<id> 的许可不允许用于与之竞争的产品：<label>。"
inline constexpr std::string_view nonCommercialLicenseNoteMiddle = " 的许可仅限非商业用途：";
inline constexpr std::string_view noSaleLicenseNoteMiddle = " 的许可不允许出售：";
inline constexpr std::string_view nonProductionLicenseNoteMiddle = " 的许可仅限非生产用途：";
inline constexpr std::string_view smallBusinessLicenseNoteMiddle = " 的许可仅限小型企业使用：";
inline constexpr std::string_view noCompetingProductLicenseNoteMiddle = " 的许可不允许用于与之竞争的产品：";

// One skill a plan selects, with its folder (the source's licence files kept in it).
struct PlannedSkillFolder {
  const SkillEntry& entry;
  Path folder;
};

// A plan's notes on the licences of its skills, in this order: each skill's review (SkillEntry::licenceNote),
// then each skill's licence note: that its licence does not allow redistribution, else the condition on
// which it may be passed on, else that its own licence differs from its source's (ownLicenseNote). A skill
// whose licence does not allow redistribution has no review note: the stronger note says it. The skills in
// `installedSkillIDs` are the user's own, collected from the hosts' skill folders: no licence of another is
// weighed for them, and they have no note.
std::vector<std::string> skillLicenceNotes(const std::vector<PlannedSkillFolder>& skills,
                                           const std::set<std::string>& installedSkillIDs, LicenceNoteTarget target,
                                           const FileManager& fileManager);

}  // namespace lumarc
