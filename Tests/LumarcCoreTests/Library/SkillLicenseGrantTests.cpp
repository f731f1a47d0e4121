// What a licence lets a skill's receiver do, judged by the whole text in the encoding it was saved in and by
// the SPDX expression a header names: licences that grant no right to pass the skill on, and conditions of a
// grant wherever the text or the expression states them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCore/Library/SkillLicenseEncoding.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// The folder comes from a macro that the build must define as a string. It holds the licence texts
// these tests read instead of quoting them.
const fs::path kTexts = LUMARC_LICENCE_TEXTS_DIR;

// `name` is the file name as it stands in that folder, with its extension where it has one, as in
// "GPL-2" and "PolyForm-Strict-1.0.0.md".
std::string text(const char* name) {
  return readFile(kTexts / name);
}

// The lines go in directly before the closing "---", so each must end with a newline; otherwise
// the marker would join the last line and the header would not close. An empty string gives a
// header that names no licence.
std::string skillDocument(const std::string& headerLines) {
  return "---\nname: docx\ndescription: Edit documents\n" + headerLines + "---\n\n# Body\n";
}

// The full MIT grant and its condition, without the warranty paragraph. It names "publish,
// distribute, sublicense", and those words are what set it apart from the look-alikes below, which
// keep the title but leave distribution out.
constexpr const char* kMitText =
    "MIT License\n\nCopyright (c) 2025 Northwind Quill Ltd.\n\nPermission is hereby granted, free of charge, "
    "to any "
    "person obtaining a copy\nof this software and associated documentation files (the \"Software\"), to "
    "deal\nin "
    "the Software without restriction, including without limitation the rights\nto use, copy, modify, merge, "
    "publish, distribute, sublicense, and/or sell\ncopies of the Software, and to permit persons to whom the "
    "Software is\nfurnished to do so, subject to the following conditions:\n\nThe above copyright notice and "
    "this "
    "permission notice shall be included in all\ncopies or substantial portions of the Software.\n";

// What the licence of a skill whose only licence is this file lets its receiver do.
struct Verdict {
  LicenseKind kind;
  // The negation of forbidsRedistribution. It can be true together with a condition: the Commons
  // Clause lets a skill be passed on but not sold.
  bool passable;
  // Defaults to none, so the rows state a condition just where the licence sets one.
  LicenceCondition condition = LicenceCondition::none;
};

// Builds a whole skill folder, so that the bytes take the same way through readSkillOwnLicense as
// a real licence file. The header names no licence, which leaves the file as the one source of the
// verdict.
Verdict verdictOfFile(const std::string& bytes) {
  testing::TemporaryDirectory temporary;
  writeFile(temporary / "skill" / "SKILL.md", skillDocument(""));
  writeFile(temporary / "skill" / "LICENSE", bytes);
  const SkillOwnLicense own = readSkillOwnLicense(temporary / "skill", FileManager());
  return {own.kind(), !forbidsRedistribution(own, std::nullopt, true),
          licenceCondition(own, std::nullopt, true)};
}

