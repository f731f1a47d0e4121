// Licences as the window names them, over real previews of local collections: a skill's own licence against
// its collection's root licence, the root's verdict counting the skills it does not cover, the copies of
// installed skills, and the plan's note naming skills whose own licence differs.

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcAppTests/TestSupport/LongTasks.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using testing::drain;

// Checks the licence wording from files on disk to the text a user reads. Most tests write a
// collection under a temporary folder and preview it, which also fills the catalogue that
// librarySkill searches, so preview has to come before any lookup. The source page's words come
// from sourceLicenses, those of one skill from skillLicense, and those of a plan from PlanReview.
// For a plan, the project is registered, skills are toggled and the install method is set before
// prepareDeploymentPlan runs. Two tests skip this path and fill in a source record or a stored
// plan by hand.
constexpr const char* kMit = "MIT License\n\nCopyright (c) 2025 Someone\n\nPermission is hereby granted, ...\n";
// Only the title and version lines of the licence; the tests expect these to be enough to name it
// Apache-2.0.
constexpr const char* kApache = "                                 Apache License\n      Version 2.0, January 2004\n";
// Reserves all rights and grants nothing. The skills "sealed" and "closed" have no licence header,
// so their verdict rests on this text alone.
constexpr const char* kReserved = "© 2025 Anthropic, PBC. All rights reserved.\n\nUse is governed by your agreement.\n";

// The closing --- follows extra directly, so extra must be empty or end with a newline: "license:
// MIT\n" becomes the last line of the header.
std::string document(const std::string& name, const std::string& extra = "") {
  return "---\nname: " + name + "\ndescription: " + name + " for tests\n" + extra + "---\nBody.\n";
}

class ModelLicences : public testing::ModelWorld {
 protected:
  // Starts without a snapshot; the catalogue fills up as the tests preview collections.
  ModelLicences() { model = homes.model(std::nullopt); }

  // Waits for the preview task to finish, then takes the first record. A test that previews two
  // collections relies on the newest being in front. The record is returned as a copy, so later
  // previews do not change it.
  SourcePreviewRecord preview(const fs::path& folder) {
    EXPECT_TRUE(drain(model->previewSource(QString::fromStdString(folder.string()), std::nullopt, std::nullopt)));
    EXPECT_FALSE(model->sourcePreviews().empty());
    return model->sourcePreviews().front();
  }

  // Finds a skill by slug alone and returns the first match, so collections used in one test must
  // not share a slug. The reference points into the catalogue: use it at once, before another
  // preview or import changes the entries. A missing slug throws, since there is no entry to
  // return.
  const SkillEntry& librarySkill(const std::string& slug) const {
    const auto& entries = model->snapshot().catalog.entries;
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const SkillEntry& entry) { return entry.slug == slug; });
    if (found == entries.end()) throw std::runtime_error("no library skill " + slug);
    return *found;
  }

  // English is set only while this call translates, so it does not disturb a language chosen by
  // the test. An absent text becomes "(none)", which lets a test compare it like any other result.
  QString english(const std::optional<LocalizedText>& text) const {
    const testing::ScopedLanguage chosen(AppLanguage::english);
    return text ? L10n::tr(*text) : u"(none)"_s;
  }

  std::unique_ptr<AppModel> model;
};

// An MIT collection whose one skill reserves all rights in its header and its own LICENSE.txt.
TEST_F(ModelLicences, AProprietarySkillUnderAnMitRootIsNamedAndTheRootCoversTheOthers) {
  const fs::path folder = homes.temp / "collection";
  testing::writeFile(folder / "LICENSE", kMit);
  // The header and the file beside it both withhold rights, and the header's words are what the
  // tests expect to see quoted.
  testing::writeFile(folder / "skills/docx/SKILL.md",
                     document("docx", "license: Proprietary. LICENSE.txt has complete terms\n"));
  testing::writeFile(folder / "skills/docx/LICENSE.txt", kReserved);
  testing::writeFile(folder / "skills/plain/SKILL.md", document("plain"));
  // This skill states the same licence as the root, yet it still counts as carrying its own.
  testing::writeFile(folder / "skills/same/SKILL.md", document("same", "license: MIT\n"));

  const SourcePreviewRecord record = preview(folder);
  const AppModel::SourceLicenses licences = model->sourceLicenses(record);
  // The proprietary skill is counted as a plan judges it: one that may not be passed on.
  EXPECT_EQ(english(licences.verdict),
            u"Probably MIT licensed; each skill still needs review; it covers the skills without a licence of "
            u"their own (1); skills carrying their own: 2; of the skills carrying their own licence (2), those "
            u"whose licence does not allow redistribution: 1"_s);
  // Three skills but two entries: "plain" has no licence of its own and gets no line here. The
  // verdict adds up the same way, with 1 covered by the root, 2 with their own, and 1 of those 2
  // not redistributable.
  ASSERT_EQ(licences.candidates.size(), 2u);
  EXPECT_EQ(english(licences.candidates.at("skills/docx")),
            u"Own licence: Proprietary. LICENSE.txt has complete terms (does not allow redistribution)"_s);
  EXPECT_EQ(english(licences.candidates.at("skills/same")), u"Own licence: MIT"_s);

  // The same facts worded for a single skill in the library, where the text must also say whose
  // licence it is.
  EXPECT_EQ(english(model->skillLicense(librarySkill("docx"))),
            u"Proprietary. LICENSE.txt has complete terms (the skill's own licence, which does not allow "
            u"redistribution)"_s);
  EXPECT_EQ(english(model->skillLicense(librarySkill("same"))),
            u"MIT (the skill's own licence, the same as the source's)"_s);
  // Having none of its own, the skill repeats the source's verdict, including the reminder that it
  // needs review.
  EXPECT_EQ(english(model->skillLicense(librarySkill("plain"))),
            u"The skill has no licence of its own; its source's licence covers it: Probably MIT licensed; each "
            u"skill still needs review"_s);
}

