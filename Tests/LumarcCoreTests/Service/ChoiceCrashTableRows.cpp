#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Service/ChoiceCrashTable.hpp"
#include "LumarcCoreTests/TestSupport/WriteObstacle.hpp"

namespace lumarc::testing::choicetable {
namespace {

namespace fs = std::filesystem;

enum class Question { conflict, refusal };
enum class Choice { keep, putBack, retry };
// What the user does between the cut choice and the next start.
enum class Disturbance { none, targetsFolderGone, projectGone };

const char* nameOf(Disturbance disturbance) {
  switch (disturbance) {
    case Disturbance::none:
      return "";
    case Disturbance::targetsFolderGone:
      return ", then the target's folder gone";
    case Disturbance::projectGone:
      return ", then the project gone";
  }
  return "?";
}

const char* nameOf(Question question) { return question == Question::conflict ? "conflict" : "refusal"; }

const char* nameOf(Choice choice) {
  switch (choice) {
    case Choice::keep:
      return "保留现状";
    case Choice::putBack:
      return "放回原内容";
    case Choice::retry:
      return "重试";
  }
  return "?";
}

// An operation the start-up leaves to the user, and the choices its question offers (as the window offers
// them: a rollback conflict keeps the files or, where nothing stands in the way, puts the original back; any
// other failure keeps the files or tries again).
struct Asked {
  Uuid operation;
  std::vector<Choice> offered;
};

std::vector<Asked> startUp(ChoiceMachine& machine, const FileManager& files = FileManager()) {
  const LumarcService facade = machine.facade(files);
  RecoveryOutcome outcome;
  try {
    const DataRootLock held(machine.dataRoot);
    outcome = facade.recover(held);
  } catch (const std::exception& error) {
    ADD_FAILURE() << "the start-up's recovery failed as a whole: " << error.what();
  }
  std::vector<Asked> asked;
  for (const RecoveryReport::Failure& failure : outcome.transactions.failures) {
    bool conflict = false;
    try {
      std::rethrow_exception(failure.error);
    } catch (const LumarcCodedError& error) {
      conflict = error.code() == "ROLLBACK_CONFLICT";
    } catch (const std::exception&) {
    }
    std::vector<Choice> offered{Choice::keep, Choice::retry};
    if (conflict) {
      offered = {Choice::keep};
      if (!facade.originalBackObstacle(facade.operation(failure.operationID))) offered.push_back(Choice::putBack);
    }
    asked.push_back({failure.operationID, offered});
  }
  return asked;
}

void take(ChoiceMachine& machine, const Uuid& operation, Choice choice, const FileManager& files) {
  const LumarcService facade = machine.facade(files);
  switch (choice) {
    case Choice::keep:
      facade.keepFilesAsTheyAre(operation);
      return;
    case Choice::putBack:
      facade.putOriginalBack(operation);
      return;
    case Choice::retry: {
      const DataRootLock held(machine.dataRoot);
      facade.recover(held);
      return;
    }
  }
}

// Everything the program keeps outside its operations folder and the machine's git folders: what a choice
// changes on its way.
Files outsideOperations(const ChoiceMachine& machine) {
  Files files = machine.userFiles();
  const auto add = [&](const fs::path& path) {
    files[machine.keyOf(path)] = fs::is_symlink(path) ? "link" : readFile(path);
  };
  const fs::path operations = fs::weakly_canonical(machine.dataRoot / "operations");
  for (auto entry = fs::recursive_directory_iterator(fs::weakly_canonical(machine.dataRoot));
       entry != fs::recursive_directory_iterator(); ++entry) {
    if (entry->path() == operations) {
      entry.disable_recursion_pending();
    } else if (entry->is_regular_file() || entry->is_symlink()) {
      add(entry->path());
    }
  }
  for (const fs::path& holding : machine.holdingFolders()) {
    for (const auto& entry : fs::recursive_directory_iterator(holding)) {
      if (!entry.is_directory()) add(entry.path());
    }
  }
  return files;
}

// One row: the write cut at `writeCut` and the question `question` put; the first choice cut at `cut` (none
// where no cut of the write puts a question), then the choices taken after each start-up, in order.
struct Row {
  Question question;
  std::uint64_t writeCut = 0;
  std::optional<Choice> first;
  std::uint64_t cut = 0;
  std::uint64_t of = 0;
  std::vector<Choice> then;
  Disturbance disturbance = Disturbance::none;

