// The editor drafts of presets and templates: what a draft starts from, what it gives back, and when two
// drafts count as the same.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <string>

#include "LumarcApp/Model/Editors/PresetEditorDraft.hpp"
#include "LumarcApp/Model/Editors/TemplateEditorDraft.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::ScopedLanguage;

// The skills are listed out of order, so a draft or record that sorts them gives a visibly
// different sequence. Plugin and server are filled in to show that both pass through a draft
// unchanged.
PresetRecord builtIn() {
  return PresetRecord("personal-base", "个人基础", "中文协作约定，适合作为任何项目的起点。", 3, {"z", "a"},
                      {"base-zh"}, {PresetPluginReference(MCPHost::codex, "p", "P", std::string(64, 'a'), "rev",
                                                          PluginLifecycleScope::user)},
                      {{"srv", MCPHost::codex, MCPConfigurationScope::user, "stdio", "/bin/srv", {"-v"}, {"KEY"}}},
                      "builtin");
}

// Anchors the pattern at both ends, so an identifier with extra characters does not pass. A
// pattern with a top-level alternation would need its own group, as the anchors would otherwise
// bind to its outer branches.
bool matches(const std::string& text, const QString& pattern) {
  return QRegularExpression(u"^"_s + pattern + u"$"_s).match(QString::fromStdString(text)).hasMatch();
}

TEST(PresetEditorDraft, NewAndDuplicateDraftsGetFreshUpperCaseIdentifiers) {
  const QString upper = u"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"_s;
  const PresetEditorDraft first;
  // Asking for a duplicate of nothing gives a new draft as well, with an identifier of its own.
  const PresetEditorDraft second(std::nullopt, true);
  EXPECT_TRUE(matches(first.id, upper)) << first.id;
  EXPECT_NE(first.id, second.id);
  EXPECT_TRUE(first.name.empty() && first.skills.empty() && first.plugins.empty());

  // Set before the copy is made, because the texts are translated when the draft is constructed.
  const ScopedLanguage english(AppLanguage::english);
  const PresetEditorDraft copy(builtIn(), true);
  EXPECT_TRUE(matches(copy.id, upper));
  // The name is emptied while the description is kept in translation. Choices and components are
  // carried over as they are.
  EXPECT_EQ(copy.name, "") << "a duplicate is named anew";
  EXPECT_NE(copy.description, builtIn().description) << "translated for copies as well";
  // The record lists z before a, but a draft holds its choices as a set, so the order given is
  // lost here.
  EXPECT_EQ(copy.skills, (std::set<std::string>{"a", "z"}));
  EXPECT_EQ(copy.instructions, std::set<std::string>{"base-zh"});
  EXPECT_EQ(copy.plugins, builtIn().plugins);
  EXPECT_EQ(copy.mcpServers, builtIn().mcpServers);
}

TEST(PresetEditorDraft, ShowsBuiltInTextsTranslatedAndTheUsersAsStored) {
  const ScopedLanguage english(AppLanguage::english);
  // Editing keeps the record's identifier, unlike duplicating, so saving refers to the same
  // preset.
  const PresetEditorDraft edited(builtIn(), false);
  EXPECT_EQ(edited.id, "personal-base");
  EXPECT_EQ(edited.name, "Personal base") << "the English table's entry";

  // Differs from the built-in record in its status alone. Its name still has an entry in the
  // English table, so the unchanged text shows that the status decides and not the wording.
  PresetRecord local = builtIn();
  local.status = "local";
  const PresetEditorDraft own(local, false);
  EXPECT_EQ(own.name, "个人基础");
  EXPECT_EQ(own.description, local.description);
}

