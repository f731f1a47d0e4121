#pragma once

// What an earlier run leaves when a write of `project`'s AGENTS.md was interrupted and the user edited the
// file since: a failed journal whose one step is recorded applied, the original in its backup, and the file
// holding the user's later edit, so that the start-up recovery can neither finish nor roll it back and the
// window asks the user. For ProjectsWindowRig's `beforeStart`.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc::testing {

struct InterruptedWrite {
  std::filesystem::path agents;
  Uuid operation;

  // The name its current content is kept under should the user put the original back.
  std::filesystem::path currentCopy() const { return FileTransactionExecutor::currentContentCopy(agents, operation); }

  // `editedSince` false: the file holds what the write wrote, so that the recovery only has to roll it back.
  void leaveIn(const ModelHomes& homes, const std::filesystem::path& project, bool editedSince = true) {
    agents = project / "AGENTS.md";
    const FileTransactionExecutor executor(homes.paths().operationsRoot(), std::nullopt);
    writeFile(agents, "# Rules\nWritten by the plan.\n");
    const std::optional<std::string> written = executor.currentContentHash(agents);
    writeFile(agents, "# Rules\n");
    FileTransactionJournal journal;
    journal.operationID = operation = Uuid::random();
    journal.projectPath = project.string();
    journal.planID = Uuid::random();
    journal.planDigest = std::string(64, 'a');
    journal.createdAt = *homes.now;
    journal.state = FileTransactionJournalState::failed;
    journal.steps = {FileTransactionStep(
        "AGENTS.md", FileTransactionAction::update, executor.currentContentHash(agents),
        editedSince ? std::string(64, 'b') : *written, FileTransactionStepState::applied)};
    const std::filesystem::path folder = homes.paths().operationsRoot() / operation.string();
    writeFile(folder / "backup/AGENTS.md", "# Rules\n");
    writeFile(folder / "journal.json", encodeFileTransactionJournal(journal));
    writeFile(agents, editedSince ? "# Rules\nEdited by hand since.\n" : "# Rules\nWritten by the plan.\n");
  }

  // A write of many skill folders cut short, AGENTS.md (edited since) last: four folders written, two it would
  // have made that the disk does not hold, three never reached. Its question is a long one.
  void leaveManyIn(const ModelHomes& homes, const std::filesystem::path& project) {
    leaveIn(homes, project);
    const FileTransactionExecutor executor(homes.paths().operationsRoot(), std::nullopt);
    const std::filesystem::path journalPath = homes.paths().operationsRoot() / operation.string() / "journal.json";
    FileTransactionJournal journal = decodeFileTransactionJournal(readFile(journalPath));
    std::vector<FileTransactionStep> steps;
    for (const char* skill : {"writer", "reviewer", "planner", "tester"}) {
      const std::filesystem::path folder = project / ".agents/skills" / skill;
      writeFile(folder / "SKILL.md", std::string("# ") + skill + "\n");
      steps.emplace_back(std::string(".agents/skills/") + skill, FileTransactionAction::add, std::nullopt,
                         executor.currentContentHash(folder), FileTransactionStepState::applied);
    }
    for (const char* skill : {"linter", "notes"}) {
      steps.emplace_back(std::string(".agents/skills/") + skill, FileTransactionAction::add, std::nullopt,
                         std::string(64, 'e'), FileTransactionStepState::applied);
    }
    for (const char* skill : {"docs", "release", "triage"}) {
      steps.emplace_back(std::string(".agents/skills/") + skill, FileTransactionAction::add, std::nullopt,
                         std::string(64, 'f'), FileTransactionStepState::pending);
    }
    // The file the user changed last, where the rollback meets it first.
    steps.push_back(journal.steps.front());
    journal.steps = std::move(steps);
    writeFile(journalPath, encodeFileTransactionJournal(journal));
  }
};

}  // namespace lumarc::testing
