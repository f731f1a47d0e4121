// What the status line says after a start-up ended an interrupted write otherwise than by undoing it, in both
// languages: a choice the user had begun, carried on, says what it did (never "undone"); a put-back whose folder
// the user removed since ends without it and says so; a project folder that no longer exists is named and its
// write ended, never asked about; and a question about a target that is gone says its one state once, with no
// copy of it promised.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/State/RefusedRecovery.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

namespace lumarc::testing {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

QString shown(const fs::path& path) { return QString::fromStdString(path.string()); }

QString inChinese(const AppModel& model) { return L10n::tr(model.actionMessage(), AppLanguage::chinese); }
QString inEnglish(const AppModel& model) { return L10n::tr(model.actionMessage(), AppLanguage::english); }

bool hasHan(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
}

class EndedAtStartUp : public testing::ModelWorld {
 protected:
  // A write of a skill folder and AGENTS.md, both written, its journal left "failed", and the user's edit of
  // AGENTS.md since: the start-up cannot undo it.
  Uuid editedAfterTheWrite(const fs::path& folder) {
    const fs::path skill = folder / ".agents/skills/review";
    writeFile(skill / "SKILL.md", "The version the plan wrote.\n");
    writeFile(folder / "AGENTS.md", "The rules the plan wrote.\n");
    FileTransactionStep skillStep(".agents/skills/review", FileTransactionAction::update, std::string(64, 'a'),
                                  executor().currentContentHash(skill), FileTransactionStepState::applied);
    FileTransactionStep rulesStep("AGENTS.md", FileTransactionAction::update, std::string(64, 'a'),
                                  executor().currentContentHash(folder / "AGENTS.md"),
                                  FileTransactionStepState::applied);
    const Uuid stuck = writeJournalWithBackups(
        folder, {skillStep, rulesStep}, FileTransactionJournalState::failed,
        {{".agents/skills/review/SKILL.md", "The version before.\n"}, {"AGENTS.md", "The rules before.\n"}});
    writeFile(folder / "AGENTS.md", "Edited by hand since.\n");
    return stuck;
  }
};

// "保留现状" begun and killed before it ended: the start-up finishes it and says it kept the files.
TEST_F(EndedAtStartUp, AKeepCutShortIsSaidToHaveKeptTheFilesNeverToHaveUndoneThem) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  const Uuid stuck = editedAfterTheWrite(folder);
  changeJournal(stuck, [](FileTransactionJournal& journal) { journal.choice = FileTransactionChoice::keepFiles; });

  const auto model = homes.model(std::nullopt);
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(inChinese(*model), u"上次开始的“保留现状”已完成：一次写入已结束，所有文件保持现在的样子。"_s);
  EXPECT_EQ(inEnglish(*model),
            u"The “Keep as it is” begun last time is done: a write has ended, leaving every file as it is now."_s);
  EXPECT_EQ(readFile(folder / "AGENTS.md"), "Edited by hand since.\n");
  EXPECT_EQ(readFile(folder / ".agents/skills/review/SKILL.md"), "The version the plan wrote.\n");
  // Said once: the next start says nothing of it.
  EXPECT_EQ(inChinese(*homes.model(std::nullopt)), u"已载入 1 个本机项目"_s);
}

