// An interrupted write whose recovery the file system refuses (a file marked immutable as root, a folder
// without write permission otherwise): the status line names the refused path and what to do, a retry once
// the obstacle is lifted finishes without a restart, "保留现状" ends the operation, and after either the
// project goes on.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/TestSupport/WriteObstacle.hpp"

namespace lumarc::testing {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

QString said(const AppModel& model) {
  return L10n::tr(model.actionMessage(), AppLanguage::chinese);
}

// What the sentence says to do about the obstacle.
QString adviceFor(const testing::WriteObstacle& obstacle) {
  if (obstacle.appendOnly()) return u"chattr -a"_s;
  return obstacle.immutable() ? u"chattr -i"_s : u"所有者与权限"_s;
}

class FileSystemRefusal : public testing::ModelWorld {
 protected:
  // The project "alpha", its interrupted update of AGENTS.md, and the obstacle in the way of its rollback.
  FileSystemRefusal()
      : alpha(registerProject("alpha")),
        stuck(stuckUpdate(alpha)),
        agents(fs::path(alpha.canonicalPath) / "AGENTS.md"),
        obstacle(std::in_place, agents) {}

  // An update of the project's AGENTS.md recorded applied, then the journal failed: recovery rolls it back
  // from the backup, which needs the file replaced.
  Uuid stuckUpdate(const ProjectRegistration& project) {
    const fs::path agents = fs::path(project.canonicalPath) / "AGENTS.md";
    writeFile(agents, "Written by the plan.\n");
    return ModelWorld::stuckUpdate(project, "The original.\n", "Written by the plan.\n",
                                   executor().currentContentHash(agents));
  }

  // A plan for the project's rules is made, approved and applied: nothing of the operation stands in the way.
  void expectTheProjectGoesOn(const ProjectRegistration& project) {
    const LumarcService service(homes.paths());
    const StoredDeploymentPlan plan = service.makePlan(project.id, {}, {"base-zh"}, std::nullopt,
                                                       "project-rules", SkillInstallMethod::copy);
    service.approve(plan.id(), plan.plan.digest);
    EXPECT_NO_THROW(service.apply(plan.id(), plan.plan.digest));
    EXPECT_NE(readFile(fs::path(project.canonicalPath) / "AGENTS.md").find("lumarc:begin"),
              std::string::npos);
  }

  const ProjectRegistration alpha;
  const Uuid stuck;
  const fs::path agents;
  std::optional<testing::WriteObstacle> obstacle;
};

TEST_F(FileSystemRefusal, TheRefusedPathIsNamedAndARetryAfterTheObstacleIsLiftedFinishesWithoutARestart) {
  if (!obstacle->inPlace())
    GTEST_SKIP() << "neither an immutable file nor a read-only folder can be made here";
  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_TRUE(model->conflictOffersRetry());
  EXPECT_FALSE(model->conflictOffersOriginalBack());
  const QString question = said(*model);
  EXPECT_TRUE(question.contains(QString::fromStdString(agents.string()))) << question.toStdString();
  EXPECT_TRUE(question.contains(adviceFor(*obstacle))) << question.toStdString();
  EXPECT_TRUE(question.contains(u"“重试”"_s) && question.contains(u"“保留现状”"_s)) << question.toStdString();
  EXPECT_FALSE(question.contains(u"没有访问文件的权限，请检查目录权限后重试。"_s));

  // Still in the way: the retry changes nothing and asks again.
  model->retryRecovery();
  EXPECT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_TRUE(model->conflictOffersRetry());
  EXPECT_TRUE(said(*model).contains(QString::fromStdString(agents.string()))) << said(*model).toStdString();
  EXPECT_TRUE(said(*model).startsWith(u"已重试，这次没有放回任何内容；文件系统再次拒绝了恢复，上面的问题照旧。"_s))
      << said(*model).toStdString();

  obstacle->lift();
  model->retryRecovery();
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_FALSE(model->conflictQuestion().has_value());
  EXPECT_EQ(said(*model), u"已重试，一次写入已恢复完毕。"_s);
  EXPECT_EQ(readFile(agents), "The original.\n");
  EXPECT_FALSE(executor().loadJournal(stuck).state.isUnfinished());
  expectTheProjectGoesOn(alpha);
}

// A retry the file system refuses again may still have put some files back: the message says which, and how
// many of the whole are back, and never ends on a colon.
TEST_F(FileSystemRefusal, ARetryRefusedAgainSaysWhatItPutBack) {
  obstacle.reset();
  const ProjectRegistration project = registerProject("beta");
  std::vector<FileTransactionStep> steps;
  std::map<std::string, std::string> backups;
  for (const std::string name : {"AGENTS.md", "CLAUDE.md"}) {
    writeFile(fs::path(project.canonicalPath) / name, "Written by the plan.\n");
    steps.emplace_back(name, FileTransactionAction::update, std::string(64, 'a'),
                       executor().currentContentHash(fs::path(project.canonicalPath) / name),
                       FileTransactionStepState::applied, std::nullopt);
    backups[name] = "The original.\n";
  }
  const Uuid id = writeJournalWithBackups(project.canonicalPath, steps, FileTransactionJournalState::failed, backups);
  std::map<std::string, std::optional<WriteObstacle>> obstacles;
  for (const std::string name : {"AGENTS.md", "CLAUDE.md"}) {
    obstacles[name].emplace(fs::path(project.canonicalPath) / name);
    if (!obstacles[name]->immutable()) GTEST_SKIP() << "a file's flags cannot be set here";
  }
  // Alpha's stuck update, with nothing in its way now, is recovered at the start: only beta's write waits.
  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{id});
  const QString question = L10n::tr(*model->conflictQuestion(), AppLanguage::chinese);
  const std::string refused = question.contains(u"AGENTS.md"_s) ? "AGENTS.md" : "CLAUDE.md";
  const std::string other = refused == "AGENTS.md" ? "CLAUDE.md" : "AGENTS.md";
  // The first file the rollback met is freed; the other is still in the way.
  obstacles[refused].reset();