  std::string name() const {
    std::string text = std::string(nameOf(question)) + " after the write cut at " + std::to_string(writeCut);
    if (first) {
      text += ", " + std::string(nameOf(*first)) + " cut at " + std::to_string(cut) + " of " + std::to_string(of) +
              nameOf(disturbance);
    } else {
      text += ", never put";
    }
    for (const Choice choice : then) text += ", then " + std::string(nameOf(choice));
    return text;
  }
};

// A machine on its way through a row.
struct Reached {
  std::unique_ptr<ChoiceMachine> machine;
  std::vector<Asked> asked;  // what the last start-up left to the user
  Files edited;              // the files the user's edit left
  std::optional<Choice> decided;  // the last choice that ended the conflict, keeping or putting back
  bool putBackTaken = false;      // "放回原内容" was taken, cut or not: a copy of the edit may be kept
  // The folder the user removed (its files are gone), and whether the project was made again from scratch.
  std::optional<fs::path> removed;
  bool madeAgain = false;
};

struct Context {
  WriteKind kind;
  bool realHosts = false;  // each row ends with what the real hosts load
  int rows = 0;
  std::vector<std::string> failing;
};

// The machine with the write cut and the question put: after the user's edit (a conflict), or by a start-up
// whose file system refused to change the folder the write changed (a refusal), the user editing afterwards.
std::unique_ptr<Reached> reachQuestion(const Context& context, Question question, std::uint64_t updateCut) {
  auto reached = std::make_unique<Reached>();
  reached->machine = std::make_unique<ChoiceMachine>(context.kind, context.realHosts);
  ChoiceMachine& machine = *reached->machine;
  const StoredDeploymentPlan stored = machine.update();
  EXPECT_THROW(machine.facade(FileManager(FaultInjector::crashingAt(updateCut))).apply(stored.id(), stored.plan.digest),
               SimulatedCrash);
  if (question == Question::conflict) {
    reached->edited = machine.edit();
    reached->asked = startUp(machine);
  } else {
    // The entry the write changed is immutable while the start-up runs (its folder read-only where the flag
    // cannot be set), and the obstacle is lifted before the user edits and chooses.
    {
      const WriteObstacle obstacle(machine.obstructedEntry());
      reached->asked = startUp(machine);
    }
    reached->edited = machine.edit();
  }
  return reached;
}


// Takes `choice` on the question put first, then starts again.
void takeThen(Reached& reached, Choice choice) {
  take(*reached.machine, reached.asked.front().operation, choice, FileManager());
  if (choice != Choice::retry) reached.decided = choice;
  reached.putBackTaken = reached.putBackTaken || choice == Choice::putBack;
  reached.asked = startUp(*reached.machine);
}

std::unique_ptr<Reached> finishedReplay(std::unique_ptr<Reached> reached, const Row& row);

bool userLevelKind(WriteKind kind) {
  return kind == WriteKind::codexUserLevel || kind == WriteKind::claudeCodeUserLevel;
}

// The row replayed on a fresh machine, up to its last choice.
std::unique_ptr<Reached> replay(const Context& context, const Row& row) {
  std::unique_ptr<Reached> reached = reachQuestion(context, row.question, row.writeCut);
  ChoiceMachine& machine = *reached->machine;
  if (row.first) {
    if (reached->asked.size() != 1) {
      ADD_FAILURE() << "the question was not put again on the same machine";
      return nullptr;
    }
    const Uuid operation = reached->asked.front().operation;
    const Files before = outsideOperations(machine);
    EXPECT_THROW(take(machine, operation, *row.first, FileManager(FaultInjector::crashingAt(row.cut))),
                 SimulatedCrash);
    const bool begun = outsideOperations(machine) != before;
    reached->putBackTaken = row.first == Choice::putBack;
    if (row.disturbance == Disturbance::targetsFolderGone) {
      reached->removed = machine.targetsFolder();
      fs::remove_all(*reached->removed);
    } else if (row.disturbance == Disturbance::projectGone) {
      reached->removed = machine.projectFolder();
      fs::remove_all(*reached->removed);
    }
    reached->asked = startUp(machine);
    const bool askedAgain = std::any_of(reached->asked.begin(), reached->asked.end(),
                                        [&](const Asked& asked) { return asked.operation == operation; });
    if (row.disturbance == Disturbance::projectGone) {
      // A project gone with its folder: its write is ended at once, never asked about. (A host's folder is no
      // root: its write ends as any whose targets' folder is gone.) The user then makes the folder again.
      if (!machine.userLevel()) {
        EXPECT_FALSE(askedAgain) << "asked about a write whose project folder is gone";
        EXPECT_FALSE(machine.facade().operation(operation).state.isUnfinished());
      }
      machine.makeProjectAgain();
      reached->madeAgain = true;
      reached->asked = startUp(machine);
    }
    if (row.first != Choice::retry) {
      // A choice that changed anything is finished by the start-up, as it would have ended uncut; one the
      // start-up no longer asks about was finished, whatever it had changed.
      EXPECT_FALSE(begun && askedAgain) << "a begun choice is asked again as if undecided";
      if (!askedAgain) reached->decided = row.first;
    }
  }
  return finishedReplay(std::move(reached), row);
}

// The rest of a replayed row: the choices it takes after the first.
std::unique_ptr<Reached> finishedReplay(std::unique_ptr<Reached> reached, const Row& row) {
  for (const Choice choice : row.then) {
    if (reached->asked.empty() || std::find(reached->asked.front().offered.begin(), reached->asked.front().offered.end(),
                                            choice) == reached->asked.front().offered.end()) {
      ADD_FAILURE() << nameOf(choice) << " is not offered the second time";
      return nullptr;
    }
    takeThen(*reached, choice);
  }
  return reached;
}

// The plans after the choices, and the end every row comes to.
void finishRow(Reached& reached, bool realHosts) {
  ChoiceMachine& machine = *reached.machine;
  const bool putBack = reached.decided == Choice::putBack;
  Files expected = machine.users;
  if (!putBack && !reached.madeAgain) {
    for (const auto& [key, content] : reached.edited) expected[key] = content;
  }
  // What lay in a removed folder is gone, unless the user made the folder again from their own files.
  bool editGone = reached.madeAgain;
  if (reached.removed && !reached.madeAgain) {
    const std::string folder = machine.keyOf(*reached.removed) + "/";
    std::erase_if(expected, [&](const auto& file) { return file.first.starts_with(folder); });
    editGone = std::any_of(reached.edited.begin(), reached.edited.end(),
                           [&](const auto& file) { return file.first.starts_with(folder); });
  }
  bool released = false;
  const std::vector<LaterPlan> laterPlans = machine.laterPlans();
  for (std::size_t index = 0; index < laterPlans.size(); ++index) {
    const LaterPlan& later = laterPlans[index];
    SCOPED_TRACE(std::string(released ? "after stopping the management, " : "") + "then planned and applied: " +
                 later.name);
    const std::string made = machine.applyLater(later, !putBack && !reached.edited.empty() && !editGone, released);
    if (!released && reached.removed && machine.userLevel() &&
        (made.starts_with("SKILL_MANAGED_DRIFT|") || made.starts_with("RULE_MANAGED_DRIFT|")) &&
        made.find(reached.removed->string()) != std::string::npos) {
      // At user level a managed folder the user removed is drift, named, for every plan (each keeps or puts
      // back every managed folder). The way on: stop managing, every file staying as it is, and the user's
      // from then on; the later plans then run again from the first.
      EXPECT_EQ(machine.stopManaging(), "ok");
      expected = machine.userFiles();
      released = true;
      index = static_cast<std::size_t>(-1);
      continue;
    }
    EXPECT_EQ(made, "ok");
    EXPECT_EQ(machine.recordsDisagreeing(expected), std::vector<std::string>{});
  }
  EXPECT_EQ(machine.userFiles(), expected);
  // A copy of the user's edit is kept only where it went back, and only where git never sees it.
  bool copyKept = false;
  for (const fs::path& holding : machine.holdingFolders()) {
    EXPECT_TRUE(fs::is_regular_file(holding / ".gitignore") && readFile(holding / ".gitignore") == "*\n")
        << holding << " is not marked";
    for (const auto& entry : fs::recursive_directory_iterator(holding)) {
      copyKept = copyKept || (entry.is_regular_file() && readFile(entry.path()).find(machine.editMark()) != std::string::npos);
    }
  }
  if (putBack && !editGone && !reached.edited.empty()) {
    EXPECT_TRUE(copyKept) << "the user's edit is kept nowhere";
  } else if (!reached.putBackTaken && !reached.madeAgain) {
    EXPECT_EQ(machine.holdingFolders(), std::vector<fs::path>{});
  }
  EXPECT_EQ(machine.strangersInStatus(expected), std::vector<std::string>{});
  if (realHosts) expectHostsLoadOnlyTheUsers(machine, expected);
}

int failuresSoFar() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

void exploreFrom(Context& context, const Row& row, std::unique_ptr<Reached> reached);

// The row, and every row that follows from each choice the start-up then offers.
void explore(Context& context, const Row& row, std::unique_ptr<Reached> reached) {
  const int before = failuresSoFar();
  try {
    exploreFrom(context, row, std::move(reached));
  } catch (const std::exception& error) {
    ADD_FAILURE() << row.name() << ": " << error.what();
  }
  if (failuresSoFar() != before && row.then.empty()) context.failing.push_back(row.name());
}

void exploreFrom(Context& context, const Row& row, std::unique_ptr<Reached> reached) {
  if (!reached) reached = replay(context, row);
  if (reached && !reached->asked.empty() && row.then.size() < 3) {
    const std::vector<Choice> offered = reached->asked.front().offered;
    for (std::size_t index = 0; index < offered.size(); ++index) {
      Row next = row;
      next.then.push_back(offered[index]);
      std::unique_ptr<Reached> carried;
      if (index == 0) {
        takeThen(*reached, offered[index]);
        carried = std::move(reached);
      }
      explore(context, next, std::move(carried));
    }
    return;
  }
  SCOPED_TRACE(row.name());
  ++context.rows;
  if (reached) {
    EXPECT_TRUE(reached->asked.empty()) << "still asked after three choices";
    finishRow(*reached, context.realHosts);
  }
}

// How many file operations `count` makes on a fresh machine brought to the question.
std::uint64_t choiceOperations(const Context& context, Question question, std::uint64_t updateCut, Choice choice) {
  const std::unique_ptr<Reached> reached = reachQuestion(context, question, updateCut);
  const auto counter = FaultInjector::counting();
  try {
    take(*reached->machine, reached->asked.at(0).operation, choice, FileManager(counter));
  } catch (const std::exception& error) {
    ADD_FAILURE() << nameOf(question) << ", " << nameOf(choice) << " uncut: " << error.what();
  }
  return counter->operationCount();
}

}  // namespace

void runChoiceCrashTable(WriteKind kind, std::size_t sampledCuts, bool realHosts) {
  std::uint64_t writeOperations = 0;
  {
    ChoiceMachine machine(kind, realHosts);
    const StoredDeploymentPlan stored = machine.update();
    const auto counter = FaultInjector::counting();
    machine.facade(FileManager(counter)).apply(stored.id(), stored.plan.digest);
    writeOperations = counter->operationCount();
  }
  Context context{kind, realHosts, 0, {}};
  const std::string kindName = nameOf(kind);
  std::mt19937 draw(86);
  const auto sampleOf = [&](std::uint64_t count, std::size_t most) {
    std::vector<std::uint64_t> cuts;
    for (std::uint64_t cut = 1; cut <= count; ++cut) cuts.push_back(cut);
    if (cuts.size() > most) {
      std::shuffle(cuts.begin(), cuts.end(), draw);
      cuts.resize(most);
      std::sort(cuts.begin(), cuts.end());
    }
    return cuts;
  };
  const auto sample = [&](std::uint64_t count) { return sampleOf(count, sampledCuts); };
  // A row that removes a folder takes a few cuts of each choice (the first one that records the choice among
  // them where the sample allows).
  const std::size_t disturbedCuts = std::max<std::size_t>(1, sampledCuts / 4);
  int disturbedRun = 0;
  int cutsInAll = 0;
  int cutsRun = 0;
  std::uint64_t writeCut = 0;
  for (const Question question : {Question::conflict, Question::refusal}) {
    // The write's first cut that leaves the question (the refusal is tried first where the conflict was put).
    std::vector<Asked> asked;
    if (writeCut != 0) asked = reachQuestion(context, question, writeCut)->asked;
    for (std::uint64_t cut = 1; cut <= writeOperations && asked.empty(); ++cut) {
      asked = reachQuestion(context, question, cut)->asked;
      writeCut = cut;
    }
    if (asked.empty()) {
      // The write leaves no question at any cut (the project's MCP file: its one change is an exchange, undone
      // before it and finished after it): each cut is a row that goes on to the later plans.
      std::cout << "[ table    ] " << kindName << ": no cut of the write puts the " << nameOf(question)
                << " question\n";
      if (question == Question::refusal) continue;
      for (const std::uint64_t cut : sample(writeOperations)) {
        ++cutsRun;
        explore(context, Row{question, cut, std::nullopt, 0, 0, {}}, nullptr);
      }
      writeCut = 0;
      continue;
    }
    std::cout << "[ table    ] " << kindName << ": " << nameOf(question) << " put after the write cut at "
              << writeCut << " of " << writeOperations << "\n";
    ASSERT_EQ(asked.size(), 1u) << nameOf(question);
    for (const Choice first : asked.front().offered) {
      const std::uint64_t count = choiceOperations(context, question, writeCut, first);
      cutsInAll += static_cast<int>(count);
      for (const std::uint64_t cut : sample(count)) {
        ++cutsRun;
        explore(context, Row{question, writeCut, first, cut, count, {}}, nullptr);
      }
      // The user removes a folder of the project (at user level, the host's skills folder or the folder of
      // its rules) between the cut choice and the next start: fewer cuts of each, drawn apart.
      const bool hasTargetsFolder = kind == WriteKind::skillsByCopy || kind == WriteKind::skillsByLink ||
                                    userLevelKind(kind);
      for (const Disturbance disturbance : {Disturbance::targetsFolderGone, Disturbance::projectGone}) {
        if (disturbance == Disturbance::targetsFolderGone && !hasTargetsFolder) continue;
        for (const std::uint64_t cut : sampleOf(count, disturbedCuts)) {
          ++disturbedRun;
          Row row{question, writeCut, first, cut, count, {}};
          row.disturbance = disturbance;
          explore(context, row, nullptr);
        }
      }
    }
  }
  std::cout << "[ table    ] " << kindName << ": " << cutsInAll << " cuts of the choices, " << cutsRun
            << " cuts run, " << disturbedRun << " more with a folder removed; " << context.rows << " rows run\n";
  for (const std::string& row : context.failing) std::cout << "[ failing  ] " << kindName << ": " << row << "\n";
}

}  // namespace lumarc::testing::choicetable
