// The interrupted-write question and what "保留现状" leaves, as the user meets them: the sentences count what
// was written and what never was, name what the user changed and the folder that became a link, and a later
// plan removing everything leaves only the user's files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcCore/Projects/ProjectDraftStore.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"

namespace lumarc::testing {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

QString shown(const fs::path& path) {
  return QString::fromStdString(path.string());
}
QString said(const AppModel& model) {
  return L10n::tr(model.actionMessage(), AppLanguage::chinese);
}
QString inEnglish(const AppModel& model) {
  return L10n::tr(model.actionMessage(), AppLanguage::english);
}

class KeptWrite : public testing::ModelWorld {
 protected:
  // A journal of `steps` left "failed", with `backups` (relative path -> content) in its backup folder.
  Uuid stuck(const fs::path& project, std::vector<FileTransactionStep> steps,
             const std::map<std::string, std::string>& backups) {
    return writeJournalWithBackups(project, std::move(steps), FileTransactionJournalState::failed, backups);
  }

  std::string hashOf(const fs::path& path) const { return *executor().currentContentHash(path); }
};

// Seven of the write's changes were made and two never were: "保留现状" says that what was written stays as
// it is now and that the rest were never written, before it is pressed and after.
TEST_F(KeptWrite, TheChoiceCountsWhatWasWrittenApartFromWhatNeverWas) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  writeFile(folder / "AGENTS.md", "The rules the plan wrote.\n");
  std::vector<FileTransactionStep> steps{FileTransactionStep("AGENTS.md", FileTransactionAction::update,
                                                             std::nullopt, hashOf(folder / "AGENTS.md"),
                                                             FileTransactionStepState::applied)};
  for (const char* name : {"one", "two"}) {
    steps.emplace_back(std::string(".agents/skills/") + name, FileTransactionAction::add, std::nullopt,
                       std::string(64, 'c'), FileTransactionStepState::pending);
  }
  const Uuid id = stuck(folder, steps, {{"AGENTS.md", "The rules before.\n"}});
  writeFile(folder / "AGENTS.md", "Edited by hand since.\n");

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{id});
  EXPECT_TRUE(said(*model).contains(
      u"“保留现状”让 AGENTS.md 保持现在的样子（已写入），其余 2 个从未写入，保持写入前的样子；“放回原内容”把 AGENTS.md 放回写入前的样子"_s))
      << said(*model).toStdString();
  EXPECT_TRUE(inEnglish(*model).contains(
      u"“Keep as it is” leaves AGENTS.md, which it wrote, as it is now, and the other 2, never written, as before the write;"_s))
      << inEnglish(*model).toStdString();
  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(said(*model).startsWith(
      u"已保留现状，一次写入已结束：AGENTS.md 保持现在的样子（已写入），其余 2 个从未写入，保持写入前的样子；"_s))
      << said(*model).toStdString();
}

// The journal says a skill folder was written, but the disk does not hold it (a cut left it elsewhere, or it
// was taken away since): "保留现状" says it stays absent, never that it stays as written, before it is pressed
// and after.
TEST_F(KeptWrite, AFolderTheDiskDoesNotHoldIsNeverSaidToStayAsWritten) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  writeFile(folder / "AGENTS.md", "The rules the plan wrote.\n");
  const std::vector<FileTransactionStep> steps{
      FileTransactionStep("AGENTS.md", FileTransactionAction::update, std::nullopt, hashOf(folder / "AGENTS.md"),
                          FileTransactionStepState::applied),
      FileTransactionStep(".agents/skills/gone", FileTransactionAction::add, std::nullopt, std::string(64, 'c'),
                          FileTransactionStepState::applied),
      FileTransactionStep(".agents/skills/later", FileTransactionAction::add, std::nullopt, std::string(64, 'c'),
                          FileTransactionStepState::pending)};
  const Uuid id = stuck(folder, steps, {{"AGENTS.md", "The rules before.\n"}});
  writeFile(folder / "AGENTS.md", "Edited by hand since.\n");

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{id});
  const QString keeps =
      u"AGENTS.md 保持现在的样子（已写入），.agents/skills/gone 保持现在的样子（不存在），其余 1 个从未写入，保持写入前的样子"_s;
  EXPECT_TRUE(said(*model).contains(u"“保留现状”让 "_s + keeps + u"；“放回原内容”"_s)) << said(*model).toStdString();
  EXPECT_TRUE(inEnglish(*model).contains(
      u"leaves AGENTS.md, which it wrote, as it is now, and leaves .agents/skills/gone as it is now: absent, and the other 1, never written, as before the write"_s))
      << inEnglish(*model).toStdString();
  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(said(*model).startsWith(u"已保留现状，一次写入已结束："_s + keeps + u"；"_s)) << said(*model).toStdString();
  EXPECT_FALSE(fs::exists(folder / ".agents/skills/gone"));
}

