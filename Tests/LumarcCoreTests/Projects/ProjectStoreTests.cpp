/*
 * Exercises the registry of projects kept as projects.json in the data root, from the first
 * registration to listing, refreshing and removal. The fixture builds a new store for each call,
 * so what one step leaves for the next is the file on disk, while time comes from the settable
 * clock. Some cases write the registry by hand to reach contents that registering would not
 * produce. Results are checked as returned records, as "code|message" text, and often as the raw
 * bytes of the file, which shows whether a refused call wrote anything.
 */
#include "LumarcCore/Projects/ProjectStore.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LumarcCore/Support/Json.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/SettableClock.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/ThrownError.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::at;
using testing::outcomeOf;
using testing::readFile;
using testing::writeFile;

class ProjectStoreTest : public testing::DataRootWithClock {
 protected:
  // Call this again for each step and do not keep the result: a new store has to read the registry
  // from disk, so a change that was never saved would show up as a failure.
  ProjectStore store() { return ProjectStore(dataRoot, FileManager(), clock()); }
  // Creates the folder as well as naming it, because registration refuses a path that does not
  // exist. Asking twice for one name is harmless.
  fs::path folder(const std::string& name) {
    const fs::path path = temp / "work" / name;
    fs::create_directories(path);
    return path;
  }
};

TEST_F(ProjectStoreTest, EmptyRegistryThenFirstRegistrationCreatesTheDocument) {
  EXPECT_TRUE(store().list().empty());
  const Uuid unknown = Uuid::random();
  EXPECT_EQ(outcomeOf([&] { store().project(unknown); }), "PROJECT_NOT_FOUND|未登记项目：" + unknown.string());
  // Listing and looking up must not create the data root. It appears with the first registration.
  EXPECT_FALSE(fs::exists(dataRoot));

  const fs::path project = folder("alpha");
  // With no name given, the last component of the path, "alpha", becomes the name.
  const ProjectRegistration registration = store().registerProject(project, std::nullopt, {"codex"});
  EXPECT_EQ(registration.name, "alpha");
  EXPECT_EQ(registration.canonicalPath, project.string());
  EXPECT_EQ(registration.createdAt, at(now));
  EXPECT_EQ(registration.lastObservedAt, at(now));
  EXPECT_EQ(registration.agents, std::vector<std::string>{"codex"});

  // Pins the exact bytes of the file: keys in alphabetical order, two-space indentation, a space
  // on both sides of the colon, whole seconds in UTC and no line break at the end. Both times are
  // equal because the clock has not moved.
  const std::string expected = "{\n  \"projects\" : [\n    {\n      \"agents\" : [\n        \"codex\"\n      ],\n"
                               "      \"canonicalPath\" : \"" + project.string() + "\",\n"
                               "      \"createdAt\" : \"2023-11-14T22:13:20Z\",\n"
                               "      \"id\" : \"" + registration.id.string() + "\",\n"
                               "      \"lastObservedAt\" : \"2023-11-14T22:13:20Z\",\n"
                               "      \"name\" : \"alpha\"\n    }\n  ],\n  \"schemaVersion\" : 1\n}";
  EXPECT_EQ(readFile(dataRoot / "projects.json"), expected);
  EXPECT_EQ(store().project(registration.id), registration);
}