// A collection with an Apache LICENSE.txt in every skill and none at its root.
TEST_F(ModelLicences, SkillsWithTheirOwnLicenceAreNotCalledUnredistributableForWantOfARootFile) {
  const fs::path folder = homes.temp / "openai-like";
  // The skills sit one level deeper, in a folder whose name starts with a dot, and must still be
  // found.
  for (const char* name : {"linear", "create-plan"}) {
    testing::writeFile(folder / "skills/.curated" / name / "SKILL.md", document(name));
    testing::writeFile(folder / "skills/.curated" / name / "LICENSE.txt", kApache);
  }
  const SourcePreviewRecord record = preview(folder);
  // Both skills have their own licence, so the missing root file must not lead to a warning
  // against passing them on.
  EXPECT_EQ(english(model->sourceLicenses(record).verdict),
            u"No repository licence file; every skill carries its own licence (see each skill)"_s);
  // There is no licence header here, so the name comes from the text and the file it was read from
  // is shown after the dot.
  EXPECT_EQ(english(model->skillLicense(librarySkill("linear"))),
            u"Apache-2.0 · LICENSE.txt (the skill's own licence, not the source's)"_s);

  // A second collection like it, where one skill carries no licence of its own and two reserve all rights:
  // the count of those is told against the skills with their own licence, not against the others before it.
  const fs::path mixed = homes.temp / "mixed";
  for (const char* name : {"lint", "format", "sealed", "closed"}) {
    testing::writeFile(mixed / "skills" / name / "SKILL.md", document(name));
    // The name is a char pointer; turning one side into a std::string compares the characters
    // instead of the addresses.
    testing::writeFile(mixed / "skills" / name / "LICENSE.txt",
                       name == std::string("sealed") || name == std::string("closed") ? kReserved : kApache);
  }
  testing::writeFile(mixed / "skills/bare/SKILL.md", document("bare"));
  const SourcePreviewRecord again = preview(mixed);
  // Of five skills, lint, format, sealed and closed carry a licence (4) and bare does not (1). The
  // final 2 are sealed and closed, counted out of the 4 and not out of the 1 named just before.
  EXPECT_EQ(english(model->sourceLicenses(again).verdict),
            u"No repository licence file found. Skills carrying their own licence: 4; do not redistribute the others "
            u"(1); of the skills carrying their own licence (4), those whose licence does not allow redistribution: 2"_s);
  {
    // The same numbers in the same order, 4, 1, 4 and 2, this time set inside the Chinese
    // sentence. The block ends the Chinese setting with it.
    const testing::ScopedLanguage chosen(AppLanguage::chinese);
    EXPECT_EQ(L10n::tr(model->sourceLicenses(again).verdict),
              u"未找到仓库许可文件；4 个技能带有自己的许可，其余 1 个请勿直接再分发；带有自己许可的 4 个技能中，"
              u"有 2 个的许可不允许再分发"_s);
  }
  EXPECT_EQ(english(model->skillLicense(librarySkill("bare"))),
            u"The skill has no licence of its own and its source has no licence file; do not redistribute it"_s);
}

TEST_F(ModelLicences, TheCopyOfInstalledSkillsGetsNoRedistributionVerdict) {
  SourcePreviewRecord record;
  record.id = Uuid::random();
  // A folder with a random id below sources/local-imports in the data root is how the model
  // recognises its copy of installed skills.
  record.canonicalURL = (homes.dataRoot() / "sources/local-imports" / Uuid::random().string()).string();
  // The stored evidence says that no root licence was found and that redistribution is forbidden
  // by default; the verdict for the user's own skills must not repeat it.
  record.licenseEvidence = "未检测到根许可文件 · 禁止默认再分发";
  EXPECT_TRUE(model->isInstalledSkillsSource(record));
  EXPECT_EQ(english(model->sourceLicenses(record).verdict), u"Your own installed skills; no redistribution verdict"_s);
  // This path contains sources/local-imports too, so those folder names alone must not be enough.
  record.canonicalURL = (homes.temp / "sources/local-imports/elsewhere").string();
  EXPECT_FALSE(model->isInstalledSkillsSource(record)) << "only the program's own copies";
}

