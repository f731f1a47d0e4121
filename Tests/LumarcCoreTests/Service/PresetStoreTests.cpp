/*
 * Checks how presets are listed, validated and saved in presets.json under a data root. Saving
 * validates the preset, merges the stored records with the built-ins passed in, refuses a name
 * clash, sets the revision and writes the list back. The tests mostly build a new store for each
 * call, so whatever one call leaves for the next has to go through the file. Several put raw bytes
 * there first to reach states that saving would not produce, and then check that a refused save
 * leaves those bytes alone.
 */
#include "LumarcCore/Service/PresetStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::thrownBy;
using testing::writeFile;

// Passes the digest check, which wants 64 hex digits; the validation rows below vary the length
// and the characters.
const std::string kDigest(64, 'a');

PresetPluginReference plugin(MCPHost host, const std::string& id, PluginLifecycleScope scope,
                             const std::string& digest = kDigest) {
  return PresetPluginReference(host, id, "Plugin " + id, digest, std::nullopt, scope);
}

// The defaults pass validation as they stand. A Codex server needs user scope, so a caller that
// changes only the host gets a refusal.
MCPConfigurationDraft server(const std::string& name, MCPHost host = MCPHost::claudeCode,
                             MCPConfigurationScope scope = MCPConfigurationScope::project) {
  MCPConfigurationDraft draft;
  draft.name = name;
  draft.host = host;
  draft.scope = scope;
  draft.transport = "stdio";
  draft.commandOrURL = "/usr/local/bin/docs-server";
  return draft;
}

// The default skill matters: a preset without any component is refused, so passing an empty list
// is how a test asks for that case.
PresetRecord preset(const std::string& id, const std::string& name,
                    std::vector<std::string> skills = {"skill-a"}) {
  return PresetRecord(id, name, "", 1, std::move(skills), {}, {}, {}, "draft");
}

// Puts identity, revision and order into one comparison, for example "mine@2" for the second
// revision of mine.
std::vector<std::string> idsOf(const std::vector<PresetRecord>& presets) {
  std::vector<std::string> ids;
  for (const PresetRecord& record : presets) ids.push_back(record.id + "@" + std::to_string(record.revision));
  return ids;
}

class PresetStoreTest : public ::testing::Test {
 protected:
  // Returns a new store on each call, so no test can pass on state held in memory.
  PresetStore store() const { return PresetStore(dataRoot); }
  fs::path file() const { return dataRoot / "presets.json"; }

  testing::TemporaryDirectory temp;
  fs::path dataRoot = temp / "data";
  // The two revisions differ, so an expected value shows which built-in a count started from: 1
  // leads to 2, and 3 leads to 4.
  std::vector<PresetRecord> builtIns = {
      PresetRecord("personal-base", "个人基础", "起点", 1, {}, {"base-zh"}, {}, {}, "builtin"),
      PresetRecord("frontend-workbench", "Frontend Workbench", "界面", 3, {"ui"}, {"ui-craft"}, {}, {},
                   "builtin"),
  };
};

TEST_F(PresetStoreTest, SavingOneIdentifierTwiceCountsRevisionsAndKeepsOneRecord) {
  EXPECT_TRUE(store().list().empty());
  EXPECT_EQ(store().list(builtIns), builtIns);
  // Listing must not create the folder, even when it returns built-ins.
  EXPECT_FALSE(fs::exists(dataRoot));

  PresetRecord mine = preset("mine", "我的预设");
  mine.revision = 41;  // whatever the caller says, the store counts
  EXPECT_EQ(store().save(mine, builtIns).back().revision, 1);
  // The same record, still claiming revision 41, is saved again and becomes revision 2, counted
  // from the stored 1.
  const std::vector<PresetRecord> merged = store().save(mine, builtIns);

  const std::vector<PresetRecord> stored = store().list();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].revision, 2);
  EXPECT_EQ(merged, store().list(builtIns));
  EXPECT_EQ(idsOf(merged), (std::vector<std::string>{"personal-base@1", "frontend-workbench@3", "mine@2"}));
}

