#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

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
  EXPECT_EQ(workspaceLimitError(SkillAssetLimitExceeded(12001, 7, 3)),
            SourcePreviewError::workspaceLimitExceeded("12001 个文件 / 7 字节"));
}

TEST(SourceWorkspaceBudgetTests, CopiesAndPlainFilesShareTheLimits) {
  TemporaryDirectory temp;
  const FileManager fileManager;
  writeFile(temp / "a/SKILL.md", "aaaa");
  writeFile(temp / "a/notes.txt", "aaaa");
  writeFile(temp / "b/SKILL.md", "bb");
  writeFile(temp / "b/one", "bb");
  writeFile(temp / "b/two", "bb");

  WorkspaceBudget budget(SkillAssetWalkLimits{5, 100, 10});
  EXPECT_EQ(budget.copySkillFolder(temp / "a", temp / "out/a", fileManager).bytes, 8);
  budget.chargeFile(3);
  EXPECT_EQ(budget.files(), 3);
  EXPECT_EQ(budget.bytes(), 11);
  // b's third file is the sixth of the checkout.
  EXPECT_EQ(budgetError([&] { budget.copySkillFolder(temp / "b", temp / "out/b", fileManager); }),
            SourcePreviewError::workspaceLimitExceeded("6 个文件 / 17 字节"));
  EXPECT_FALSE(fs::exists(temp / "out/b"));
  EXPECT_EQ(budget.files(), 3) << "a stopped copy is not charged";

  WorkspaceBudget bytes(SkillAssetWalkLimits{10, 100, 10});
  bytes.chargeFile(60);
  EXPECT_EQ(budgetError([&] { bytes.chargeFile(41); }),
            SourcePreviewError::workspaceLimitExceeded("2 个文件 / 101 字节"));
}

TEST(SourceWorkspaceBudgetTests, LinkFanOutStopsTheCopyAtItsFolderLimit) {
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "with a file at the end" : "folders only");
    TemporaryDirectory temp;
    writeFile(temp / "skill/SKILL.md", "skill");
    testing::writeLinkFanOut(temp / "skill/tree", 6, 8,
                             withFile ? std::optional<std::string>("leaf") : std::nullopt);
    WorkspaceBudget budget(SkillAssetWalkLimits{100, 100000, 50});
    const SourcePreviewError error =
        budgetError([&] { budget.copySkillFolder(temp / "skill", temp / "out/skill", FileManager()); });
    EXPECT_EQ(error.kind(), SourcePreviewError::Case::workspaceLimitExceeded) << error.what();
    EXPECT_FALSE(fs::exists(temp / "out/skill"));
  }
}

}  // namespace
}  // namespace lumarc