TEST(PresetEditorDraft, RecordSortsChoicesAndIsAlwaysALocalFirstRevision) {
  PresetEditorDraft draft(builtIn(), false);
  // Sorting goes by character code and ignores the language: B is 66, a is 97 and b is 98, so the
  // record lists B, a, b.
  draft.skills = {"b", "B", "a"};
  draft.name = "  padded  ";
  // The draft came from a built-in preset, yet the record has local status and revision 1: neither
  // is taken over from the source.
  const PresetRecord record = draft.record();
  EXPECT_EQ(record.skills, (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_EQ(record.instructionFragments, std::vector<std::string>{"base-zh"});
  EXPECT_EQ(record.name, "  padded  ") << "the store trims";
  EXPECT_EQ(record.revision, 1);
  EXPECT_EQ(record.status, "local");
  EXPECT_EQ(record.schemaVersion, 2);
  EXPECT_EQ(record.mergePolicy, "explicit-selection");
  EXPECT_EQ(record.plugins, builtIn().plugins);
}

TEST(PresetEditorDraft, EqualityTakesChoicesAsSetsAndComponentsInOrder) {
  PresetEditorDraft left(builtIn(), false);
  PresetEditorDraft right = left;
  // Both sets are emptied and filled with the same three names in different orders, so equality
  // must not depend on the order of choosing.
  left.skills = {};
  right.skills = {};
  for (const char* id : {"c", "a", "b"}) left.skills.insert(id);
  for (const char* id : {"a", "b", "c"}) right.skills.insert(id);
  EXPECT_EQ(left, right);

  const PresetPluginReference other(MCPHost::claudeCode, "q", "Q", std::string(64, 'b'), std::nullopt,
                                    PluginLifecycleScope::project);
  // The braced list copies the front element before the assignment replaces the vector, so reading
  // from the vector being assigned works. The two sides end up with the same plugins in opposite
  // order, and that alone makes the drafts unequal.
  left.plugins = {left.plugins.front(), other};
  right.plugins = {other, right.plugins.front()};
  EXPECT_NE(left, right);
}

TEST(TemplateEditorDraft, StartsEmptyWithALowerCaseIdentifierOrFromTheRecord) {
  // A template's identifier uses lower-case hexadecimal digits, where a preset's uses upper case.
  const TemplateEditorDraft fresh;
  EXPECT_TRUE(matches(fresh.id, u"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"_s)) << fresh.id;
  EXPECT_NE(fresh.id, TemplateEditorDraft().id);
  EXPECT_FALSE(fresh.isEditing);

  // Holds a no-break space, a line separator, a tab, a trailing space and a CRLF, so any trimming,
  // whitespace clean-up or newline conversion would change it.
  const std::string body = "规则\u00a0一\u2028二\t \r\n";
  const TemplateRecord builtInRecord{"base-zh", "中文协作", body, "把协作约定放进每个项目的受管块。", false};
  // The same texts as the built-in record with just the local flag turned on, so any difference
  // between the two drafts comes from that flag.
  TemplateRecord own = builtInRecord;
  own.isLocal = true;
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    // Lives for one pass, and both drafts are made while it is in force.
    const ScopedLanguage chosen(language);
    const TemplateEditorDraft fromBuiltIn(builtInRecord);
    EXPECT_TRUE(fromBuiltIn.isEditing);
    EXPECT_EQ(fromBuiltIn.body, body) << "never translated, byte for byte";
    const TemplateEditorDraft fromOwn(own);
    EXPECT_EQ(fromOwn.purpose, own.purpose) << "the user's purpose stays as written";
    EXPECT_EQ(fromOwn.title, own.title);
    if (language == AppLanguage::chinese) {
      // Even in Chinese the built-in purpose shown is not the stored one: a display text replaces
      // it. The English branch therefore checks that neither the Chinese display text nor the
      // stored title remains.
      EXPECT_EQ(fromBuiltIn.purpose, "把协作规则用于项目，只更新鸾匣维护的部分。");
    } else {
      EXPECT_EQ(fromBuiltIn.title, "Chinese collaboration");
      EXPECT_NE(fromBuiltIn.purpose, "把协作规则用于项目，只更新鸾匣维护的部分。");
    }
  }
}

}  // namespace
}  // namespace lumarc
