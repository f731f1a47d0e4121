// The status line's question for an interrupted write that recovery could neither finish nor roll back: it names
// the copy the program would really use, and where putting the original back cannot go on it says why and offers
// keeping the files only.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

namespace lumarc::testing {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

QString shown(const fs::path& path) { return QString::fromStdString(path.string()); }

// What the status line says, as the user reads it.
QString said(const AppModel& model) { return L10n::tr(model.actionMessage(), AppLanguage::chinese); }

class ConflictChoice : public testing::ModelWorld {};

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
  EXPECT_EQ(said(*model),
            u"一次写入中断了，无法自动完成或回滚："_s + shown(agents) +
                u" 在之后被改动过。请核对这个文件后选择：“保留现状”让 AGENTS.md 保持现在的样子；“放回原内容”把 AGENTS.md 放回写入前的样子，这个文件现在的内容另存为 "_s +
                shown(next) + u"。"_s);

  model->putOriginalBackOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(said(*model), u"已放回原内容：AGENTS.md 回到写入前的样子，"_s + shown(agents) + u" 之前的内容另存为 "_s +
                              shown(next) + u"。"_s);
  EXPECT_EQ(readFile(agents), "The original.\n");
  EXPECT_EQ(readFile(next), "Edited by hand since.\n");
  EXPECT_EQ(readFile(first / "mine.md"), "someone's folder\n");
}

// A write of a skill folder and AGENTS.md whose skill folder the user changed since: the question names the
// write by what its plan does (never by an identifier), calls the skill a folder, and says that each choice
// concerns both files of the operation.
TEST_F(ConflictChoice, TheQuestionNamesTheWriteByItsPlanAndEveryFileEachChoiceConcerns) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  const LumarcService service(homes.paths());
  const StoredDeploymentPlan plan =
      service.makePlan(alpha.id, {}, {"base-zh"}, std::nullopt, "project-rules", SkillInstallMethod::copy);
  const fs::path skill = folder / ".agents/skills/review";
  writeFile(skill / "SKILL.md", "The version the plan wrote.\n");
  writeFile(folder / "AGENTS.md", "The rules the plan wrote.\n");
  FileTransactionStep skillStep(".agents/skills/review", FileTransactionAction::update, std::string(64, 'a'),
                                executor().currentContentHash(skill), FileTransactionStepState::applied);
  FileTransactionStep rulesStep("AGENTS.md", FileTransactionAction::update, std::string(64, 'a'),
                                executor().currentContentHash(folder / "AGENTS.md"), FileTransactionStepState::applied);
  const Uuid stuck = writeJournalWithBackups(
      folder, {skillStep, rulesStep}, FileTransactionJournalState::failed,
      {{".agents/skills/review/SKILL.md", "The version before.\n"}, {"AGENTS.md", "The rules before.\n"}});
  changeJournal(stuck, [&](FileTransactionJournal& journal) { journal.planID = plan.id(); });
  writeFile(skill / "SKILL.md", "Edited by hand since.\n");

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  const QString question = said(*model);
  EXPECT_EQ(
      question,
      u"“"_s + L10n::tr(PlanName::titleOf(plan), AppLanguage::chinese) +
          u"”这次写入中断了，无法自动完成或回滚："_s + shown(skill) +
          u" 在之后被改动过。请核对这个文件夹后选择：“保留现状”让 .agents/skills/review、AGENTS.md 保持现在的样子；“放回原内容”把 .agents/skills/review、AGENTS.md 放回写入前的样子，这个文件夹现在的内容另存为 "_s +
          shown(FileTransactionExecutor::currentContentCopy(skill, stuck)) + u"。"_s);
  EXPECT_FALSE(question.contains(QString::fromStdString(stuck.string())));
  EXPECT_FALSE(question.contains(QString::fromStdString(plan.id().string())));
  // The same question read after a switch to English names the write by its English title.
  const ScopedLanguage english(AppLanguage::english);
  const QString inEnglish = L10n::tr(model->actionMessage());
  EXPECT_TRUE(inEnglish.contains(u"the write “"_s + PlanName::of(plan).title + u"”"_s))
      << inEnglish.toStdString();
  EXPECT_TRUE(PlanName::of(plan).title.startsWith(u"Writes rules into AGENTS.md"_s))
      << PlanName::of(plan).title.toStdString();
  EXPECT_FALSE(std::any_of(inEnglish.begin(), inEnglish.end(), [](QChar c) {
    return c.script() == QChar::Script_Han;
  })) << inEnglish.toStdString();
}