  model->retryRecovery();

  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{id});
  EXPECT_EQ(readFile(fs::path(project.canonicalPath) / refused), "The original.\n");
  const LocalizedText message = model->actionMessage();
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const QString outcome = L10n::tr(message, language).section(u'\n', 0, 0);
    EXPECT_TRUE(outcome.contains(QString::fromStdString(refused))) << outcome.toStdString();
    EXPECT_FALSE(outcome.trimmed().endsWith(u':') || outcome.trimmed().endsWith(u'：')) << outcome.toStdString();
  }
  EXPECT_TRUE(L10n::tr(message, AppLanguage::chinese).startsWith(
      u"已重试，这次放回了 %1（要放回的 2 个中已放回 1 个）"_s.arg(QString::fromStdString(refused))))
      << L10n::tr(message, AppLanguage::chinese).toStdString();
  EXPECT_TRUE(L10n::tr(*model->conflictQuestion(), AppLanguage::chinese).contains(QString::fromStdString(other)));
}

// Each flag is lifted by its own command: the question names the one the refused file carries, in both
// languages.
TEST_F(FileSystemRefusal, TheQuestionNamesTheCommandThatLiftsTheFlagTheFileCarries) {
  obstacle.reset();
  for (const auto& [flag, lifts, other] :
       {std::tuple{WriteObstacle::Flag::immutable, u"chattr -i"_s, u"chattr -a"_s},
        std::tuple{WriteObstacle::Flag::appendOnly, u"chattr -a"_s, u"chattr -i"_s}}) {
    obstacle.emplace(agents, flag);
    if (!obstacle->immutable()) GTEST_SKIP() << "a file's flags cannot be set here";
    const auto model = homes.model(std::nullopt);
    ASSERT_TRUE(model->conflictQuestion().has_value());
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      const QString question = L10n::tr(*model->conflictQuestion(), language);
      EXPECT_TRUE(question.contains(lifts)) << question.toStdString();
      EXPECT_FALSE(question.contains(other)) << question.toStdString();
    }
    obstacle.reset();
  }
}

// While the question offers a retry and keeping the files only, a plan refused for the waiting write points
// to the question without naming a choice it lacks; the English question begins as a sentence does.
TEST_F(FileSystemRefusal, APlanRefusedMeanwhileNamesNoChoiceTheQuestionLacks) {
  if (!obstacle->inPlace())
    GTEST_SKIP() << "neither an immutable file nor a read-only folder can be made here";
  const auto model = homes.model(std::nullopt);
  ASSERT_TRUE(model->conflictQuestion().has_value());
  ASSERT_FALSE(model->conflictOffersOriginalBack());
  const QString english = L10n::tr(*model->conflictQuestion(), AppLanguage::english);
  EXPECT_TRUE(english.front().isUpper()) << english.toStdString();

  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const ScopedLanguage chosen(language);
    QString refusal;
    try {
      const LumarcService service(homes.paths());
      service.makePlan(alpha.id, {}, {"base-zh"}, std::nullopt, "project-rules", SkillInstallMethod::copy);
      ADD_FAILURE() << "the plan was made while the write waits";
    } catch (...) {
      refusal = UserFacingText::error(std::current_exception());
    }
    EXPECT_TRUE(refusal.contains(L10n::text(u"一次中断的写入操作尚未结束：请先回答窗口下方状态栏里关于它的问题（那里写明每个选择会做什么），再重新生成计划。操作记录在 %@。"_s).section(u"%@"_s, 0, 0)))
        << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(L10n::text(u"放回原内容"_s))) << refusal.toStdString();
  }
}