// Where no step is known to have been written (a sibling replaced by a link stops the recovery), "保留现状"
// names the targets that stay as they are: never an added folder the disk does not hold (its copy gone with a
// choice cut short), before it is pressed and after.
TEST_F(KeptWrite, AnAddedFolderThatIsNotThereIsNeverSaidToStayAsItIs) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  writeFile(folder / "AGENTS.md", "The rules before.\n");
  const fs::path elsewhere = homes.dataRoot().parent_path() / "elsewhere.md";
  writeFile(elsewhere, "Not the program's.\n");
  const fs::path linked = folder / ".lumarc/.lumarc-0b1c2d3e-0000-4000-8000-000000000001-staged-AGENTS.md";
  fs::create_directories(linked.parent_path());
  fs::create_symlink(elsewhere, linked);
  const std::vector<FileTransactionStep> steps{
      FileTransactionStep("AGENTS.md", FileTransactionAction::update, std::nullopt, std::string(64, 'b'),
                          FileTransactionStepState::staged, linked.string()),
      FileTransactionStep(".claude/skills/gamma", FileTransactionAction::add, std::nullopt, std::string(64, 'c'),
                          FileTransactionStepState::staged,
                          (folder / ".claude/skills/.lumarc/.lumarc-0b1c2d3e-0000-4000-8000-000000000002-staged-gamma")
                              .string())};
  const Uuid id = stuck(folder, steps, {{"AGENTS.md", "The rules before.\n"}});

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{id}) << said(*model).toStdString();
  const auto namesGammaAsStaying = [](const QString& sentence) {
    return sentence.contains(u".claude/skills/gamma 保持现在的样子"_s) &&
           !sentence.contains(u".claude/skills/gamma 保持现在的样子（不存在）"_s);
  };
  EXPECT_FALSE(namesGammaAsStaying(said(*model))) << said(*model).toStdString();
  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(said(*model).startsWith(u"已保留现状"_s)) << said(*model).toStdString();
  EXPECT_FALSE(namesGammaAsStaying(said(*model))) << said(*model).toStdString();
  EXPECT_FALSE(fs::exists(folder / ".claude/skills/gamma"));
}

// The backup is gone and the folder the write removed as planned fails the rollback first: the question names
// AGENTS.md, which the user changed, as a file, and the backup that is missing; never the removed folder as
// changed.
TEST_F(KeptWrite, WithTheBackupGoneTheQuestionNamesTheTargetTheUserChanged) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  writeFile(folder / "AGENTS.md", "The rules the plan wrote.\n");
  // The write removed the skill folder only: the skills folder that held it stands (where it is gone as well,
  // there is nothing to put back, and no backup is needed).
  fs::create_directories(folder / ".agents/skills");
  const std::vector<FileTransactionStep> steps{
      FileTransactionStep("AGENTS.md", FileTransactionAction::update, std::nullopt,
                          hashOf(folder / "AGENTS.md"), FileTransactionStepState::applied),
      FileTransactionStep(".agents/skills/old", FileTransactionAction::remove, std::string(64, 'd'),
                          std::nullopt, FileTransactionStepState::applied)};
  const Uuid id = stuck(folder, steps, {{"AGENTS.md", "The rules before.\n"}});
  writeFile(folder / "AGENTS.md", "Edited by hand since.\n");

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{id});
  EXPECT_FALSE(model->conflictOffersOriginalBack());
  EXPECT_EQ(
      said(*model),
      u"一次写入中断了，无法自动完成或回滚："_s + shown(folder / "AGENTS.md") +
          u" 在之后被改动过，而这次写入为 .agents/skills/old 留的备份已缺失或被改动，原来的内容无法放回。请核对这个文件后选择“保留现状”：AGENTS.md、.agents/skills/old 保持现在的样子。"_s);
}