// A project plan over skills whose licences differ: a header that only points to its LICENSE.txt, a
// proprietary skill, one with no licence anywhere, one under another licence than its collection's, and one of
// the user's own installed skills.
TEST_F(ModelLicences, APlanNamesTheSkillsThatMayNotBePassedOnInTheirOwnLineAndLeavesInstalledSkillsOut) {
  const fs::path anthropic = homes.temp / "anthropics-skills";  // no licence at its root
  // The header names no licence, only a file. The name shown later must therefore come from that
  // file's text.
  testing::writeFile(anthropic / "skills/skill-creator/SKILL.md",
                     document("skill-creator", "license: Complete terms in LICENSE.txt\n"));
  testing::writeFile(anthropic / "skills/skill-creator/LICENSE.txt", kApache);
  testing::writeFile(anthropic / "skills/docx/SKILL.md",
                     document("docx", "license: Proprietary. LICENSE.txt has complete terms\n"));
  testing::writeFile(anthropic / "skills/docx/LICENSE.txt", kReserved);
  testing::writeFile(anthropic / "skills/bare/SKILL.md", document("bare"));
  // The returned record is not needed; the call is made to bring the skills into the library.
  preview(anthropic);
  const fs::path scientific = homes.temp / "scientific";
  testing::writeFile(scientific / "LICENSE.md", kMit);
  // The root is MIT, so this one differs from its source but may still be passed on.
  testing::writeFile(scientific / "skills/stats/SKILL.md", document("stats", "license: BSD-3-Clause license\n"));
  preview(scientific);
  const fs::path agents = homes.home() / ".lumarc/.agents";
  testing::writeFile(agents / "skills/mine/SKILL.md", document("mine"));
  // Installed skills reach the library by another road than collections: they are first scanned,
  // then imported, and both tasks are waited for.
  const auto scan = drain(model->scanInstalledSkills({}));
  ASSERT_TRUE(scan.has_value());
  std::vector<InstalledSkillObservation> chosen;
  for (const InstalledSkillObservation& item : *scan) {
    if (item.canImport()) chosen.push_back(item);
  }
  // Exactly one skill can be imported, the one written above. More would mean that the scan had
  // looked outside the test's home.
  ASSERT_EQ(chosen.size(), 1u);
  ASSERT_TRUE(drain(model->importInstalledSkills(chosen)));

  EXPECT_EQ(english(model->skillLicense(librarySkill("skill-creator"))),
            u"Apache-2.0 · LICENSE.txt (the skill's own licence, not the source's)"_s)
      << "read through the file its header points to";
  EXPECT_EQ(english(model->skillLicense(librarySkill("mine"))), u"(none)"_s) << "no source licence weighed";

  // The folder is made before registration, so that the project exists on disk when the model is
  // given its path.
  fs::create_directories(homes.temp / "projects/alpha");
  ASSERT_TRUE(model->registerProject(homes.temp / "projects/alpha"));
  // One plan holds all five cases, so the checks below show that each skill lands in its own line
  // and in no other.
  for (const char* slug : {"skill-creator", "docx", "bare", "stats", "mine"}) model->toggleSkill(librarySkill(slug));
  // The method is chosen before the plan is prepared, because the licence warning words its advice
  // differently for copies and links.
  model->setSkillInstallMethod(SkillInstallMethod::copy);
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();

  // Stays in force to the end of the test, so the review of the linked plan below is in English as
  // well.
  const testing::ScopedLanguage chosenLanguage(AppLanguage::english);
  const PlanReview review = PlanReview::of(model->preparedPlan(), homes.paths(), Date{});
  const QStringList warnings = review.warnings.split(u'\n');
  // Picks the one warning that begins with the given words. If there is none the result is empty,
  // and every "contains" check on it fails, while the checks for absence would pass; the two kinds
  // are therefore used together.
  const auto lineOf = [&](const QString& start) {
    const auto found = std::find_if(warnings.begin(), warnings.end(),
                                    [&](const QString& line) { return line.startsWith(start); });
    return found == warnings.end() ? QString() : *found;
  };
  // Two different reasons share this line: docx has a licence that forbids passing it on, and bare
  // has none at all, neither its own nor at the root.
  const QString restricted = lineOf(u"The licences of these skills do not allow redistribution: "_s);
  EXPECT_TRUE(restricted.contains(u"docx (Proprietary. LICENSE.txt has complete terms)"_s)) << review.warnings.toStdString();
  EXPECT_TRUE(restricted.contains(u"bare (no licence found)"_s)) << review.warnings.toStdString();
  EXPECT_TRUE(restricted.endsWith(u"Installed by copying, their files are placed in the project, and sharing the "
                                  u"project passes them on."_s))
      << restricted.toStdString();
  const QString differing = lineOf(u"These skills carry their own licence, not their source's"_s);
  EXPECT_TRUE(differing.contains(u"skill-creator (Apache-2.0 · LICENSE.txt)"_s)) << review.warnings.toStdString();
  EXPECT_TRUE(differing.contains(u"stats (BSD-3-Clause license)"_s)) << review.warnings.toStdString();
  // skill-creator and stats carry licences that allow redistribution, and mine is the user's own,
  // so none of them may appear among the restricted ones.
  for (const char* apart : {"skill-creator", "stats", "mine"}) {
    EXPECT_FALSE(restricted.contains(QString::fromUtf8(apart))) << apart;
  }
  EXPECT_FALSE(differing.contains(u"docx"_s)) << "said once, in the stronger line";
  // This looks for the bare letters in all the warnings, so a new warning with a word such as
  // "determine" would make it fail.
  EXPECT_FALSE(review.warnings.contains(u"mine"_s)) << "the user's own skills are no one else's to license";
  EXPECT_FALSE(review.information.contains(u"mine"_s)) << review.information.toStdString();

  // The same skills installed by links: the line says what is true of links, not of copies.
  model->cancelPreparedPlan();
  // The first plan is dropped and a new one prepared, since the method belongs to the plan and not
  // only to how it is shown.
  model->setSkillInstallMethod(SkillInstallMethod::symlink);
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  const PlanReview linked = PlanReview::of(model->preparedPlan(), homes.paths(), Date{});
  // filter keeps the lines with these words, and value(0) gives an empty string instead of failing
  // when there are none.
  const QString linkedLine = linked.warnings.split(u'\n').filter(u"do not allow redistribution: "_s).value(0);
  EXPECT_TRUE(linkedLine.contains(u"docx (Proprietary. LICENSE.txt has complete terms)"_s)) << linkedLine.toStdString();
  EXPECT_TRUE(linkedLine.contains(u"bare (no licence found)"_s)) << linkedLine.toStdString();
  // Starting with the closing bracket checks that the advice follows straight after the last skill
  // named.
  EXPECT_TRUE(linkedLine.endsWith(u"). Installed by links, none of their files are copied into the project: it "
                                  u"holds only links to pinned versions in ~/.ombrel on this computer. Do not pass "
                                  u"their files on to others."_s))
      << linkedLine.toStdString();
  EXPECT_FALSE(linked.warnings.contains(u"copying"_s)) << linked.warnings.toStdString();
}

