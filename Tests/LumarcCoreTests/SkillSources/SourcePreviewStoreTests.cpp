/*
 * Exercises SourcePreviewStore on a temporary folder: records are saved as JSON, loaded, listed,
 * removed and published from a staging folder. Each preview lives in a folder named after its id,
 * which holds the record and the checkout side by side. The listing goes by folder name, so
 * dot-prefixed work folders stay invisible, but a damaged preview under a valid id makes the whole
 * listing throw. Several tests therefore delete one damaged preview before they create the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/SkillSources/SourcePreviewStore.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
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

// Fills the optional requestedRef and one full candidate, so that a round trip covers nested
// values as well. Tests vary only the id and the date, which keeps records distinct and sortable.
SourcePreviewRecord sampleRecord(Uuid id, Date createdAt) {
  SourcePreviewRecord record;
  record.id = id;
  record.inputURL = "https://git.example/team/skills";
  record.requestedRef = "v1.0";
  record.canonicalURL = "https://git.example/team/skills";
  record.namespace_ = "team-skills";
  record.resolvedCommit = std::string(40, 'a');
  record.createdAt = createdAt;
  record.workspacePath = "/data/cache/sources/" + id.string() + "/checkout";
  record.licenseEvidence = "MIT · 仍需逐 skill 审查";
  SourceSkillCandidate candidate;
  candidate.id = "team-skills/review";
  candidate.path = "skills/engineering/review";
  candidate.slug = "review";
  candidate.declaredName = "Review";
  candidate.description = "Reviews code";
  candidate.category = "engineering";
  candidate.state = SourceCandidateState::promoted;
  candidate.contentHash = std::string(64, 'b');
  candidate.fileCount = 2;
  candidate.bytes = 120;
  record.candidates = {candidate};
  record.excludedCounts = {{"promoted", 1}};
  record.warnings = {"w1", "w2"};
  return record;
}

// Compares the whole error including its payload, so the failure must name the record file of the
// right preview. An exception of another type is not caught here and fails the test.
void expectCorrupt(const std::function<void()>& action, const fs::path& recordPath) {
  try {
    action();
    ADD_FAILURE() << "no error";
  } catch (const SourcePreviewError& error) {
    EXPECT_EQ(error, SourcePreviewError::corruptPreview(recordPath.string()));
  }
}

TEST(SourcePreviewStoreTests, SavedRecordRoundTripsInItsDocumentForm) {
  TemporaryDirectory temp;
  SourcePreviewStore store(temp / "sources");
  SourcePreviewRecord record = sampleRecord(Uuid::random(), at(1797166313));
  store.save(record);

  const std::string text = readFile(store.recordURL(record.id));
  EXPECT_NE(text.back(), '\n');
  // Pins the exact layout, with a space on both sides of the colon, and the date form: 1797166313
  // seconds is written in UTC with whole seconds and a Z.
  EXPECT_NE(text.find("\"createdAt\" : \"2026-12-13T12:51:53Z\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"id\" : \"" + record.id.string() + "\""), std::string::npos);
  EXPECT_NE(text.find("\"namespace\" : \"team-skills\""), std::string::npos);
  EXPECT_NE(text.find("\"state\" : \"promoted\""), std::string::npos);
  EXPECT_NE(text.find("https://git.example/team/skills"), std::string::npos) << "slashes stay unescaped";
  EXPECT_EQ(store.load(record.id), record);

  // An unset optional leaves its key out of the document altogether and is not written as null.
  record.requestedRef.reset();
  store.save(record);
  EXPECT_EQ(readFile(store.recordURL(record.id)).find("requestedRef"), std::string::npos);
  EXPECT_EQ(store.load(record.id), record);
}

TEST(SourcePreviewStoreTests, ListSkipsEverythingButPreviewFoldersAndSortsNewestFirst) {
  TemporaryDirectory temp;
  SourcePreviewStore store(temp / "sources");
  EXPECT_TRUE(store.list().empty());
  EXPECT_FALSE(fs::exists(temp / "sources")) << "listing creates nothing";

  // None of these names is a plain id: two start with a dot, one is ordinary text and one is a
  // file. They are skipped silently, unlike a folder with a valid id and no record.
  fs::create_directories(temp / "sources" / (".removed-" + Uuid::random().string()));
  fs::create_directories(temp / "sources" / ("." + Uuid::random().string()));
  fs::create_directories(temp / "sources" / "not-a-preview");
  writeFile(temp / "sources" / "notes.txt", "x");
  EXPECT_TRUE(store.list().empty());

  const SourcePreviewRecord old = sampleRecord(Uuid::random(), at(1000));
  const SourcePreviewRecord newest = sampleRecord(Uuid::random(), at(3000));
  const SourcePreviewRecord middle = sampleRecord(Uuid::random(), at(2000));
  // Saved in the order 1000, 3000, 2000, so neither saving order nor its reverse would pass for
  // newest first.
  for (const auto& record : {old, newest, middle}) store.save(record);
  const std::vector<SourcePreviewRecord> listed = store.list();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], newest);
  EXPECT_EQ(listed[1], middle);
  EXPECT_EQ(listed[2], old);
}

TEST(SourcePreviewStoreTests, AMissingOrUndecodableRecordIsCorrupt) {
  TemporaryDirectory temp;
  SourcePreviewStore store(temp / "sources");
  // An id-named folder without a record counts as damaged, not as absent, for both list and load.
  const Uuid empty = Uuid::random();
  fs::create_directories(store.previewFolder(empty));
  expectCorrupt([&] { store.list(); }, store.recordURL(empty));
  expectCorrupt([&] { store.load(empty); }, store.recordURL(empty));
  fs::remove_all(store.previewFolder(empty));

  // A regular file under a valid id is not skipped either: the record path below it cannot be
  // read, so it is reported as corrupt.
  const Uuid plainFile = Uuid::random();
  writeFile(store.previewFolder(plainFile), "{}");
  expectCorrupt([&] { store.list(); }, store.recordURL(plainFile));
  fs::remove(store.previewFolder(plainFile));

  // Each entry spoils one thing in an otherwise valid document. Decoding is strict: dates take
  // only whole seconds with Z, state names are case-sensitive, counts must be integers and
  // required keys may not be missing.
  const std::vector<std::pair<const char*, std::function<void(Json&)>>> damages = {
      {"fractional seconds", [](Json& j) { j["createdAt"] = "2026-12-13T12:51:53.250Z"; }},
      {"offset instead of Z", [](Json& j) { j["createdAt"] = "2026-12-13T12:51:53+00:00"; }},
      {"unknown state", [](Json& j) { j["candidates"][0]["state"] = "Promoted"; }},
      {"missing candidate key", [](Json& j) { j["candidates"][0].erase("issues"); }},
      {"missing warnings", [](Json& j) { j.erase("warnings"); }},
      {"float count", [](Json& j) { j["excludedCounts"]["promoted"] = 1.5; }},
      {"not json", [](Json& j) { j = "{"; }},
  };
  for (const auto& [what, damage] : damages) {
    SCOPED_TRACE(what);
    const SourcePreviewRecord record = sampleRecord(Uuid::random(), at(1000));
    Json document = record;
    damage(document);
    // The "not json" case replaces the document with a string, which is written raw. Dumping it
    // would add quotes and produce valid JSON.
    writeFile(store.recordURL(record.id),
              document.is_string() ? document.get<std::string>() : document.dump());
    expectCorrupt([&] { store.list(); }, store.recordURL(record.id));
    expectCorrupt([&] { store.load(record.id); }, store.recordURL(record.id));
    // Without this the next round's list() could fail on the old preview and report the wrong
    // path.
    fs::remove_all(store.previewFolder(record.id));
  }

  // Any schema version and a missing requestedRef still decode.
  const SourcePreviewRecord record = sampleRecord(Uuid::random(), at(1000));
  Json document = record;
  document["schemaVersion"] = 2;
  document.erase("requestedRef");
  writeFile(store.recordURL(record.id), document.dump());
  EXPECT_EQ(store.load(record.id).schemaVersion, 2);
  EXPECT_EQ(store.load(record.id).requestedRef, std::nullopt);
}

TEST(SourcePreviewStoreTests, SaveReplacesTheRecordAndKeepsTheCheckout) {
  TemporaryDirectory temp;
  SourcePreviewStore store(temp / "sources");
  SourcePreviewRecord record = sampleRecord(Uuid::random(), at(1000));
  // The checkout is in place before the first save, so saving must accept an existing preview
  // folder and touch only the record in it.
  writeFile(store.checkoutURL(record.id) / "SKILL.md", "kept");
  store.save(record);
  record.licenseEvidence = "changed";
  store.save(record);
  EXPECT_EQ(store.load(record.id).licenseEvidence, "changed");
  EXPECT_EQ(readFile(store.checkoutURL(record.id) / "SKILL.md"), "kept");
}

TEST(SourcePreviewStoreTests, RemoveDeletesTheWholePreviewOrNothing) {
  TemporaryDirectory temp;
  SourcePreviewStore store(temp / "sources");
  const SourcePreviewRecord record = sampleRecord(Uuid::random(), at(1000));
  const SourcePreviewRecord other = sampleRecord(Uuid::random(), at(2000));
  writeFile(store.checkoutURL(record.id) / "a" / "SKILL.md", "x");
  store.save(record);
  store.save(other);

  store.remove(record.id);
  EXPECT_FALSE(fs::exists(store.previewFolder(record.id)));
  std::vector<std::string> left;
  // Reads the directory itself because list() hides dot-prefixed names, and a leftover ".removed-"
  // folder would go unnoticed.
  for (const auto& entry : fs::directory_iterator(temp / "sources")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{other.id.string()});

  // Removing a preview that is already gone is an error, and the other preview remains untouched.
  EXPECT_THROW(store.remove(record.id), PlatformError);
  EXPECT_EQ(store.list(), std::vector<SourcePreviewRecord>{other});
}

// A preview is built under a dot-prefixed name and becomes visible only once publish has moved it
// to its id.
TEST(SourcePreviewStoreTests, PublishMovesAStagedPreviewIntoTheListing) {
  TemporaryDirectory temp;
  SourcePreviewStore store(temp / "sources");
  const SourcePreviewRecord record = sampleRecord(Uuid::random(), at(1000));
  const fs::path staged = temp / "sources" / (".staging-" + record.id.string());
  writeFile(staged / "checkout" / "SKILL.md", "x");
  EXPECT_TRUE(store.list().empty()) << "a preview under construction is invisible";

  // The staged folder holds only a checkout, so the record listed afterwards must have been
  // written by publish.
  store.publish(record, staged);
  EXPECT_FALSE(fs::exists(staged));
  EXPECT_EQ(store.list(), std::vector<SourcePreviewRecord>{record});
  EXPECT_EQ(readFile(store.checkoutURL(record.id) / "SKILL.md"), "x");

  // An existing preview is never replaced by a publish.
  writeFile(staged / "checkout" / "SKILL.md", "y");
  // The id is already taken, so publish throws and the first checkout keeps its "x".
  EXPECT_THROW(store.publish(record, staged), PlatformError);
  EXPECT_EQ(readFile(store.checkoutURL(record.id) / "SKILL.md"), "x");
}

}  // namespace
}  // namespace lumarc
