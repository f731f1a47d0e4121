/*
 * Checks how a skill's licence is worked out from the license value in its SKILL.md, the licence
 * files beside it and the copy of its source's licence kept in a subfolder. Most tests write a
 * small skill folder into a temporary directory, read it back and compare what was found: the
 * kinds, the label shown to the user, and whether the skill may be passed on. Others hand a text
 * or a header value straight to the classifiers. The later tests build skill entries and compare
 * the Chinese notes made from the same findings word for word, so a change of label also changes
 * those notes. The sample texts at the top are shared by the tests, and editing one can move
 * several expectations at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillHeaderYaml.hpp"
#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// The build has to define both macros as paths to existing folders. This one must hold
// scientific-skills-subset/LICENSE.md and the skill-creator LICENSE.txt under openai-skills, which
// are read as published texts further down.
const fs::path kCollections = LUMARC_PUBLIC_SKILLS_DIR;
// Read by bare file name without extension: Apache-2.0, GPL-2, GPL-3 and BSD.
const fs::path kCommonLicences = LUMARC_LICENCE_TEXTS_DIR;

// The grant breaks off before its conditions, so the title has to be enough for MIT. kMitZeroText
// has neither title nor conditions and must come out as mit0, which makes the title here more than
// decoration.
constexpr const char* kMitText =
    "MIT License\n\nCopyright (c) 2025 K-Dense Inc.\n\nPermission is hereby granted, free of charge, ...\n";
// Only the centred title, after an empty line and with deep indentation: the classifier has to
// accept Apache without its body and with leading white space.
constexpr const char* kApacheText =
    "\n                                 Apache License\n                           Version 2.0, January 2004\n";
// Reserves all rights and also ties use to an agreement. It contains the word LICENSE but names no
// known licence, so nothing in it may be read as a grant.
constexpr const char* kReservedText =
    "© 2025 Anthropic, PBC. All rights reserved.\n\nLICENSE: Use of these materials (including all code, prompts, "
    "assets, files, and other components of this Skill) is governed by your agreement with Anthropic.\n";
// Proprietary terms whose notice about bundled parts names the MIT licence and quotes its grant: theirs, not
// the skill's.
constexpr const char* kReservedWithThirdPartyMit =
    "Copyright (c) 2025 Example Corp. All rights reserved. This skill may not be copied or redistributed.\n\n"
    "Third-party notices\n\nscripts/vendor/parser.js is licensed under the MIT License:\n\nPermission is hereby "
    "granted, free of charge, to any person obtaining a copy of this software ...\n";
// Proprietary terms granting MIT for named parts without speaking of third parties: the grant is the parts'.
constexpr const char* kReservedWithMitPortions =
    "Copyright (c) 2025 Example Corp. All rights reserved. This skill may not be copied or redistributed.\n\n"
    "Portions of scripts/ are adapted from pdfkit and licensed under the MIT License:\n\nPermission is hereby "
    "granted, free of charge, to any person obtaining a copy of this software ...\n";
// The MIT grant without the words "subject to the following conditions" and without a title. That
// absence alone marks it as mit0, so adding a conditions clause here would turn the sample into
// plain MIT.
constexpr const char* kMitZeroText =
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated "
    "documentation files (the \"Software\"), to deal in the Software without restriction, including without "
    "limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of the "
    "Software, and to permit persons to whom the Software is furnished to do so.\n\nTHE SOFTWARE IS PROVIDED "
    "\"AS IS\", WITHOUT WARRANTY OF ANY KIND.\n";
// A proprietary agreement that quotes the MIT grant to say it grants none of it.
constexpr const char* kAgreementQuotingMit =
    "SOFTWARE LICENSE AGREEMENT\n\nCopyright 2025 Example Corp.\n\nUnlike the MIT License, which says 'Permission is "
    "hereby granted, free of charge, to any person obtaining a copy of this software…', this Agreement grants you "
    "none of those rights. You may use the skill only as your subscription allows.\n";
// Never says that rights are reserved; the limit to evaluation has to be recognised by itself. It
// gets its own kind, evaluationOnly, yet forbids passing on just as allRightsReserved does.
constexpr const char* kEvaluationText =
    "EVALUATION LICENSE\n\nThis skill is provided to you for evaluation purposes only. You may not copy, "
    "redistribute or use it in production.\n";
// The title line is the only place that says NonCommercial; the paragraph below it names Creative
// Commons but no terms.
constexpr const char* kNonCommercialText =
    "Attribution-NonCommercial 4.0 International\n\n=======================================================\n\n"
    "Creative Commons Corporation (\"Creative Commons\") is not a law firm and does not provide legal services.\n";
constexpr const char* kBsdText =
    "BSD 3-Clause License\n\nCopyright (c) 2024, Someone\nAll rights reserved.\n\nRedistribution and use in source "
    "and binary forms, with or without modification, are permitted provided that ...\n";

// Texts that grant nothing, and grants with a condition, each written for these tests.
constexpr const char* kWithheldText =
    "Copyright (c) 2025 Northwind Quill Ltd.\n\nPermission is NOT granted to any person obtaining a copy of "
    "this "
    "skill to use, copy, modify or distribute it without a written agreement with Northwind Quill Ltd.\n";
// The whole text of a licence file. It has to be allRightsReserved and not undetermined, because
// the two differ in effect: a file saying just "Terms." is undetermined and does not forbid
// passing on, while this one does.
constexpr const char* kCopyrightAloneText = "Copyright (c) 2025 Northwind Quill Ltd.\n";
// Carries two signs of the licence, the title and the sentence that makes noncommercial purposes
// permitted. A row in the text table below repeats that sentence without the title, so either sign
// has to suffice.
constexpr const char* kPolyformText =
    "# PolyForm Noncommercial License 1.0.0\n\n## Acceptance\n\nIn order to get any license under these "
    "terms, you "
    "must agree to them.\n\n## Noncommercial Purposes\n\nAny noncommercial purpose is a permitted purpose.\n";
// Holds a complete MIT title and the start of its grant, so a search for MIT alone would succeed.
// The clause above it must be noticed as well, and its "does not grant to you" must not be taken
// as withholding everything: the result is mitCommonsClause with the condition noSale.
constexpr const char* kCommonsClauseMitText =
    "\"Commons Clause\" License Condition v1.0\n\nThe Software is provided to you by the Licensor under the "
    "License, "
    "subject to the following condition.\n\nWithout limiting other conditions in the License, the grant of "
    "rights "
    "under the License will not include, and the License does not grant to you, the right to Sell the "
    "Software.\n\n"
    "License: MIT\n\nMIT License\n\nCopyright (c) 2025 Northwind Quill\n\nPermission is hereby granted, free "
    "of "
    "charge, to any person obtaining a copy of this software, subject to the following conditions:\n";
// Without its title: the grant and the later licence alone.
constexpr const char* kBusinessSourceText =
    "Licensor: Northwind Quill Ltd.\nChange Date: 2029-01-01\nChange License: Apache License, Version 2.0\n\n"
    "Terms\n\nThe Licensor hereby grants you the right to copy, modify, create derivative works, "
    "redistribute, and "
    "make non-production use of the Licensed Work.\n\nEffective on the Change Date, the Licensor grants you "
    "rights "
    "under the terms of the Change License.\n";
// Its grant opens with "Permission to use, copy", not with the MIT wording, and the fee clause
// sits in the same sentence, so it must not be counted as MIT even though both are permissive.
constexpr const char* kIscText =
    "ISC License\n\nCopyright (c) 2025 Someone\n\nPermission to use, copy, modify, and/or distribute this "
    "software "
    "for any purpose with or without fee is hereby granted, provided that the above copyright notice and "
    "this "
    "permission notice appear in all copies.\n";

// Each line passed in must end with a newline, since the closing marker is appended directly:
// "license: MIT" without one would become "license: MIT---" and leave the header open. An empty
// string gives a valid header with no licence. The name stays docx whatever folder the document is
// written to.
std::string skillDocument(const std::string& headerLines) {
  return "---\nname: docx\ndescription: Edit documents\n" + headerLines + "---\n\n# Body\n";
}

// A skill folder "docx": SKILL.md with `header` in its header, the `files` beside it, and under an MIT root
// the source's licence kept beside them; then what reading its licence finds.
struct LicenseCase {
  // Printed through SCOPED_TRACE when a check fails, which is how a failing row is found in the
  // table.
  std::string title{};
  // Whole header lines, each with its newline, placed after name and description by skillDocument.
  std::string header{};
  std::map<std::string, std::string> files{};  // relative to the skill folder
  // False means that no source licence is kept at all, so the source's kind is nullopt and nothing
  // but the skill's own licence can grant anything.
  bool mitRoot = false;
  // The value as the header gives it after YAML quoting is removed: "See (TERMS.md)." is expected
  // without its quotes. A list under the key gives nullopt, not the list's text.
  std::optional<std::string> declared = std::nullopt;
  // Compared as a vector, so order counts: the rows expect LICENSE-APACHE before LICENSE-MIT and
  // LICENSE before LICENSE.md. The source's kept copy must not appear here.
  std::vector<LicenseFile> ownFiles{};
  // A single kind even where several licences are named: "MIT OR Apache-2.0" gives mit. It stays
  // undetermined when header and file disagree, as with MIT in the header and Apache in
  // LICENSE.txt.
  LicenseKind kind = LicenseKind::undetermined;
  // The header's own words when they name a licence, otherwise the licence found and the files it
  // came from, such as "Apache-2.0 · LICENSE.txt". Empty when the skill has no licence of its own.
  std::string label{};
  // Whether the skill's own licence departs from the source's. It is true for an own licence where
  // the source has none, and false where the skill has none of its own, as there is nothing to
  // compare.
  bool differs = false;
  // A file the header points to that the skill folder lacks. With "LICENSE.txt or SKILL.md" the
  // answer is LICENSE.txt, because SKILL.md is there.
  std::optional<std::string> missingFile = std::nullopt;
  // True by default, so a row for a skill without its own licence has to say false. An
  // undetermined licence still counts as the skill's own, as the row for Unlicense shows.
  bool hasOwn = true;
  bool forbids = false;  // not to be passed on (forbidsRedistribution of a skill taken from a source)
  LicenceCondition condition = LicenceCondition::none;  // on which it may be passed on
};

// Each row is one skill folder and everything that should be concluded from it. The checks go from
// raw findings (declared value, files) to what is derived from them (kind, label, difference,
// permission), so the first failing check usually points at the step that went wrong.
TEST(SkillLicenseTest, ReadsTheSkillsOwnLicenceAndTheSourcesKeptBesideIt) {
  // A proprietary skill in an MIT collection, whatever its terms say of parts of it.
  const auto proprietaryUnderMit = [](std::string title, const char* terms) {
    // The value names a file, yet "Proprietary" already states the terms. The label therefore
    // stays this whole sentence and does not become "Proprietary · LICENSE.txt", as it would for a
    // header that merely points to the file.
    const std::string proprietary = "Proprietary. LICENSE.txt has complete terms";
    // Used with two texts that must give the same result: one reserves everything, the other also
    // quotes an MIT grant for some portions. Were that grant taken for the skill's, the file's
    // kind would be mit, and header and file would disagree.
    return LicenseCase{.title = std::move(title),
                       .header = "license: " + proprietary + "\n",
                       .files = {{"LICENSE.txt", terms}},
                       .mitRoot = true,
                       .declared = proprietary,
                       .ownFiles = {{"LICENSE.txt", LicenseKind::allRightsReserved}},
                       .kind = LicenseKind::allRightsReserved,
                       .label = proprietary,
                       .differs = true,
                       .forbids = true};
  };
  // Fields left out of a row take the defaults of LicenseCase, so a row without kind expects
  // undetermined and one without forbids expects that the skill may be passed on. The named
  // initialisers have to follow the order in which the fields are declared. Several rows are pairs
  // that differ in one detail, such as UNLICENSED, which grants nothing, and Unlicense, which is
  // left undetermined and does not forbid.
  const std::vector<LicenseCase> cases = {
      proprietaryUnderMit("proprietary skill in an MIT collection", kReservedText),
      {.title = "apache file in every skill, none at the root",
       .files = {{"LICENSE.txt", kApacheText}},
       .ownFiles = {{"LICENSE.txt", LicenseKind::apache}},
       .kind = LicenseKind::apache,
       .label = "Apache-2.0 · LICENSE.txt",
       .differs = true},
      {.title = "declared MIT under an MIT root",
       .header = "license: MIT license\n",
       .mitRoot = true,
       .declared = "MIT license",
       .kind = LicenseKind::mit,
       .label = "MIT license"},
      {.title = "a declared value naming no licence leaves the skill to its MIT root",
       .header = "license: Unknown\n",
       .mitRoot = true,
       .declared = "Unknown",
       .hasOwn = false},
      {.title = "an expression of two licences agrees with a licence file of each",
       .header = "license: MIT OR Apache-2.0\n",
       .files = {{"LICENSE-APACHE", kApacheText}, {"LICENSE-MIT", kMitText}},
       .mitRoot = true,
       .declared = "MIT OR Apache-2.0",
       .ownFiles = {{"LICENSE-APACHE", LicenseKind::apache}, {"LICENSE-MIT", LicenseKind::mit}},
       .kind = LicenseKind::mit,
       .label = "MIT OR Apache-2.0"},
      {.title = "MIT No Attribution is not MIT",
       .header = "license: MIT No Attribution\n",
       .files = {{"LICENSE", kMitZeroText}},
       .mitRoot = true,
       .declared = "MIT No Attribution",
       .ownFiles = {{"LICENSE", LicenseKind::mit0}},
       .kind = LicenseKind::mit0,
       .label = "MIT No Attribution",
       .differs = true},
      proprietaryUnderMit("a proprietary skill whose terms grant MIT for some parts is proprietary, and its "
                          "file is not named MIT",
                          kReservedWithMitPortions),
      {.title = "no licence of its own: the root covers it", .mitRoot = true, .hasOwn = false},
      {.title = "a BSD file's copyright line reserves rights, its conditions grant them",
       .files = {{"COPYING", kBsdText}},
       .ownFiles = {{"COPYING", LicenseKind::bsd}},
       .kind = LicenseKind::bsd,
       .label = "BSD · COPYING",
       .differs = true},
      {.title = "a header that is not YAML still names its licence",
       .header = "license: 'Apache-2.0'\nbroken: [unclosed\n",
       .files = {{"licence-notes.md", "Notes\n"}},
       .declared = "Apache-2.0",
       .ownFiles = {{"licence-notes.md", LicenseKind::undetermined}},
       .kind = LicenseKind::apache,
       .label = "Apache-2.0",
       .differs = true},
      {.title = "a header that only points to its licence file is read through that file",
       .header = "license: Complete terms in LICENSE.txt\n",
       .files = {{"LICENSE.txt", kApacheText}},
       .declared = "Complete terms in LICENSE.txt",
       .ownFiles = {{"LICENSE.txt", LicenseKind::apache}},
       .kind = LicenseKind::apache,
       .label = "Apache-2.0 · LICENSE.txt",
       .differs = true},
      {.title = "a header may point to a file of any name, which is then read as its licence",
       .header = "license: \"See (TERMS.md).\"\n",
       .files = {{"TERMS.md", kMitText}},
       .mitRoot = true,
       .declared = "See (TERMS.md).",
       .ownFiles = {{"TERMS.md", LicenseKind::mit}},
       .kind = LicenseKind::mit,
       .label = "MIT · TERMS.md"},
      {.title = "a header pointing to a file that says nothing known stays as written",
       .header = "license: Complete terms in LICENSE.txt\n",
       .files = {{"LICENSE.txt", "Terms.\n"}},
       .declared = "Complete terms in LICENSE.txt",
       .ownFiles = {{"LICENSE.txt", LicenseKind::undetermined}},
       .label = "Complete terms in LICENSE.txt",
       .differs = true},
      {.title = "a header pointing to a file the skill lacks is no licence found, and names that file",
       .header = "license: Complete terms in LICENSE.txt or SKILL.md\n",
       .declared = "Complete terms in LICENSE.txt or SKILL.md",
       .missingFile = "LICENSE.txt",
       .hasOwn = false,
       .forbids = true},
      {.title = "a missing file the header points to leaves the files the skill holds as its licence",
       .header = "license: See TERMS.md\n",
       .files = {{"LICENSE", kApacheText}},
       .declared = "See TERMS.md",
       .ownFiles = {{"LICENSE", LicenseKind::apache}},
       .kind = LicenseKind::apache,
       .label = "Apache-2.0 · LICENSE",
       .differs = true,
       .missingFile = "TERMS.md"},
      {.title = "a header naming a licence points to no file, whatever its words",
       .header = "license: Apache-2.0, e.g. as in v2.0\n",
       .declared = "Apache-2.0, e.g. as in v2.0",
       .kind = LicenseKind::apache,
       .label = "Apache-2.0, e.g. as in v2.0",
       .differs = true},
      {.title = "a header and a file that disagree are both named, and neither is taken as the skill's",
       .header = "license: MIT\n",
       .files = {{"LICENSE.txt", kApacheText}},
       .declared = "MIT",
       .ownFiles = {{"LICENSE.txt", LicenseKind::apache}},
       .label = "SKILL.md: MIT; LICENSE.txt: Apache-2.0",
       .differs = true},
      {.title =
           "a licence list in the header is no licence text, and a file in a subfolder is not the skill's",
       .header = "license:\n  - MIT\n",
       .files = {{"docs/LICENSE", kMitText}},
       .hasOwn = false,
       .forbids = true},
      {.title = "UNLICENSED grants nothing, whatever the source's root grants",
       .header = "license: UNLICENSED\n",
       .mitRoot = true,
       .declared = "UNLICENSED",
       .kind = LicenseKind::allRightsReserved,
       .label = "UNLICENSED",
       .differs = true,
       .forbids = true},
      {.title = "the Unlicense is not UNLICENSED",
       .header = "license: Unlicense\n",
       .mitRoot = true,
       .declared = "Unlicense",
       .label = "Unlicense",
       .differs = true},
      {.title = "a header pointing to a file is judged by that file, not by another the words name",
       .header = "license: SEE LICENSE IN LICENSE.md\n",
       .files = {{"LICENSE", kMitText}, {"LICENSE.md", kReservedText}},
       .mitRoot = true,
       .declared = "SEE LICENSE IN LICENSE.md",
       .ownFiles = {{"LICENSE", LicenseKind::mit}, {"LICENSE.md", LicenseKind::allRightsReserved}},
       .kind = LicenseKind::allRightsReserved,
       .label = "Proprietary · LICENSE, LICENSE.md",
       .differs = true,
       .forbids = true},
      {.title = "a header pointing to an MIT file is MIT",
       .header = "license: SEE LICENSE IN LICENSE.md\n",
       .files = {{"LICENSE.md", kMitText}},
       .mitRoot = true,
       .declared = "SEE LICENSE IN LICENSE.md",
       .ownFiles = {{"LICENSE.md", LicenseKind::mit}},
       .kind = LicenseKind::mit,
       .label = "MIT · LICENSE.md"},
      {.title = "an evaluation-only licence the header points to is not to be passed on",
       .header = "license: Complete terms in LICENSE.txt\n",
       .files = {{"LICENSE.txt", kEvaluationText}},
       .mitRoot = true,
       .declared = "Complete terms in LICENSE.txt",
       .ownFiles = {{"LICENSE.txt", LicenseKind::evaluationOnly}},
       .kind = LicenseKind::evaluationOnly,
       .label = "Evaluation only · LICENSE.txt",
       .differs = true,
       .forbids = true},
      {.title = "a proprietary agreement quoting the MIT grant is not MIT",
       .files = {{"LICENSE", kAgreementQuotingMit}},
       .mitRoot = true,
       .ownFiles = {{"LICENSE", LicenseKind::allRightsReserved}},
       .kind = LicenseKind::allRightsReserved,
       .label = "Proprietary · LICENSE",
       .differs = true,
       .forbids = true},
      {.title = "a register's address names the licence it is the address of",
       .header = "license: https://opensource.org/licenses/MIT\n",
       .mitRoot = true,
       .declared = "https://opensource.org/licenses/MIT",
       .kind = LicenseKind::mit,
       .label = "MIT"},
      {.title = "so does SPDX's page of a licence",
       .header = "license: https://spdx.org/licenses/Apache-2.0.html\n",
       .mitRoot = true,
       .declared = "https://spdx.org/licenses/Apache-2.0.html",
       .kind = LicenseKind::apache,
       .label = "Apache-2.0",
       .differs = true},
      {.title = "any other address is said not to be judged",
       .header = "license: https://example.com/terms\n",
       .mitRoot = true,
       .declared = "https://example.com/terms",
       .label = "未判断的许可地址 https://example.com/terms",
       .differs = true},
      {.title = "a non-commercial licence may be passed on with its condition",
       .header = "license: CC-BY-NC-4.0\n",
       .mitRoot = true,
       .declared = "CC-BY-NC-4.0",
       .kind = LicenseKind::nonCommercial,
       .label = "CC-BY-NC-4.0",
       .differs = true,
       .condition = LicenceCondition::nonCommercial},
      {.title = "a text withholding permission grants nothing",
       .files = {{"LICENSE", kWithheldText}},
       .mitRoot = true,
       .ownFiles = {{"LICENSE", LicenseKind::allRightsReserved}},
       .kind = LicenseKind::allRightsReserved,
       .label = "Proprietary · LICENSE",
       .differs = true,
       .forbids = true},
      {.title = "internal use only keeps the skill to its holder",
       .header = "license: Internal use only\n",
       .mitRoot = true,
       .declared = "Internal use only",
       .kind = LicenseKind::allRightsReserved,
       .label = "Internal use only",
       .differs = true,
       .forbids = true},
      {.title = "a copyright notice alone grants nothing",
       .files = {{"LICENSE", kCopyrightAloneText}},
       .mitRoot = true,
       .ownFiles = {{"LICENSE", LicenseKind::allRightsReserved}},
       .kind = LicenseKind::allRightsReserved,
       .label = "Proprietary · LICENSE",
       .differs = true,
       .forbids = true},
      {.title = "PolyForm Noncommercial without a header is named and keeps its condition",
       .files = {{"LICENSE.md", kPolyformText}},
       .mitRoot = true,
       .ownFiles = {{"LICENSE.md", LicenseKind::polyformNonCommercial}},
       .kind = LicenseKind::polyformNonCommercial,
       .label = "PolyForm-Noncommercial-1.0.0 · LICENSE.md",
       .differs = true,
       .condition = LicenceCondition::nonCommercial},
      {.title = "MIT under the Commons Clause may not be sold",
       .files = {{"LICENSE", kCommonsClauseMitText}},
       .mitRoot = true,
       .ownFiles = {{"LICENSE", LicenseKind::mitCommonsClause}},
       .kind = LicenseKind::mitCommonsClause,
       .label = "MIT + Commons Clause · LICENSE",
       .differs = true,
       .condition = LicenceCondition::noSale},
      {.title = "a Business Source License without its title is not its later Apache licence",
       .files = {{"LICENSE", kBusinessSourceText}},
       .mitRoot = true,
       .ownFiles = {{"LICENSE", LicenseKind::businessSource}},
       .kind = LicenseKind::businessSource,
       .label = "BUSL-1.1 · LICENSE",
       .differs = true,
       .condition = LicenceCondition::nonProduction},
      {.title = "a header pointing to an ISC file is ISC",
       .header = "license: SEE LICENSE IN LICENSE.md\n",
       .files = {{"LICENSE.md", kIscText}},
       .mitRoot = true,
       .declared = "SEE LICENSE IN LICENSE.md",
       .ownFiles = {{"LICENSE.md", LicenseKind::isc}},
       .kind = LicenseKind::isc,
       .label = "ISC · LICENSE.md",
       .differs = true},
      {.title = "declared conditions are named as written and kept",
       .header = "license: MIT + Commons Clause\n",
       .mitRoot = true,
       .declared = "MIT + Commons Clause",
       .kind = LicenseKind::mitCommonsClause,
       .label = "MIT + Commons Clause",
       .differs = true,
       .condition = LicenceCondition::noSale},
      {.title = "a declared Business Source License",
       .header = "license: BUSL-1.1\n",
       .mitRoot = true,
       .declared = "BUSL-1.1",
       .kind = LicenseKind::businessSource,
       .label = "BUSL-1.1",
       .differs = true,
       .condition = LicenceCondition::nonProduction},
  };
  const FileManager fileManager;
  for (const LicenseCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Made anew for each row, because a licence file left by the row before would be read as
    // belonging to this skill.
    testing::TemporaryDirectory temporary;
    const fs::path skill = temporary / "docx";
    writeFile(skill / "SKILL.md", skillDocument(c.header));
    // A path may contain a folder, as in docs/LICENSE, which nothing here creates beforehand. That
    // file is written but must not be found, since only files directly in the skill folder count
    // as its own.
    for (const auto& [path, bytes] : c.files) writeFile(skill / path, bytes);
    // The kept copy lies inside the skill, one folder down. readSkillOwnLicense has to pass over
    // it while readSourceLicense finds it, otherwise each skill under an MIT root would seem to
    // carry MIT itself.
    if (c.mitRoot) writeFile(skill / std::string(sourceLicenseFolderName) / "LICENSE.md", kMitText);
    // The expected kind, written down independently of readSourceLicense. The later checks use
    // this value, so an error in reading the source's licence fails its own check and does not
    // spread to the others.
    const std::optional<LicenseKind> sourceKind = c.mitRoot ? std::optional(LicenseKind::mit) : std::nullopt;
    const SkillOwnLicense own = readSkillOwnLicense(skill, fileManager);
    EXPECT_EQ(own.declared, c.declared);
    EXPECT_EQ(own.files, c.ownFiles);
    // Given the skill folder, not the source's: the licence of the source is known only through
    // the copy kept there. With no copy the answer is nullopt, not undetermined.
    EXPECT_EQ(readSourceLicense(skill, fileManager), sourceKind);
    EXPECT_EQ(own.kind(), c.kind);
    EXPECT_EQ(own.label(), c.label);
    EXPECT_EQ(own.differsFrom(sourceKind), c.differs);
    EXPECT_EQ(own.missingFile, c.missingFile);
    EXPECT_EQ(own.hasOwn(), c.hasOwn);
    // The last argument says that the skill was taken from a source. A skill with no licence of
    // its own then depends on the source's: allowed under the MIT root, forbidden when sourceKind
    // is nullopt, as in the row whose header holds a list.
    EXPECT_EQ(forbidsRedistribution(own, sourceKind, true), c.forbids);
    // A condition is not a ban: the rows with nonCommercial, noSale or nonProduction all leave
    // forbids false, so callers have to ask both questions.
    EXPECT_EQ(licenceCondition(own, sourceKind, true), c.condition);
  }
}

// Real licence texts, as published: a text is the licence whose permissions it grants, whatever its copyright
// line reserves, and however its lines are wrapped.
TEST(SkillLicenseTest, ALicenceTextIsTheLicenceWhosePermissionsItGrants) {
  // Serves as the base for the next two variants, so that they differ from a published text only
  // in the one respect being tested.
  const std::string mit = readFile(kCollections / "scientific-skills-subset" / "LICENSE.md");
  // The title's length is cut off by count below, so the test stops here if the file begins
  // otherwise.
  ASSERT_TRUE(mit.starts_with("MIT License\n"));
  // The same grant under a copyright line that reserves all rights, with no title: how many projects ship it.
  std::string untitled = mit.substr(std::string_view("MIT License\n\n").size());
  untitled.insert(untitled.find('\n'), " All rights reserved.");
  std::string rewrapped = untitled;
  const std::size_t comma = rewrapped.find("free of charge, ");
  ASSERT_NE(comma, std::string::npos);
  // Only the space after the comma is replaced, with a newline and two spaces. The words stay the
  // same, so a classifier that compares raw text without evening out white space fails on this
  // variant.
  rewrapped.replace(comma + std::string_view("free of charge,").size(), 1, "\n  ");
  struct Text {
    const char* title;
    std::string text;
    LicenseKind kind;
  };
  // The rows turn on whose grant a sentence is. A grant for third-party, bundled, vendored or
  // named parts does not count for the skill: beside reserved rights the result is
  // allRightsReserved, and standing alone it is undetermined. A quoted or denied grant does not
  // count either, whereas quotation marks elsewhere in the text, as around "Software", must not
  // hide a real one. The reverse holds too: an MIT text that mentions Apache for vendor/lib stays
  // MIT.
  const std::vector<Text> texts = {
      {"MIT with its title", mit, LicenseKind::mit},
      {"MIT without its title, all rights reserved", untitled, LicenseKind::mit},
      {"the same with its grant wrapped elsewhere", rewrapped, LicenseKind::mit},
      {"Apache-2.0", readFile(kCommonLicences / "Apache-2.0"), LicenseKind::apache},
      {"a skill's Apache LICENSE.txt",
       readFile(kCollections / "openai-skills" / "skills" / ".system" / "skill-creator" / "LICENSE.txt"),
       LicenseKind::apache},
      {"GPL-2", readFile(kCommonLicences / "GPL-2"), LicenseKind::gpl},
      {"GPL-3", readFile(kCommonLicences / "GPL-3"), LicenseKind::gpl},
      {"BSD, whose copyright line reserves all rights", readFile(kCommonLicences / "BSD"), LicenseKind::bsd},
      {"a proprietary skill's terms", kReservedText, LicenseKind::allRightsReserved},
      {"proprietary terms naming MIT for third-party parts", kReservedWithThirdPartyMit,
       LicenseKind::allRightsReserved},
      {"the same notice in the sentence that reserves the rights",
       "All rights reserved; this skill includes third-party components licensed under the MIT License.\n",
       LicenseKind::allRightsReserved},
      {"MIT with a notice naming Apache for third-party parts",
       mit + "\nThird-party software: vendor/lib is licensed under the Apache License, Version 2.0.\n",
       LicenseKind::mit},
      {"proprietary terms granting MIT for portions of the skill", kReservedWithMitPortions,
       LicenseKind::allRightsReserved},
      {"open source components used under MIT",
       "All rights reserved by Example Corp.\n\nOpen source components in vendor/ are used under the MIT "
       "License.\n",
       LicenseKind::allRightsReserved},
      {"a bundled library's licence",
       "Proprietary. The bundled pdf.js is licensed under the Apache License, Version 2.0.\n",
       LicenseKind::allRightsReserved},
      {"a vendored parser's grant",
       "Copyright 2025 Example Corp. All rights reserved.\nThe vendored\nparser: Permission is hereby "
       "granted, free "
       "of charge, to any person obtaining a copy of this software, subject to the following conditions.\n",
       LicenseKind::allRightsReserved},
      {"a skill that includes a library under MIT",
       "Use is governed by your agreement with Example Corp; all rights reserved. This skill includes lodash "
       "under "
       "the MIT License.\n",
       LicenseKind::allRightsReserved},
      {"a grant for named parts alone says nothing of the skill",
       "Portions of scripts/ are licensed under the MIT License:\n\nPermission is hereby granted, free of "
       "charge, "
       "to any person obtaining a copy, subject to the following conditions.\n",
       LicenseKind::undetermined},
      {"the skill's own grant, the third-party parts set apart",
       "Except for the third-party components listed in THIRD_PARTY_NOTICES.md, this skill is licensed under "
       "the "
       "MIT License.\n\nThird-party components are licensed under their own terms; some reserve all "
       "rights.\n",
       LicenseKind::mit},
      {"MIT No Attribution with its title",
       std::string("MIT No Attribution\n\nCopyright 2025 Someone\n\n") + kMitZeroText, LicenseKind::mit0},
      {"MIT No Attribution's grant without its title", kMitZeroText, LicenseKind::mit0},
      {"no known licence", "Use at your own risk.\n", LicenseKind::undetermined},
      {"a proprietary agreement quoting the MIT grant as a contrast", kAgreementQuotingMit,
       LicenseKind::allRightsReserved},
      {"the grant in curly quotes, the title named as what the terms are not",
       "These terms are not the MIT License. The words “Permission is hereby granted, free of charge, to any "
       "person "
       "obtaining a copy, subject to the following conditions” appear nowhere in them; all rights "
       "reserved.\n",
       LicenseKind::allRightsReserved},
      {"the MIT grant after a sentence that quotes something else",
       "MIT License\n\nThe \"Software\" is this skill.\n\nPermission is hereby granted, free of charge, to "
       "any person "
       "obtaining a copy of this software, subject to the following conditions:\n",
       LicenseKind::mit},
      {"evaluation-only terms", kEvaluationText, LicenseKind::evaluationOnly},
      {"a Creative Commons non-commercial licence", kNonCommercialText, LicenseKind::nonCommercial},
      {"a text withholding permission", kWithheldText, LicenseKind::allRightsReserved},
      {"a copyright notice alone", kCopyrightAloneText, LicenseKind::allRightsReserved},
      {"use limited to the holder",
       "This skill is licensed for internal use only by Northwind Quill staff.\n",
       LicenseKind::allRightsReserved},
      {"PolyForm Noncommercial", kPolyformText, LicenseKind::polyformNonCommercial},
      {"PolyForm Noncommercial's purpose clause without its title",
       "Any noncommercial purpose is a permitted purpose. Personal use is a permitted purpose.\n",
       LicenseKind::polyformNonCommercial},
      {"MIT under the Commons Clause", kCommonsClauseMitText, LicenseKind::mitCommonsClause},
      {"the Commons Clause over another licence",
       std::string(kApacheText) + "\nWithout limiting other conditions in the License, the License does not "
                                  "grant to you the right to Sell "
                                  "the Software.\n",
       LicenseKind::commonsClause},
      {"a Business Source License without its title", kBusinessSourceText, LicenseKind::businessSource},
      {"no sale said where nothing is granted keeps every right",
       "Copyright 2025 Northwind Quill. You have no right to sell the Software. All rights reserved.\n",
       LicenseKind::allRightsReserved},
      {"ISC", kIscText, LicenseKind::isc},
  };
  for (const Text& text : texts) {
    SCOPED_TRACE(text.title);
    // An empty fixture would say nothing about the licence in the title. Being an ASSERT, it ends
    // the whole test, including the plan checks after the loop.
    ASSERT_FALSE(text.text.empty());
    // The classifier sees the text alone, without a file name or header, so each result has to
    // rest on the wording.
    EXPECT_EQ(classifyLicenseText(text.text), text.kind);
  }

  // In a plan: the skill with that untitled MIT file may be passed on; one whose header and file disagree,
  // one reserving all rights, may not.
  testing::TemporaryDirectory temporary;
  // Neither header nor source names a licence here, so the file is the only thing that can permit
  // passing on. If "All rights reserved." outweighed the grant, the first check below would fail.
  writeFile(temporary / "mit" / "SKILL.md", skillDocument(""));
  writeFile(temporary / "mit" / "LICENSE", untitled);
  writeFile(temporary / "mixed" / "SKILL.md", skillDocument("license: MIT\n"));
  writeFile(temporary / "mixed" / "LICENSE.txt", kReservedText);
  const FileManager fileManager;
  EXPECT_FALSE(forbidsRedistribution(readSkillOwnLicense(temporary / "mit", fileManager), std::nullopt, true));
  const SkillOwnLicense mixed = readSkillOwnLicense(temporary / "mixed", fileManager);
  // Both the header and the source say MIT, and the reserving file still decides. Disagreement by
  // itself does not forbid: in the cases above, MIT in the header against an Apache file may be
  // passed on.
  EXPECT_TRUE(forbidsRedistribution(mixed, LicenseKind::mit, true));
  // Each side is named by where it was found. The file appears as Proprietary, the display name of
  // allRightsReserved when there is no header text to quote.
  EXPECT_EQ(mixed.label(), "SKILL.md: MIT; LICENSE.txt: Proprietary");
}

// The linked file holds a genuine MIT text under a name that would normally be read, so the link
// leading out of the folder is the only reason to ignore it. Following it would credit the skill
// with a licence it does not contain.
TEST(SkillLicenseTest, ALicenceFileLinkedFromOutsideTheSkillIsNotRead) {
  testing::TemporaryDirectory temporary;
  writeFile(temporary / "elsewhere" / "LICENSE", kMitText);
  writeFile(temporary / "skill" / "SKILL.md", skillDocument(""));
  // The target comes first and the link second. The skill folder has to exist by now, which
  // writing SKILL.md has seen to.
  fs::create_symlink(temporary / "elsewhere" / "LICENSE", temporary / "skill" / "LICENSE");
  EXPECT_FALSE(readSkillOwnLicense(temporary / "skill", FileManager()).hasOwn());
}

// One entry is checked against two folders and then with another sourceId, so each step changes a
// single input. Of the three results only the first is a note: the licence differs and the skill
// comes from a source.
TEST(SkillLicenseTest, ThePlanNotesOnlySourceSkillsWhoseOwnLicenceDiffers) {
  testing::TemporaryDirectory temporary;
  const fs::path skill = temporary / "docx";
  writeFile(skill / "SKILL.md", skillDocument("license: Proprietary. LICENSE.txt has complete terms\n"));
  writeFile(skill / "LICENSE.txt", kReservedText);
  writeFile(skill / std::string(sourceLicenseFolderName) / "LICENSE", kMitText);
  // A skill with nothing but the source's kept licence: no own licence, hence no difference to
  // report.
  const fs::path covered = temporary / "xlsx";
  writeFile(covered / "SKILL.md", skillDocument(""));
  writeFile(covered / std::string(sourceLicenseFolderName) / "LICENSE", kMitText);

  // Only id and sourceId are set. The id begins with the sourceId, but the last check shows that
  // the sourceId decides, since changing it alone silences the note.
  SkillEntry entry;
  entry.id = "source-" + std::string(64, 'a') + "/0123456789ab/docx";
  entry.sourceId = "source-" + std::string(64, 'a');
  // The note is the full id, a fixed sentence, the label and a closing full stop. It speaks only
  // of a difference, even for a proprietary skill; that such a skill may not be passed on is said
  // by skillLicenceNotes, tested next.
  EXPECT_EQ(ownLicenseNote(entry, skill, FileManager()),
            entry.id + " 自带许可，与来源的许可不同：Proprietary. LICENSE.txt has complete terms。");
  EXPECT_EQ(ownLicenseNote(entry, covered, FileManager()), std::nullopt);
  entry.sourceId = "personal";  // the user's own skill has no source to differ from
  EXPECT_EQ(ownLicenseNote(entry, skill, FileManager()), std::nullopt);
}

// The licence notes of a plan: which skills it names as not to be passed on, which as carrying a licence of
// their own, and which it leaves out.
TEST(SkillLicenseTest, APlanNamesTheSkillsThatMayNotBePassedOnApartFromThoseWithAnotherLicence) {
  testing::TemporaryDirectory temporary;
  // Relative to the skill folder, so it can serve as a key among a skill's files. Rows without it
  // describe a source that has no licence of its own.
  const std::string sourceMit = std::string(sourceLicenseFolderName) + "/LICENSE";
  struct Skill {
    const char* name;
    std::string sourceID;
    std::map<std::string, std::string> files;
  };
  const std::string source = "source-" + std::string(64, 'a');
  // The order matters twice: the expected notes follow it, and two later checks pick skills by
  // position, docx at 0 and bare at 5. Inserting a row before bare would make that check look at
  // another skill. Note that bare and mine hold the same files; only the set of ids passed to the
  // call tells them apart.
  const std::vector<Skill> skills = {
      {"docx", source,
       {{"SKILL.md", skillDocument("license: Proprietary. LICENSE.txt has complete terms\n")},
        {"LICENSE.txt", kReservedText},
        {sourceMit, kMitText}}},
      {"reserved", source, {{"SKILL.md", skillDocument("")}, {"LICENSE", kReservedText}}},
      {"vendored", source,
       {{"SKILL.md", skillDocument("")}, {"LICENSE.txt", kReservedWithThirdPartyMit}, {sourceMit, kMitText}}},
      {"bsd", source, {{"SKILL.md", skillDocument("")}, {"COPYING", kBsdText}, {sourceMit, kMitText}}},
      {"covered", source, {{"SKILL.md", skillDocument("")}, {sourceMit, kMitText}}},
      {"bare", source, {{"SKILL.md", skillDocument("")}}},
      {"creator", source,
       {{"SKILL.md", skillDocument("license: Complete terms in LICENSE.txt\n")}, {"LICENSE.txt", kApacheText}}},
      {"mine", source, {{"SKILL.md", skillDocument("")}}},
      {"pointing", source, {{"SKILL.md", skillDocument("license: Complete terms in LICENSE.txt\n")}}},
      {"personal", "library", {{"SKILL.md", skillDocument("")}}},
      {"portions", source,
       {{"SKILL.md", skillDocument("license: Proprietary\n")},
        {"LICENSE.txt", kReservedWithMitPortions},
        {sourceMit, kMitText}}},
      {"unknown", source, {{"SKILL.md", skillDocument("license: Unknown\n")}, {sourceMit, kMitText}}},
      {"unlicensed", source, {{"SKILL.md", skillDocument("license: UNLICENSED\n")}, {sourceMit, kMitText}}},
      {"evaluation", source,
       {{"SKILL.md", skillDocument("license: Complete terms in LICENSE.txt\n")},
        {"LICENSE.txt", kEvaluationText},
        {sourceMit, kMitText}}},
      {"noncommercial", source, {{"SKILL.md", skillDocument("license: CC BY-NC 4.0\n")}, {sourceMit, kMitText}}},
      {"quoting", source, {{"SKILL.md", skillDocument("")}, {"LICENSE", kAgreementQuotingMit}, {sourceMit, kMitText}}},
  };
  std::vector<SkillEntry> entries;
  for (const Skill& skill : skills) {
    for (const auto& [path, bytes] : skill.files) writeFile(temporary / skill.name / path, bytes);
    SkillEntry entry;
    // Skills from the source get the long id that the notes quote in full, while personal, whose
    // source is "library", keeps its plain name.
    entry.id = skill.sourceID == source ? source + "/0123456789ab/" + skill.name : std::string(skill.name);
    entry.sourceId = skill.sourceID;
    // Both values are repeated in the review note. They are the same for every entry, so a skill
    // without that note was left out because of its licence or the excluded id, not because of its
    // review state.
    entry.integrity = "snapshotted";
    entry.licenseReview = "required";
    entries.push_back(entry);
  }
  std::vector<PlannedSkillFolder> planned;
  // Entries and skills were filled in the same order, so one index gives the entry and the folder
  // it was written to.
  for (std::size_t index = 0; index < skills.size(); ++index) {
    planned.push_back({entries[index], temporary / skills[index].name});
  }
  const std::string prefix = source + "/0123456789ab/";
  // Must match the wording of the review note exactly, including the Chinese punctuation.
  const auto review = [](const std::string& id) { return id + " 仍处于 snapshotted；许可审查为 required。"; };
  // Review notes come first, then licence notes, each group in the order of the table. A skill
  // that may not be passed on gets no review note, because the ban already settles the matter:
  // docx appears once, whereas bsd, creator and noncommercial appear in both groups. The id of
  // mine is in the set to be left out, so it gets nothing although its twin bare is reported.
  // Covered and unknown rely on the source's MIT and get only the review note, and personal is not
  // held to a source's licence at all.
  EXPECT_EQ(skillLicenceNotes(planned, {prefix + "mine"}, LicenceNoteTarget::projectCopy, FileManager()),
            (std::vector<std::string>{
                review(prefix + "bsd"),
                review(prefix + "covered"),
                review(prefix + "creator"),
                review("personal"),
                review(prefix + "unknown"),
                review(prefix + "noncommercial"),
                prefix + "docx 的许可不允许再分发：Proprietary. LICENSE.txt has complete terms。",
                prefix + "reserved 的许可不允许再分发：Proprietary · LICENSE。",
                prefix + "vendored 的许可不允许再分发：Proprietary · LICENSE.txt。",
                prefix + "bsd 自带许可，与来源的许可不同：BSD · COPYING。",
                prefix + "bare 的许可不允许再分发：未找到许可。",
                prefix + "creator 自带许可，与来源的许可不同：Apache-2.0 · LICENSE.txt。",
                prefix + "pointing 的许可不允许再分发：缺少文件 LICENSE.txt。",
                prefix + "portions 的许可不允许再分发：Proprietary。",
                prefix + "unlicensed 的许可不允许再分发：UNLICENSED。",
                prefix + "evaluation 的许可不允许再分发：Evaluation only · LICENSE.txt。",
                prefix + "noncommercial 的许可仅限非商业用途：CC BY-NC 4.0。",
                prefix + "quoting 的许可不允许再分发：Proprietary · LICENSE。",
            }));
  // A plan that links its skills says so in the note.
  EXPECT_EQ(skillLicenceNotes({planned[0]}, {}, LicenceNoteTarget::projectLink, FileManager()),
            std::vector<std::string>{prefix +
                                     "docx 的许可不允许再分发，项目中只放链接：Proprietary. LICENSE.txt has complete terms。"});
  // Position 5 is bare, which has no licence from anywhere. At user level the ban is still
  // reported, with the added remark that the skill is for use on this machine only.
  const std::vector<std::string> userLevel =
      skillLicenceNotes({planned[5]}, {}, LicenceNoteTarget::userLevel, FileManager());
  EXPECT_EQ(userLevel, std::vector<std::string>{prefix + "bare 的许可不允许再分发，只供本机使用：未找到许可。"});
}

// Header values: which name no licence at all, and which licences an expression names.
TEST(SkillLicenseTest, AHeaderValueIsALicenceOnlyWhereItNamesOne) {
  for (const char* value : {"Unknown", "unknown.", "N/A", "TBD", "none", "NOASSERTION", "see https://example.com/terms",
                            "See the repository"}) {
    SCOPED_TRACE(value);
    // Checked on the bare value first and then through a whole skill, so that the rule is known to
    // be applied when a header is read and not just when the function is called directly.
    EXPECT_TRUE(namesNoLicense(value));
    testing::TemporaryDirectory temporary;
    writeFile(temporary / "skill" / "SKILL.md", skillDocument("license: " + std::string(value) + "\n"));
    const SkillOwnLicense own = readSkillOwnLicense(temporary / "skill", FileManager());
    EXPECT_FALSE(own.hasOwn());
    EXPECT_EQ(own.label(), "");
    // Under an MIT root the skill is the root's; without one, nothing grants it.
    EXPECT_FALSE(forbidsRedistribution(own, LicenseKind::mit, true));
    EXPECT_TRUE(forbidsRedistribution(own, std::nullopt, true));
  }
  // "Seeded terms" guards against matching "see" as the mere beginning of a word, and "Unlicense"
  // against confusion with the values that mean no licence. An unfamiliar value is still taken to
  // name one.
  for (const char* value : {"MIT", "Proprietary", "CC-BY-4.0", "Unlicense", "Seeded terms"}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(namesNoLicense(value));
  }
  struct Declared {
    const char* value;
    std::vector<LicenseKind> kinds;
  };
  // The kinds come in the order of the text: "(Apache-2.0 OR MIT)" gives apache and then mit, and
  // its brackets are ignored. The "or" in "GPL-2.0 or later" adds no second licence, and "MIT No
  // Attribution" gives mit0 alone, not mit as well.
  const std::vector<Declared> expressions = {
      {"MIT", {LicenseKind::mit}},
      {"MIT license", {LicenseKind::mit}},
      {"MIT-0", {LicenseKind::mit0}},
      {"MIT No Attribution", {LicenseKind::mit0}},
      {"MIT OR Apache-2.0", {LicenseKind::mit, LicenseKind::apache}},
      {"(Apache-2.0 OR MIT)", {LicenseKind::apache, LicenseKind::mit}},
      {"GPL-2.0 or later", {LicenseKind::gpl}},
      {"Proprietary. LICENSE.txt has complete terms", {LicenseKind::allRightsReserved}},
  };
  for (const Declared& declared : expressions) {
    SCOPED_TRACE(declared.value);
    EXPECT_EQ(classifyDeclaredLicenses(declared.value), declared.kinds);
  }
}

// A license value of an unexpected shape must not cost the skill its other fields. The header is
// still read and the odd value is treated as absent.
TEST(SkillLicenseTest, LicenceKeyNeverRefusesAHeaderTheHostsRead) {
  // The key appears twice, which strict YAML does not allow. The list gives no text, and the plain
  // value after it is used, so the result is x.
  const std::optional<SkillHeaderFields> listed = readSkillHeaderYaml("name: a\nlicense:\n  - MIT\nlicense: x\n");
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->name, "a");
  EXPECT_EQ(listed->license, "x");
  // A mapping holds the word MIT but is not a plain value, so license is nullopt while the header
  // as a whole is still returned.
  const std::optional<SkillHeaderFields> nested = readSkillHeaderYaml("name: b\nlicense: {spdx: MIT}\n");
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(nested->license, std::nullopt);
}

}  // namespace
}  // namespace lumarc