TEST_F(PresetStoreTest, WritesTheStoredListAsTheGoldenFileShowsIt) {
  // The id keeps its surrounding spaces while the name loses them, as the checks after the
  // read-back show.
  PresetRecord research(" research ", "  调研优先\n", "\t先读后写 ", 9, {"zeta", "alpha", "Mid"},
                        {"engineering", "base-zh"},
                        {PresetPluginReference(MCPHost::claudeCode, "docs@market", "Docs",
                                               std::string(64, 'F'), "v1/2", PluginLifecycleScope::project),
                         plugin(MCPHost::codex, "lint", PluginLifecycleScope::user)},
                        {}, "draft");
  MCPConfigurationDraft docs = server(" docs ");
  // The spaces, the empty argument and the repeated key make this draft untidy on purpose; the
  // read-back is compared with its normalized form, not with the draft itself.
  docs.args = {" --root ", "", "/srv/docs"};
  docs.envKeys = {"TOKEN", " API_KEY", "TOKEN"};
  research.mcpServers = {docs};
  research.schemaVersion = 7;
  research.mergePolicy = "union";

  store().save(research, builtIns);
  // The caller says revision 1, but the built-in of this id is at 3, so the stored copy becomes 4.
  store().save(PresetRecord("frontend-workbench", "Frontend Workbench", "", 1, {"ui"}, {}, {}, {}, "builtin"),
               builtIns);

  const std::string golden = readFile(fs::path(LUMARC_TEST_FIXTURES_DIR) / "Service" / "presets.json");
  // Compares whole file contents, so key order, indentation and line ends count as well as the
  // values.
  EXPECT_EQ(readFile(file()), golden);
  // The golden file reads back as what was stored.
  const std::vector<PresetRecord> stored = store().list();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].id, " research ");
  EXPECT_EQ(stored[0].name, "调研优先");
  EXPECT_EQ(stored[0].mcpServers, std::vector{docs.normalized()});
  EXPECT_EQ(stored[1].revision, 4);
}

TEST_F(PresetStoreTest, SavedBuiltInsKeepTheirPlaceAndOwnPresetsMoveToTheEnd) {
  store().save(preset("first", "First"), builtIns);
  store().save(preset("second", "Second"), builtIns);
  store().save(preset("personal-base", "个人基础"), builtIns);
  // Saving first again takes its old record out and appends the new one. The stored order goes
  // from first, second, personal-base to second, personal-base, first.
  const std::vector<PresetRecord> merged = store().save(preset("first", "First"), builtIns);

  // In the merged list a saved built-in stays in the built-in's position, and the other presets
  // follow in stored order.
  EXPECT_EQ(idsOf(merged),
            (std::vector<std::string>{"personal-base@2", "frontend-workbench@3", "second@1", "first@2"}));
  // The preset was handed in with the status "draft", so the store sets this value itself.
  EXPECT_EQ(merged[0].status, "local");
  EXPECT_EQ(idsOf(store().list()), (std::vector<std::string>{"second@1", "personal-base@2", "first@2"}));
}

TEST_F(PresetStoreTest, SeveralRecordsOfOneIdentifierAreListedUntilTheNextSave) {
  // Encodes a record directly, because saving would remove the duplicates and choose its own
  // revisions.
  auto record = [](const std::string& id, int revision) {
    PresetRecord value = preset(id, id + " v" + std::to_string(revision));
    value.revision = revision;
    return json::writeCompactSorted(json::encode(value));
  };
  writeFile(file(), "[" + record("twin", 1) + "," + record("personal-base", 5) + "," + record("twin", 2) +
                        "," + record("personal-base", 7) + "]");

  // For a built-in id the last stored record wins, here 7 over 5. Records of other ids are all
  // listed, duplicates included.
  EXPECT_EQ(idsOf(store().list(builtIns)),
            (std::vector<std::string>{"personal-base@7", "frontend-workbench@3", "twin@1", "twin@2"}));

  // The next revision counts from the first record of the merged list.
  const std::vector<PresetRecord> merged = store().save(preset("twin", "Twin"), builtIns);
  // The first twin has revision 1, so the new one is 2; counting from the second twin would have
  // given 3. Both old twins give way to the one new record.
  EXPECT_EQ(idsOf(merged), (std::vector<std::string>{"personal-base@7", "frontend-workbench@3", "twin@2"}));
  // Saving removes only the records of the id being saved, so the two personal-base records both
  // stay in the file.
  EXPECT_EQ(idsOf(store().list()),
            (std::vector<std::string>{"personal-base@5", "personal-base@7", "twin@2"}));
}