TEST_F(ProjectStoreTest, UnreadableRegistryBlocksEveryLoadingOperationAndStaysUntouched) {
  const fs::path project = folder("alpha");
  const std::string valid = R"({"projects":[{"agents":[],"canonicalPath":"/x","createdAt":"2024-01-01T00:00:00Z",)"
                            R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","lastObservedAt":"2024-01-01T00:00:00Z",)"
                            R"("name":"x"}],"schemaVersion":1})";
  // The first two are not JSON at all. The third lacks "agents", and the fourth has half a second
  // in createdAt.
  const std::vector<std::string> documents = {
      "",
      "not json",
      R"({"projects":[{"canonicalPath":"/x","createdAt":"2024-01-01T00:00:00Z",)"
      R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","lastObservedAt":"2024-01-01T00:00:00Z","name":"x"}],)"
      R"("schemaVersion":1})",
      R"({"projects":[{"agents":[],"canonicalPath":"/x","createdAt":"2024-01-01T00:00:00.5Z",)"
      R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","lastObservedAt":"2024-01-01T00:00:00Z","name":"x"}],)"
      R"("schemaVersion":1})",
  };
  // Shows that the shared text decodes when complete, so the third and fourth documents fail for
  // the missing field and the fraction, not for a slip elsewhere in the literal.
  ASSERT_NO_THROW(json::parse(valid).get<ProjectRegistryDocument>());
  // The last two documents contain this ID, so a store that skipped over the damage would find the
  // project and the lookup would not fail.
  const Uuid id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  const std::string corrupt = "PROJECT_REGISTRY_CORRUPT|项目登记文件无法读取：" + (dataRoot / "projects.json").string();
  for (const std::string& bytes : documents) {
    SCOPED_TRACE(bytes);
    writeFile(dataRoot / "projects.json", bytes);
    EXPECT_EQ(outcomeOf([&] { store().list(); }), corrupt);
    EXPECT_EQ(outcomeOf([&] { store().project(id); }), corrupt);
    EXPECT_EQ(outcomeOf([&] { store().registerProject(project, std::nullopt, {"codex"}); }), corrupt);
    EXPECT_EQ(outcomeOf([&] { store().unregister(id); }), corrupt);
    EXPECT_EQ(outcomeOf([&] { store().refresh(id); }), corrupt);
    // Checked after the registering, removing and refreshing attempts, so a damaged registry is
    // neither replaced by a fresh one nor repaired in passing.
    EXPECT_EQ(readFile(dataRoot / "projects.json"), bytes);
    // Resolving a folder does not depend on the registry, so it still works while the file is
    // unreadable.
    EXPECT_EQ(store().canonicalProjectURL(project), project);
  }
}

TEST_F(ProjectStoreTest, OtherSchemaVersionIsKept) {
  writeFile(dataRoot / "projects.json", R"({"projects":[],"schemaVersion":2})");
  store().registerProject(folder("alpha"), std::nullopt, {});
  // Registering rewrites the document, and the 2 read from disk is carried over. A new registry
  // would have 1 here.
  EXPECT_EQ(json::parse(readFile(dataRoot / "projects.json"))["schemaVersion"], 2);
}

TEST_F(ProjectStoreTest, OneFolderIsOneProjectHoweverItIsNamed) {
  const fs::path project = folder("alpha");
  fs::create_directories(temp / "work" / "other" / "inner");
  fs::create_directory_symlink(project, temp / "work" / "link-to-alpha");
  // "inner-link/.." is the parent of the link's target (alpha), not the folder holding the link ("other").
  fs::create_directories(project / "sub");
  fs::create_directory_symlink(project / "sub", temp / "work" / "other" / "inner-link");

  const ProjectRegistration first = store().registerProject(project, std::string("Alpha"), {"claude-code"});
  // In the last spelling the link must be followed first: "inner-link" leads to alpha/sub, and
  // ".." from there is alpha. Cutting "inner-link/.." out of the text would leave "work/other"
  // instead.
  const std::vector<fs::path> spellings = {
      temp / "work" / "link-to-alpha",
      temp / "work" / "other" / ".." / "alpha",
      fs::path(project.string() + "/"),
      temp / "work" / "." / "alpha" / "sub" / "..",
      temp / "work" / "other" / "inner-link" / "..",
  };
  for (const fs::path& spelling : spellings) {
    SCOPED_TRACE(spelling.string());
    EXPECT_EQ(store().canonicalProjectURL(spelling), project);
  }

  // Moves the clock by a minute, so that a renewed lastObservedAt can be told from a createdAt
  // that must stay as it was.
  now += 60;
  // Also with a name that would be refused for a new folder: a known folder ignores the name.
  const ProjectRegistration again = store().registerProject(spellings[0], std::string("bad/name"), {"codex"});
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.name, "Alpha");
  EXPECT_EQ(again.createdAt, first.createdAt);
  EXPECT_EQ(again.lastObservedAt, at(now));
  // The host lists are united, not replaced: "claude-code" from the first call and "codex" from
  // this one, in sorted order.
  EXPECT_EQ(again.agents, (std::vector<std::string>{"claude-code", "codex"}));
  for (const fs::path& spelling : spellings) store().registerProject(spelling, std::nullopt, {});
  // Seven registrations through six spellings have left one entry. The assertion stops the test
  // here if the count is wrong, as front() on an empty list would be undefined.
  ASSERT_EQ(store().list().size(), 1u);
  EXPECT_EQ(store().list().front().canonicalPath, project.string());
}