// Both hosts' copies of one skill were written, then edited by the user before the restart: the question names
// the second copy's edit and where "放回原内容" keeps it, as well as the first's, and so does the outcome.
TEST_F(ConflictChoice, BothCopiesOfASkillEditedAreEachNamedWithWhereTheirEditIsKept) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  std::vector<FileTransactionStep> steps;
  std::map<std::string, std::string> backups;
  for (const char* host : {".agents/skills/review", ".claude/skills/review"}) {
    writeFile(folder / host / "SKILL.md", "The version the plan wrote.\n");
    steps.emplace_back(host, FileTransactionAction::update, std::string(64, 'a'),
                       executor().currentContentHash(folder / host), FileTransactionStepState::applied);
    backups[std::string(host) + "/SKILL.md"] = "The version before.\n";
  }
  const Uuid stuck = writeJournalWithBackups(folder, steps, FileTransactionJournalState::failed, backups);
  writeFile(folder / ".agents/skills/review/SKILL.md", "Codex's copy, edited by hand.\n");
  writeFile(folder / ".claude/skills/review/SKILL.md", "Claude Code's copy, edited by hand.\n");

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  const QString question = said(*model);
  std::map<std::string, fs::path> copies;
  for (const char* host : {".agents/skills/review", ".claude/skills/review"}) {
    copies[host] = FileTransactionExecutor::currentContentCopy(folder / host, stuck);
    EXPECT_TRUE(question.contains(shown(copies[host]))) << host << ": " << question.toStdString();
  }
  // The one the question does not name first is said to be changed too.
  const bool codexFirst = question.contains(u"："_s + shown(folder / ".agents/skills/review") + u" 在之后被改动过"_s);
  const std::string second = codexFirst ? ".claude/skills/review" : ".agents/skills/review";
  EXPECT_TRUE(question.contains(shown(folder / second) + u" 也在之后被改动过：“放回原内容”会把它现在的内容另存为 "_s +
                                shown(copies[second])))
      << question.toStdString();

  model->putOriginalBackOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty());
  const QString outcome = said(*model);
  EXPECT_TRUE(outcome.contains(shown(folder / second) + u" 之前的内容另存为 "_s + shown(copies[second])))
      << outcome.toStdString();
  EXPECT_FALSE(outcome.contains(u"你文件里的其他内容留在"_s)) << outcome.toStdString();
  EXPECT_EQ(readFile(copies[".agents/skills/review"] / "SKILL.md"), "Codex's copy, edited by hand.\n");
  EXPECT_EQ(readFile(copies[".claude/skills/review"] / "SKILL.md"), "Claude Code's copy, edited by hand.\n");
  for (const char* host : {".agents/skills/review", ".claude/skills/review"}) {
    EXPECT_EQ(readFile(folder / host / "SKILL.md"), "The version before.\n") << host;
  }
}

// A "保留现状" killed after it had taken away the copy a new skill folder waited in: the folder was never
// written and is not on disk, so the two choices count the same files (putting the original back has nothing to
// do there), and putting it back creates nothing.
TEST_F(ConflictChoice, AKeepCutShortCountsTheSameFilesForBothChoicesAsTheDiskHolds) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  const fs::path agents = folder / "AGENTS.md";
  const fs::path fresh = folder / ".agents/skills/fresh";
  const Uuid stuck = stuckUpdate(alpha, "The original.\n", "Edited by hand since.\n");
  changeJournal(stuck, [&](FileTransactionJournal& journal) {
    journal.steps.emplace_back(".agents/skills/fresh", FileTransactionAction::add, std::nullopt,
                               std::string(64, 'c'), FileTransactionStepState::staged,
                               (FileTransactionExecutor::holdingFolderOf(fresh) / "fresh.staged").string());
  });

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_EQ(said(*model),
            u"一次写入中断了，无法自动完成或回滚："_s + shown(agents) +
                u" 在之后被改动过。请核对这个文件后选择：“保留现状”让 AGENTS.md 保持现在的样子（已写入），其余 1 个从未写入，保持写入前的样子；“放回原内容”把 AGENTS.md 放回写入前的样子，这个文件现在的内容另存为 "_s +
                shown(FileTransactionExecutor::currentContentCopy(agents, stuck)) + u"。"_s);

  model->putOriginalBackOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_TRUE(said(*model).startsWith(u"已放回原内容：AGENTS.md 回到写入前的样子，"_s)) << said(*model).toStdString();
  EXPECT_EQ(readFile(agents), "The original.\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(fresh)));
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
  const QString question =
      u"一次写入中断了，无法自动完成或回滚："_s + shown(agents) +
      u" 在之后被改动过，而这次写入为 AGENTS.md 留的备份已缺失或被改动，原来的内容无法放回。请核对这个文件后选择“保留现状”：AGENTS.md 保持现在的样子。"_s;
  EXPECT_EQ(said(*model), question);
  model->putOriginalBackOfConflictedOperation();
  EXPECT_EQ(said(*model), question);
  EXPECT_TRUE(executor().loadJournal(stuck).state.isUnfinished());

  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(executor().loadJournal(stuck).state, FileTransactionJournalState::recovered);
  EXPECT_EQ(readFile(agents), "Edited by hand since.\n");
  // The backup is gone and nothing else holds the original: the line says so, and names no backup.
  EXPECT_EQ(said(*model), u"已保留现状，一次写入已结束：AGENTS.md 保持现在的样子；没有留下 "_s + shown(agents) +
                              u" 写入前内容的副本。"_s);
  EXPECT_FALSE(fs::exists(backup));
}