TEST(SkillLicenceGrants, ATextIsJudgedByWhatItLetsAReceiverDoInWhateverEncodingItIsSaved) {
  const std::string apache = text("Apache-2.0");
  // Guards the Commons Clause row: were the Apache text shorter, the appended clause would stand
  // within the first characters and the row would pass even if the rest were ignored.
  ASSERT_GT(apache.size(), licenseProbeCharacters) << "the clause must stand past the first 8,192 characters";
  const std::string notice = text("reserving-notice.utf8.txt");
  struct Row {
    const char* title;
    std::string bytes;
    Verdict verdict;
  };
  // The rows come in pairs that differ in one point. Two PolyForm texts are cut at "##
  // Acceptance", so they must be recognised by their terms and not their title. A sentence that
  // takes distribution back for "this skill" overrides the whole MIT grant, while the same words
  // about a font in assets/ do not. GPL-2 contains "may not distribute" as the consequence of
  // unmet conditions and must stay passable. The reserving notice must give one verdict in all six
  // encodings.
  const std::vector<Row> rows = {
      {"PolyForm Internal Use: use inside the company, no distribution",
       text("PolyForm-Internal-Use-1.0.0.md"),
       {LicenseKind::polyformInternalUse, false}},
      {"PolyForm Strict: non-commercial use, neither distribution nor changes",
       text("PolyForm-Strict-1.0.0.md"),
       {LicenseKind::polyformStrict, false}},
      {"PolyForm Free Trial: 32 days of evaluation, no distribution",
       text("PolyForm-Free-Trial-1.0.0.md"),
       {LicenseKind::polyformFreeTrial, false}},
      {"PolyForm Noncommercial: distribution for non-commercial purposes",
       text("PolyForm-Noncommercial-1.0.0.md"),
       {LicenseKind::polyformNonCommercial, true, LicenceCondition::nonCommercial}},
      {"PolyForm Small Business",
       text("PolyForm-Small-Business-1.0.0.md"),
       {LicenseKind::polyformSmallBusiness, true, LicenceCondition::smallBusiness}},
      {"PolyForm Perimeter",
       text("PolyForm-Perimeter-1.0.0.md"),
       {LicenseKind::polyformPerimeter, true, LicenceCondition::noCompetingProduct}},
      {"PolyForm Shield",
       text("PolyForm-Shield-1.0.0.md"),
       {LicenseKind::polyformShield, true, LicenceCondition::noCompetingProduct}},
      {"PolyForm Strict without its title, by its copyright licence",
       text("PolyForm-Strict-1.0.0.md").substr(text("PolyForm-Strict-1.0.0.md").find("## Acceptance")),
       {LicenseKind::polyformStrict, false}},
      {"PolyForm Internal Use without its title, by its permitted purpose",
       text("PolyForm-Internal-Use-1.0.0.md")
           .substr(text("PolyForm-Internal-Use-1.0.0.md").find("## Acceptance")),
       {LicenseKind::polyformInternalUse, false}},
      {"an MIT look-alike whose grant leaves distribution out and says it may not be redistributed",
       text("mit-look-alike-no-redistribution.txt"),
       {LicenseKind::allRightsReserved, false}},
      {"the same grant without the sentence that says so",
       "MIT License\n\nPermission is hereby granted, free of charge, to any person obtaining a copy of this "
       "software "
       "(the \"Software\"), to use, copy and modify the Software, subject to the following conditions:\n",
       {LicenseKind::allRightsReserved, false}},
      {"the whole MIT grant, then a sentence that takes distribution back",
       std::string(kMitText) + "\nNotwithstanding the above, this skill may not be redistributed.\n",
       {LicenseKind::allRightsReserved, false}},
      {"the whole MIT grant stays MIT where only a third-party part may not be redistributed",
       std::string(kMitText) + "\nThe third-party font in assets/ may not be redistributed on its own.\n",
       {LicenseKind::mit, true}},
      {"a reserving notice in UTF-8", notice, {LicenseKind::allRightsReserved, false}},
      {"the same in UTF-16 little-endian with a byte-order mark",
       text("reserving-notice.utf16le-bom.txt"),
       {LicenseKind::allRightsReserved, false}},
      {"in UTF-16 big-endian with a byte-order mark",
       text("reserving-notice.utf16be-bom.txt"),
       {LicenseKind::allRightsReserved, false}},
      {"in UTF-16 little-endian without one",
       text("reserving-notice.utf16le.txt"),
       {LicenseKind::allRightsReserved, false}},
      {"in UTF-16 big-endian without one",
       text("reserving-notice.utf16be.txt"),
       {LicenseKind::allRightsReserved, false}},
      {"in Latin-1", text("reserving-notice.latin1.txt"), {LicenseKind::allRightsReserved, false}},
      {"the full Apache text with a Commons Clause appended past its first 8,192 characters",
       apache + "\n" + text("Commons-Clause-1.0"),
       {LicenseKind::commonsClause, true, LicenceCondition::noSale}},
      {"the full Apache text alone", apache, {LicenseKind::apache, true}},
      {"GPL-2, which says one may not distribute the Program at all where its conditions cannot be met",
       text("GPL-2"),
       {LicenseKind::gpl, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    // An empty text would be judged like any other and could hide a problem with the stored file,
    // so the row stops here.
    ASSERT_FALSE(row.bytes.empty());
    // The kind is checked twice, from the bytes directly and below through a skill folder, so that
    // the two ways cannot drift apart.
    EXPECT_EQ(classifyLicenseText(row.bytes), row.verdict.kind);
    const Verdict read = verdictOfFile(row.bytes);
    EXPECT_EQ(read.kind, row.verdict.kind);
    EXPECT_EQ(read.passable, row.verdict.passable);
    EXPECT_EQ(read.condition, row.verdict.condition);
  }
  EXPECT_EQ(licenseKindName(LicenseKind::polyformStrict), "PolyForm-Strict-1.0.0");
  EXPECT_EQ(licenseKindName(LicenseKind::polyformInternalUse), "PolyForm-Internal-Use-1.0.0");
}

// A licence file far longer than any licence: judged whole up to a bound, then searched in pieces for what
// takes a right away, never held whole.
TEST(SkillLicenceGrants, AClauseAtTheEndOfALongTextIsReadInPieces) {
  std::string padding;
  // The padding alone is 300,000 bytes longer than the part judged whole, so what follows it lies
  // beyond that bound whatever text comes first. Its sentences neither grant nor withhold a right.
  while (padding.size() < licenceTextWholeBytes + 300000) {
    padding += "Third-party notices follow. Each component is listed with its authors and version.\n";
  }
  // Checks the condition, not the kind: a clause found in the later pieces must still add its
  // limit to the licence recognised at the start.
  EXPECT_EQ(verdictOfFile(text("Apache-2.0") + padding + text("Commons-Clause-1.0")).condition,
            LicenceCondition::noSale);
  // The opening is a complete MIT grant, so a reader that stopped at the bound would call this
  // skill passable.
  const Verdict taken =
      verdictOfFile(std::string(kMitText) + padding + "\nThis skill may not be redistributed.\n");
  EXPECT_FALSE(taken.passable);
  // The same text saved as UTF-16: pieces of the file cut characters in two.
  std::u16string wide;
  // The text is ASCII, so each byte becomes one 16-bit unit. The step through unsigned char keeps
  // a byte above 0x7F from being sign-extended on platforms where char is signed.
  for (const char c : std::string(kMitText) + padding + "\nThis skill may not be redistributed.\n") {
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  // The byte-order mark for little-endian, which is why the loop below writes the low byte of each
  // unit first: "M" (0x4D) becomes 4D 00.
  std::string utf16 = "\xFF\xFE";
  for (const char16_t unit : wide) {
    utf16.push_back(static_cast<char>(unit & 0xFF));
    utf16.push_back(static_cast<char>(unit >> 8));
  }
  EXPECT_FALSE(verdictOfFile(utf16).passable);
  // The control: the same padding without a clause after it leaves Apache as it was, so the
  // results above come from the last sentence and not from the length.
  EXPECT_EQ(verdictOfFile(text("Apache-2.0") + padding).kind, LicenseKind::apache);
}

TEST(SkillLicenceGrants, PiecesDecodeAsTheWholeDoes) {
  // "Société © 𝄞" with a character cut at every possible place.
  const std::string utf8 = "Soci\xC3\xA9t\xC3\xA9 \xC2\xA9 \xF0\x9D\x84\x9E.";
  // The lengths are given because the text contains zero bytes, at which a plain literal would
  // end. The 26 bytes are 13 units: ten up to the last space, two for the clef and one for the
  // full stop. The clef U+1D11E needs the surrogate pair D834 DD1E, stored as 34 D8 1E DD, so a
  // cut can split a unit or the pair.
  const std::string utf16le = std::string("\xFF\xFE", 2) +
                              std::string("S\0o\0c\0i\0\xE9\0t\0\xE9\0 \0\xA9\0 \0\x34\xD8\x1E\xDD.\0", 26);
  // The byte E9 followed by "t" is not valid UTF-8, which rules that encoding out. 0x93 and 0x94
  // are control codes in Latin-1 but curly quotation marks in Windows-1252, and the expected text
  // has the quotation marks.
  const std::string latin1 = "Soci\xE9t\xE9 \xA9 \x93quoted\x94";
  struct Row {
    const char* title;
    std::string bytes;
    LicenceTextEncoding encoding;
    std::string expected;
  };
  // The expected text has no byte-order mark in any row: a mark helps to detect the encoding and
  // is dropped from the result, even when a cut falls inside it.
  const std::vector<Row> rows = {
      {"UTF-8", utf8, LicenceTextEncoding::utf8, utf8},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, LicenceTextEncoding::utf8, utf8},
      {"UTF-16 little-endian with a mark", utf16le, LicenceTextEncoding::utf16LittleEndian, utf8},
      {"Latin-1, read as Windows-1252 where that defines a character", latin1,
       LicenceTextEncoding::windows1252, "Soci\xC3\xA9t\xC3\xA9 \xC2\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(detectLicenceTextEncoding(row.bytes), row.encoding);
    EXPECT_EQ(licenceTextAsUtf8(row.bytes), row.expected);
    // Runs from 1 to one less than the size, so both pieces hold at least one byte and each inner
    // boundary is tried once.
    for (std::size_t cut = 1; cut < row.bytes.size(); ++cut) {
      // A decoder keeps the bytes of an unfinished character between calls, so each cut needs a
      // new one. Its output is the sum of all decode calls plus finish, which must come last
      // because it settles what is still held back.
      LicenceTextDecoder decoder(row.encoding);
      std::string out = decoder.decode(std::string_view(row.bytes).substr(0, cut));
      out += decoder.decode(std::string_view(row.bytes).substr(cut));
      out += decoder.finish();
      EXPECT_EQ(out, row.expected) << "cut at " << cut;
    }
  }
  // Without a mark, big-endian text is told by where its zero bytes stand.
  const std::string ascii16be = std::string("\0A\0l\0l\0 \0r\0i\0g\0h\0t\0s", 20);
  EXPECT_EQ(detectLicenceTextEncoding(ascii16be), LicenceTextEncoding::utf16BigEndian);
  EXPECT_EQ(licenceTextAsUtf8(ascii16be), "All rights");
  // What is ill-formed becomes U+FFFD: a lone surrogate, a text ending inside a character.
  EXPECT_EQ(licenceTextAsUtf8(std::string("\xFF\xFE\x00\xDC"
                                          "A\0B\0",
                                          8)),
            "\xEF\xBF\xBD"
            "AB");
  // Five bytes: the mark, "A" as 41 00, and half a unit that finish must turn into U+FFFD instead
  // of dropping it. The literal is split after \xFE because a hexadecimal escape takes in all the
  // hexadecimal digits that follow, and "A" is one.
  EXPECT_EQ(licenceTextAsUtf8(std::string("\xFF\xFE"
                                          "A\0B",
                                          5)),
            "A\xEF\xBF\xBD");
}

// A header's `license:` read as an SPDX expression, PolyForm identifiers, the author's own `LicenseRef-`, and
// the key in any case.
TEST(SkillLicenceGrants, AHeaderIsReadAsTheExpressionItIs) {
  struct Row {
    std::string title;
    // Complete header lines, each with its own newline, as skillDocument requires.
    std::string header;
    // Paths relative to the skill folder, with the bytes to write there. Empty means the header is
    // all there is to judge by.
    std::map<std::string, std::string> files{};
    LicenseKind kind;
    bool passable;
    LicenceCondition condition = LicenceCondition::none;
    // Left unset where the label is not part of what the row shows; the loop then skips that
    // check.
    std::optional<std::string> label = std::nullopt;
  };
  const std::string reserved = text("reserving-notice.utf8.txt");
  // OR gives the receiver the choice, so the most permissive side decides: Strict OR MIT is MIT.
  // AND binds to both sides, so the stricter decides: MIT AND Internal Use forbids passing on.
  // Parentheses are judged first: (MIT OR Apache-2.0) AND BUSL-1.1 still carries the
  // non-production condition. A LicenseRef- is judged by a text in LICENSES/ or by the skill's
  // licence file, and without either it counts as all rights reserved. An unknown addition after
  // WITH makes the licence undetermined, which is not treated as forbidden.
  const std::vector<Row> rows = {
      {"PolyForm Internal Use by its identifier",
       "license: PolyForm-Internal-Use-1.0.0\n",
       {},
       LicenseKind::polyformInternalUse,
       false},
      {"PolyForm Strict by its identifier",
       "license: PolyForm-Strict-1.0.0\n",
       {},
       LicenseKind::polyformStrict,
       false},
      {"PolyForm Free Trial",
       "license: PolyForm-Free-Trial-1.0.0\n",
       {},
       LicenseKind::polyformFreeTrial,
       false},
      {"PolyForm Noncommercial",
       "license: PolyForm-Noncommercial-1.0.0\n",
       {},
       LicenseKind::polyformNonCommercial,
       true,
       LicenceCondition::nonCommercial},
      {"PolyForm Small Business",
       "license: PolyForm-Small-Business-1.0.0\n",
       {},
       LicenseKind::polyformSmallBusiness,
       true,
       LicenceCondition::smallBusiness},
      {"PolyForm Perimeter",
       "license: PolyForm-Perimeter-1.0.0\n",
       {},
       LicenseKind::polyformPerimeter,
       true,
       LicenceCondition::noCompetingProduct},
      {"PolyForm Shield",
       "license: PolyForm-Shield-1.0.0\n",
       {},
       LicenseKind::polyformShield,
       true,
       LicenceCondition::noCompetingProduct},
      {"a licence of the author's own with no text anywhere",
       "license: LicenseRef-Proprietary\n",
       {},
       LicenseKind::allRightsReserved,
       false,
       LicenceCondition::none,
       std::string(unreadReferenceLabelHead) + "LicenseRef-Proprietary"},
      {"a licence of the author's own, its text where the REUSE convention keeps it",
       "license: LicenseRef-Northwind\n",
       {{"LICENSES/LicenseRef-Northwind.txt", kMitText}},
       LicenseKind::mit,
       true,
       LicenceCondition::none,
       "LicenseRef-Northwind"},
      {"a licence of the author's own read through the licence file the skill carries",
       "license: LicenseRef-Proprietary\n",
       {{"LICENSE.txt", reserved}},
       LicenseKind::allRightsReserved,
       false},
      {"the same over an MIT file",
       "license: LicenseRef-Northwind\n",
       {{"LICENSE", kMitText}},
       LicenseKind::mit,
       true},
      {"Apache under the Commons Clause",
       "license: Apache-2.0 WITH Commons-Clause-1.0\n",
       {},
       LicenseKind::commonsClause,
       true,
       LicenceCondition::noSale,
       "Apache-2.0 WITH Commons-Clause-1.0"},
      {"the same beside the Apache text",
       "license: Apache-2.0 WITH Commons-Clause-1.0\n",
       {{"LICENSE", text("Apache-2.0")}},
       LicenseKind::commonsClause,
       true,
       LicenceCondition::noSale,
       "Apache-2.0 WITH Commons-Clause-1.0"},
      {"MIT under the Commons Clause",
       "license: MIT WITH Commons-Clause-1.0\n",
       {},
       LicenseKind::mitCommonsClause,
       true,
       LicenceCondition::noSale},
      {"an SPDX exception adds permissions",
       "license: GPL-2.0-only WITH Classpath-exception-2.0\n",
       {},
       LicenseKind::gpl,
       true},
      {"an addition nobody knows is not judged",
       "license: MIT WITH AdditionRef-Northwind-terms\n",
       {},
       LicenseKind::undetermined,
       true},
      {"OR leaves the user the most permissive choice",
       "license: PolyForm-Strict-1.0.0 OR MIT\n",
       {},
       LicenseKind::mit,
       true},
      {"OR between two conditions keeps the lighter",
       "license: PolyForm-Strict-1.0.0 OR PolyForm-Noncommercial-1.0.0\n",
       {},
       LicenseKind::polyformNonCommercial,
       true,
       LicenceCondition::nonCommercial},
      {"OR with a licence of the author's own that has no text",
       "license: MIT OR LicenseRef-Proprietary\n",
       {},
       LicenseKind::mit,
       true},
      {"AND needs both",
       "license: MIT AND PolyForm-Internal-Use-1.0.0\n",
       {},
       LicenseKind::polyformInternalUse,
       false},
      {"AND carries a clause bound inside parentheses",
       "license: MIT AND (Apache-2.0 WITH Commons-Clause-1.0)\n",
       {},
       LicenseKind::commonsClause,
       true,
       LicenceCondition::noSale},
      {"AND binds closer than OR",
       "license: (MIT OR Apache-2.0) AND BUSL-1.1\n",
       {},
       LicenseKind::businessSource,
       true,
       LicenceCondition::nonProduction},
      {"a capital key", "License: Proprietary\n", {}, LicenseKind::allRightsReserved, false},
      {"a key in capitals", "LICENSE: PolyForm-Strict-1.0.0\n", {}, LicenseKind::polyformStrict, false},
      {"a capital key in a header that is not YAML",
       "License: Proprietary\nbroken: [unclosed\n",
       {},
       LicenseKind::allRightsReserved,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    // A new folder for each row, so a licence file from one row cannot decide the next.
    testing::TemporaryDirectory temporary;
    writeFile(temporary / "skill" / "SKILL.md", skillDocument(row.header));
    for (const auto& [path, bytes] : row.files) writeFile(temporary / "skill" / path, bytes);
    const SkillOwnLicense own = readSkillOwnLicense(temporary / "skill", FileManager());
    // Holds for the undetermined row too: a header whose terms cannot be judged still counts as
    // the skill's own licence.
    EXPECT_TRUE(own.hasOwn());
    EXPECT_EQ(own.kind(), row.kind);
    // MIT is passed in as the other licence here, and the Strict and Proprietary rows must still
    // forbid. The skill's own licence therefore decides, and a permissive one from outside cannot
    // loosen it.
    EXPECT_EQ(!forbidsRedistribution(own, LicenseKind::mit, true), row.passable);
    EXPECT_EQ(licenceCondition(own, LicenseKind::mit, true), row.condition);
    // The label keeps the author's expression, as in "Apache-2.0 WITH Commons-Clause-1.0". For a
    // LicenseRef- with no text it starts with a fixed head, so that the reader can tell the
    // licence was not read.
    if (row.label) {
      EXPECT_EQ(own.label(), *row.label);
    }
  }
}

}  // namespace
}  // namespace lumarc
