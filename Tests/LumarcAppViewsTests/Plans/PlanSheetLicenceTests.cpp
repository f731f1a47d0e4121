// A project plan with a skill whose licence does not let it be passed on, installed by copying and by links:
// the orange line says what is true of the install method shown (a copy puts the files in the project; a link
// puts only a link into the user's own data folder there), in view before approving. Both languages, both
// window sizes, both appearances; pictured. A skill whose licence reserves its rights and names the MIT
// License only for the parts it bundles is such a skill.

#include <gtest/gtest.h>

#include <QTest>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Plans/PlanSheetViewing.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// A personal skill that reserves all rights in its header.
void saveProprietarySkill(const testing::ModelHomes& homes) {
  std::string document = testing::skillDocument("docx");
  document.insert(document.find("\n---\n"), "\nlicense: Proprietary. LICENSE.txt has complete terms");
  SkillLibraryStore(homes.paths().libraryRoot()).save(SkillEditorDraft("docx", document, std::nullopt), std::nullopt);
}

// The sheet's orange note that names the skills that may not be passed on; none when it shows none.
const SymbolLabel* restrictedNote(const PlanSheet& sheet) {
  for (const SymbolLabel* label : sheet.findChildren<SymbolLabel*>(u"plan.note"_s)) {
    if (label->textLabel().text().contains(u"docx"_s)) return label;
  }
  return nullptr;
}

TEST(PlanSheetLicence, TheNoteOnASkillThatMayNotBePassedOnIsTrueOfTheInstallMethod) {
  struct Method {
    SkillInstallMethod method;
    const char* tag;
    QString sentence;
  };
  const Method methods[] = {
      {SkillInstallMethod::copy, "copy",
       u"这些技能的许可不允许再分发：%@。以复制方式安装会把它们的文件放进项目，随项目分享即是再分发。"_s},
      {SkillInstallMethod::symlink, "link",
       u"这些技能的许可不允许再分发：%@。以软链接方式安装，技能的文件不会复制进项目：项目中只有指向你本机 "
       u"~/.ombrel 中固定版本的链接。请勿把这些技能的文件另行分享给他人。"_s},
  };
  for (const Method& method : methods) {
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      for (const QSize windowSize : testing::kWindowSizes) {
        const testing::ScopedLanguage chosen(language);
        const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
        SCOPED_TRACE(std::string(method.tag) + " " + languageName.toStdString() + " at " +
                     std::to_string(windowSize.width()));
        testing::ProjectsWindowRig rig({}, saveProprietarySkill);
        rig.preferences().setLanguage(language);
        rig.window().resize(windowSize);
        rig.nextFolder(rig.folder("alpha"));
        rig.click(u"projects.addProject"_s);
        rig.model().setSkillInstallMethod(method.method);
        for (const SkillEntry& entry : rig.model().snapshot().catalog.entries) {
          if (entry.slug == "docx") rig.model().toggleSkill(entry);
        }
        rig.click(u"projects.previewChanges"_s);
        PlanSheet* sheet = rig.sheet();
        ASSERT_NE(sheet, nullptr);
        testing::settleLayouts();

        const SymbolLabel* note = restrictedNote(*sheet);
        ASSERT_NE(note, nullptr) << "the skill is named in an orange line";
        EXPECT_EQ(note->textLabel().text(), L10n::tr(LocalizedText(
                                    method.sentence, {u"personal/docx (Proprietary. LICENSE.txt has complete terms)"_s})));
        EXPECT_EQ(testing::notInView(*note, *sheet), "");
        testing::saveScreenshots(*sheet,
                                 u"plan-sheet-licence-%1-%2-%3"_s.arg(QLatin1String(method.tag), languageName)
                                     .arg(windowSize.width()),
                                 sheet->size());
        // Every line of the plan opened, the licence's among them: whole, and the orange line still in view.
        if (const auto* more = sheet->findChild<DisclosureGroup*>(u"plan.notes.more"_s)) {
          QTest::mouseClick(more->header(), Qt::LeftButton);
          testing::settleLayouts();
          EXPECT_EQ(testing::notInView(*note, *sheet), "");
        }
        const QString unfolded = u"plan-sheet-licence-%1-%2-%3-unfolded"_s.arg(QLatin1String(method.tag), languageName)
                                     .arg(windowSize.width());
        testing::saveScreenshots(*sheet, unfolded, sheet->size());
        testing::expectTextWhole(*sheet, unfolded);
      }
    }
  }
}