// A folder above the target was replaced by a link: the question names that folder, not the target.
TEST_F(KeptWrite, AFolderAboveTheTargetThatIsALinkIsTheOneNamed) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  const fs::path skill = folder / ".agents/skills/review";
  writeFile(skill / "SKILL.md", "The version the plan wrote.\n");
  const Uuid id = stuck(folder,
                        {FileTransactionStep(".agents/skills/review", FileTransactionAction::update,
                                             std::nullopt, hashOf(skill), FileTransactionStepState::applied)},
                        {{".agents/skills/review/SKILL.md", "The version before.\n"}});
  const fs::path dotfiles = homes.dataRoot().parent_path() / "dotfiles";
  fs::create_directories(dotfiles);
  fs::rename(folder / ".agents", dotfiles / ".agents");
  fs::create_symlink(dotfiles / ".agents", folder / ".agents");
  writeFile(dotfiles / ".agents/skills/review/SKILL.md", "Edited in my dotfiles.\n");

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{id});
  EXPECT_TRUE(said(*model).contains(u"："_s + shown(folder / ".agents") + u" 已被换成链接或不能再安全写入"_s))
      << said(*model).toStdString();
}

// A copy an earlier "放回原内容" made before it was cut short, which the user has edited since, is named in
// the question already, as staying where it is.
TEST_F(KeptWrite, ACopyAnEarlierChoiceLeftIsNamedInTheQuestion) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  const fs::path agents = folder / "AGENTS.md";
  writeFile(agents, "The rules the plan wrote.\n");
  const Uuid id = stuck(folder,
                        {FileTransactionStep("AGENTS.md", FileTransactionAction::update, std::nullopt,
                                             hashOf(agents), FileTransactionStepState::applied)},
                        {{"AGENTS.md", "The rules before.\n"}});
  writeFile(agents, "Edited by hand since.\n");
  const fs::path copy = FileTransactionExecutor::currentContentCopy(agents, id);
  writeFile(copy, "Edited by hand since.\nAnd the copy edited too.\n");
  changeJournal(id, [&](FileTransactionJournal& journal) {
    journal.steps[0].keptCopies = std::vector<std::string>{copy.string()};
    journal.state = FileTransactionJournalState::rollingBack;
  });

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{id});
  EXPECT_TRUE(said(*model).endsWith(u"\n你文件里的其他内容留在："_s + shown(copy))) << said(*model).toStdString();
  EXPECT_TRUE(said(*model).contains(shown(fs::path(copy.string() + "-2")))) << said(*model).toStdString();
}

// With the backup gone, "保留现状" leaves the copies of removed skill folders that hold someone's content,
// and the status line names their holding folder and how many there are; a copy of a folder the skill library
// holds is no copy of the user's and goes with the operation.
TEST_F(KeptWrite, KeptCopiesAreCountedInTheirHoldingFolderAndThoseTheLibraryHoldsGo) {
  const ProjectRegistration alpha = registerProject("alpha");
  const fs::path folder = alpha.canonicalPath;
  const fs::path holding = folder / ".claude/skills/.lumarc";
  std::vector<FileTransactionStep> steps;
  std::vector<fs::path> library;
  std::vector<fs::path> users;
  for (int number = 1; number <= 8; ++number) {
    const std::string slug = "s" + std::to_string(number);
    const fs::path displaced = holding / (slug + ".previous");
    if (number <= 4) {
      const SkillEntry entry = addPersonalSkill(slug);
      fs::create_directories(holding);
      fs::copy(homes.paths().libraryRoot() / entry.path, displaced, fs::copy_options::recursive);
      ASSERT_EQ(hashOf(displaced), entry.contentHash);
      library.push_back(displaced);
    } else {
      writeFile(displaced / "SKILL.md", "Someone's own " + slug + ".\n");
      users.push_back(displaced);
    }
    FileTransactionStep step(".claude/skills/" + slug, FileTransactionAction::remove, hashOf(displaced),
                             std::nullopt, FileTransactionStepState::applied);
    step.displacedPath = displaced.string();
    steps.push_back(std::move(step));
  }
  writeFile(folder / "AGENTS.md", "The rules the plan wrote.\n");
  steps.emplace_back("AGENTS.md", FileTransactionAction::update, std::nullopt, hashOf(folder / "AGENTS.md"),
                     FileTransactionStepState::applied);
  const Uuid id = stuck(folder, steps, {{"AGENTS.md", "The rules before.\n"}});
  writeFile(folder / "AGENTS.md", "Edited by hand since.\n");

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations(), std::vector<Uuid>{id});
  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(said(*model).endsWith(u"\n你文件里另有 4 份内容留在 "_s + shown(holding))) << said(*model).toStdString();
  for (const fs::path& copy : library) EXPECT_FALSE(fs::exists(copy)) << copy;
  for (const fs::path& copy : users) EXPECT_TRUE(fs::exists(copy / "SKILL.md")) << copy;
}

