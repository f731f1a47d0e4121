/*
 * Checks how project drafts are saved, loaded, merged and removed in one JSON document under a
 * temporary data root. Tests call the store and then look at the draft it returns, at the document
 * on disk, or at both. The fixture supplies the data root and a clock that follows the member now,
 * so a test moves time by changing now between calls. The later tests count file operations,
 * compare modification times and feed in unreadable documents, to pin down when the file must stay
 * untouched.
 */
#include "LumarcCore/Projects/ProjectDraftStore.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/SettableClock.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::at;
using testing::readFile;
using testing::writeFile;

// Parsing gives an optional that is dereferenced at once, so these texts must stay valid UUIDs.
// The ids ascend from A to C, which the checks on document order depend on, and use upper case,
// the form in which the store writes them.
const Uuid kProjectA = *Uuid::parse("0A000000-0000-4000-8000-000000000000");
const Uuid kProjectB = *Uuid::parse("0B000000-0000-4000-8000-000000000000");
const Uuid kProjectC = *Uuid::parse("0C000000-0000-4000-8000-000000000000");

// The same id gives an equal value each time, so a test can save one plugin and compare the result
// with a second call.
PresetPluginReference plugin(const std::string& id) {
  return PresetPluginReference(MCPHost::codex, id, "Plugin " + id, std::string(64, 'a'), std::nullopt,
                               PluginLifecycleScope::project);
}

// Fields other than the name are fixed, so two of these drafts are equal exactly when their names
// are.
MCPConfigurationDraft server(const std::string& name) {
  MCPConfigurationDraft draft;
  draft.name = name;
  draft.host = MCPHost::claudeCode;
  draft.scope = MCPConfigurationScope::project;
  draft.transport = "stdio";
  draft.commandOrURL = "/usr/bin/tool";
  draft.args = {"--serve"};
  draft.envKeys = {"TOKEN"};
  return draft;
}

class ProjectDraftStoreTest : public testing::DataRootWithClock {
 protected:
  // Each call makes a new store on the same data root, so a load after a save shows what reached
  // the file, not what an object still held in memory.
  ProjectDraftStore store() { return ProjectDraftStore(dataRoot, FileManager(), clock()); }
  fs::path file() const { return dataRoot / "project-drafts.json"; }
};

TEST_F(ProjectDraftStoreTest, SaveNormalisesListsAndWritesTheDocumentLayout) {
  // Loading where nothing was ever saved yields no draft and must not create even the data root.
  EXPECT_EQ(store().load(kProjectA), std::nullopt);
  EXPECT_FALSE(fs::exists(dataRoot));

  // Lists are trimmed, freed of blanks and duplicates, and sorted: the five skill entries shrink
  // to "a" and "b", and "rules" with " rules " becomes one entry.
  const ProjectDraft saved = store().save(kProjectA, {" b", "a", "a", "", "\n"}, {"rules", " rules "},
                                          {"codex", "claude-code"}, std::nullopt, std::nullopt);
  EXPECT_EQ(saved, ProjectDraft(kProjectA, {"a", "b"}, {"rules"}, {"claude-code", "codex"}, at(now)));
  EXPECT_EQ(store().load(kProjectA), saved);
  // The whole text is compared, so key order, the space before each colon, the empty lists and the
  // lack of a final newline all count. A change in formatting fails here even when the JSON means
  // the same.
  EXPECT_EQ(readFile(file()),
            "{\n  \"drafts\" : [\n    {\n      \"agents\" : [\n        \"claude-code\",\n        \"codex\"\n      ],\n"
            "      \"instructionIDs\" : [\n        \"rules\"\n      ],\n      \"mcpServers\" : [],\n"
            "      \"plugins\" : [],\n      \"projectID\" : \"0A000000-0000-4000-8000-000000000000\",\n"
            "      \"skillIDs\" : [\n        \"a\",\n        \"b\"\n      ],\n"
            "      \"updatedAt\" : \"2023-11-14T22:13:20Z\"\n    }\n  ],\n  \"schemaVersion\" : 1\n}");

  now += 5;
  // Saving the same content five seconds later replaces the entry instead of adding one, and still
  // moves its time from 22:13:20 to 22:13:25.
  store().save(kProjectA, {"a", "b"}, {"rules"}, {"claude-code", "codex"}, std::nullopt, std::nullopt);
  const auto document = json::parse(readFile(file()));
  ASSERT_EQ(document["drafts"].size(), 1u);
  EXPECT_EQ(document["drafts"][0]["updatedAt"], "2023-11-14T22:13:25Z");
}

