/*
 * Checks the registry that records which MCP server entries the system wrote, stored as
 * managed-mcp.json in the data root. A new registry object is built for each call, so what one
 * call changes reaches the next only through that document. Recording and forgetting need a
 * DataRootLock held by the test, while queries take none. The tests look at the exact text
 * written, at how paths and names are matched, and at documents that were edited by hand or cannot
 * be read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/MCP/ManagedMCPRegistry.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/SettableClock.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// Sixty-four characters, the length of a SHA-256 digest in hex. The two differ in every position,
// so a content hash that was replaced is plain to see in the stored text.
const std::string kHashA(64, 'a');
const std::string kHashB(64, 'b');

class ManagedMCPRegistryTest : public testing::DataRootWithClock {
 protected:
  // Returns a new object each time, so an assertion after a change tests what was stored and not
  // what an earlier object might still remember.
  ManagedMCPRegistry registry() { return ManagedMCPRegistry(dataRoot, FileManager(), clock()); }
  fs::path document() { return dataRoot / "managed-mcp.json"; }
};

TEST_F(ManagedMCPRegistryTest, RecordWritesTheSortedDocumentAndReplacesThePair) {
  // Nothing has been recorded yet, and the query must answer false rather than throw.
  EXPECT_FALSE(registry().isManaged("/b/x.json", "z", "e1"));
  {
    // The lock lives only for this block and is released before the document is read below.
    const DataRootLock lock(dataRoot);
    registry().record("/b/x.json", "z", kHashA, "e1", lock);
    registry().record("/a/y.json", "b", kHashA, std::nullopt, lock);
    // Moves the time from 22:13:20 to 22:14:20. Records "b" and "z" must keep the earlier
    // updatedAt although the document is written again after this point.
    now += 60;
    // The same pair under another spelling of the path: one record remains, in standardised form.
    registry().record("/a/sub/../y.json", "a", kHashA, "e2", lock);
    // Both spellings reduce to /a/y.json, so hash b and "e3" take the place of hash a and "e2"
    // instead of adding a fourth record.
    registry().record("/a/./y.json", "a", kHashB, "e3", lock);
  }
  // Records are ordered by path and then by name, so "z" comes last although it was recorded
  // first. The record made with nullopt has no entryHash key at all, not a null one. Comparing the
  // whole text also pins the key order, the spacing and the final newline.
  EXPECT_EQ(readFile(document()), R"({
  "schemaVersion" : 1,
  "servers" : [
    {
      "configPath" : "/a/y.json",
      "contentHash" : ")" + kHashB + R"(",
      "entryHash" : "e3",
      "serverName" : "a",
      "updatedAt" : "2023-11-14T22:14:20Z"
    },
    {
      "configPath" : "/a/y.json",
      "contentHash" : ")" + kHashA + R"(",
      "serverName" : "b",
      "updatedAt" : "2023-11-14T22:13:20Z"
    },
    {
      "configPath" : "/b/x.json",
      "contentHash" : ")" + kHashA + R"(",
      "entryHash" : "e1",
      "serverName" : "z",
      "updatedAt" : "2023-11-14T22:13:20Z"
    }
  ]
}
)");
}

// The fact that the system created the file is written only where it holds, so records without it read and
// write as before; the records of a file are all of its pairs.
TEST_F(ManagedMCPRegistryTest, ACreatedFileIsSaidOnlyWhereItHolds) {
  {
    const DataRootLock lock(dataRoot);
    registry().record("/p/.mcp.json", "docs", kHashA, "e1", lock, /*createdFile=*/true);
    registry().record("/p/.mcp.json", "search", kHashB, "e2", lock);
    registry().record("/q/.mcp.json", "docs", kHashA, "e3", lock, /*createdFile=*/true);
  }
  const std::string text = readFile(document());
  // Counts the key by resuming the search one character past each hit. Two of the three records
  // were made with createdFile true, so writing an explicit false for "search" would raise the
  // count to 3.
  std::size_t said = 0;
  for (std::size_t at = text.find("\"createdFile\""); at != std::string::npos; at = text.find("\"createdFile\"", at + 1))
    ++said;
  EXPECT_EQ(said, 2u) << text;
  EXPECT_NE(text.find("\"createdFile\" : true"), std::string::npos);
  // The query path is standardised too, and the record under /q is left out, which gives 2. "docs"
  // sorts before "search", so index 0 is the record that created the file.
  const std::vector<ManagedMCPServerRecord> records = registry().fileRecords("/p/./.mcp.json");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].createdFile);
  EXPECT_FALSE(records[1].createdFile);
  EXPECT_TRUE(registry().records("/q/.mcp.json", "docs").at(0).createdFile);
  writeFile(document(), "not json");
  EXPECT_TRUE(registry().fileRecords("/p/.mcp.json").empty()) << "an unreadable registry owns nothing";
}