// The user's walk: a copy plan of sixteen skills for both hosts and a rule fragment, the program killed
// during its moves, one written SKILL.md edited, the program started, "保留现状"; a new plan without the
// edited skill, then one removing everything. What is left is exactly the user's edited folder.
TEST_F(KeptWrite, KeepingACutCopyPlanLeavesEveryLaterPlanAndRemovingAllLeavesTheUsersFolderOnly) {
  std::vector<SkillEntry> skills;
  std::vector<std::string> ids;
  for (int number = 1; number <= 16; ++number) {
    skills.push_back(addPersonalSkill("skill-" + std::to_string(number)));
    ids.push_back(skills.back().id);
  }
  std::uint64_t count = 0;
  {
    // Counted on a twin of the project, so that the one walked stays untouched.
    const ProjectRegistration twin = registerProject("twin", {"codex", "claude-code"});
    const LumarcService counting(homes.paths());
    const StoredDeploymentPlan stored =
        counting.makePlan(twin.id, ids, {"base-zh"}, std::nullopt, "project-rules", SkillInstallMethod::copy);
    counting.approve(stored.id(), stored.plan.digest);
    const auto counter = FaultInjector::counting();
    LumarcService::Components components;
    components.executor =
        FileTransactionExecutor(homes.paths().operationsRoot(), homes.paths().versionsRoot(), FileManager(counter));
    LumarcService(homes.paths(), std::move(components)).apply(stored.id(), stored.plan.digest);
    count = counter->operationCount();
  }
  // Cut from halfway on until some skill folders are written and the others never: a project per try, a try
  // that wrote none rolled back.
  std::optional<ProjectRegistration> alpha;
  std::optional<fs::path> edited;
  for (std::uint64_t cut = count / 2; cut <= count && !edited; cut += 2) {
    const ProjectRegistration candidate = registerProject("alpha-" + std::to_string(cut), {"codex", "claude-code"});
    const LumarcService service(homes.paths());
    StoredDeploymentPlan stored =
        service.makePlan(candidate.id, ids, {"base-zh"}, std::nullopt, "project-rules", SkillInstallMethod::copy);
    stored = service.approve(stored.id(), stored.plan.digest);
    LumarcService::Components components;
    components.executor = FileTransactionExecutor(homes.paths().operationsRoot(), homes.paths().versionsRoot(),
                                                  FileManager(FaultInjector::crashingAt(cut)));
    EXPECT_THROW(LumarcService(homes.paths(), std::move(components)).apply(stored.id(), stored.plan.digest),
                 SimulatedCrash);
    for (const SkillEntry& skill : skills) {
      const fs::path written = fs::path(candidate.canonicalPath) / ".claude/skills" / skill.slug / "SKILL.md";
      if (fs::exists(written)) edited = written;
    }
    if (edited) {
      alpha = candidate;
    } else {
      LumarcService(homes.paths()).recoverPendingOperations();
    }
  }
  ASSERT_TRUE(edited) << "no cut wrote a skill folder of Claude Code";
  const fs::path folder = alpha->canonicalPath;
  writeFile(*edited, readFile(*edited) + "My own note.\n");
  const std::string editedSlug = edited->parent_path().filename().string();
  ProjectDraftStore(homes.dataRoot())
      .save(alpha->id, ids, {"base-zh"}, {"codex", "claude-code"}, std::nullopt, std::nullopt);

  const auto model = homes.model(std::nullopt);
  ASSERT_EQ(model->conflictedOperations().size(), 1u) << said(*model).toStdString();
  model->keepFilesOfConflictedOperation();
  EXPECT_TRUE(model->conflictedOperations().empty()) << said(*model).toStdString();

  model->setSelectedProjectID(QString::fromStdString(alpha->id.string()));
  for (const SkillEntry& skill : skills) {
    if (skill.slug == editedSlug) model->toggleSkill(skill);
  }
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value()) << said(*model).toStdString();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << said(*model).toStdString();

  for (const SkillEntry& skill : skills) {
    if (skill.slug != editedSlug) model->toggleSkill(skill);
  }
  model->toggleInstructionID("base-zh");
  model->prepareDeploymentPlan();
  ASSERT_TRUE(model->preparedPlan().has_value()) << said(*model).toStdString();
  ASSERT_TRUE(model->approveAndApplyPreparedPlan()) << said(*model).toStdString();

  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) left.push_back(fs::relative(entry.path(), folder).string());
  }
  EXPECT_EQ(left, std::vector<std::string>{".claude/skills/" + editedSlug + "/SKILL.md"});
}

}  // namespace
}  // namespace lumarc::testing
