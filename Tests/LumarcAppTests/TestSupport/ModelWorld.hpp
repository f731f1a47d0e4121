#pragma once

// A model's world on disk for the start-up, draft, plan and library tests: the temporary homes of ModelHomes,
// with helpers that put personal skills into the library, project folders into the registry and unfinished
// file transactions (with their backups) into the operations folder, the way an earlier run of the
// application would have.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Projects/ProjectStore.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc::testing {

// A SKILL.md with a header the library accepts.
inline std::string skillDocument(const std::string& name, const std::string& body = "Body.\n") {
  return "---\nname: " + name + "\ndescription: " + name + " for tests\n---\n" + body;
}

class ModelWorld : public ::testing::Test {
 protected:
  SkillEntry addPersonalSkill(const std::string& slug) const {
    return SkillLibraryStore(homes.paths().libraryRoot())
        .save(SkillEditorDraft(slug, skillDocument(slug), std::nullopt), std::nullopt);
  }

  std::filesystem::path projectFolder(const std::string& name) const {
    return homes.temp / "projects" / name;
  }

  ProjectRegistration registerProject(const std::string& name,
                                      const std::vector<std::string>& agents = {}) const {
    std::filesystem::create_directories(projectFolder(name));
    return ProjectStore(homes.dataRoot()).registerProject(projectFolder(name), name, agents);
  }

  // A journal an interrupted apply left behind: still "applying" (or `state`), with the given steps (none done
  // yet when none are given).
  Uuid writeUnfinishedJournal(const std::filesystem::path& project, std::vector<FileTransactionStep> steps = {},
                              FileTransactionJournalState state = FileTransactionJournalState::applying) const {
    FileTransactionJournal journal;
    journal.operationID = Uuid::random();
    journal.projectPath = project.string();
    journal.planID = Uuid::random();
    journal.planDigest = std::string(64, 'a');
    journal.createdAt = *homes.now;
    journal.state = state;
    journal.steps = std::move(steps);
    Json json;
    to_json(json, journal);
    writeFile(journalPath(journal.operationID), json.dump());
    return journal.operationID;
  }

  std::filesystem::path journalPath(const Uuid& operationID) const {
    return homes.paths().operationsRoot() / operationID.string() / "journal.json";
  }

  std::filesystem::path backupFolder(const Uuid& operationID) const {
    return homes.paths().operationsRoot() / operationID.string() / "backup";
  }

  FileTransactionExecutor executor() const {
    return FileTransactionExecutor(homes.paths().operationsRoot(), homes.paths().versionsRoot());
  }

  // Rewrites the journal of `operationID` as `change` leaves it.
  void changeJournal(const Uuid& operationID,
                     const std::function<void(FileTransactionJournal&)>& change) const {
    FileTransactionJournal journal = decodeFileTransactionJournal(readFile(journalPath(operationID)));
    change(journal);
    writeFile(journalPath(operationID), encodeFileTransactionJournal(journal));
  }

  // An unfinished journal of `steps` in `state` whose backup folder holds `backups` (path relative to the
  // project -> content): a step whose target the backup holds, as a file or as a folder of files, says that
  // the backup's content was there before.
  Uuid writeJournalWithBackups(const std::filesystem::path& project, std::vector<FileTransactionStep> steps,
                               FileTransactionJournalState state,
                               const std::map<std::string, std::string>& backups) const {
    const Uuid id = writeUnfinishedJournal(project, {}, state);
    for (const auto& [path, content] : backups) writeFile(backupFolder(id) / path, content);
    for (FileTransactionStep& step : steps) {
      const std::filesystem::path backup = backupFolder(id) / step.relativePath;
      if (std::filesystem::exists(backup)) step.beforeHash = executor().currentContentHash(backup);
    }
    changeJournal(id, [&](FileTransactionJournal& journal) { journal.steps = std::move(steps); });
    return id;
  }

  // An update of the project's AGENTS.md recorded applied and then failed, its backup holding `original`
  // (none: no backup), the file now holding `now`; the journal's hash after the update is `afterHash`, else
  // one no file has.
  Uuid stuckUpdate(const ProjectRegistration& project, const std::optional<std::string>& original,
                   const std::string& now, const std::optional<std::string>& afterHash = std::nullopt,
                   const std::optional<std::string>& staged = std::nullopt) const {
    writeFile(std::filesystem::path(project.canonicalPath) / "AGENTS.md", now);
    const Uuid id = writeJournalWithBackups(
        project.canonicalPath,
        {FileTransactionStep("AGENTS.md", FileTransactionAction::update, std::string(64, 'a'),
                             afterHash.value_or(std::string(64, 'b')), FileTransactionStepState::applied,
                             staged)},
        FileTransactionJournalState::failed, {{"AGENTS.md", original.value_or("lost")}});
    if (!original) std::filesystem::remove(backupFolder(id) / "AGENTS.md");
    return id;
  }

  ModelHomes homes;
};

}  // namespace lumarc::testing