// For these two lists std::nullopt means "leave what is stored", while an empty vector means
// "clear it". Treating them alike would either lose a project's plugins and servers or make them
// impossible to remove.
TEST_F(ProjectDraftStoreTest, PluginAndServerListsAreKeptUnlessGiven) {
  // Without a stored draft a list left open is empty.
  EXPECT_TRUE(store().save(kProjectA, {}, {}, {}, std::nullopt, std::nullopt).plugins.empty());
  store().save(kProjectA, {}, {}, {}, std::vector{plugin("p1")}, std::vector{server("s1")});

  // Only the skills are given here, so p1 and s1 must come out of the stored draft.
  ProjectDraft kept = store().save(kProjectA, {"x"}, {}, {}, std::nullopt, std::nullopt);
  EXPECT_EQ(kept.plugins, std::vector{plugin("p1")});
  EXPECT_EQ(kept.mcpServers, std::vector{server("s1")});

  ProjectDraft cleared =
      store().save(kProjectA, {"x"}, {}, {}, std::vector<PresetPluginReference>{}, std::vector<MCPConfigurationDraft>{});
  EXPECT_TRUE(cleared.plugins.empty());
  EXPECT_TRUE(cleared.mcpServers.empty());
  EXPECT_EQ(store().load(kProjectA), cleared);
}

TEST_F(ProjectDraftStoreTest, OlderDocumentsAndForeignSchemaVersionsAreReadAsTheyStand) {
  // Both entries name project B, since the two spellings of the id parse to the same UUID, and
  // both lack the plugin and server lists. Loading takes the first entry and fills the missing
  // lists with empty ones.
  writeFile(file(), R"({"schemaVersion":7,"drafts":[)"
                   R"({"projectID":"0B000000-0000-4000-8000-000000000000","skillIDs":["z"," y"],"instructionIDs":[],)"
                   R"("agents":[],"updatedAt":"2024-01-01T00:00:00Z"},)"
                   R"({"projectID":"0b000000-0000-4000-8000-000000000000","skillIDs":["second"],"instructionIDs":[],)"
                   R"("agents":[],"updatedAt":"2024-01-01T00:00:00Z"}]})");
  const std::optional<ProjectDraft> loaded = store().load(kProjectB);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->skillIDs, (std::vector<std::string>{"z", " y"}));  // not normalised on reading
  EXPECT_TRUE(loaded->plugins.empty());

  // Saving project C rewrites the document with B's entries still in it, so they gain the two
  // lists they lacked. The version number 7 is carried over, not set back to 1.
  store().save(kProjectC, {}, {}, {}, std::nullopt, std::nullopt);
  auto document = json::parse(readFile(file()));
  EXPECT_EQ(document["schemaVersion"], 7);
  for (const auto& draft : document["drafts"]) {
    EXPECT_TRUE(draft.contains("plugins"));
    EXPECT_TRUE(draft.contains("mcpServers"));
  }

  // Both entries of project B go with one save, and with one remove.
  store().save(kProjectB, {"only"}, {}, {}, std::nullopt, std::nullopt);
  document = json::parse(readFile(file()));
  // B stood there twice and C once. The save leaves a single B beside C, and the remove then
  // leaves C alone.
  ASSERT_EQ(document["drafts"].size(), 2u);
  store().remove(kProjectB);
  document = json::parse(readFile(file()));
  ASSERT_EQ(document["drafts"].size(), 1u);
  EXPECT_EQ(document["drafts"][0]["projectID"], kProjectC.string());
}

TEST_F(ProjectDraftStoreTest, DraftsStandInOrderOfTheProjectIdentifiers) {
  // The saves run in the order C, A, B, so an implementation that just appends would fail the
  // comparison below.
  for (const Uuid& id : {kProjectC, kProjectA, kProjectB}) store().save(id, {}, {}, {}, std::nullopt, std::nullopt);
  const auto document = json::parse(readFile(file()));
  std::vector<std::string> order;
  for (const auto& draft : document["drafts"]) order.push_back(draft["projectID"]);
  EXPECT_EQ(order, (std::vector<std::string>{kProjectA.string(), kProjectB.string(), kProjectC.string()}));
}

