#pragma once

// A model's world on disk for the start-up, draft, plan and library tests: the temporary homes of ModelHomes,
// with helpers that put personal skills into the library, project folders into the registry and unfinished
// file transactions into the operations folder, the way an earlier run of the application would have.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Projects/ProjectStore.hpp"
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

  ModelHomes homes;
};

}  // namespace lumarc::testing
