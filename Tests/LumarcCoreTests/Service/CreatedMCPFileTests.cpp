// A project that had no .mcp.json is as it was after a server is added and removed again: a file the program
// created that holds nothing of the user's after the removal goes, and undoing that removal brings it back as
// it was. A file the user had, even one holding only `{}`, and one the user wrote into, stay.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc {
namespace {

using testing::readFile;
using testing::ServiceWorld;
using testing::writeFile;
namespace fs = std::filesystem;

MCPConfigurationDraft projectDraft(const std::string& name) { return testing::claudeCodeProjectDraft(name); }

class CreatedMCPFileTest : public ServiceWorld {
 protected:
  LumarcService facadeWith(const FileManager& files) {
    LumarcService::Components components;
    components.executor = FileTransactionExecutor(dataRoot / "operations", dataRoot / "versions", files);
    return service(std::move(components));
  }
  ApplyServiceResult approveAndApply(const LumarcService& facade, const StoredDeploymentPlan& stored) {
    facade.approve(stored.id(), stored.plan.digest);
    return facade.apply(stored.id(), stored.plan.digest);
  }
  ApplyServiceResult add(const LumarcService& facade, const Uuid& projectID, const std::string& name) {
    return approveAndApply(facade, facade.makeMCPConfigPlan(projectID, projectDraft(name), std::nullopt, false, false));
  }
  StoredDeploymentPlan removal(const LumarcService& facade, const Uuid& projectID, const std::string& name) {
    for (const MCPConfigurationInspection& inspection : facade.mcpConfigurations(projectID)) {
      if (inspection.scope != MCPConfigurationScope::project) continue;
      for (const MCPObservedServer& server : inspection.servers) {
        if (server.name == name) return facade.makeMCPConfigPlan(projectID, projectDraft(name), server, true, false);
      }
    }
    throw std::logic_error("no project server " + name);
  }
};

TEST_F(CreatedMCPFileTest, TheFileTheProgramCreatedGoesWithItsLastServerAndComesBackOnUndo) {
  const ProjectRegistration project = registerProject("app", {"claude-code"});
  const fs::path file = fs::path(project.canonicalPath) / ".mcp.json";
  const LumarcService facade = service();
  add(facade, project.id, "docs");
  add(facade, project.id, "search");  // another server of the program's keeps the file its creation

  approveAndApply(facade, removal(facade, project.id, "docs"));
  ASSERT_TRUE(fs::exists(file)) << "the other server is still in it";
  const std::string lastState = readFile(file);

  const StoredDeploymentPlan last = removal(facade, project.id, "search");
  ASSERT_EQ(last.plan.changes.size(), 1u);
  EXPECT_EQ(last.plan.changes[0].action, "remove");
  EXPECT_FALSE(last.plan.changes[0].afterHash.has_value());
  const ApplyServiceResult removed = approveAndApply(facade, last);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(facade.projectState(project.id).status, "absent") << "an MCP plan keeps no project record";

  // Undone: the file is back byte for byte, and its server is the program's again, so it can be removed.
  facade.rollback(removed.operationID);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(readFile(file), lastState);
  approveAndApply(facade, removal(facade, project.id, "search"));
  EXPECT_FALSE(fs::exists(file));

  // Added again and removed again: the same.
  add(facade, project.id, "docs");
  approveAndApply(facade, removal(facade, project.id, "docs"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(facade.projectState(project.id).status, "absent") << "an MCP plan keeps no project record";
}

// The removal that deletes the file, cut at every file operation of its transaction and recovered as the
// start-up recovers: either the removal finished (no file, no record) or the file is back byte for byte with
// its server still the program's, and the removal then planned again deletes it.
TEST_F(CreatedMCPFileTest, ARemovalCutAnywhereEndsWithTheFileGoneOrBackAsItWas) {
  const auto prepare = [&](const std::string& name) {
    const ProjectRegistration project = registerProject(name, {"claude-code"});
    const LumarcService facade = service();
    add(facade, project.id, "docs");
    const StoredDeploymentPlan stored = removal(facade, project.id, "docs");
    facade.approve(stored.id(), stored.plan.digest);
    return std::pair(project, stored);
  };
  std::uint64_t count = 0;
  {
    const auto [project, stored] = prepare("counted");
    const auto counter = FaultInjector::counting();
    facadeWith(FileManager(counter)).apply(stored.id(), stored.plan.digest);
    count = counter->operationCount();
    ASSERT_FALSE(fs::exists(fs::path(project.canonicalPath) / ".mcp.json"));
  }
  ASSERT_GT(count, 2u);
  int finished = 0;
  for (std::uint64_t cut = 1; cut <= count; ++cut) {
    SCOPED_TRACE("cut at operation " + std::to_string(cut) + " of " + std::to_string(count));
    const auto [project, stored] = prepare("app-" + std::to_string(cut));
    const fs::path file = fs::path(project.canonicalPath) / ".mcp.json";
    const std::string before = readFile(file);
    EXPECT_THROW(facadeWith(FileManager(FaultInjector::crashingAt(cut))).apply(stored.id(), stored.plan.digest),
                 SimulatedCrash);
    for (int start = 0; start < 2; ++start) {
      const DataRootLock held(dataRoot);
      const RecoveryOutcome outcome = service().recover(held);
      EXPECT_TRUE(outcome.transactions.failures.empty());
      EXPECT_TRUE(outcome.marking.failures.empty());
    }
    const LumarcService facade = service();
    if (facade.plan(stored.id()).approvalState == DeploymentApprovalState::applied) {
      ++finished;
      EXPECT_FALSE(fs::exists(file));
      EXPECT_EQ(readFile(dataRoot / "managed-mcp.json").find(file.string()), std::string::npos);
      continue;
    }
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(readFile(file), before);
    approveAndApply(facade, removal(facade, project.id, "docs"));
    EXPECT_FALSE(fs::exists(file));
  }
  EXPECT_GT(finished, 0);
  std::cout << "[ table    ] removal of a created .mcp.json: " << count << " cuts, " << finished << " finished\n";
}

struct UsersFileCase {
  const char* name;
  std::function<void(const fs::path& file)> before;  // what the user's file holds before the program adds docs
  std::function<void(const fs::path& file)> after;   // what the user writes into it after that
  const char* expected;                              // the file after docs is removed
};

TEST_F(CreatedMCPFileTest, AFileTheUserHadOrWroteIntoStays) {
  const auto nothing = [](const fs::path&) {};
  const auto userWrites = [](const char* pointer, const char* value) {
    return [pointer, value](const fs::path& file) {
      Json document = json::parse(readFile(file));
      document[Json::json_pointer(pointer)] = json::parse(value);
      writeFile(file, document.dump(2));
    };
  };
  const std::vector<UsersFileCase> cases = {
      {"an empty object the user had", [](const fs::path& file) { writeFile(file, "{}"); }, nothing,
       R"({"mcpServers": {}})"},
      {"an empty server list the user had", [](const fs::path& file) { writeFile(file, "{\"mcpServers\": {}}\n"); },
       nothing, R"({"mcpServers": {}})"},
      {"another key the user wrote in", nothing, userWrites("/note", R"("mine")"),
       R"({"mcpServers": {}, "note": "mine"})"},
      {"another server the user wrote in", nothing, userWrites("/mcpServers/mine", R"({"command": "mine"})"),
       R"({"mcpServers": {"mine": {"command": "mine"}}})"},
  };
  for (const UsersFileCase& row : cases) {
    SCOPED_TRACE(row.name);
    const ProjectRegistration project = registerProject("app-" + std::to_string(&row - cases.data()), {"claude-code"});
    const fs::path file = fs::path(project.canonicalPath) / ".mcp.json";
    row.before(file);
    const LumarcService facade = service();
    add(facade, project.id, "docs");
    row.after(file);

    const StoredDeploymentPlan stored = removal(facade, project.id, "docs");
    ASSERT_EQ(stored.plan.changes.size(), 1u);
    EXPECT_EQ(stored.plan.changes[0].action, "update");
    approveAndApply(facade, stored);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(json::parse(readFile(file)), json::parse(row.expected));
  }
}

}  // namespace
}  // namespace lumarc