// A collection under MIT whose skills carry texts that grant nothing (permission withheld, internal use only,
// a copyright notice alone) and grants with a condition (PolyForm Noncommercial, MIT under the Commons
// Clause, a Business Source License without its title), and a header pointing to an ISC file: the source page
// counts those not to be passed on, and a copy plan names each with what its text grants.
TEST_F(ModelLicences, WhatATextGrantsIsWhatThePageCountsAndThePlanSays) {
  const fs::path folder = homes.temp / "conditions";
  testing::writeFile(folder / "LICENSE", kMit);
  // Each row is a name, an extra header line and a licence text, and an empty text means that no
  // file is written. Three rows allow no redistribution (withheld, internal, notice), three set a
  // condition (polyform, commons, busl), and isc is free of both. The commons row ends with the
  // whole of kMit, so two licences have to be recognised in one file.
  const std::vector<std::tuple<std::string, std::string, std::string>> skills = {
      {"withheld", "",
       "Copyright (c) 2025 Northwind Quill Ltd.\n\nPermission is NOT granted to any person obtaining a copy "
       "of this "
       "skill to use, copy, modify or distribute it without a written agreement with Northwind Quill Ltd.\n"},
      {"internal", "license: Internal use only\n", ""},
      {"notice", "", "Copyright (c) 2025 Northwind Quill Ltd.\n"},
      {"polyform", "",
       "# PolyForm Noncommercial License 1.0.0\n\n## Noncommercial Purposes\n\nAny noncommercial purpose is "
       "a "
       "permitted purpose.\n"},
      {"commons", "",
       "\"Commons Clause\" License Condition v1.0\n\nWithout limiting other conditions in the License, the "
       "License "
       "does not grant to you, the right to Sell the Software.\n\nLicense: MIT\n\n" +
           std::string(kMit)},
      {"busl", "",
       "Change License: Apache License, Version 2.0\n\nThe Licensor hereby grants you the right to copy, "
       "modify, "
       "create derivative works, redistribute, and make non-production use of the Licensed Work.\n"},
      {"isc", "license: SEE LICENSE IN LICENSE.md\n",
       "ISC License\n\nPermission to use, copy, modify, and/or distribute this software for any purpose with "
       "or "
       "without fee is hereby granted.\n"},
  };
  for (const auto& [name, header, text] : skills) {
    testing::writeFile(folder / "skills" / name / "SKILL.md", document(name, header));
    if (!text.empty()) {
      // The isc header points to LICENSE.md, so its text must be saved under that name; the others
      // use the plain one.
      testing::writeFile(folder / "skills" / name / (name == "isc" ? "LICENSE.md" : "LICENSE"), text);
    }
  }
  const SourcePreviewRecord record = preview(folder);
  const AppModel::SourceLicenses licences = model->sourceLicenses(record);
  // Only the end of the verdict is compared. All 7 skills carry a licence, and 3 of them are
  // withheld, internal and notice; a condition such as "no sale" does not add to that count.
  EXPECT_TRUE(
      english(licences.verdict)
          .endsWith(u"of the skills carrying their own licence (7), those whose licence does not allow "
                    u"redistribution: 3"_s))
      << english(licences.verdict).toStdString();
  // The text uses words close to the MIT grant, "to any person obtaining a copy", but with NOT
  // before "granted"; it must not be taken for a permission.
  EXPECT_EQ(english(licences.candidates.at("skills/withheld")),
            u"Own licence: Proprietary · LICENSE (does not allow redistribution)"_s);
  // The licence comes from the header alone, so the header's own words are shown and no file name
  // follows.
  EXPECT_EQ(english(licences.candidates.at("skills/internal")),
            u"Own licence: Internal use only (does not allow redistribution)"_s);
  EXPECT_EQ(english(licences.candidates.at("skills/notice")),
            u"Own licence: Proprietary · LICENSE (does not allow redistribution)"_s);
  EXPECT_EQ(english(licences.candidates.at("skills/polyform")),
            u"Own licence: PolyForm-Noncommercial-1.0.0 · LICENSE (non-commercial use only)"_s);
  EXPECT_EQ(english(licences.candidates.at("skills/commons")),
            u"Own licence: MIT + Commons Clause · LICENSE (no sale)"_s);
  // The file has no title, so the name must be recognised from the wording of the grant.
  EXPECT_EQ(english(licences.candidates.at("skills/busl")),
            u"Own licence: BUSL-1.1 · LICENSE (non-production use only)"_s);
  // ISC sets no condition that needs a warning; the note only says that it differs from the MIT
  // root.
  EXPECT_EQ(english(licences.candidates.at("skills/isc")),
            u"Own licence: ISC · LICENSE.md (not the repository's)"_s);
  // The short "no sale" of the source page becomes a full clause when it describes a single skill.
  EXPECT_EQ(english(model->skillLicense(librarySkill("commons"))),
            u"MIT + Commons Clause · LICENSE (the skill's own licence, which does not allow selling it)"_s);
  EXPECT_EQ(english(model->skillLicense(librarySkill("busl"))),
            u"BUSL-1.1 · LICENSE (the skill's own licence, for non-production use only)"_s);

  fs::create_directories(homes.temp / "projects/beta");
  ASSERT_TRUE(model->registerProject(homes.temp / "projects/beta"));
  for (const auto& [name, header, text] : skills) model->toggleSkill(librarySkill(name));
  model->setSkillInstallMethod(SkillInstallMethod::copy);
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  // Renders the prepared plan once in the given language and splits it into warnings. The plan
  // itself is not prepared again, so both languages describe the same one.
  const auto lines = [&](AppLanguage language) {
    const testing::ScopedLanguage chosen(language);
    return PlanReview::of(model->preparedPlan(), homes.paths(), Date{}).warnings.split(u'\n');
  };
  // From here to the end of the test this list hides the fixture's english() helper, so calls to
  // the helper have to come earlier.
  const QStringList english = lines(AppLanguage::english);
  const QString restricted = english.filter(u"do not allow redistribution: "_s).value(0);
  for (const char* named : {"withheld (Proprietary · LICENSE)", "internal (Internal use only)",
                            "notice (Proprietary · LICENSE)"}) {
    EXPECT_TRUE(restricted.contains(QString::fromUtf8(named))) << named << ": " << restricted.toStdString();
  }
  // contains on a list compares whole lines. The full sentence has to match, and polyform must be
  // the only skill named in it.
  EXPECT_TRUE(
      english.contains(u"The licences of these skills allow non-commercial use only: polyform "
                       u"(PolyForm-Noncommercial-1.0.0 · LICENSE). Whoever receives them with a project or a "
                       u"configuration may use them only non-commercially too."_s))
      << english.join(u'\n').toStdString();
  EXPECT_TRUE(english.contains(
      u"The licences of these skills do not allow selling them: commons (MIT + Commons Clause "
      u"· LICENSE). Whoever receives them with a project or a configuration may not sell "
      u"them either."_s))
      << english.join(u'\n').toStdString();
  EXPECT_TRUE(
      english.contains(u"The licences of these skills allow non-production use only: busl (BUSL-1.1 · "
                       u"LICENSE). Whoever receives them with a project or a configuration may not use them "
                       u"in production either."_s))
      << english.join(u'\n').toStdString();
  // isc has no condition attached, so it belongs to the milder line about licences that differ
  // from the source's.
  EXPECT_TRUE(
      english.filter(u"own licence, not their source's"_s).value(0).contains(u"isc (ISC · LICENSE.md)"_s))
      << english.join(u'\n').toStdString();
  // The skill names and licence names stay as they are in Chinese; only the sentence around them
  // is translated.
  const QStringList chinese = lines(AppLanguage::chinese);
  EXPECT_TRUE(chinese.contains(
      u"这些技能的许可不允许出售：commons (MIT + Commons Clause · LICENSE)。随项目或配置分享给他人时，"
      u"对方同样不得出售。"_s))
      << chinese.join(u'\n').toStdString();
  EXPECT_TRUE(chinese.contains(
      u"这些技能的许可仅限非生产用途：busl (BUSL-1.1 · LICENSE)。随项目或配置分享给他人时，对方同样"
      u"不得用于生产。"_s))
      << chinese.join(u'\n').toStdString();
}

