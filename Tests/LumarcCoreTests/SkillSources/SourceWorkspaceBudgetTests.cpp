/*
 * Checks the shared budget that limits how many files, bytes and folders may be copied into one
 * preview. Folder copies and single charged files add to the same totals, and crossing a limit
 * surfaces as a SourcePreviewError whose text gives the amount, the limit and, for bytes, the
 * largest file. Each test builds small trees in a temporary directory, sets tight limits, and
 * checks both the wording and that a refused copy leaves no output.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LumarcCore/SkillSources/SourceCandidateScan.hpp"
#include "LumarcCore/SkillSources/SourceWorkspaceBudget.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCoreTests/Fixtures/SkillAssetCopier/LinkFanOut.hpp"
#include "LumarcCoreTests/Fixtures/Sources/SourceFixtures.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::writeFile;

// Returns the error by value so a test can inspect several of its fields. An action that finishes
// normally ends in runtime_error, which fails the test instead of passing unnoticed.
SourcePreviewError budgetError(const std::function<void()>& action) {
  try {
    action();
  } catch (const SourcePreviewError& error) {
    return error;
  }
  throw std::runtime_error("no SourcePreviewError");
}

TEST(SourceWorkspaceBudgetTests, OneWalkGetsTheCheckoutLimitsAndAsManyFoldersAsFiles) {
  EXPECT_EQ(sourceWalkLimits(), (SkillAssetWalkLimits{12000, 536870912, 12000}));
  // Only the file count is over its limit here, so the 7 and 3 do not appear in the message.
  EXPECT_EQ(workspaceLimitError(SkillAssetLimitExceeded(12001, 7, 3)).what(),
            std::string("来源超出隔离预览限制：12001 个文件，上限 12000 个"));
}

TEST(SourceWorkspaceBudgetTests, CopiesAndPlainFilesShareTheLimits) {
  TemporaryDirectory temp;
  const FileManager fileManager;
  writeFile(temp / "a/SKILL.md", "aaaa");
  writeFile(temp / "a/notes.txt", "aaaa");
  writeFile(temp / "b/SKILL.md", "bb");
  writeFile(temp / "b/one", "bb");
  writeFile(temp / "b/two", "bb");

  // Folder a takes 2 files and 8 bytes, the charged file makes that 3 and 11, and b's 3 files
  // would bring the count to 6.
  WorkspaceBudget budget(SkillAssetWalkLimits{5, 100, 10});
  EXPECT_EQ(budget.copySkillFolder(temp / "a", temp / "out/a", fileManager).bytes, 8);
  budget.chargeFile(3, "c");
  EXPECT_EQ(budget.files(), 3);
  EXPECT_EQ(budget.bytes(), 11);
  // b's third file is the sixth of the checkout.
  EXPECT_EQ(budgetError([&] { budget.copySkillFolder(temp / "b", temp / "out/b", fileManager); }).payload(),
            "6 个文件，上限 5 个");
  EXPECT_FALSE(fs::exists(temp / "out/b"));
  EXPECT_EQ(budget.files(), 3) << "a stopped copy is not charged";

  WorkspaceBudget bytes(SkillAssetWalkLimits{10, 100, 10});
  bytes.chargeFile(60, "first");
  // 60 + 41 = 101 bytes. The largest file named is the earlier 60-byte one, not the 41-byte charge
  // that crossed the limit.
  EXPECT_EQ(budgetError([&] { bytes.chargeFile(41, "second"); }).payload(), "101 B，上限 100 B；最大的文件 first，60 B");
}

// A folder refused for its size is named by its size beside the limit and its largest file, found before a
// byte of that file is read (the file is sparse: reading it would take seconds).
TEST(SourceWorkspaceBudgetTests, ARefusalForSizeNamesTheLimitAndTheLargestFile) {
  TemporaryDirectory temp;
  writeFile(temp / "skills/big/SKILL.md", std::string(70, 'x'));
  writeFile(temp / "skills/big/big.bin", "");
  fs::resize_file(temp / "skills/big/big.bin", std::uintmax_t{1} << 30);
  WorkspaceBudget budget;
  const SourcePreviewError error =
      budgetError([&] { budget.copySkillFolder(temp / "skills", temp / "out/skills", FileManager()); });
  // The total is 2^30 + 70 bytes, worded "1.0 GiB" because it is not exact, while big.bin alone is
  // exactly "1 GiB". The path starts at the copied folder's own name.
  EXPECT_EQ(error.what(), std::string("来源超出隔离预览限制：1.0 GiB，上限 512 MiB；最大的文件 skills/big/big.bin，1 GiB"));
  EXPECT_EQ(error.detailValues(),
            (std::vector<std::string>{"1.0 GiB", "512 MiB", "skills/big/big.bin", "1 GiB"}));
  EXPECT_FALSE(fs::exists(temp / "out/skills"));
}

TEST(SourceWorkspaceBudgetTests, SizesAreWordedInBinaryUnits) {
  // A whole multiple has no decimal, and a rounded one keeps ".0". One byte under 1 MiB would
  // round to 1024.0 KiB, so it moves up to "1.0 MiB".
  const struct {
    std::int64_t bytes;
    const char* text;
  } rows[] = {{0, "0 B"},           {1023, "1023 B"},          {1024, "1 KiB"},
              {1536, "1.5 KiB"},    {536870912, "512 MiB"},   {1073741894, "1.0 GiB"},
              {(1 << 20) - 1, "1.0 MiB"}, {std::int64_t{3} << 40, "3 TiB"}};
  for (const auto& row : rows) EXPECT_EQ(sourceSizeText(row.bytes), row.text) << row.bytes;
}

TEST(SourceWorkspaceBudgetTests, LinkFanOutStopsTheCopyAtItsFolderLimit) {
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "with a file at the end" : "folders only");
    TemporaryDirectory temp;
    writeFile(temp / "skill/SKILL.md", "skill");
    testing::writeLinkFanOut(temp / "skill/tree", 6, 8,
                             withFile ? std::optional<std::string>("leaf") : std::nullopt);
    // Without the leaf, SKILL.md's 5 bytes come nowhere near the file and byte limits, so the
    // 50-folder limit has to stop the walk.
    WorkspaceBudget budget(SkillAssetWalkLimits{100, 100000, 50});
    const SourcePreviewError error =
        budgetError([&] { budget.copySkillFolder(temp / "skill", temp / "out/skill", FileManager()); });
    EXPECT_EQ(error.kind(), SourcePreviewError::Case::workspaceLimitExceeded) << error.what();
    EXPECT_FALSE(fs::exists(temp / "out/skill"));
  }
}

}  // namespace
}  // namespace lumarc
