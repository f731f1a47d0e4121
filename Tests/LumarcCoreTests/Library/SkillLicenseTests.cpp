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
using testing::writeFile;

constexpr const char* kMitText =
    "MIT License\n\nCopyright (c) 2025 K-Dense Inc.\n\nPermission is hereby granted, free of charge, ...\n";
constexpr const char* kApacheText =
    "\n                                 Apache License\n                           Version 2.0, January 2004\n";
constexpr const char* kReservedText =
    "© 2025 Anthropic, PBC. All rights reserved.\n\nLICENSE: Use of these materials (including all code, prompts, "
    "assets, files, and other components of this Skill) is governed by your agreement with Anthropic.\n";
constexpr const char* kBsdText =
    "BSD 3-Clause License\n\nCopyright (c) 2024, Someone\nAll rights reserved.\n\nRedistribution and use in source "
    "and binary forms, with or without modification, are permitted provided that ...\n";

std::string skillDocument(const std::string& headerLines) {
  return "---\nname: docx\ndescription: Edit documents\n" + headerLines + "---\n\n# Body\n";
}

struct LicenseCase {
  const char* title;
  std::map<std::string, std::string> files;  // relative to the skill folder
  std::optional<std::string> declared;
  std::vector<LicenseFile> ownFiles;
  std::optional<LicenseKind> sourceKind;
  LicenseKind kind;
  std::string label;
  bool differs;
};

TEST(SkillLicenseTest, ReadsTheSkillsOwnLicenceAndTheSourcesKeptBesideIt) {
  const std::string sourceMit = std::string(sourceLicenseFolderName) + "/LICENSE.md";
  const std::vector<LicenseCase> cases = {
      {"proprietary skill in an MIT collection",
       {{"SKILL.md", skillDocument("license: Proprietary. LICENSE.txt has complete terms\n")},
        {"LICENSE.txt", kReservedText},
        {sourceMit, kMitText}},
       "Proprietary. LICENSE.txt has complete terms",
       {{"LICENSE.txt", LicenseKind::allRightsReserved}},
       LicenseKind::mit,
       LicenseKind::allRightsReserved,
       "Proprietary. LICENSE.txt has complete terms",
       true},
      {"apache file in every skill, none at the root",
       {{"SKILL.md", skillDocument("")}, {"LICENSE.txt", kApacheText}},
       std::nullopt,
       {{"LICENSE.txt", LicenseKind::apache}},
       std::nullopt,
       LicenseKind::apache,
       "Apache-2.0 · LICENSE.txt",
       true},
      {"declared MIT under an MIT root",
       {{"SKILL.md", skillDocument("license: MIT license\n")}, {sourceMit, kMitText}},
       "MIT license",
       {},
       LicenseKind::mit,
       LicenseKind::mit,
       "MIT license",
       false},
      {"declared unknown under an MIT root",
       {{"SKILL.md", skillDocument("license: Unknown\n")}, {sourceMit, kMitText}},
       "Unknown",
       {},
       LicenseKind::mit,
       LicenseKind::undetermined,
       "Unknown",
       true},
      {"no licence of its own: the root covers it",
       {{"SKILL.md", skillDocument("")}, {sourceMit, kMitText}},
       std::nullopt,
       {},
       LicenseKind::mit,
       LicenseKind::undetermined,
       "",
       false},
      {"a BSD file's copyright line reserves rights, its conditions grant them",
       {{"SKILL.md", skillDocument("")}, {"COPYING", kBsdText}},
       std::nullopt,
       {{"COPYING", LicenseKind::bsd}},
       std::nullopt,
       LicenseKind::bsd,
       "BSD · COPYING",
       true},
      {"a header that is not YAML still names its licence",
       {{"SKILL.md", skillDocument("license: 'Apache-2.0'\nbroken: [unclosed\n")}, {"licence-notes.md", "Notes\n"}},
       "Apache-2.0",
       {{"licence-notes.md", LicenseKind::undetermined}},
       std::nullopt,
       LicenseKind::apache,
       "Apache-2.0",
       true},
      {"a licence list in the header is no licence text, and a file in a subfolder is not the skill's",
       {{"SKILL.md", skillDocument("license:\n  - MIT\n")}, {"docs/LICENSE", kMitText}},
       std::nullopt,
       {},
       std::nullopt,
       LicenseKind::undetermined,
       "",
       false},
  };
  const FileManager fileManager;
  for (const LicenseCase& c : cases) {
    SCOPED_TRACE(c.title);
    testing::TemporaryDirectory temporary;
    const fs::path skill = temporary / "docx";
    for (const auto& [path, bytes] : c.files) writeFile(skill / path, bytes);
    const SkillOwnLicense own = readSkillOwnLicense(skill, fileManager);
    EXPECT_EQ(own.declared, c.declared);
    EXPECT_EQ(own.files, c.ownFiles);
    EXPECT_EQ(readSourceLicense(skill, fileManager), c.sourceKind);
    EXPECT_EQ(own.kind(), c.kind);
    EXPECT_EQ(own.label(), c.label);
    EXPECT_EQ(own.differsFrom(c.sourceKind), c.differs);
  }
}

TEST(SkillLicenseTest, ALicenceFileLinkedFromOutsideTheSkillIsNotRead) {
  testing::TemporaryDirectory temporary;
  writeFile(temporary / "elsewhere" / "LICENSE", kMitText);
  writeFile(temporary / "skill" / "SKILL.md", skillDocument(""));
  fs::create_symlink(temporary / "elsewhere" / "LICENSE", temporary / "skill" / "LICENSE");
  EXPECT_FALSE(readSkillOwnLicense(temporary / "skill", FileManager()).hasOwn());
}

TEST(SkillLicenseTest, ThePlanNotesOnlySourceSkillsWhoseOwnLicenceDiffers) {
  testing::TemporaryDirectory temporary;
  const fs::path skill = temporary / "docx";
  writeFile(skill / "SKILL.md", skillDocument("license: Proprietary. LICENSE.txt has complete terms\n"));
  writeFile(skill / "LICENSE.txt", kReservedText);
  writeFile(skill / std::string(sourceLicenseFolderName) / "LICENSE", kMitText);
  const fs::path covered = temporary / "xlsx";
  writeFile(covered / "SKILL.md", skillDocument(""));
  writeFile(covered / std::string(sourceLicenseFolderName) / "LICENSE", kMitText);

  SkillEntry entry;
  entry.id = "source-" + std::string(64, 'a') + "/0123456789ab/docx";
  entry.sourceId = "source-" + std::string(64, 'a');
  EXPECT_EQ(ownLicenseNote(entry, skill, FileManager()),
            entry.id + " 自带许可，与来源的许可不同：Proprietary. LICENSE.txt has complete terms。");
  EXPECT_EQ(ownLicenseNote(entry, covered, FileManager()), std::nullopt);
  entry.sourceId = "personal";  // the user's own skill has no source to differ from
  EXPECT_EQ(ownLicenseNote(entry, skill, FileManager()), std::nullopt);
}

TEST(SkillLicenseTest, LicenceKeyNeverRefusesAHeaderTheHostsRead) {
  const std::optional<SkillHeaderFields> listed = readSkillHeaderYaml("name: a\nlicense:\n  - MIT\nlicense: x\n");
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->name, "a");
  EXPECT_EQ(listed->license, "x");
  const std::optional<SkillHeaderFields> nested = readSkillHeaderYaml("name: b\nlicense: {spdx: MIT}\n");
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(nested->license, std::nullopt);
}

}  // namespace
}  // namespace lumarc
