// The status line's question for an interrupted write that recovery could neither finish nor roll back: it names
// the copy the program would really use, and where putting the original back cannot go on it says why and offers
// keeping the files only.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using testing::readFile;
using testing::writeFile;

QString shown(const fs::path& path) { return QString::fromStdString(path.string()); }

class ConflictChoice : public testing::ModelWorld {
 protected:
  // An update of the project's AGENTS.md recorded applied and then failed, its backup holding `original` (none:
  // no backup), the file now holding `now`.
  Uuid stuckUpdate(const ProjectRegistration& project, const std::optional<std::string>& original,
                   const std::string& now, const std::optional<std::string>& afterHash = std::nullopt,
                   const std::optional<std::string>& staged = std::nullopt) {
    const fs::path agents = fs::path(project.canonicalPath) / "AGENTS.md";
    writeFile(agents, now);
    FileTransactionStep step("AGENTS.md", FileTransactionAction::update, std::string(64, 'a'),
                             afterHash.value_or(std::string(64, 'b')), FileTransactionStepState::applied, staged);
    const Uuid id = writeUnfinishedJournal(project.canonicalPath, {step}, FileTransactionJournalState::failed);
    const fs::path backup = homes.paths().operationsRoot() / id.string() / "backup/AGENTS.md";
    writeFile(backup, original.value_or("lost"));
    FileTransactionJournal journal = decodeFileTransactionJournal(readFile(journalPath(id)));
    journal.steps[0].beforeHash = executor().currentContentHash(backup);
    writeFile(journalPath(id), encodeFileTransactionJournal(journal));
    if (!original) fs::remove(backup);
    return id;
  }

  FileTransactionExecutor executor() const {
    return FileTransactionExecutor(homes.paths().operationsRoot(), homes.paths().versionsRoot());
  }
};

// The copy's first name is taken (by a folder here): the question offers the next free name, and putting the
// original back uses and reports that one; the folder under the first name is left alone.
TEST_F(ConflictChoice, ATakenCopyNameIsNotOfferedAndTheNameUsedIsTheOneReported) {
  const ProjectRegistration alpha = registerProject("alpha");
  const Uuid stuck = stuckUpdate(alpha, "The original.\n", "Edited by hand since.\n");
  const fs::path agents = fs::path(alpha.canonicalPath) / "AGENTS.md";
  const fs::path first = FileTransactionExecutor::currentContentCopy(agents, stuck);
  writeFile(first / "mine.md", "someone's folder\n");
  const fs::path next(first.string() + "-2");

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_TRUE(model->conflictOffersOriginalBack());
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(
                u"中断的写入操作无法自动完成或回滚：%@ 在之后被改动过。请核对这个文件后选择：“保留现状”让它保持现在的内容，原来的内容留在 %@；“放回原内容”把原来的内容放回这里，现在的内容另存为 %@。"_s,
                {shown(agents), shown(homes.paths().operationsRoot() / stuck.string() / "backup/AGENTS.md"), shown(next)}));

  model->putOriginalBackOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"已把原来的内容放回 %@，它之前的内容另存为 %@。"_s, {shown(agents), shown(next)}));
  EXPECT_EQ(readFile(agents), "The original.\n");
  EXPECT_EQ(readFile(next), "Edited by hand since.\n");
  EXPECT_EQ(readFile(first / "mine.md"), "someone's folder\n");
}

// The backup is gone: the original cannot go back, so the line says why and offers keeping the files only; the
// choice it does not offer changes nothing.
TEST_F(ConflictChoice, AMissingBackupOffersKeepingTheFilesOnlyAndSaysWhy) {
  const ProjectRegistration alpha = registerProject("alpha");
  const Uuid stuck = stuckUpdate(alpha, std::nullopt, "Edited by hand since.\n");
  const fs::path agents = fs::path(alpha.canonicalPath) / "AGENTS.md";
  const fs::path backup = homes.paths().operationsRoot() / stuck.string() / "backup/AGENTS.md";

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_FALSE(model->conflictOffersOriginalBack());
  const LocalizedText question(
      u"中断的写入操作无法自动完成或回滚：%@ 在之后被改动过，而原来的内容无法放回，因为备份 %@ 已缺失或被改动。请核对这个文件后选择“保留现状”，让它保持现在的内容。"_s,
      {shown(agents), shown(backup)});
  EXPECT_EQ(model->actionMessage(), question);
  model->putOriginalBackOfConflictedOperation();
  EXPECT_EQ(model->actionMessage(), question);
  EXPECT_TRUE(executor().loadJournal(stuck).state.isUnfinished());

  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(executor().loadJournal(stuck).state, FileTransactionJournalState::recovered);
  EXPECT_EQ(readFile(agents), "Edited by hand since.\n");
}

// A sibling the write had left was replaced by a link (the folder tampered with): every start failed with a
// safety sentence that named nothing. Now the line names the link and offers keeping the files, which deletes
// nothing the backup lacks and follows no link; the next start is clean.
TEST_F(ConflictChoice, ASiblingReplacedByALinkIsNamedAndKeepingTheFilesEndsTheOperation) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path agents = fs::path(alpha.canonicalPath) / "AGENTS.md";
  const fs::path staged = fs::path(alpha.canonicalPath) / ".lumarc-0b1c2d3e-0000-4000-8000-000000000000-staged-AGENTS.md";
  const fs::path elsewhere = homes.dataRoot().parent_path() / "elsewhere.md";
  writeFile(elsewhere, "not the program's\n");
  fs::create_symlink(elsewhere, staged);
  writeFile(agents, "New rules.\n");
  const Uuid stuck = stuckUpdate(alpha, "The original.\n", "New rules.\n",
                                 executor().currentContentHash(agents), staged.string());

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_FALSE(model->conflictOffersOriginalBack());
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(
                u"中断的写入操作无法自动完成或回滚：它留下的副本 %@ 已被换成链接或特殊文件，程序不会跟随或删除它。请核对后选择“保留现状”：每个文件保持现在的内容，备份里没有的内容一概不删。"_s,
                {shown(staged)}));

  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(model->actionMessage(),
            LocalizedText(u"%@\n%@"_s,
                          {LocalizedText(u"已保留 %@ 现在的内容，这次中断的写入操作已结束；原来的内容留在 %@。"_s,
                                         {shown(agents), shown(homes.paths().operationsRoot() / stuck.string() /
                                                               "backup/AGENTS.md")}),
                           LocalizedText(u"另有内容留在：%@"_s, {shown(staged)})}));
  EXPECT_TRUE(fs::is_symlink(staged));
  EXPECT_EQ(readFile(elsewhere), "not the program's\n");
  EXPECT_EQ(readFile(agents), "New rules.\n");
  const auto restarted = homes.model(std::nullopt);
  EXPECT_TRUE(restarted->conflictedOperations().empty());
  EXPECT_FALSE(restarted->actionMessage().key().startsWith(u"中断的写入操作"_s));
}

}  // namespace
}  // namespace lumarc