// The first drafts of many projects at once: one write for all that lack one, a stored draft (another run's)
// kept as it stands, and no write at all when none lacks one.
TEST_F(ProjectDraftStoreTest, MissingDraftsAreSavedTogetherInOneWriteAndStoredOnesAreKept) {
  const auto faults = FaultInjector::counting();
  const ProjectDraftStore counted(dataRoot, FileManager(faults), clock());
  counted.save(kProjectB, {"kept"}, {}, {"claude-code"}, std::vector{plugin("p1")}, std::nullopt);
  // The measured save rewrites a document that already exists, as saveMissing does below, so the
  // two counts compare like with like. Leaving the plugins open also keeps p1 in the stored draft.
  const std::uint64_t beforeSave = faults->operationCount();
  const ProjectDraft stored = counted.save(kProjectB, {"kept"}, {}, {"claude-code"}, std::nullopt, std::nullopt);
  const std::uint64_t oneSave = faults->operationCount() - beforeSave;
  // Moving the clock gives new drafts a later time than the stored one, so a draft of B that was
  // wrongly written again would show.
  now += 5;
  const std::uint64_t before = faults->operationCount();

  const std::vector<ProjectDraft> drafts = counted.saveMissing({
      {kProjectC, {"b", " a", "a"}, {"rules"}, {"codex"}},
      {kProjectB, {"ignored"}, {}, {"codex"}},
      {kProjectA, {}, {}, {"codex"}},
  });
  EXPECT_EQ(faults->operationCount() - before, oneSave) << "one atomic write of the document, as one save makes";
  // Results come back in the order of the request (C, B, A), and B's is the stored draft, not the
  // "ignored" one. The document itself is in order of id, hence drafts[2], stored, drafts[0]
  // below.
  EXPECT_EQ(drafts, (std::vector<ProjectDraft>{
                        ProjectDraft(kProjectC, {"a", "b"}, {"rules"}, {"codex"}, at(now)),
                        stored,
                        ProjectDraft(kProjectA, {}, {}, {"codex"}, at(now)),
                    }));
  EXPECT_EQ(counted.loadAll(), (std::vector<ProjectDraft>{drafts[2], stored, drafts[0]})) << "in identifier order";

  const std::string bytes = readFile(file());
  const std::uint64_t settled = faults->operationCount();
  EXPECT_EQ(counted.saveMissing({{kProjectA, {"other"}, {}, {}}}), std::vector<ProjectDraft>{drafts[2]});
  EXPECT_EQ(counted.saveMissing({}), std::vector<ProjectDraft>{});
  EXPECT_EQ(faults->operationCount(), settled) << "nothing missing, nothing written";
  EXPECT_EQ(readFile(file()), bytes);
}

TEST_F(ProjectDraftStoreTest, RemoveOfAnUnknownProjectDoesNotRewriteTheFile) {
  store().remove(kProjectA);
  EXPECT_FALSE(fs::exists(dataRoot));
  store().save(kProjectB, {"a"}, {}, {}, std::nullopt, std::nullopt);
  const auto before = fs::last_write_time(file());
  const std::string bytes = readFile(file());
  // The time is set back an hour so that a rewrite would show even if it produced the same bytes
  // within the clock's resolution.
  fs::last_write_time(file(), before - std::chrono::hours(1));
  store().remove(kProjectA);
  EXPECT_EQ(fs::last_write_time(file()), before - std::chrono::hours(1));
  EXPECT_EQ(readFile(file()), bytes);
}

TEST_F(ProjectDraftStoreTest, DamagedDocumentsAreReportedAndNeverReplaced) {
  // Adjacent literals join, so these are five documents. The last three are well-formed JSON, each
  // with one flaw: a time with fractional seconds, an id that is no UUID, and an entry without
  // skillIDs.
  const std::vector<std::string> documents = {
      "",
      "[]",
      R"({"schemaVersion":1,"drafts":[{"projectID":"0A000000-0000-4000-8000-000000000000","skillIDs":[],)"
      R"("instructionIDs":[],"agents":[],"updatedAt":"2024-01-01T00:00:00.250Z"}]})",
      R"({"schemaVersion":1,"drafts":[{"projectID":"project-a","skillIDs":[],)"
      R"("instructionIDs":[],"agents":[],"updatedAt":"2024-01-01T00:00:00Z"}]})",
      R"({"schemaVersion":1,"drafts":[{"projectID":"0A000000-0000-4000-8000-000000000000",)"
      R"("instructionIDs":[],"agents":[],"updatedAt":"2024-01-01T00:00:00Z"}]})",
  };
  const std::string expected = "PROJECT_DRAFT_CORRUPT|项目草稿文件无法读取：" + file().string();
  // Turns the outcome into one text to compare. Only the store's own error type is caught; any
  // other exception leaves the lambda and fails the test.
  auto codeOf = [](auto&& function) -> std::string {
    try {
      function();
    } catch (const ProjectDraftStoreError& error) {
      return error.code() + "|" + error.what();
    }
    return "no error";
  };
  for (const std::string& bytes : documents) {
    SCOPED_TRACE(bytes);
    writeFile(file(), bytes);
    EXPECT_EQ(codeOf([&] { store().load(kProjectA); }), expected);
    EXPECT_EQ(codeOf([&] { store().save(kProjectA, {"a"}, {}, {}, std::nullopt, std::nullopt); }), expected);
    EXPECT_EQ(codeOf([&] { store().remove(kProjectA); }), expected);
    EXPECT_EQ(codeOf([&] { store().loadAll(); }), expected);
    // Project B is in none of the documents, so a store that took an unreadable file for an empty
    // one would write here and destroy the content.
    EXPECT_EQ(codeOf([&] { store().saveMissing({{kProjectB, {}, {}, {"codex"}}}); }), expected);
    EXPECT_EQ(readFile(file()), bytes);
  }
  fs::remove(file());
  // A folder in the file's place exists but cannot be read as a document. It must give the same
  // error, not pass for "no draft yet".
  fs::create_directory(file());
  EXPECT_EQ(codeOf([&] { store().load(kProjectA); }), expected);
}

}  // namespace
}  // namespace lumarc