// A "放回原内容" the user had begun (recorded in the journal) that the start-up cannot carry on while the file system
// refuses: the question says which choice is under way and offers only going on with it; "保留现状" is neither
// offered nor taken, and the retry, once the obstacle is lifted, finishes that choice.
TEST_F(FileSystemRefusal, ABegunChoiceTheStartUpCannotFinishOffersOnlyGoingOnWithIt) {
  if (!obstacle->inPlace())
    GTEST_SKIP() << "neither an immutable file nor a read-only folder can be made here";
  FileTransactionJournal begun = executor().loadJournal(stuck);
  begun.choice = FileTransactionChoice::originalBack;
  writeFile(executor().operationsRoot() / stuck.string() / "journal.json", encodeFileTransactionJournal(begun));

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_TRUE(model->conflictOffersRetry());
  EXPECT_FALSE(model->conflictOffersKeep());
  EXPECT_FALSE(model->conflictOffersOriginalBack());
  const QString question = L10n::tr(*model->conflictQuestion(), AppLanguage::chinese);
  EXPECT_TRUE(question.contains(u"已开始的“放回原内容”"_s)) << question.toStdString();
  EXPECT_TRUE(question.contains(QString::fromStdString(agents.string()))) << question.toStdString();
  EXPECT_FALSE(question.contains(u"“保留现状”"_s)) << question.toStdString();
  const QString english = L10n::tr(*model->conflictQuestion(), AppLanguage::english);
  EXPECT_TRUE(english.contains(u"Put the original back"_s)) << english.toStdString();

  model->keepFilesOfConflictedOperation();
  EXPECT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_EQ(readFile(agents), "Written by the plan.\n");

  obstacle->lift();
  model->retryRecovery();
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_EQ(readFile(agents), "The original.\n");
  const FileTransactionJournal ended = executor().loadJournal(stuck);
  EXPECT_EQ(ended.state, FileTransactionJournalState::rolledBack);
  EXPECT_EQ(ended.choice, FileTransactionChoice::originalBack) << "the retry went on with the begun choice";
}

// A begun "放回原内容" whose backup changed since can never go on: no retry is offered for it, and "保留现状" ends it.
TEST_F(FileSystemRefusal, ABegunOriginalBackThatCanNeverGoOnOffersKeepingTheFiles) {
  obstacle.reset();
  FileTransactionJournal begun = executor().loadJournal(stuck);
  begun.choice = FileTransactionChoice::originalBack;
  const fs::path folder = executor().operationsRoot() / stuck.string();
  writeFile(folder / "journal.json", encodeFileTransactionJournal(begun));
  writeFile(folder / "backup/AGENTS.md", "Changed since.\n");

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_TRUE(model->conflictOffersKeep());
  EXPECT_FALSE(model->conflictOffersRetry());
  EXPECT_FALSE(model->conflictOffersOriginalBack());
  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty()) << said(*model).toStdString();
  EXPECT_EQ(executor().loadJournal(stuck).state, FileTransactionJournalState::recovered);
  EXPECT_EQ(readFile(agents), "Written by the plan.\n");
}

// "重试" is recorded in the journal before the recovery runs again.
TEST_F(FileSystemRefusal, ARetryIsRecordedBeforeItRuns) {
  if (!obstacle->inPlace())
    GTEST_SKIP() << "neither an immutable file nor a read-only folder can be made here";
  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  EXPECT_TRUE(model->conflictOffersKeep());
  model->retryRecovery();
  EXPECT_EQ(executor().loadJournal(stuck).choice, FileTransactionChoice::retry);
  EXPECT_TRUE(model->conflictOffersKeep()) << "a retry leaves both ways on";
}

TEST_F(FileSystemRefusal, KeepingTheFilesEndsTheOperationWhileTheObstacleStands) {
  if (!obstacle->inPlace())
    GTEST_SKIP() << "neither an immutable file nor a read-only folder can be made here";
  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{stuck});
  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty());
  EXPECT_FALSE(model->conflictOffersRetry());
  EXPECT_EQ(said(*model), u"已保留现状，一次写入已结束：所有文件保持现在的样子。"_s);
  EXPECT_EQ(executor().loadJournal(stuck).state, FileTransactionJournalState::recovered);
  EXPECT_EQ(readFile(agents), "Written by the plan.\n");

  obstacle->lift();
  expectTheProjectGoesOn(alpha);
}

}  // namespace
}  // namespace lumarc::testing