TEST_F(ManagedMCPRegistryTest, ForgetKeepsTheOrderOfTheRestAndAlwaysRewrites) {
  {
    const DataRootLock lock(dataRoot);
    // No record matches and none has been stored, yet a document with an empty list is still
    // written.
    registry().forget("/u/.claude.json", "docs", lock);
  }
  EXPECT_EQ(readFile(document()), "{\n  \"schemaVersion\" : 1,\n  \"servers\" : []\n}\n");

  // A hand-edited file: out of order, a repeated pair, another schema version (kept as it is).
  const std::string record =
      R"({"configPath":"%s","serverName":"%s","contentHash":"h","updatedAt":"2026-01-01T00:00:00Z"})";
  // Each replace fills the first "%s" still left, so the path has to go in before the name.
  const auto entry = [&](const std::string& path, const std::string& name) {
    std::string text = record;
    text.replace(text.find("%s"), 2, path);
    text.replace(text.find("%s"), 2, name);
    return text;
  };
  // The second and fourth entries both standardise to /u/.claude.json with "docs", so one call to
  // forget must drop two of the four.
  writeFile(document(), R"({"schemaVersion": 7, "servers": [)" + entry("/z.json", "a") + "," +
                            entry("/u/x/../.claude.json", "docs") + "," + entry("/a.json", "b") + "," +
                            entry("/u/.claude.json", "docs") + "]}");
  {
    const DataRootLock lock(dataRoot);
    registry().forget("/u/.claude.json", "docs", lock);
  }
  const Json stored = json::parse(readFile(document()));
  EXPECT_EQ(stored.at("schemaVersion"), 7);
  ASSERT_EQ(stored.at("servers").size(), 2u);
  // /z.json stays ahead of /a.json: forgetting keeps the order it found, whereas the document
  // written by record is sorted.
  EXPECT_EQ(stored.at("servers")[0].at("configPath"), "/z.json");
  EXPECT_EQ(stored.at("servers")[1].at("configPath"), "/a.json");
}

TEST_F(ManagedMCPRegistryTest, AnUnreadableRegistryOwnsNothingAndIsNeverOverwritten) {
  // Broken JSON, a document with no server list, and a record lacking contentHash and updatedAt.
  // One incomplete record makes the whole document unreadable.
  for (
      const std::string& bytes :
      {std::string("{not json"), std::string(R"({"schemaVersion": 1})"),
       std::string(
           R"({"schemaVersion": 1, "servers": [{"configPath": "/u/.claude.json", "serverName": "docs"}]})")}) {
    SCOPED_TRACE(bytes);
    writeFile(document(), bytes);
    // A query may answer that nothing is owned, but a change has to throw: writing a new document
    // from an empty list would lose whatever the old one held.
    EXPECT_FALSE(registry().isManaged("/u/.claude.json", "docs", "e1"));
    const DataRootLock lock(dataRoot);
    EXPECT_THROW(registry().record("/u/.claude.json", "docs", kHashA, "e1", lock), JsonDecodeError);
    EXPECT_THROW(registry().forget("/u/.claude.json", "docs", lock), JsonDecodeError);
    // The bytes are unchanged after both failures, so neither call wrote anything before it threw.
    EXPECT_EQ(readFile(document()), bytes);
  }
}

// An entry is the system's only while a record names its pair and still holds its fingerprint.
TEST_F(ManagedMCPRegistryTest, OwnershipNeedsTheRecordedPairAndTheWrittenEntry) {
  {
    const DataRootLock lock(dataRoot);
    registry().record("/u/.claude.json", "docs", kHashA, "written", lock);
    // Recorded without a fingerprint, so the pair is known but no entry can be matched against it.
    registry().record("/u/.claude.json", "legacy", kHashA, std::nullopt, lock);
  }
  struct Case {
    const char* why;
    std::string path;
    std::string name;
    std::string entryHash;
    bool managed;
  };
  // Each row expected to be false departs from a stored record in one respect: the fingerprint,
  // the name, the path, or a fingerprint that was never stored. Paths are standardised before
  // comparison, while names must match exactly.
  for (const Case& example : {
           Case{"the entry as the system wrote it", "/u/.claude.json", "docs", "written", true},
           Case{"the same file under another spelling", "/u/x/../.claude.json", "docs", "written", true},
           Case{"edited, or removed and created again by the user", "/u/.claude.json", "docs", "other",
                false},
           Case{"a name differing only in letter case", "/u/.claude.json", "Docs", "written", false},
           Case{"another file", "/u/project/.mcp.json", "docs", "written", false},
           Case{"a record that holds no fingerprint", "/u/.claude.json", "legacy", "", false},
           Case{"no record at all", "/u/.claude.json", "other", "written", false},
       }) {
    EXPECT_EQ(registry().isManaged(example.path, example.name, example.entryHash), example.managed)
        << example.why;
  }
}

}  // namespace
}  // namespace lumarc