// A collection under MIT whose skills carry licences that grant no right to pass them on, however they are
// named or saved (PolyForm Internal Use and Strict as texts and identifiers, the author's own LicenseRef-, an MIT
// look-alike, reserving notices in UTF-16 and Latin-1, a capital `License:` key), and conditions said by an SPDX
// expression or past the first 8,192 characters of a text: the page counts each, the plan names each with its
// condition, in both languages.
TEST_F(ModelLicences, LicencesThatGrantNoRightToPassASkillOnAreCountedAndNamedInBothLanguages) {
  // The licence texts come from the fixtures of the core tests, found through the source root set
  // at build time, so these tests need the source tree at hand.
  const fs::path texts = fs::path(LUMARC_SOURCE_ROOT) / "Tests/LumarcCoreTests/Fixtures/licence-texts";
  const auto fixture = [&](const char* name) { return testing::readFile(texts / name); };
  const fs::path folder = homes.temp / "no-passing";
  testing::writeFile(folder / "LICENSE", kMit);
  struct Skill {
    std::string name;
    std::string header;
    std::string file;  // the skill's LICENSE, if any
  };
  // The first nine skills, internal to capital, may not be passed on. The last four, clause to
  // shield, only carry a condition. That gives the 13 and the 9 expected in the verdict. Some
  // pairs test one licence in two forms: internal has the text and internal-id only the
  // identifier. In appended the clause comes after the complete Apache text, so reading only the
  // start of the file would miss it.
  const std::vector<Skill> skills = {
      {"internal", "", fixture("PolyForm-Internal-Use-1.0.0.md")},
      {"internal-id", "license: PolyForm-Internal-Use-1.0.0\n", ""},
      {"own-ref", "license: LicenseRef-Proprietary\n", ""},
      {"look-alike", "", fixture("mit-look-alike-no-redistribution.txt")},
      {"wide", "", fixture("reserving-notice.utf16le-bom.txt")},
      {"wide-be", "", fixture("reserving-notice.utf16be.txt")},
      {"latin", "", fixture("reserving-notice.latin1.txt")},
      {"strict", "", fixture("PolyForm-Strict-1.0.0.md")},
      {"capital", "License: Proprietary\n", ""},
      {"clause", "license: Apache-2.0 WITH Commons-Clause-1.0\n", ""},
      {"appended", "", fixture("Apache-2.0") + "\n" + fixture("Commons-Clause-1.0")},
      {"small", "license: PolyForm-Small-Business-1.0.0\n", ""},
      {"shield", "license: PolyForm-Shield-1.0.0\n", ""},
  };
  for (const Skill& skill : skills) {
    testing::writeFile(folder / "skills" / skill.name / "SKILL.md", document(skill.name, skill.header));
    // Skills described by their header alone get no licence file, so the result can only come from
    // that header.
    if (!skill.file.empty()) testing::writeFile(folder / "skills" / skill.name / "LICENSE", skill.file);
  }
  const SourcePreviewRecord record = preview(folder);
  const AppModel::SourceLicenses licences = model->sourceLicenses(record);
  EXPECT_TRUE(english(licences.verdict)
                  .endsWith(u"of the skills carrying their own licence (13), those whose licence does not allow "
                            u"redistribution: 9"_s))
      << english(licences.verdict).toStdString();
  {
    // The Chinese sentence must carry the same two numbers, 13 and 9.
    const testing::ScopedLanguage chosen(AppLanguage::chinese);
    EXPECT_TRUE(L10n::tr(licences.verdict).endsWith(u"带有自己许可的 13 个技能中，有 9 个的许可不允许再分发"_s))
        << L10n::tr(licences.verdict).toStdString();
  }
  // The skill field is the path inside the collection, which is the key of the candidates map, not
  // the bare name.
  struct Line {
    const char* skill;
    QString english;
    QString chinese;
  };
  // Ten of the 13 skills are listed; internal-id, wide and wide-be are checked only in the plan's
  // line below. For own-ref the identifier stands before the explanation in English and after it
  // in Chinese. appended is named by the clause alone, unlike a short MIT text with the same
  // clause, which is shown with both names.
  const std::vector<Line> lines = {
      {"skills/internal", u"Own licence: PolyForm-Internal-Use-1.0.0 · LICENSE (does not allow redistribution)"_s,
       u"自带许可：PolyForm-Internal-Use-1.0.0 · LICENSE（不允许再分发）"_s},
      {"skills/strict", u"Own licence: PolyForm-Strict-1.0.0 · LICENSE (does not allow redistribution)"_s,
       u"自带许可：PolyForm-Strict-1.0.0 · LICENSE（不允许再分发）"_s},
      {"skills/own-ref",
       u"Own licence: LicenseRef-Proprietary (the author's own licence, which SPDX does not define; its terms were "
       u"not found) (does not allow redistribution)"_s,
       u"自带许可：作者自定的许可（SPDX 未定义），未找到其条款：LicenseRef-Proprietary（不允许再分发）"_s},
      {"skills/look-alike", u"Own licence: Proprietary · LICENSE (does not allow redistribution)"_s,
       u"自带许可：Proprietary · LICENSE（不允许再分发）"_s},
      {"skills/latin", u"Own licence: Proprietary · LICENSE (does not allow redistribution)"_s,
       u"自带许可：Proprietary · LICENSE（不允许再分发）"_s},
      {"skills/capital", u"Own licence: Proprietary (does not allow redistribution)"_s,
       u"自带许可：Proprietary（不允许再分发）"_s},
      {"skills/clause", u"Own licence: Apache-2.0 WITH Commons-Clause-1.0 (no sale)"_s,
       u"自带许可：Apache-2.0 WITH Commons-Clause-1.0（不允许出售）"_s},
      {"skills/appended", u"Own licence: Commons Clause · LICENSE (no sale)"_s,
       u"自带许可：Commons Clause · LICENSE（不允许出售）"_s},
      {"skills/small", u"Own licence: PolyForm-Small-Business-1.0.0 (small businesses only)"_s,
       u"自带许可：PolyForm-Small-Business-1.0.0（仅限小型企业使用）"_s},
      {"skills/shield", u"Own licence: PolyForm-Shield-1.0.0 (no competing product)"_s,
       u"自带许可：PolyForm-Shield-1.0.0（不允许用于与之竞争的产品）"_s},
  };
  for (const Line& line : lines) {
    // Adds the skill's path to a failure message, as all rows share the same two checks.
    SCOPED_TRACE(line.skill);
    EXPECT_EQ(english(licences.candidates.at(line.skill)), line.english);
    // Set after the English check and ended with each pass of the loop.
    const testing::ScopedLanguage chosen(AppLanguage::chinese);
    EXPECT_EQ(L10n::tr(licences.candidates.at(line.skill)), line.chinese);
  }
  EXPECT_EQ(english(model->skillLicense(librarySkill("small"))),
            u"PolyForm-Small-Business-1.0.0 (the skill's own licence, for small businesses only)"_s);
  EXPECT_EQ(english(model->skillLicense(librarySkill("shield"))),
            u"PolyForm-Shield-1.0.0 (the skill's own licence, which does not allow a product that competes with it)"_s);
  {
    const testing::ScopedLanguage chosen(AppLanguage::chinese);
    // skillLicense gives an optional, which is unwrapped here because the translation is called
    // directly and not through english().
    EXPECT_EQ(L10n::tr(*model->skillLicense(librarySkill("strict"))),
              u"PolyForm-Strict-1.0.0 · LICENSE（技能自带的许可，不允许再分发）"_s);
  }

  fs::create_directories(homes.temp / "projects/gamma");
  ASSERT_TRUE(model->registerProject(homes.temp / "projects/gamma"));
  // Every skill goes into one plan, so each of the lines below must sort them correctly by
  // condition.
  for (const Skill& skill : skills) model->toggleSkill(librarySkill(skill.name));
  model->setSkillInstallMethod(SkillInstallMethod::copy);
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value()) << model->actionMessage().key().toStdString();
  // As the language is chosen around each review, one prepared plan serves for both sets of
  // warnings.
  const auto warnings = [&](AppLanguage language) {
    const testing::ScopedLanguage chosen(language);
    return PlanReview::of(model->preparedPlan(), homes.paths(), Date{}).warnings.split(u'\n');
  };
  // This list takes the name of the english() helper for the rest of the test.
  const QStringList english = warnings(AppLanguage::english);
  const QString restricted = english.filter(u"do not allow redistribution: "_s).value(0);
  // The nine skills counted in the verdict, each with its licence. The bracket after the name
  // keeps near names apart: "wide (" does not match "wide-be (", nor "internal (" the entry for
  // internal-id. The entry for own-ref has brackets inside its own, as its licence name includes
  // an explanation.
  for (const char* named :
       {"internal (PolyForm-Internal-Use-1.0.0 · LICENSE)", "internal-id (PolyForm-Internal-Use-1.0.0)",
        "own-ref (LicenseRef-Proprietary (the author's own licence, which SPDX does not define; its terms were not "
        "found))",
        "look-alike (Proprietary · LICENSE)", "wide (Proprietary · LICENSE)", "wide-be (Proprietary · LICENSE)",
        "latin (Proprietary · LICENSE)", "strict (PolyForm-Strict-1.0.0 · LICENSE)", "capital (Proprietary)"}) {
    EXPECT_TRUE(restricted.contains(QString::fromUtf8(named))) << named << ": " << restricted.toStdString();
  }
  for (const char* passable : {"clause", "appended", "small", "shield"}) {
    // The space and bracket are added so that only a list entry counts, not a word like "small" in
    // the sentence itself.
    EXPECT_FALSE(restricted.contains(QString::fromUtf8(passable) + u" ("_s)) << passable;
  }
  // Two skills with the same condition share one sentence. They are named in the order of the
  // table, clause before appended, although one has the condition in its header and the other in
  // its file.
  EXPECT_TRUE(english.contains(
      u"The licences of these skills do not allow selling them: clause (Apache-2.0 WITH Commons-Clause-1.0), appended "
      u"(Commons Clause · LICENSE). Whoever receives them with a project or a configuration may not sell them "
      u"either."_s))
      << english.join(u'\n').toStdString();
  EXPECT_TRUE(english.contains(
      u"The licences of these skills allow use by small businesses only: small (PolyForm-Small-Business-1.0.0). "
      u"Whoever receives them with a project or a configuration may use them only in a small business too."_s))
      << english.join(u'\n').toStdString();
  EXPECT_TRUE(english.contains(
      u"The licences of these skills do not allow providing a product that competes with them: shield "
      u"(PolyForm-Shield-1.0.0). Whoever receives them with a project or a configuration may not use them for a "
      u"competing product either."_s))
      << english.join(u'\n').toStdString();
  const QStringList chinese = warnings(AppLanguage::chinese);
  // This line names nine skills, so only the part for own-ref is looked for, as its explanation is
  // the one that needs translating.
  EXPECT_TRUE(chinese.filter(u"的许可不允许再分发："_s)
                  .value(0)
                  .contains(u"own-ref (作者自定的许可（SPDX 未定义），未找到其条款：LicenseRef-Proprietary)"_s))
      << chinese.join(u'\n').toStdString();
  EXPECT_TRUE(chinese.contains(
      u"这些技能的许可不允许出售：clause (Apache-2.0 WITH Commons-Clause-1.0), appended (Commons Clause · LICENSE)。"
      u"随项目或配置分享给他人时，对方同样不得出售。"_s))
      << chinese.join(u'\n').toStdString();
  // The remaining Chinese lines are compared whole, like their English counterparts, so both the
  // condition and the advice to those who receive the skills are checked.
  EXPECT_TRUE(chinese.contains(
      u"这些技能的许可仅限小型企业使用：small (PolyForm-Small-Business-1.0.0)。随项目或配置分享给他人时，对方同样只有在"
      u"小型企业中才能使用。"_s))
      << chinese.join(u'\n').toStdString();
  EXPECT_TRUE(chinese.contains(
      u"这些技能的许可不允许用于与之竞争的产品：shield (PolyForm-Shield-1.0.0)。随项目或配置分享给他人时，对方同样不得"
      u"用于竞争产品。"_s))
      << chinese.join(u'\n').toStdString();
}