TEST_F(ProjectStoreTest, StoredPathInAnotherNormalisationFormMatches) {
  const fs::path project = folder("caf\xC3\xA9");  // composed é
  // The folder's name holds é as one code point, bytes C3 A9. This spelling has a plain "e"
  // followed by the combining accent, bytes CC 81. They look the same but differ byte for byte.
  const std::string decomposed = (temp / "work" / "cafe\xCC\x81").string();
  const std::string stored = std::string(R"({"projects":[{"agents":[],"canonicalPath":")") + decomposed +
                             R"(","createdAt":"2024-01-01T00:00:00Z","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
                             R"("lastObservedAt":"2024-01-01T00:00:00Z","name":"x"}],"schemaVersion":1})";
  writeFile(dataRoot / "projects.json", stored);
  // Getting the ID from the handwritten document back shows that the entry was matched. A new
  // registration would have had another ID.
  EXPECT_EQ(store().registerProject(project, std::nullopt, {}).id.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(store().list().size(), 1u);
}

TEST_F(ProjectStoreTest, PathsThatAreNotFoldersAreRefusedWithTheStandardisedPath) {
  writeFile(temp / "work" / "file.txt", "x");
  // The "." is gone from the path in the message, and so is the trailing slash in the next check.
  EXPECT_EQ(outcomeOf([&] { store().registerProject(temp / "work" / "." / "missing", std::nullopt, {}); }),
            "PROJECT_PATH_MISSING|项目路径不存在：" + (temp / "work" / "missing").string());
  EXPECT_EQ(outcomeOf([&] { store().registerProject(temp / "work" / "file.txt/", std::nullopt, {}); }),
            "PROJECT_PATH_NOT_DIRECTORY|项目路径不是目录：" + (temp / "work" / "file.txt").string());
  // Both paths are refused before anything is saved, so not even an empty registry is left behind.
  EXPECT_FALSE(fs::exists(dataRoot / "projects.json"));
}

TEST_F(ProjectStoreTest, NamesAreTrimmedAndPathSeparatorsRefused) {
  struct Case {
    std::string folderName;
    std::optional<std::string> name;
    std::optional<std::string> stored;  // nullopt: PROJECT_NAME_INVALID
  };
  // A name taken from the folder obeys the same rule as a given one: "back\slash" is a legal
  // folder name on POSIX systems but is refused as a project name. An empty name is refused too
  // and does not fall back to the folder, which happens only with nullopt, as in row "f".
  const std::vector<Case> cases = {
      {"a", std::string("  "), std::nullopt},
      {"b", std::string("x/y"), std::nullopt},
      {"c", std::string("x\\y"), std::nullopt},
      {"d", std::string(""), std::nullopt},
      {"back\\slash", std::nullopt, std::nullopt},
      {"e", std::string("  Project E \n"), "Project E"},
      {"f", std::nullopt, "f"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.folderName);
    const fs::path project = folder(entry.folderName);
    if (entry.stored) {
      EXPECT_EQ(store().registerProject(project, entry.name, {}).name, *entry.stored);
    } else {
      EXPECT_EQ(outcomeOf([&] { store().registerProject(project, entry.name, {}); }),
                "PROJECT_NAME_INVALID|项目名称不能为空，且不能包含路径分隔符。");
    }
  }
  // The root folder exists but has no last component to take a name from, so it fails on the name,
  // not on the path.
  EXPECT_EQ(outcomeOf([&] { store().registerProject("/", std::nullopt, {}); }),
            "PROJECT_NAME_INVALID|项目名称不能为空，且不能包含路径分隔符。");
  // Only "e" and "f" were stored. The refused rows and the root folder left no entry.
  EXPECT_EQ(store().list().size(), 2u);
}

TEST_F(ProjectStoreTest, HostListsAreNormalised) {
  // Four entries become two: "  codex\n" equals "codex" once trimmed, the empty one is dropped,
  // and the rest is sorted.
  const ProjectRegistration registration =
      store().registerProject(folder("a"), std::nullopt, {"codex", "  codex\n", "", "claude-code"});
  EXPECT_EQ(registration.agents, (std::vector<std::string>{"claude-code", "codex"}));
}

TEST_F(ProjectStoreTest, ListSortsByNameIgnoringCaseThenByIdentifier) {
  writeFile(dataRoot / "projects.json", R"({"projects":[)"
           R"({"agents":[],"canonicalPath":"/1","createdAt":"2024-01-01T00:00:00Z","id":"00000000-0000-0000-0000-000000000003","lastObservedAt":"2024-01-01T00:00:00Z","name":"Charlie"},)"
           R"({"agents":[],"canonicalPath":"/2","createdAt":"2024-01-01T00:00:00Z","id":"00000000-0000-0000-0000-000000000002","lastObservedAt":"2024-01-01T00:00:00Z","name":"bravo"},)"
           R"({"agents":[],"canonicalPath":"/3","createdAt":"2024-01-01T00:00:00Z","id":"00000000-0000-0000-0000-000000000009","lastObservedAt":"2024-01-01T00:00:00Z","name":"Alpha"},)"
           R"({"agents":[],"canonicalPath":"/4","createdAt":"2024-01-01T00:00:00Z","id":"00000000-0000-0000-0000-000000000001","lastObservedAt":"2024-01-01T00:00:00Z","name":"alpha"},)"
           R"({"agents":[],"canonicalPath":"/5","createdAt":"2024-01-01T00:00:00Z","id":"00000000-0000-0000-0000-000000000005","lastObservedAt":"2024-01-01T00:00:00Z","name":"Alpha"})"
           R"(],"schemaVersion":1})");
  std::vector<std::string> order;
  for (const ProjectRegistration& registration : store().list()) order.push_back(registration.canonicalPath);
  // The three spellings of "alpha" tie when case is ignored, so their IDs decide: 1, 5 and 9,
  // which are paths /4, /5 and /3. "bravo" comes before "Charlie", while a plain byte comparison
  // would put the capital C first.
  EXPECT_EQ(order, (std::vector<std::string>{"/4", "/5", "/3", "/2", "/1"}));
}

TEST_F(ProjectStoreTest, UnregisterRemovesOnlyAKnownProject) {
  const ProjectRegistration a = store().registerProject(folder("a"), std::nullopt, {});
  const ProjectRegistration b = store().registerProject(folder("b"), std::nullopt, {});
  const ProjectRegistration c = store().registerProject(folder("c"), std::nullopt, {});
  const std::string before = readFile(dataRoot / "projects.json");
  const Uuid unknown = Uuid::random();
  EXPECT_EQ(outcomeOf([&] { store().unregister(unknown); }), "PROJECT_NOT_FOUND|未登记项目：" + unknown.string());
  EXPECT_EQ(readFile(dataRoot / "projects.json"), before);

  // Removes the middle one of three, so the check below also shows that the other two keep their
  // order.
  store().unregister(b.id);
  const auto document = json::parse(readFile(dataRoot / "projects.json")).get<ProjectRegistryDocument>();
  ASSERT_EQ(document.projects.size(), 2u);
  EXPECT_EQ(document.projects[0].id, a.id);
  EXPECT_EQ(document.projects[1].id, c.id);
}

TEST_F(ProjectStoreTest, RefreshRenewsOnlyAFolderStillWhereItWasRegistered) {
  const fs::path project = folder("a");
  const ProjectRegistration registration = store().registerProject(project, std::nullopt, {});
  now += 10;
  EXPECT_EQ(store().refresh(registration.id).lastObservedAt, at(now));

  const std::string before = readFile(dataRoot / "projects.json");
  fs::remove_all(project);
  EXPECT_EQ(outcomeOf([&] { store().refresh(registration.id); }), "PROJECT_PATH_MISSING|项目路径不存在：" + project.string());
  // A folder exists at the registered path again, but it is now a link that resolves to
  // "elsewhere". It counts as missing, since renewing it would tie the registration to a different
  // folder.
  fs::create_directory_symlink(folder("elsewhere"), project);
  EXPECT_EQ(outcomeOf([&] { store().refresh(registration.id); }), "PROJECT_PATH_MISSING|项目路径不存在：" + project.string());
  // Neither failed refresh touched the file, so the stored lastObservedAt is still that of the
  // last successful one.
  EXPECT_EQ(readFile(dataRoot / "projects.json"), before);
  const Uuid unknown = Uuid::random();
  EXPECT_EQ(outcomeOf([&] { store().refresh(unknown); }), "PROJECT_NOT_FOUND|未登记项目：" + unknown.string());
}

TEST_F(ProjectStoreTest, DefaultRootIsTheHiddenFolderInTheHome) {
  testing::ScopedEnvironment environment;
  environment.set("HOME", (temp / "home").string());
  // The root is worked out from HOME at the time of the call, so the variable has to be set before
  // this line. Nothing needs to exist there, as only the path is compared.
  EXPECT_EQ(ProjectStore::defaultRootURL(), temp / "home" / ".ombrel");
}

}  // namespace
}  // namespace lumarc
