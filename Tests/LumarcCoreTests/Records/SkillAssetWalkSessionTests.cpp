#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Records/SkillAssetWalkSession.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::writeFile;

constexpr std::int64_t kBig = 1 << 20;

class SkillAssetWalkSessionTest : public ::testing::Test {
 protected:
  SkillAssetWalkSessionTest() {
    writeFile(outer / "SKILL.md", "outer");
    writeFile(outer / "inner/SKILL.md", "inner");
    writeFile(outer / "inner/big.bin", std::string(kBig, 'a'));
  }

  std::string freshHash(const fs::path& folder) const {
    return SkillAssetCopier::analyze(folder, files).contentHash;
  }

  TemporaryDirectory temp;
  FileManager files;
  fs::path outer = temp / "outer";
};

// The second analysis reaches every file of the inner folder again and reads none of them: the session's
// byte count is the folder's size once, and both hashes are those of fresh analyses.
TEST_F(SkillAssetWalkSessionTest, NestedAnalysesReadEachFileOnce) {
  SkillAssetWalkSession session(100, kBig + 100);
  EXPECT_EQ(SkillAssetCopier::analyze(outer, files, {}, &session).contentHash, freshHash(outer));
  EXPECT_EQ(SkillAssetCopier::analyze(outer / "inner", files, {}, &session).contentHash,
            freshHash(outer / "inner"));
  EXPECT_EQ(session.bytes(), kBig + 10);
  EXPECT_EQ(session.paths(), 4 + 2) << "every path of both walks";
}

// A file rewritten between two analyses, even to the same size with its modification time put back, is read
// again: its change time moved, so the old digest cannot stand for it.
TEST_F(SkillAssetWalkSessionTest, AFileChangedInBetweenIsHashedAgain) {
  SkillAssetWalkSession session(100, 4 * kBig);
  const std::string before = SkillAssetCopier::analyze(outer, files, {}, &session).contentHash;
  const auto modified = fs::last_write_time(outer / "inner/big.bin");
  writeFile(outer / "inner/big.bin", std::string(kBig, 'b'));
  fs::last_write_time(outer / "inner/big.bin", modified);

  const std::string after = SkillAssetCopier::analyze(outer, files, {}, &session).contentHash;
  EXPECT_NE(after, before);
  EXPECT_EQ(after, freshHash(outer));
}

TEST_F(SkillAssetWalkSessionTest, PassingTheBudgetStopsTheWalkAndEveryLaterCharge) {
  struct Row {
    const char* name;
    std::int64_t maxPaths, maxBytes;
    std::int64_t paths, bytes;  // counted when it stopped
  };
  const Row rows[] = {
      {"paths", 3, 4 * kBig, 4, 10},
      {"bytes", 100, kBig, 4, kBig + 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SkillAssetWalkSession session(row.maxPaths, row.maxBytes);
    try {
      SkillAssetCopier::copy(outer, temp / "copy", files, {}, Durability::immediate, &session);
      ADD_FAILURE() << "not stopped";
    } catch (const SkillAssetBudgetExhausted& stop) {
      EXPECT_EQ(stop.code(), "SKILL_ASSET_BUDGET_EXHAUSTED");
      EXPECT_EQ(stop.paths(), row.paths);
      EXPECT_EQ(stop.bytes(), row.bytes);
    }
    EXPECT_FALSE(fs::exists(temp / "copy")) << "a stopped copy leaves nothing";
    EXPECT_THROW(session.chargePath(), SkillAssetBudgetExhausted);
  }
}

}  // namespace
}  // namespace lumarc
