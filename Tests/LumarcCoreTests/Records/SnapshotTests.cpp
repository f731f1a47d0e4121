/*
 * Builds small catalog, source, preset, template and kelm files under a temporary folder, loads an
 * AppSnapshot from them and checks which copy of each document won. The text helpers put a marker
 * such as "resources" or "repository" into the documents, so an expectation on one field tells
 * where the value came from. Tests usually fill the resource folder first, then lay repository
 * files over it or remove resource files, and load last. Further tests cover the environment
 * switch that decides whether catalog and sources survive, the copying replace operations, and the
 * documents shipped with the core.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "LumarcCore/Records/CoreResources.hpp"
#include "LumarcCore/Records/Snapshot.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryDirectory;

// One complete catalog entry around two chosen values. Both are spliced in unescaped, so they must
// hold no quote or backslash, or the text stops being the JSON a test means to offer.
std::string catalogText(const std::string& hashAlgorithm, const std::string& skillID) {
  return R"({"schemaVersion":1,"hashAlgorithm":")" + hashAlgorithm + R"(","entries":[{"id":")" + skillID +
         R"(","slug":"s","declaredName":"S","description":"d","metadataReview":"m","sourceId":"x","path":"p",)"
         R"("contentHash":"h","fileCount":1,"bytes":2,"integrity":"ok","issues":[],"licenseReview":"r",)"
         R"("excludedPaths":[]}]})";
}

// Both lists stay empty, so capturedOn is what tells one source document from another.
std::string sourcesText(const std::string& capturedOn) {
  return R"({"schemaVersion":1,"capturedOn":")" + capturedOn + R"(","sources":[],"researchOnly":[]})";
}

// The id is free of the file name a test writes this to, which lets a test give a preset an id
// that differs from its file. The name serves as the marker of origin.
std::string presetText(const std::string& id, const std::string& name) {
  return R"({"schemaVersion":2,"id":")" + id + R"(","name":")" + name +
         R"(","description":"d","revision":1,"skills":[],"instructionFragments":["base-zh"],)"
         R"("mergePolicy":"explicit-selection","status":"builtin"})";
}

// The three excluded counts differ, so a count read from the wrong key would show: inProgress must
// come out as 2, not 1 or 3.
const char* const kKelmText =
    R"({"url":"resources-kelm","commit":"c","version":"v","license":"l","capturedOn":"x","network":true,)"
    R"("candidates":[],"excluded":{"misc":1,"in-progress":2,"deprecated":3}})";

// A resource folder and a repository root of our own, so every fallback can be told apart by its values.
class AppSnapshotLoad : public ::testing::Test {
 protected:
  // Plain writes: fixtures need no durability, and fsync would make the tests slow.
  static void write(const Path& path, const std::string& bytes) {
    // An output stream creates a file but not its folders, so the parents have to exist first.
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test goes on to load it.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Gives every document a readable resource copy. Tests that need a gap remove files afterwards,
  // so this has to run before them.
  void writeResources() {
    write(resources / "catalog.json", catalogText("resources-hash", "resources/skill"));
    write(resources / "sources.json", sourcesText("resources-date"));
    write(resources / "kelm.json", kKelmText);
    for (std::string_view id : kBuiltInPresetIDs) {
      write(resources / "presets" / (std::string(id) + ".json"), presetText(std::string(id), "resources"));
    }
    for (const auto& row : kBuiltInTemplates) {
      // The body names both origin and template, for example "resources base-zh", so a body
      // attached to the wrong row fails too.
      write(resources / "templates/agents" / (std::string(row.id) + ".md"),
            "resources " + std::string(row.id));
    }
  }

  // Every file below the folder with its bytes, to show that loading writes nothing.
  std::map<std::string, std::string> contents(const Path& root) {
    // Keyed by path, so two listings compare equal whatever order the directory iterator visits
    // entries in.
    std::map<std::string, std::string> result;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      // Folders are recorded as well, so a load that merely created an empty folder would still
      // change the map.
      result[entry.path().string()] = entry.is_regular_file() ? files.readFile(entry.path()) : "<dir>";
    }
    return result;
  }

  FileManager files;
  // Must stay declared before the two paths below: members are initialised in declaration order,
  // and both are built from it.
  TemporaryDirectory temp;
  // Just a path, like the repository below: neither folder exists until a test creates it or
  // writes into it.
  Path resources = temp / "resources";
  Path repository = temp / "repository";
};

TEST_F(AppSnapshotLoad, WithoutRepositoryEverythingComesFromTheResources) {
  writeResources();
  const auto snapshot = AppSnapshot::load(std::nullopt, resources);
  EXPECT_EQ(snapshot.catalog.hashAlgorithm, "resources-hash");
  EXPECT_EQ(snapshot.sources.capturedOn, "resources-date");
  EXPECT_EQ(snapshot.kelm.url, "resources-kelm");
  EXPECT_EQ(snapshot.kelm.excluded.inProgress, 2);
  ASSERT_EQ(snapshot.presets.size(), 3u);
  for (std::size_t index = 0; index < 3; ++index) {
    // Presets come in the order of the built-in table, not in directory order.
    EXPECT_EQ(snapshot.presets[index].id, kBuiltInPresetIDs[index]);
    EXPECT_EQ(snapshot.presets[index].name, "resources");
  }
  ASSERT_EQ(snapshot.templates.size(), 3u);
  for (std::size_t index = 0; index < 3; ++index) {
    const auto& row = kBuiltInTemplates[index];
    // The file supplies the body alone; id, title and purpose come from the built-in row, and the
    // record is not marked local.
    EXPECT_EQ(snapshot.templates[index],
              (TemplateRecord{std::string(row.id), std::string(row.title), "resources " + std::string(row.id),
                              std::string(row.purpose), false}));
  }
}

TEST_F(AppSnapshotLoad, EachDocumentFallsBackOnItsOwn) {
  writeResources();
  write(repository / "registry/catalog.json", "{ not json");
  write(repository / "registry/sources.json", sourcesText("repository-date"));
  // Placed at two spots in the repository. The url expected below is still the resource one, so
  // neither file reaches the snapshot.
  write(repository / "kelm.json", R"({"url":"repository-kelm"})");
  write(repository / "registry/kelm.json", R"({"url":"repository-kelm"})");
  // personal-base: decodes in the repository (its id is taken as written, not compared with the file name).
  write(repository / "presets/personal-base.json", presetText("renamed", "repository"));
  // frontend-workbench: missing a required key there, so the resource copy is used.
  write(repository / "presets/frontend-workbench.json", R"({"schemaVersion":2,"id":"frontend-workbench"})");
  // base-zh: a folder instead of a file; engineering: not UTF-8; ui-craft: read whole, unchanged.
  files.createDirectories(repository / "templates/agents/base-zh.md");
  // The space after \xfe ends the escape. A hex digit directly behind it, such as the b of "bad",
  // would be taken into the same escape.
  write(repository / "templates/agents/engineering.md", "\xff\xfe bad bytes");
  // A header comment, a CRLF among plain newlines and trailing blank lines: trimming or newline
  // conversion would each change this body.
  write(repository / "templates/agents/ui-craft.md", "<!-- header -->\n# 界面\r\n\n\n");
  // Taken after the last fixture write and over the whole temporary folder, so it covers
  // repository and resources alike.
  const auto before = contents(temp.path());

  const auto snapshot = AppSnapshot::load(repository, resources);
  EXPECT_EQ(snapshot.catalog.hashAlgorithm, "resources-hash");
  EXPECT_EQ(snapshot.sources.capturedOn, "repository-date");
  EXPECT_EQ(snapshot.kelm.url, "resources-kelm");
  ASSERT_EQ(snapshot.presets.size(), 3u);
  // The renamed preset keeps the first place: position follows the built-in id whose file was
  // read, not the id inside it.
  EXPECT_EQ(snapshot.presets[0].id, "renamed");
  EXPECT_EQ(snapshot.presets[0].name, "repository");
  EXPECT_EQ(snapshot.presets[1].name, "resources");
  // This is research-first, which has no repository file at all; the one before it had a file that
  // did not decode. Both end at the resource copy.
  EXPECT_EQ(snapshot.presets[2].name, "resources");
  ASSERT_EQ(snapshot.templates.size(), 3u);
  EXPECT_EQ(snapshot.templates[0].body, "resources base-zh");
  EXPECT_EQ(snapshot.templates[1].body, "resources engineering");
  EXPECT_EQ(snapshot.templates[2].body, "<!-- header -->\n# 界面\r\n\n\n");
  EXPECT_EQ(contents(temp.path()), before);
}

TEST_F(AppSnapshotLoad, ARepositoryCatalogThatDecodesIsPreferred) {
  writeResources();
  write(repository / "registry/catalog.json", catalogText("repository-hash", "repository/skill"));
  const auto snapshot = AppSnapshot::load(repository, resources);
  ASSERT_EQ(snapshot.catalog.entries.size(), 1u);
  EXPECT_EQ(snapshot.catalog.entries[0].id, "repository/skill");
  EXPECT_EQ(snapshot.sources.capturedOn, "resources-date");  // no repository source list
}

TEST_F(AppSnapshotLoad, MissingPresetsAndTemplatesAreLeftOut) {
  writeResources();
  files.removeFile(resources / "presets/frontend-workbench.json");
  files.removeFile(resources / "templates/agents/base-zh.md");
  // Valid JSON but an array rather than an object, so it cannot decode as a preset; with the
  // resource copy removed no source is left.
  write(repository / "presets/frontend-workbench.json", "[]");
  const auto snapshot = AppSnapshot::load(repository, resources);
  ASSERT_EQ(snapshot.presets.size(), 2u);
  EXPECT_EQ(snapshot.presets[0].id, "personal-base");
  // Later presets close the gap: research-first moves from index 2 to 1, with no placeholder for
  // the missing one.
  EXPECT_EQ(snapshot.presets[1].id, "research-first");
  ASSERT_EQ(snapshot.templates.size(), 2u);
  EXPECT_EQ(snapshot.templates[0].id, "engineering");
  EXPECT_EQ(snapshot.templates[1].id, "ui-craft");
}

TEST_F(AppSnapshotLoad, NothingReadableGivesTheEmptyDefaults) {
  files.createDirectories(resources);
  // First a resource folder that exists but is empty, then none. An explicit empty optional does
  // not bring in the shipped resources, unlike leaving the argument out.
  for (const auto& resourceFolder : {std::optional<Path>(resources), std::optional<Path>()}) {
    const auto snapshot = AppSnapshot::load(repository, resourceFolder);
    EXPECT_EQ(snapshot.catalog, (CatalogDocument{1, "", {}}));
    EXPECT_EQ(snapshot.sources, (SourceDocument{1, "", {}, {}}));
    EXPECT_EQ(snapshot.kelm, KelmSnapshot{});
    EXPECT_TRUE(snapshot.presets.empty());
    EXPECT_TRUE(snapshot.templates.empty());

    const auto emptied = snapshot.withoutBundledSkills();
    // The replacement catalog is a fixed value that does not depend on what was loaded;
    // loadDefault yields the same one below, even with readable catalogs on disk.
    EXPECT_EQ(emptied.catalog, (CatalogDocument{1, "sha256:path-content-executable:v1", {}}));
    EXPECT_EQ(emptied.sources, (SourceDocument{1, "", {}, {}}));
  }
}

TEST_F(AppSnapshotLoad, DefaultSnapshotKeepsBundledSkillsOnlyForTheExactValueOne) {
  writeResources();
  write(repository / "registry/catalog.json", catalogText("repository-hash", "repository/skill"));
  write(repository / "registry/sources.json", sourcesText("repository-date"));
  struct Case {
    std::optional<std::string> value;
    bool keeps;
  };
  // The near misses pin an exact comparison: "true" is no synonym, and a space on either side of
  // the 1 is not trimmed.
  for (const auto& c : std::vector<Case>{
           {std::nullopt, false}, {"", false}, {"true", false}, {" 1", false}, {"1 ", false}, {"1", true}}) {
    ScopedEnvironment environment;
    if (c.value) {
      environment.set("LUMARC_REPOSITORY_LIBRARY", *c.value);
    } else {
      // Unset explicitly, because the variable may already be set in the environment the tests
      // were started from.
      environment.unset("LUMARC_REPOSITORY_LIBRARY");
    }
    EXPECT_EQ(usesRepositoryLibrary(), c.keeps) << c.value.value_or("<unset>");
    const auto snapshot = AppSnapshot::loadDefault(repository, resources);
    if (c.keeps) {
      EXPECT_EQ(snapshot.catalog.hashAlgorithm, "repository-hash");
      EXPECT_EQ(snapshot.sources.capturedOn, "repository-date");
    } else {
      // Repository and resources both hold a decodable catalog and source list here, so these
      // values show that the switch discards them, not that nothing was found.
      EXPECT_EQ(snapshot.catalog, (CatalogDocument{1, "sha256:path-content-executable:v1", {}}));
      EXPECT_EQ(snapshot.sources, (SourceDocument{1, "", {}, {}}));
    }
    // The switch touches catalog and sources alone: presets, templates and kelm load the same way
    // in every case.
    EXPECT_EQ(snapshot.presets.size(), 3u);
    EXPECT_EQ(snapshot.templates.size(), 3u);
    EXPECT_EQ(snapshot.kelm.url, "resources-kelm");
  }
}

TEST_F(AppSnapshotLoad, ReplacingOperationsChangeOneFieldOfACopy) {
  writeResources();
  const auto original = AppSnapshot::load(std::nullopt, resources);
  const auto catalog = original.replacingCatalog(CatalogDocument{5, "other", {}});
  EXPECT_EQ(catalog.catalog.schemaVersion, 5);
  // Putting the old catalog back must restore full equality, which proves that the first
  // replacement changed no other field.
  EXPECT_EQ(catalog.replacingCatalog(original.catalog), original);
  EXPECT_EQ(original.catalog.hashAlgorithm, "resources-hash");

  const auto presets = original.replacingPresets({});
  EXPECT_TRUE(presets.presets.empty());
  EXPECT_EQ(presets.replacingPresets(original.presets), original);

  const auto templates = original.replacingTemplates({TemplateRecord{"mine", "t", "b", "p", true}});
  EXPECT_EQ(templates.templates.size(), 1u);
  EXPECT_EQ(templates.replacingTemplates(original.templates), original);
  EXPECT_EQ(original.templates.size(), 3u);
}

// The resources shipped with the core must decode with the strict readers: a broken built-in file would
// otherwise vanish silently through the fallbacks.
TEST(AppSnapshotBuiltInResources, EveryShippedDocumentDecodes) {
  const Path& directory = coreResourcesDirectory();
  const FileManager files;
  // Decoded directly because load would swallow the error and carry on with a default or a shorter
  // list.
  EXPECT_NO_THROW(json::decode<CatalogDocument>(json::parse(files.readFile(directory / "catalog.json"))));
  EXPECT_NO_THROW(json::decode<SourceDocument>(json::parse(files.readFile(directory / "sources.json"))));
  EXPECT_NO_THROW(json::decode<KelmSnapshot>(json::parse(files.readFile(directory / "kelm.json"))));

  const auto snapshot = AppSnapshot::load(std::nullopt);
  EXPECT_EQ(snapshot.catalog.hashAlgorithm, "sha256:path-content-executable:v1");
  ASSERT_EQ(snapshot.presets.size(), 3u);
  for (std::size_t index = 0; index < 3; ++index) {
    EXPECT_EQ(snapshot.presets[index].id, kBuiltInPresetIDs[index]);
    EXPECT_EQ(snapshot.presets[index].schemaVersion, 2);
    // Each fragment a shipped preset names must be the id of a built-in template, as base-zh is;
    // otherwise the preset would point at text that does not exist.
    for (const auto& fragment : snapshot.presets[index].instructionFragments) {
      EXPECT_TRUE(std::any_of(kBuiltInTemplates.begin(), kBuiltInTemplates.end(),
                              [&](const BuiltInTemplate& row) { return row.id == fragment; }))
          << fragment;
    }
  }
  ASSERT_EQ(snapshot.templates.size(), 3u);
  for (const auto& record : snapshot.templates) {
    EXPECT_FALSE(record.body.empty()) << record.id;
    EXPECT_FALSE(record.isLocal);
  }
}

TEST_F(AppSnapshotLoad, DefaultSnapshotReadsTheRuntimePathsRepositoryRoot) {
  // The fixture's resource folder stays unwritten here, so whatever the repository lacks has to
  // come from the shipped resources.
  write(repository / "registry/catalog.json", catalogText("repository-hash", "repository/skill"));
  write(repository / "presets/research-first.json", presetText("research-first", "repository"));
  ScopedEnvironment environment;
  // Without the value 1 the catalog read from the repository would be replaced by the empty one,
  // and the hash check below would fail.
  environment.set("LUMARC_REPOSITORY_LIBRARY", "1");
  const LumarcRuntimePaths paths(temp / "data", repository);
  const auto snapshot = AppSnapshot::loadDefault(paths);
  EXPECT_EQ(snapshot.catalog.hashAlgorithm, "repository-hash");
  ASSERT_EQ(snapshot.presets.size(), 3u);
  // Index 2 is research-first, the one preset written to the repository; the other two complete
  // the count of three from the shipped set.
  EXPECT_EQ(snapshot.presets[2].name, "repository");
  EXPECT_EQ(snapshot.templates.size(), 3u);  // from the shipped resources
}

}  // namespace
}  // namespace lumarc