// A personal skill whose LICENSE.txt reserves all rights for the skill and later, in a notice about the parts
// it bundles, names the MIT License: the MIT grant is the bundled parts', not the skill's.
constexpr const char* kReservedWithBundledMit =
    "Copyright (c) 2026 Northwind Tools Ltd. All rights reserved.\n\n"
    "You may use this skill on your own computer. You may not redistribute, sublicense or share it, in "
    "whole or in part, without written permission.\n\n"
    "Notices\n\nThis skill bundles third-party components licensed under the MIT License: scripts/vendor/"
    "markdown.js and scripts/vendor/table.js. Permission is hereby granted, free of charge, to any person "
    "obtaining a copy of those components ...\n";

// The same terms granting MIT for named parts without a word of third parties: "Portions of scripts/ are …
// licensed under the MIT License: Permission is hereby granted …".
constexpr const char* kReservedWithMitPortions =
    "Copyright (c) 2026 Northwind Tools Ltd. All rights reserved.\n\n"
    "You may use this skill on your own computer. You may not redistribute, sublicense or share it, in "
    "whole or in part, without written permission.\n\n"
    "Portions of scripts/ are adapted from tablekit and licensed under the MIT License:\n\nPermission is "
    "hereby granted, free of charge, to any person obtaining a copy of this software and associated "
    "documentation files ...\n";

// Saved into the library as a copy of a folder on disk, so that its LICENSE.txt is part of the package.
void saveSkillWithLicence(const testing::ModelHomes& homes, const char* licence) {
  const std::filesystem::path folder = homes.temp / "downloads";
  testing::writeFile(folder / "bundler/SKILL.md", testing::skillDocument("bundler"));
  testing::writeFile(folder / "bundler/LICENSE.txt", licence);
  SkillEntry original;
  original.id = "downloads/bundler";
  original.slug = "bundler";
  original.sourceId = "downloads";
  original.path = "bundler";
  original.contentHash = SkillAssetCopier::analyze(folder / "bundler", FileManager()).contentHash;
  original.integrity = "snapshotted";
  original.licenseReview = "required";
  SkillLibraryStore(homes.paths().libraryRoot())
      .save(SkillEditorDraft("bundler", testing::skillDocument("bundler"), original), folder);
}

TEST(PlanSheetLicence, ASkillNamingMitOnlyForSomeOfItsPartsIsNotPassedOnByACopy) {
  struct Terms {
    const char* text;
    QString picture;
  };
  for (const Terms& terms :
       {Terms{kReservedWithBundledMit, u"third-party"_s}, Terms{kReservedWithMitPortions, u"mit-parts"_s}})
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      for (const QSize windowSize : testing::kWindowSizes) {
        const testing::ScopedLanguage chosen(language);
        const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
        SCOPED_TRACE(terms.picture.toStdString() + " " + languageName.toStdString() + " at " +
                     std::to_string(windowSize.width()));
        testing::ProjectsWindowRig rig(
            {}, [&](const testing::ModelHomes& homes) { saveSkillWithLicence(homes, terms.text); });
        rig.preferences().setLanguage(language);
        rig.window().resize(windowSize);
        rig.nextFolder(rig.folder("alpha"));
        rig.click(u"projects.addProject"_s);
        rig.model().setSkillInstallMethod(SkillInstallMethod::copy);
        for (const SkillEntry& entry : rig.model().snapshot().catalog.entries) {
          if (entry.slug == "bundler") rig.model().toggleSkill(entry);
        }
        rig.click(u"projects.previewChanges"_s);
        PlanSheet* sheet = rig.sheet();
        ASSERT_NE(sheet, nullptr) << L10n::tr(rig.model().actionMessage()).toStdString();
        testing::settleLayouts();

        const SymbolLabel* note = nullptr;
        for (const SymbolLabel* label : sheet->findChildren<SymbolLabel*>(u"plan.note"_s)) {
          if (label->textLabel().text().contains(u"bundler"_s)) note = label;
        }
        ASSERT_NE(note, nullptr) << "the skill is named in an orange line";
        EXPECT_EQ(note->textLabel().color(), SystemColor::orange);
        EXPECT_EQ(
            note->textLabel().text(),
            L10n::tr(LocalizedText(
                u"这些技能的许可不允许再分发：%@。以复制方式安装会把它们的文件放进项目，随项目分享即是再分发。"_s,
                {u"personal/bundler (Proprietary · LICENSE.txt)"_s})));
        EXPECT_EQ(testing::notInView(*note, *sheet), "");
        // Nothing on the sheet calls the skill MIT-licensed.
        for (const TokenLabel* label : sheet->findChildren<TokenLabel*>()) {
          EXPECT_FALSE(label->text().contains(u"MIT"_s)) << label->text().toStdString();
        }
        testing::saveScreenshots(
            *sheet, u"plan-sheet-licence-%1-%2-%3"_s.arg(terms.picture, languageName).arg(windowSize.width()),
            sheet->size());
      }
    }
}

}  // namespace
}  // namespace lumarc