// The backup was changed, but the content from before still lies where the interrupted write had set it aside:
// after "保留现状" the line names that copy, not the backup.
TEST_F(ConflictChoice, AfterKeepingTheFilesTheCopyThatReallyHoldsTheOriginalIsNamed) {
  const ProjectRegistration alpha = registerProject("alpha");
  const Uuid stuck = stuckUpdate(alpha, "The original.\n", "Edited by hand since.\n");
  const fs::path agents = fs::path(alpha.canonicalPath) / "AGENTS.md";
  const fs::path aside = fs::path(alpha.canonicalPath) / ".lumarc-0b1c2d3e-0000-4000-8000-000000000000-previous-AGENTS.md";
  writeFile(aside, "The original.\n");
  changeJournal(stuck,
                [&](FileTransactionJournal& journal) { journal.steps[0].displacedPath = aside.string(); });
  const fs::path backup = homes.paths().operationsRoot() / stuck.string() / "backup/AGENTS.md";
  writeFile(backup, "Changed since.\n");

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  model->keepFilesOfConflictedOperation();
  EXPECT_EQ(said(*model), u"已保留现状，一次写入已结束：AGENTS.md 保持现在的样子；"_s + shown(agents) + u" 写入前的内容在 "_s +
                              shown(aside) + u"。"_s);
  EXPECT_EQ(readFile(aside), "The original.\n");
  EXPECT_EQ(readFile(agents), "Edited by hand since.\n");
}

// The user moved AGENTS.md into a dotfiles folder and linked it back while the write was unfinished: every start
// said only that a path failed the safety check, offered nothing, and every plan was refused as waiting for a
// choice that was not there. Now the line names the link and offers "保留现状", which ends the operation,
// follows no link and deletes nothing the backup lacks.
TEST_F(ConflictChoice, ATargetReplacedByALinkIsNamedAndKeepingTheFilesEndsTheOperation) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path agents = fs::path(alpha.canonicalPath) / "AGENTS.md";
  writeFile(agents, "New rules.\n");
  const Uuid stuck = stuckUpdate(alpha, "The original.\n", "New rules.\n", executor().currentContentHash(agents));
  const fs::path dotfiles = homes.dataRoot().parent_path() / "dotfiles";
  fs::create_directories(dotfiles);
  writeFile(agents, "New rules.\nEdited in my dotfiles.\n");
  fs::rename(agents, dotfiles / "AGENTS.md");
  fs::create_symlink(dotfiles / "AGENTS.md", agents);
  const fs::path backup = homes.paths().operationsRoot() / stuck.string() / "backup/AGENTS.md";

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_FALSE(model->conflictOffersOriginalBack());
  EXPECT_EQ(said(*model), u"一次写入中断了，无法自动完成或回滚："_s + shown(agents) +
                              u" 已被换成链接或不能再安全写入，程序不会跟随它。请核对后选择“保留现状”：AGENTS.md 保持现在的样子，不跟随链接，备份里没有的内容一概不删。"_s);

  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(executor().loadJournal(stuck).state, FileTransactionJournalState::recovered);
  EXPECT_TRUE(fs::is_symlink(agents));
  EXPECT_EQ(readFile(dotfiles / "AGENTS.md"), "New rules.\nEdited in my dotfiles.\n");
  EXPECT_EQ(readFile(backup), "The original.\n");
  model->setSelectedProjectID(QString::fromStdString(alpha.id.string()));
  model->prepareDeploymentPlan();
  EXPECT_FALSE(said(*model).contains(u"等待你的选择"_s)) << said(*model).toStdString();
  const auto restarted = homes.model(std::nullopt);
  EXPECT_TRUE(restarted->conflictedOperations().empty());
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
  EXPECT_EQ(said(*model), u"一次写入中断了，无法自动完成或回滚：它留下的副本 "_s + shown(staged) +
                              u" 已被换成链接或特殊文件，程序不会跟随或删除它。请核对后选择“保留现状”：AGENTS.md 保持现在的样子，备份里没有的内容一概不删。"_s);

  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(said(*model), u"已保留现状，一次写入已结束：AGENTS.md 保持现在的样子；"_s + shown(agents) + u" 写入前的内容在 "_s +
                              shown(homes.paths().operationsRoot() / stuck.string() / "backup/AGENTS.md") +
                              u"。\n你文件里的其他内容留在："_s + shown(staged));
  EXPECT_TRUE(fs::is_symlink(staged));
  EXPECT_EQ(readFile(elsewhere), "not the program's\n");
  EXPECT_EQ(readFile(agents), "New rules.\n");
  const auto restarted = homes.model(std::nullopt);
  EXPECT_TRUE(restarted->conflictedOperations().empty());
  EXPECT_FALSE(said(*restarted).contains(u"中断了"_s));
}

}  // namespace
}  // namespace lumarc::testing