TEST_F(PresetStoreTest, RecordsWithoutPluginOrServerListsReadAsEmpty) {
  // This record has neither a plugins nor an mcpServers key; their absence must not make the file
  // count as damaged.
  writeFile(
      file(),
      R"([{"schemaVersion":2,"id":"old","name":"Old","description":"","revision":3,)"
      R"("skills":["s"],"instructionFragments":[],"mergePolicy":"explicit-selection","status":"local"}])");
  const std::vector<PresetRecord> stored = store().list();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0].plugins.empty());
  EXPECT_TRUE(stored[0].mcpServers.empty());
}

TEST_F(PresetStoreTest, ValidationGivesTheFirstProblem) {
  // Three code points in five bytes. Eighty of these are 240 code points and still fit, so the
  // name limit counts characters as a reader sees them.
  const std::string combining = "e\xCC\x81\xCC\xA3";  // ẹ́: one
  // Three emoji held together by two joiners, 18 bytes in all, also count as a single character.
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one
  auto times = [](const std::string& piece, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += piece;
    return result;
  };
  // Starts from a preset that passes and applies one change, so a row's result comes from that
  // change alone.
  auto with = [](auto change) {
    PresetRecord value = preset("p", "Name");
    change(value);
    return value;
  };
  const PresetPluginReference codexUser = plugin(MCPHost::codex, "fmt", PluginLifecycleScope::user);
  const PresetPluginReference codexProject = plugin(MCPHost::codex, "fmt", PluginLifecycleScope::project);
  const PresetPluginReference claudeLocal = plugin(MCPHost::claudeCode, "fmt", PluginLifecycleScope::local);

  const std::string ok = "ok";
  const std::string nameMissing = "请填写预设名称。";
  const std::string nameLong = "预设名称最多 80 个字符。";
  const std::string empty = "至少添加一个技能、插件、MCP 服务或 AGENTS.md 片段。";
  const std::string duplicate = "同一组件不能重复添加，请核对宿主、作用域与名称。";
  const std::string digest = "插件缺少有效的内容指纹，请重新选择本机插件。";
  const std::string codexPlugin = "Codex 插件仅支持用户作用域。";
  const std::string codexServer = "Codex MCP 仅支持用户作用域。";

  struct Case {
    std::string label;
    PresetRecord preset;
    std::string expected;
  };
  // Rows with two problems fix the order of the checks: the name before missing components,
  // duplicates before digests, and digests before scopes. Swapping checks in the store changes
  // which message a user sees first.
  const std::vector<Case> cases = {
      {"plain", preset("p", "Name"), ok},
      {"spaces only", preset("p", " \t\n\xE3\x80\x80"), nameMissing},
      {"80 Chinese", preset("p", times("中", 80)), ok},
      {"81 Chinese", preset("p", times("中", 81)), nameLong},
      {"80 Chinese, spaces around", preset("p", "  " + times("中", 80) + "\n "), ok},
      {"80 with combining marks", preset("p", times(combining, 80)), ok},
      {"81 with combining marks", preset("p", times(combining, 81)), nameLong},
      {"80 emoji sequences", preset("p", times(family, 80)), ok},
      {"81 emoji sequences", preset("p", times(family, 80) + "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), nameLong},
      {"nothing in it", preset("p", "Name", {}), empty},
      {"name before components", preset("p", "", {}), nameMissing},
      {"one fragment is enough", with([](PresetRecord& p) {
         // Drops the default skill, so the fragment is the only component left.
         p.skills = {};
         p.instructionFragments = {"f"};
       }),
       ok},
      {"skill twice", preset("p", "Name", {"a", "b", "a"}), duplicate},
      {"skills differing in spaces", preset("p", "Name", {"a", " a"}), ok},
      {"fragment twice", with([](PresetRecord& p) {
         p.instructionFragments = {"f", "f"};
       }),
       duplicate},
      {"plugin key twice", with([&](PresetRecord& p) {
         p.plugins = {codexUser, codexUser};
       }),
       duplicate},
      {"plugins differing in scope", with([&](PresetRecord& p) {
         // Host and id are equal here; the scope is part of what makes a plugin distinct.
         p.plugins = {plugin(MCPHost::claudeCode, "fmt", PluginLifecycleScope::user), claudeLocal};
       }),
       ok},
      {"servers differing in surrounding spaces", with([](PresetRecord& p) {
         // Server names are compared without surrounding spaces, whereas the skills "a" and " a"
         // above count as different.
         p.mcpServers = {server("docs"), server(" docs\n")};
       }),
       duplicate},
      {"servers differing in host", with([](PresetRecord& p) {
         // Both use user scope, because a Codex server at project scope would be refused for
         // another reason.
         p.mcpServers = {server("docs", MCPHost::codex, MCPConfigurationScope::user),
                         server("docs", MCPHost::claudeCode, MCPConfigurationScope::user)};
       }),
       ok},
      {"duplicate before digest", with([&](PresetRecord& p) {
         p.skills = {"a", "a"};
         // The empty digest is a second problem, which must not be reported ahead of the repeated
         // skill.
         p.plugins = {plugin(MCPHost::codex, "x", PluginLifecycleScope::user, "")};
       }),
       duplicate},
      {"digest of upper-case hex", with([&](PresetRecord& p) {
         p.plugins = {plugin(MCPHost::codex, "x", PluginLifecycleScope::user, std::string(64, 'E'))};
       }),
       ok},
      {"digest of 63 digits", with([&](PresetRecord& p) {
         p.plugins = {plugin(MCPHost::codex, "x", PluginLifecycleScope::user, std::string(63, 'a'))};
       }),
       digest},
      {"digest with a non-hex character", with([&](PresetRecord& p) {
         // The length is right at 64, so only the last character can cause the refusal.
         p.plugins = {plugin(MCPHost::codex, "x", PluginLifecycleScope::user, std::string(63, 'a') + "g")};
       }),
       digest},
      {"every digest before any scope", with([&](PresetRecord& p) {
         // The first plugin has a wrong scope and the second a bad digest, yet the digest is
         // reported. Digests must therefore be checked for the whole list before scopes are looked
         // at.
         p.plugins = {codexProject, plugin(MCPHost::claudeCode, "y", PluginLifecycleScope::user, "abc")};
       }),
       digest},
      {"Codex plugin at project scope", with([&](PresetRecord& p) { p.plugins = {codexProject}; }),
       codexPlugin},
      {"Claude Code plugin at local scope", with([&](PresetRecord& p) { p.plugins = {claudeLocal}; }), ok},
      {"only a Codex project server", with([](PresetRecord& p) {
         // With the skills gone, a scope message instead of the one about missing components shows
         // that a server counts as a component.
         p.skills = {};
         p.mcpServers = {server("docs", MCPHost::codex, MCPConfigurationScope::project)};
       }),
       codexServer},
      {"a server's own problem first", with([](PresetRecord& p) {
         MCPConfigurationDraft broken = server("docs", MCPHost::codex, MCPConfigurationScope::project);
         // The draft now has a blank command and a refused scope; the blank command is reported.
         broken.commandOrURL = " ";
         p.mcpServers = {broken};
       }),
       "请填写启动命令。"},
      {"servers in list order", with([](PresetRecord& p) {
         // The second server's name is a problem too, but the first server's scope is reported, so
         // one server is checked completely before the next.
         MCPConfigurationDraft unnamed = server("bad name!");
         p.mcpServers = {server("docs", MCPHost::codex, MCPConfigurationScope::project), unnamed};
       }),
       codexServer},
  };
  for (const Case& c : cases) {
    // No issue comes back as an empty optional, which is mapped to "ok" so that one column covers
    // both outcomes.
    EXPECT_EQ(PresetStore::validationIssue(c.preset).value_or(ok), c.expected) << c.label;
  }
}

TEST_F(PresetStoreTest, AnInvalidPresetIsRefusedBeforeAnythingIsRead) {
  // Reading this file would give an error of its own, so getting the name error shows that
  // validation ran first.
  writeFile(file(), "not json");
  const PresetStoreError error =
      thrownBy<PresetStoreError>([&] { store().save(preset("p", " "), builtIns); });
  // Compares the whole error, because a damaged file has the same PRESET_INVALID code and differs
  // only in its message.
  EXPECT_EQ(error, PresetStoreError::invalid("请填写预设名称。"));
  EXPECT_EQ(error.code(), "PRESET_INVALID");
  EXPECT_EQ(readFile(file()), "not json");
}

TEST_F(PresetStoreTest, NamesClashCaselesslyWithEveryOtherListedPreset) {
  // The ß folds to ss, so this name clashes with "STRASSE TOOLS" below; lowercasing letter by
  // letter would miss that.
  store().save(preset("mine", "Straße Tools"), builtIns);
  struct Case {
    std::string id;
    std::string name;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"other", "frontend WORKBENCH", false},      // a built-in name in other letter case
      {"other", "  Frontend Workbench\n", false},  // trimmed first
      {"other", "个人基础", false},                // the built-in's name
      {"other", "STRASSE TOOLS", false},           // full case folding
      {"other", "Frontend Workbench 2", true},
      {"frontend-workbench", "FRONTEND WORKBENCH", true},  // its own name, other case
      {"mine", "straße tools", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read again for each row, because an accepted row changes the file that later rows start
    // from.
    const std::string before = readFile(file());
    const std::string outcome = testing::outcomeOf([&] { store().save(preset(c.id, c.name), builtIns); });
    if (c.accepted) {
      EXPECT_EQ(outcome, "ok");
    } else {
      EXPECT_EQ(outcome, "PRESET_INVALID|已有同名预设，请换一个名称。");
      EXPECT_EQ(readFile(file()), before);
    }
  }
}

// The clash is with a built-in, so it is found while nothing is stored yet; the refusal must come
// before the folder is created.
TEST_F(PresetStoreTest, ARefusedSaveLeavesNoDataRootBehind) {
  EXPECT_EQ(testing::outcomeOf([&] { store().save(preset("other", "FRONTEND workbench"), builtIns); }),
            "PRESET_INVALID|已有同名预设，请换一个名称。");
  EXPECT_FALSE(fs::exists(dataRoot));
}

TEST_F(PresetStoreTest, DamagedFilesAreReportedAndNeverOverwritten) {
  const std::string valid = json::writeCompactSorted(json::encode(preset("ok", "Ok")));
  // Covers empty input, a wrong top-level type, a wrong element type, an incomplete record after a
  // good one, a fractional revision, a byte that is not UTF-8 and an unclosed array. One bad
  // record spoils the whole list: skipping it would let the next save drop it for good.
  const std::vector<std::string> documents = {
      "",
      "{}",
      "[1]",
      "[" + valid + ",{\"id\":\"no-name\"}]",
      "[" + valid.substr(0, valid.size() - 1) + ",\"revision\":1.5}]",
      "[\"\xFF\"]",
      "[" + valid + "",
  };
  const std::string corrupt = "PRESET_INVALID|本机预设文件无法读取，请检查文件后重试。";
  for (const std::string& bytes : documents) {
    SCOPED_TRACE(bytes);
    writeFile(file(), bytes);
    EXPECT_EQ(testing::outcomeOf([&] { store().list(); }), corrupt);
    EXPECT_EQ(testing::outcomeOf([&] { store().list(builtIns); }), corrupt);
    EXPECT_EQ(testing::outcomeOf([&] { store().save(preset("new", "New"), builtIns); }), corrupt);
    EXPECT_EQ(readFile(file()), bytes);
  }
  fs::remove(file());
  // A folder in the file's place cannot be read at all, and it gives the same error as damaged
  // content.
  fs::create_directory(file());
  EXPECT_EQ(testing::outcomeOf([&] { store().list(); }), corrupt);
  EXPECT_EQ(testing::outcomeOf([&] { store().save(preset("new", "New"), builtIns); }), corrupt);
}

TEST_F(PresetStoreTest, ARevisionThatCannotCountUpIsRefused) {
  PresetRecord top = preset("top", "Top");
  // The next revision would overflow the 64-bit integer, so the save must stop before adding one.
  top.revision = std::numeric_limits<std::int64_t>::max();
  const std::string bytes = json::writePrettySorted(json::encode(std::vector{top}));
  writeFile(file(), bytes);
  EXPECT_EQ(thrownBy<PresetStoreError>([&] { store().save(preset("top", "Top"), builtIns); }).kind(),
            PresetStoreError::Case::corrupt);
  EXPECT_EQ(readFile(file()), bytes);
}

TEST_F(PresetStoreTest, AFailedWriteKeepsThePreviousFileAndPassesThePlatformErrorOn) {
  // This first save creates the folder and the file, so the counted save and the failing save
  // below both start with them in place.
  store().save(preset("first", "First"), builtIns);
  const std::string before = readFile(file());

  // Runs one complete save only to count its file operations; that count then places the fault
  // late in the next save, after most of its work is done.
  const auto counting = FaultInjector::counting();
  PresetStore(dataRoot, FileManager(counting)).save(preset("first", "First"), builtIns);
  ASSERT_GT(counting->operationCount(), 0u);
  // The counting save raised first to revision 2, so the earlier bytes are put back before the
  // comparison.
  writeFile(file(), before);

  const PresetStore failing(dataRoot, FileManager(FaultInjector::failingAt(counting->operationCount())));
  // The platform error must reach the caller unchanged and not be turned into a preset error.
  EXPECT_THROW(failing.save(preset("second", "Second"), builtIns), PlatformError);
  EXPECT_EQ(readFile(file()), before);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dataRoot)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".lock", "presets.json"}));  // no temporary sibling left
}