// "放回原内容" begun and cut short, then the user deleted `.agents`: the start-up puts AGENTS.md back, keeps the
// user's edit in a copy it names, and says that nothing went back where the folder is gone.
TEST_F(EndedAtStartUp, APutBackWhoseFolderIsGoneEndsWithoutItAndSaysSo) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  const Uuid stuck = editedAfterTheWrite(folder);
  changeJournal(stuck, [](FileTransactionJournal& journal) { journal.choice = FileTransactionChoice::originalBack; });
  fs::remove_all(folder / ".agents");
  const fs::path copy = FileTransactionExecutor::currentContentCopy(folder / "AGENTS.md", stuck);

  const auto model = homes.model(std::nullopt);
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(inChinese(*model),
            u"上次开始的“放回原内容”已完成：一次写入已结束，AGENTS.md 回到写入前的样子，.agents/skills/review 所在的文件夹已不在，没有放回。\nAGENTS.md 之前的内容另存为 "_s +
                shown(copy));
  const QString english = inEnglish(*model);
  EXPECT_EQ(english,
            u"The “Put the original back” begun last time is done: a write has ended; it restored AGENTS.md as before "
            u"the write, and put nothing back for .agents/skills/review, as the folder that held it is gone.\nwhat "
            u"AGENTS.md held before is saved as "_s +
                shown(copy));
  EXPECT_FALSE(hasHan(english)) << english.toStdString();
  EXPECT_EQ(readFile(folder / "AGENTS.md"), "The rules before.\n");
  EXPECT_EQ(readFile(copy), "Edited by hand since.\n");
  EXPECT_FALSE(fs::exists(folder / ".agents"));
}

// The same write, the project folder deleted since: named, ended, never asked about.
TEST_F(EndedAtStartUp, AWriteWhoseProjectFolderIsGoneIsEndedAndTheFolderNamed) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  const Uuid stuck = editedAfterTheWrite(folder);
  fs::remove_all(folder);

  const auto model = homes.model(std::nullopt);
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(inChinese(*model), u"项目文件夹 "_s + shown(folder) +
                                   u" 已不存在（被移走或删去）：一次写入中断后已结束，那里没有可以放回的内容，以后不会再问。"_s);
  EXPECT_EQ(inEnglish(*model), u"The project folder "_s + shown(folder) +
                                   u" no longer exists (moved or deleted): a write, cut short, has ended; there is "
                                   u"nothing there to put back, and it will not be asked about again."_s);
  EXPECT_FALSE(executor().loadJournal(stuck).state.isUnfinished());
  EXPECT_TRUE(homes.model(std::nullopt)->conflictedOperations().empty());
}

// A folder the write created is gone by the next start: the question says its one state (absent) once, where
// "保留现状" names it, and promises no copy of it.
TEST_F(EndedAtStartUp, AQuestionAboutAGoneFolderSaysItsStateOnceAndPromisesNoCopy) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  writeFile(folder / "AGENTS.md", "The rules the plan wrote.\n");
  fs::create_directories(folder / ".agents/skills");
  FileTransactionStep linter(".agents/skills/linter", FileTransactionAction::add, std::nullopt, std::string(64, 'c'),
                             FileTransactionStepState::applied);
  FileTransactionStep rules("AGENTS.md", FileTransactionAction::update, std::string(64, 'a'),
                            executor().currentContentHash(folder / "AGENTS.md"), FileTransactionStepState::applied);
  const Uuid stuck = writeJournalWithBackups(folder, {linter, rules}, FileTransactionJournalState::failed,
                                             {{"AGENTS.md", "The rules before.\n"}});

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  const QString chinese = inChinese(*model);
  EXPECT_EQ(chinese,
            u"一次写入中断了，无法自动完成或回滚：它写过的文件在之后被删去或改动了。请核对后选择：“保留现状”让 AGENTS.md 保持现在的样子（已写入），.agents/skills/linter 保持现在的样子（不存在）；“放回原内容”把 .agents/skills/linter、AGENTS.md 放回写入前的样子。"_s);
  EXPECT_FALSE(chinese.contains(u"另存为"_s));
  const QString english = inEnglish(*model);
  EXPECT_EQ(english,
            u"Cut short, a write can be neither finished nor rolled back: files it wrote were deleted or changed "
            u"afterwards. Check them, then choose: “Keep as it is” leaves AGENTS.md, which it wrote, as it is now, "
            u"and leaves .agents/skills/linter as it is now: absent; “Put the original back” restores "
            u".agents/skills/linter, AGENTS.md to before the write."_s);
  EXPECT_FALSE(english.contains(u"saved as"_s));
  EXPECT_FALSE(english.contains(u"was changed afterwards"_s));
}