// The planner's note on each such skill is said once, naming every skill with its licence.
TEST(PlanLicenceNotes, SkillsWhoseOwnLicenceDiffersAreNamedInOneOrangeLine) {
  // Fills the place of a long source id, so that the last check can tell whether any of it reaches
  // the user.
  const std::string hex(64, 'a');
  StoredDeploymentPlan stored;
  stored.plan.id = Uuid::random();
  stored.plan.projectPath = "/work/project";
  // The planner's notes are stored as Chinese sentences that begin with a skill's full id. The
  // review has to take the last part of the id as the name: "source-…/0123456789ab/docx" becomes
  // docx. The licence runs up to the Chinese full stop, so the ordinary full stop inside
  // "Proprietary. LICENSE.txt has complete terms" must not cut it short. The first note is about
  // review status and is not a licence note.
  stored.plan.warnings = {
      "source-" + hex + "/0123456789ab/docx 仍处于 snapshotted；许可审查为 required。",
      "source-" + hex + "/0123456789ab/docx 自带许可，与来源的许可不同：Proprietary. LICENSE.txt has complete terms。",
      "source-" + hex + "/ba9876543210/linear 自带许可，与来源的许可不同：Apache-2.0 · LICENSE.txt。",
  };
  const testing::ScopedLanguage english(AppLanguage::english);
  const PlanReview review = PlanReview::of(stored, LumarcRuntimePaths("/data"), Date{});
  // Two stored notes become one sentence, with the skills in the order of the notes, even though
  // the middle parts of their ids differ.
  EXPECT_TRUE(review.warnings.contains(
      u"These skills carry their own licence, not their source's; use each under its own: docx (Proprietary. "
      u"LICENSE.txt has complete terms), linear (Apache-2.0 · LICENSE.txt)."_s))
      << review.warnings.toStdString();
  EXPECT_FALSE(review.warnings.contains(QString::fromStdString(hex))) << "skills are named, not their ids";
}

}  // namespace
}  // namespace lumarc