TEST_F(PresetStoreTest, ConcurrentSavesLoseNoPreset) {
  // Two threads make 16 saves. Each save reads the whole list and writes it back, so two
  // overlapping saves without a common lock would lose one of the records.
  constexpr int perThread = 8;
  auto saveMany = [&](const std::string& prefix) {
    for (int i = 0; i < perThread; ++i) {
      // The prefix is part of the name as well, since "a 0" and "b 0" must not be refused as a
      // name clash.
      store().save(preset(prefix + std::to_string(i), prefix + " " + std::to_string(i)), builtIns);
    }
  };
  std::thread a(saveMany, "a");
  std::thread b(saveMany, "b");
  a.join();
  b.join();
  std::vector<std::string> stored = idsOf(store().list());
  // The threads interleave differently on each run, so only the set of records can be compared.
  std::sort(stored.begin(), stored.end());
  std::vector<std::string> expected;
  // Single digits keep this list in sorted order. With perThread above 10, "a10@1" would sort
  // before "a1@1" and this list would need sorting too.
  for (const std::string prefix : {"a", "b"}) {
    for (int i = 0; i < perThread; ++i) expected.push_back(prefix + std::to_string(i) + "@1");
  }
  EXPECT_EQ(stored, expected);
}

}  // namespace
}  // namespace lumarc