// At user level: an update of Claude Code's skill "first" (a new revision) adding the rule fragment, cut once
// the rules are written; the user's edit of CLAUDE.md since; the choice cut right after its journal recorded
// it; and then the user deleting ~/.claude/skills. The next start ends the choice without asking and says
// what it did.
class EndedAtStartUpAtUserLevel : public testing::ModelWorld {
 protected:
  void cutChoiceThenSkillsFolderDeleted(bool keep) {
    SkillEntry first = addPersonalSkill("first");
    const fs::path rules = homes.home() / ".claude/CLAUDE.md";
    writeFile(rules, "# Mine\n");
    const LumarcService service(homes.paths());
    // A facade reads the library once: a fresh one per plan sees the new revision.
    const auto approved = [&](const std::vector<std::string>& fragments) {
      const LumarcService service(homes.paths());
      const StoredDeploymentPlan stored = service.makeGlobalPlan(
          MCPHost::claudeCode, GlobalConfigurationDraft{{first.id}, fragments, SkillInstallMethod::copy}, false);
      return service.approve(stored.id(), stored.plan.digest);
    };
    const StoredDeploymentPlan placed = approved({});
    service.apply(placed.id(), placed.plan.digest);
    first = SkillLibraryStore(homes.paths().libraryRoot())
                .save(SkillEditorDraft("first", skillDocument("first", "Revised.\n"), first), std::nullopt);

    const auto cutShort = [&](std::uint64_t cut) {
      LumarcService::Components components;
      components.executor = FileTransactionExecutor(homes.paths().operationsRoot(), homes.paths().versionsRoot(),
                                                    FileManager(FaultInjector::crashingAt(cut)));
      return LumarcService(homes.paths(), std::move(components));
    };
    // A start-up that says what it ended: the rolled-back tries are not said again at the model's start.
    const auto recover = [&] {
      const DataRootLock held(homes.dataRoot());
      const RecoveryOutcome outcome = service.recover(held);
      service.recoveryShown(outcome);
      return outcome.transactions.failures;
    };
    // Cut later and later until the rules are written; each earlier cut is rolled back whole.
    std::optional<Uuid> operation;
    for (std::uint64_t cut = 1; cut < 200 && !operation; ++cut) {
      const StoredDeploymentPlan update = approved({"base-zh"});
      EXPECT_THROW(cutShort(cut).apply(update.id(), update.plan.digest), SimulatedCrash);
      if (readFile(rules).find("lumarc:begin") == std::string::npos) {
        EXPECT_TRUE(recover().empty());
        continue;
      }
      writeFile(rules, "Edited by hand.\n" + readFile(rules));
      const auto failures = recover();
      ASSERT_EQ(failures.size(), 1u);
      operation = failures.front().operationID;
    }
    ASSERT_TRUE(operation);

    const FileTransactionChoice recorded = keep ? FileTransactionChoice::keepFiles : FileTransactionChoice::originalBack;
    for (std::uint64_t cut = 1; cut < 40 && executor().loadJournal(*operation).choice != recorded; ++cut) {
      try {
        keep ? cutShort(cut).keepFilesAsTheyAre(*operation) : cutShort(cut).putOriginalBack(*operation);
      } catch (const SimulatedCrash&) {
      }
    }
    ASSERT_EQ(executor().loadJournal(*operation).choice, recorded);
    ASSERT_TRUE(executor().loadJournal(*operation).state.isUnfinished());
    fs::remove_all(homes.home() / ".claude/skills");
    stuck = *operation;
  }

  Uuid stuck;
};

TEST_F(EndedAtStartUpAtUserLevel, AKeepCutShortThenTheSkillsFolderDeletedIsSaidToHaveKeptTheFiles) {
  cutChoiceThenSkillsFolderDeleted(true);
  const auto model = homes.model(std::nullopt);
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(inChinese(*model),
            u"上次开始的“保留现状”已完成：“更新全局配置（3 项变更）”这次写入已结束，所有文件保持现在的样子。"_s);
  EXPECT_EQ(inEnglish(*model),
            u"The “Keep as it is” begun last time is done: the write “Updates the user-level configuration "
            u"(changes: 3)” has ended, leaving every file as it is now."_s);
  EXPECT_EQ(readFile(homes.home() / ".claude/CLAUDE.md").rfind("Edited by hand.\n# Mine\n", 0), 0u);
  EXPECT_FALSE(executor().loadJournal(stuck).state.isUnfinished());
  EXPECT_TRUE(homes.model(std::nullopt)->conflictedOperations().empty());
}

