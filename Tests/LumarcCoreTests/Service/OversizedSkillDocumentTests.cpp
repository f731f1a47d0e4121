#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillDocumentSize.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Projects/DeploymentTestSupport.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::ServiceWorld;
using testing::thrownBy;
using testing::writeFile;
namespace fs = std::filesystem;

// Three megabytes: past what every reader of a SKILL.md takes, far within what a source may hold.
const std::string kLargeDocument = testing::skillDocument("big", std::string(3'000'000, 'x') + "\n");
const std::string kRefusal = "技能 big 的 SKILL.md 有 2.9 MiB，超过 2 MiB 的上限，无法读取；请把它缩小后重新加入。";

// A SKILL.md no reader takes is refused where the skill enters, in one sentence: the source's candidate carries
// it, an import and an add to the library throw it, and the library's synchronisation leaves the skill out.
class OversizedSkillDocumentTest : public ServiceWorld {};

TEST_F(OversizedSkillDocumentTest, ASourceSkillIsRefusedWhereItEntersWithOneSentence) {
  const fs::path source = temp / "sources/collection";
  writeFile(source / "skills/big/SKILL.md", kLargeDocument);
  writeFile(source / "skills/small/SKILL.md", testing::skillDocument("small"));
  const LumarcService facade = service();

  const SourcePreviewRecord preview = facade.previewSource(source.string(), std::nullopt, std::nullopt);
  ASSERT_EQ(preview.candidates.size(), 2u);
  for (const SourceSkillCandidate& candidate : preview.candidates) {
    EXPECT_EQ(candidate.issues, candidate.slug == "big" ? std::vector<std::string>{kRefusal}
                                                        : std::vector<std::string>{})
        << candidate.path;
  }
  std::vector<std::string> library;
  for (const LibrarySkillRecord& record : SkillLibraryStore(dataRoot / "skills").load().records) {
    library.push_back(record.entry.slug);
  }
  EXPECT_EQ(library, std::vector<std::string>{"small"});

  const auto refused = thrownBy<SkillDocumentTooLarge>([&] { facade.sourceSkillImportDraft(preview.id, "skills/big"); });
  EXPECT_EQ(refused.code(), "SKILL_DOCUMENT_TOO_LARGE");
  EXPECT_EQ(refused.what(), kRefusal);

  // A draft for it (made before the source grew, say) is refused by the library before anything is copied.
  SourceSkillImportDraft draft = facade.sourceSkillImportDraft(preview.id, "skills/small");
  draft.slug = "big";
  const fs::path grown = temp / "grown/big";
  writeFile(grown / "SKILL.md", kLargeDocument);
  const SkillLibraryStore store(dataRoot / "skills");
  const auto before = store.load();
  EXPECT_EQ(thrownBy<SkillDocumentTooLarge>([&] { store.importSource(draft, grown, {}); }).what(), kRefusal);
  EXPECT_EQ(store.load(), before);
}

// A catalog skill whose SKILL.md passed the limit (entered by an earlier build) is refused by the planner with
// the same sentence, for a copy and for a link, and nothing is staged.
TEST(OversizedSkillDocumentPlanTest, APlanRefusesTheSkillWithTheSameSentence) {
  for (const SkillInstallMethod method : {SkillInstallMethod::copy, SkillInstallMethod::symlink}) {
    testing::DeploymentWorld world;
    world.addSkill("team/big", "big", {{"SKILL.md", kLargeDocument}});
    const auto refused = thrownBy<SkillDocumentTooLarge>(
        [&] { world.plan(world.request({"team/big"}, {}, {"claude-code", "codex"}, method)); });
    EXPECT_EQ(refused.what(), kRefusal);
    EXPECT_TRUE(world.stagingIsEmpty());
  }
}

}  // namespace
}  // namespace lumarc
