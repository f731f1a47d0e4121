// "保留现状" on an operation whose backup is gone: a copy of a removed skill folder that holds content the skill
// library holds is no copy of the user's and goes with the operation; one that holds anything else stays.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

// Lays out on disk, without applying any plan, what a failed operation leaves: displaced skill
// folders, one backup and a journal tying them together by content hash. Recovery must first
// report that operation as a failure; only then are its files kept as they are, and the result is
// read back from the disk. The fixture adds nothing to ServiceWorld, which supplies the data root,
// the paths and the service.
class KeptCopies : public testing::ServiceWorld {};

TEST_F(KeptCopies, ACopyOfAFolderTheLibraryHoldsGoesWhenTheOperationEnds) {
  const ProjectRegistration project = registerProject("app");
  const fs::path folder = project.canonicalPath;
  const fs::path holding = folder / ".claude/skills/.lumarc";
  const FileTransactionExecutor executor(paths().operationsRoot(), paths().versionsRoot());
  FileTransactionJournal journal;
  journal.operationID = Uuid::random();
  journal.projectPath = folder.string();
  journal.planID = Uuid::random();
  journal.planDigest = std::string(64, 'a');
  journal.createdAt = testing::at(now);
  journal.state = FileTransactionJournalState::failed;
  std::vector<fs::path> library;
  std::vector<fs::path> users;
  for (const std::string slug : {"held", "also-held", "mine", "also-mine"}) {
    const fs::path displaced = holding / (slug + ".previous");
    // Matches "held" and "also-held"; "mine" and "also-mine" take the other branch, so each
    // outcome is checked on two folders.
    if (slug.find("held") != std::string::npos) {
      const SkillEntry entry = addPersonalSkill(slug);
      // A recursive copy creates its target folder but not missing parents, so the holding folder
      // has to exist first.
      fs::create_directories(holding);
      fs::copy(dataRoot / "skills" / entry.path, displaced, fs::copy_options::recursive);
      // If the hashes differed, the copy would not count as the library's content and the final
      // checks would prove nothing.
      ASSERT_EQ(executor.currentContentHash(displaced), entry.contentHash);
      library.push_back(displaced);
    } else {
      writeFile(displaced / "SKILL.md", "Someone's own " + slug + ".\n");
      users.push_back(displaced);
    }
    // Removed as planned; its backup is gone.
    journal.steps.emplace_back(".claude/skills/" + slug, FileTransactionAction::remove,
                               executor.currentContentHash(displaced), std::nullopt, FileTransactionStepState::applied,
                               std::nullopt, displaced.string());
  }
  writeFile(folder / "AGENTS.md", "The rules the plan wrote.\n");
  const fs::path backup = paths().operationsRoot() / journal.operationID.string() / "backup";
  writeFile(backup / "AGENTS.md", "The rules before.\n");
  // Both hashes are taken here, while AGENTS.md still holds the plan's text; the edit below then
  // matches neither the before nor the after hash.
  journal.steps.emplace_back("AGENTS.md", FileTransactionAction::update, executor.currentContentHash(backup / "AGENTS.md"),
                             executor.currentContentHash(folder / "AGENTS.md"), FileTransactionStepState::applied);
  // Written only once all five steps, four removals and one update, are in the journal.
  writeFile(paths().operationsRoot() / journal.operationID.string() / "journal.json",
            encodeFileTransactionJournal(journal));
  writeFile(folder / "AGENTS.md", "Edited by hand since.\n");

  const LumarcService facade = service();
  {
    // The lock ends with this block, before the choice is made.
    const DataRootLock held(dataRoot);
    ASSERT_EQ(facade.recover(held).transactions.failures.size(), 1u);
  }
  EXPECT_EQ(facade.keepFilesAsTheyAre(journal.operationID).state, FileTransactionJournalState::recovered);
  for (const fs::path& copy : library) EXPECT_FALSE(fs::exists(copy)) << copy;
  // Looks for the file inside, so a folder left behind empty fails too.
  for (const fs::path& copy : users) EXPECT_TRUE(fs::exists(copy / "SKILL.md")) << copy;
  EXPECT_EQ(readFile(folder / "AGENTS.md"), "Edited by hand since.\n");
}

}  // namespace
}  // namespace lumarc