TEST_F(EndedAtStartUpAtUserLevel, APutBackCutShortThenTheSkillsFolderDeletedEndsWithoutItAndSaysSo) {
  cutChoiceThenSkillsFolderDeleted(false);
  const fs::path copy = FileTransactionExecutor::currentContentCopy(homes.home() / ".claude/CLAUDE.md", stuck);
  const auto model = homes.model(std::nullopt);
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(inChinese(*model),
            u"上次开始的“放回原内容”已完成：“更新全局配置（3 项变更）”这次写入已结束，.claude/CLAUDE.md 回到写入前的样子，"
            u".claude/skills/first 所在的文件夹已不在，没有放回。\n.claude/CLAUDE.md 之前的内容另存为 "_s +
                shown(copy));
  const QString english = inEnglish(*model);
  EXPECT_EQ(english,
            u"The “Put the original back” begun last time is done: the write “Updates the user-level configuration "
            u"(changes: 3)” has ended; it restored .claude/CLAUDE.md as before the write, and put nothing back for "
            u".claude/skills/first, as the folder that held it is gone.\nwhat .claude/CLAUDE.md held before is saved "
            u"as "_s + shown(copy));
  EXPECT_FALSE(hasHan(english)) << english.toStdString();
  EXPECT_EQ(readFile(homes.home() / ".claude/CLAUDE.md"), "# Mine\n");
  EXPECT_EQ(readFile(copy).rfind("Edited by hand.\n# Mine\n", 0), 0u);
  EXPECT_FALSE(fs::exists(homes.home() / ".claude/skills"));
  EXPECT_TRUE(homes.model(std::nullopt)->conflictedOperations().empty());
}

// A recovery that met a path that is not there (ENOENT, ENOTDIR) names it, never a bare "找不到所需文件", with a
// choice begun or not.
TEST(GonePathQuestion, APathThatIsNotThereIsNamedInTheQuestion) {
  RefusedRecovery refused;
  refused.path = "/p/.claude/skills/.lumarc";
  refused.operation = "createDirectory";
  refused.errorNumber = ENOENT;
  EXPECT_EQ(L10n::tr(refused.question(), AppLanguage::chinese),
            u"一次写入中断了，恢复它时找不到 /p/.claude/skills/.lumarc（它或它所在的文件夹已被移走或删去）。请核对后选择“重试”，无须重启；或选择“保留现状”结束这次写入，所有文件保持现在的样子。"_s);
  EXPECT_EQ(L10n::tr(refused.question(), AppLanguage::english),
            u"Interrupted, a write could not be recovered: /p/.claude/skills/.lumarc cannot be found (it, or the "
            u"folder holding it, was moved or deleted). Check, then choose Retry, no restart needed; or choose Keep "
            u"as it is to end the write, leaving every file as it is now."_s);
  refused.errorNumber = ENOTDIR;
  refused.begunChoice = FileTransactionChoice::originalBack;
  EXPECT_EQ(L10n::tr(refused.question(), AppLanguage::chinese),
            u"一次写入中断了，已开始的“放回原内容”在启动时没能完成：找不到 /p/.claude/skills/.lumarc（它或它所在的文件夹已被移走或删去）。请核对后选择“重试”继续完成它，无须重启；这次写入只能照这个选择结束。"_s);
  const QString english = L10n::tr(refused.question(), AppLanguage::english);
  EXPECT_TRUE(english.contains(u"/p/.claude/skills/.lumarc cannot be found"_s)) << english.toStdString();
  EXPECT_FALSE(hasHan(english)) << english.toStdString();
}

}  // namespace
}  // namespace lumarc::testing
