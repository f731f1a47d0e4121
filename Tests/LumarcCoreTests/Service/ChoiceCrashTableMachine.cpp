/*
 * Builds one temporary machine for a crash test: a user's own files under git, a first deployment
 * already applied, and a second write ready to be planned by update(). What is written, edited and
 * expected depends on the WriteKind, so the switches below must agree with each other for each
 * kind. File contents travel as a Files map keyed by path relative to the root, and the snapshot
 * in users is the baseline that later states are compared with. The checking methods return lists
 * of disagreements, where an empty list means that disk, records and git status agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillLibraryStore.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Support/Process.hpp"
#include "LumarcCoreTests/Service/ChoiceCrashTable.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

namespace lumarc::testing::choicetable {
namespace {

namespace fs = std::filesystem;

// The user's own server with a token, laid out as the program lays out the file it rewrites, so that a server
// added and taken out again leaves the same bytes.
constexpr const char* kUsersServers =
    "{\n  \"mcpServers\" : {\n    \"mine\" : {\n      \"command\" : \"/usr/bin/mine\",\n      \"env\" : {\n"
    "        \"TOKEN\" : \"sk-live-0123456789abcdef\"\n      }\n    }\n  }\n}\n";
// Must occur in kUsersServers character for character: edit() finds the server's entry by
// searching for this text, and replaces it in the constant without checking that it was found.
constexpr const char* kUsersToken = "sk-live-0123456789abcdef";
constexpr const char* kEditedToken = "sk-live-fedcba9876543210";

// A shell command in `folder` (git, with no configuration of the machine's or the user's); its output.
std::string inFolder(const fs::path& folder, const std::string& command, const fs::path& home) {
  ProcessRequest request;
  request.program = "/bin/sh";
  request.arguments = {"-c", command};
  request.workingDirectory = folder;
  // With the global and system configuration switched off, git knows no identity, so the author
  // and committer variables are what lets the commit succeed.
  request.environment = {{"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
                         {"HOME", home.string()},
                         {"GIT_CONFIG_NOSYSTEM", "1"},
                         {"GIT_CONFIG_GLOBAL", "/dev/null"},
                         {"GIT_AUTHOR_NAME", "t"},
                         {"GIT_AUTHOR_EMAIL", "t@example.com"},
                         {"GIT_COMMITTER_NAME", "t"},
                         {"GIT_COMMITTER_EMAIL", "t@example.com"}};
  const ProcessResult result = Process::run(request);
  // A failing command is recorded as a test failure but does not stop the caller, which goes on
  // with whatever output there was.
  EXPECT_TRUE(result.succeeded()) << command << ": " << result.standardError;
  return result.standardOutput;
}

// The user's files of `folder` committed to a repository of its own.
void makeRepository(const fs::path& folder, const fs::path& home) {
  // The chain stops at the first failing command. The folder must hold at least one file that git
  // does not ignore, because a commit with nothing staged fails.
  inFolder(folder, "git init -q -b main && git add -A && git commit -q -m mine", home);
}

// The added slash keeps siblings apart: "skills/first/SKILL.md" is under "skills/first", while
// "skills/first2/SKILL.md" is not.
bool under(const std::string& key, const std::string& folder) { return key.starts_with(folder + "/"); }

bool holdsUsersFilesUnder(const Files& users, const std::string& folder) {
  return std::any_of(users.begin(), users.end(), [&](const auto& file) { return under(file.first, folder); });
}

}  // namespace

// The root is made canonical because keyOf() resolves links before taking a relative path. With a
// temporary folder reached through a link, the keys would otherwise start with "..".
ChoiceMachine::ChoiceMachine(WriteKind kind, bool realHosts) : kind(kind), root(fs::canonical(temp.path())) {
  // Written before the commit and the snapshot below, so that it counts as a file of the user's
  // and not as something the program left.
  if (realHosts) writeFile(home / ".codex/config.toml", codexOfflineSettings());
  first = addPersonalSkill("first");
  second = addPersonalSkill("second");
  method = kind == WriteKind::skillsByLink ? SkillInstallMethod::symlink : SkillInstallMethod::copy;
  const LumarcService earlier = facade();
  std::vector<std::string> fragments{"base-zh"};
  if (userLevel()) {
    host = kind == WriteKind::codexUserLevel ? MCPHost::codex : MCPHost::claudeCode;
    rules = earlier.globalConfiguration().locations.rulesURL(host);
    skills = earlier.globalConfiguration().locations.skillsRoot(host);
    writeFile(rules, "# Mine\n");
    repositories.push_back(rules.parent_path());
    fragments.clear();
  } else {
    const ProjectRegistration registration = registerProject("app", {"codex", "claude-code"});
    projectID = registration.id;
    project = registration.canonicalPath;
    rules = project / "AGENTS.md";
    // Git ignores .mcp.json, so it is neither committed nor shown by git status. Changes to it are
    // seen through userFiles() and projectServer() instead.
    writeFile(project / ".gitignore", ".mcp.json\n");
    writeFile(project / ".mcp.json", kUsersServers);
    writeFile(rules, "# My own rules\n");
    repositories.push_back(project);
  }
  // The order matters from here on: commit, snapshot, then the first deployment. Taken any later,
  // the snapshot would count the program's files as the user's, and the commit would hide them
  // from strangersInStatus().
  for (const fs::path& repository : repositories) makeRepository(repository, home);
  users = userFiles();
  const StoredDeploymentPlan placed = approved(earlier, {first.id, second.id}, fragments);
  earlier.apply(placed.id(), placed.plan.digest);
  // The library's skills change after they were placed, so the next plan finds new content for
  // them. The rules and MCP kinds skip this, which keeps skill changes out of the write they are
  // about.
  if (kind != WriteKind::rules && kind != WriteKind::projectMCP) {
    SkillLibraryStore library(dataRoot / "skills");
    first = library.save(SkillEditorDraft("first", skillDocument("first", "Revised.\n"), first), {});
    second = library.save(SkillEditorDraft("second", skillDocument("second", "Revised.\n"), second), {});
  }
  // Added after the first deployment, so the third skill is in the library but not yet placed when
  // update() selects it.
  third = addPersonalSkill("third");
}

bool ChoiceMachine::userLevel() const {
  return kind == WriteKind::codexUserLevel || kind == WriteKind::claudeCodeUserLevel;
}

const char* nameOf(WriteKind kind) {
  switch (kind) {
    case WriteKind::skillsByCopy:
      return "project skills by copy";
    case WriteKind::skillsByLink:
      return "project skills by link";
    case WriteKind::rules:
      return "project rules";
    case WriteKind::projectMCP:
      return "project MCP";
    case WriteKind::codexUserLevel:
      return "Codex user level";
    case WriteKind::claudeCodeUserLevel:
      return "Claude Code user level";
  }
  return "?";
}

// Plans and approves but does not apply; the caller applies with the returned id and digest. Below
// user level projectID must be set, which the constructor does for the project kinds.
StoredDeploymentPlan ChoiceMachine::approved(const LumarcService& with, const std::vector<std::string>& skills,
                                             const std::vector<std::string>& fragments) const {
  const StoredDeploymentPlan stored =
      userLevel() ? with.makeGlobalPlan(host, GlobalConfigurationDraft{skills, fragments, method}, false)
                  : with.makePlan(*projectID, skills, fragments, std::nullopt, "project-rules", method);
  return with.approve(stored.id(), stored.plan.digest);
}

// Approves the write that the tests cut. For the skill and user-level kinds, going from {first,
// second} to {first, third} makes a single write revise one skill, drop one and add one. The rules
// kind keeps its skills and adds a fragment, and the MCP kind adds the server "docs".
StoredDeploymentPlan ChoiceMachine::update() {
  const LumarcService with = facade();
  switch (kind) {
    case WriteKind::projectMCP: {
      const StoredDeploymentPlan stored =
          with.makeMCPConfigPlan(*projectID, claudeCodeProjectDraft("docs"), std::nullopt, false, false);
      return with.approve(stored.id(), stored.plan.digest);
    }
    case WriteKind::rules:
      return approved(with, {first.id, second.id}, {"base-zh", "engineering"});
    default:
      return approved(with, {first.id, third.id}, {"base-zh"});
  }
}

// The first entry repeats the selection update() aimed at, and the later ones shrink it to
// nothing. The last plan takes the program's content out again, so the files can then be compared
// with the user's alone. For the MCP kind the flag says whether "docs" should be present after the
// plan.
std::vector<LaterPlan> ChoiceMachine::laterPlans() const {
  switch (kind) {
    case WriteKind::projectMCP:
      return {{"the same selection", {first.id, second.id}, {"base-zh"}, true},
              {"one skill", {first.id}, {"base-zh"}, true},
              {"rules only", {}, {"base-zh"}, true},
              {"nothing", {}, {}, false}};
    case WriteKind::rules:
      return {{"the same selection", {first.id, second.id}, {"base-zh", "engineering"}},
              {"one skill", {first.id}, {"base-zh", "engineering"}},
              {"rules only", {}, {"base-zh", "engineering"}},
              {"nothing", {}, {}}};
    default:
      return {{"the same selection", {first.id, third.id}, {"base-zh"}},
              {"one skill", {third.id}, {"base-zh"}},
              {"rules only", {}, {"base-zh"}},
              {"nothing", {}, {}}};
  }
}

// Makes the user's edit and returns the files as they should read once the program's own content
// is gone. An empty result means that the cut write left nothing to edit, and the caller then
// expects no change.
Files ChoiceMachine::edit() {
  switch (kind) {
    case WriteKind::skillsByCopy: {
      const fs::path folder = project / ".claude/skills/first";
      if (!fs::exists(folder / "SKILL.md")) return {};
      writeFile(folder / "SKILL.md", readFile(folder / "SKILL.md") + "My note.\n");
      // The whole folder is returned, not just the edited document, because a kept folder becomes
      // the user's with everything in it.
      Files edited;
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) edited[keyOf(entry.path())] = readFile(entry.path());
      }
      return edited;
    }
    case WriteKind::skillsByLink: {
      // The user puts a folder of their own where the program's link was.
      const fs::path folder = project / ".claude/skills/first";
      if (!fs::is_symlink(folder)) return {};
      const std::string document = "---\nname: first\ndescription: my own first\n---\nMy note.\n";
      // The link has to go before the document is written; otherwise the write would pass through
      // it and change the folder it points to.
      fs::remove(folder);
      writeFile(folder / "SKILL.md", document);
      return {{keyOf(folder / "SKILL.md"), document}};
    }
    case WriteKind::projectMCP: {
      const fs::path file = project / ".mcp.json";
      std::string text = readFile(file);
      const std::size_t at = text.find(kUsersToken);
      if (at == std::string::npos) return {};
      // The file on disk may already hold "docs", and the edit leaves it there. The returned text
      // is built from kUsersServers instead, because the last later plan removes that server
      // again.
      writeFile(file, text.replace(at, std::string(kUsersToken).size(), kEditedToken));
      std::string before = kUsersServers;
      return {{keyOf(file), before.replace(before.find(kUsersToken), std::string(kUsersToken).size(), kEditedToken)}};
    }
    default:
      // The line goes on top of the present file, with any managed block it holds, while the
      // expectation uses the user's original text. At user level "# Mine" is thus expected to end
      // as "Edited by hand." followed by "# Mine".
      writeFile(rules, "Edited by hand.\n" + readFile(rules));
      return {{keyOf(rules), "Edited by hand.\n" + users.at(keyOf(rules))}};
  }
}

// Must be text that edit() writes for the same kind, since a kept copy of the edit is recognised
// by finding this mark in a holding folder.
std::string ChoiceMachine::editMark() const {
  switch (kind) {
    case WriteKind::skillsByCopy:
    case WriteKind::skillsByLink:
      return "My note.\n";
    case WriteKind::projectMCP:
      return kEditedToken;
    default:
      return "Edited by hand.\n";
  }
}

std::optional<MCPObservedServer> ChoiceMachine::projectServer(const std::string& name) {
  for (const MCPConfigurationInspection& inspection : facade().mcpConfigurations(projectID)) {
    if (inspection.scope != MCPConfigurationScope::project) continue;
    for (const MCPObservedServer& server : inspection.servers) {
      if (server.name == name) return server;
    }
  }
  return std::nullopt;
}

// Returns "ok" or the outcome text of the failure. A few refusals are turned into "ok" because
// they are the right answer in that situation; each test is narrow so that another conflict still
// shows.
std::string ChoiceMachine::applyLater(const LaterPlan& later, bool editKept, bool released) {
  const LumarcService with = facade();
  std::string made = outcomeOf([&] {
    const StoredDeploymentPlan stored = approved(with, later.skills, later.fragments);
    with.apply(stored.id(), stored.plan.digest);
  });
  // Repeating a selection that is already in place has nothing to write, which is as good as
  // having applied it.
  if (made.starts_with("PLAN_NO_CHANGES")) made = "ok";
  // The skill folder the user edited and kept is the user's: a plan that would overwrite it is refused by
  // naming exactly that folder.
  const bool selectsEdited = std::find(later.skills.begin(), later.skills.end(), first.id) != later.skills.end();
  if ((kind == WriteKind::skillsByCopy || kind == WriteKind::skillsByLink) && editKept && selectsEdited && made.starts_with("SKILL_TARGET_CONFLICT|") &&
      made.ends_with(".claude/skills/first")) {
    made = "ok";
  }
  // Once management has stopped, the skill folders left on disk are the user's, so a refusal to
  // overwrite one below the skills root is expected.
  if (released && made.starts_with("SKILL_TARGET_CONFLICT|" + skills.string() + "/")) made = "ok";
  // The MCP server is planned separately from skills and rules, so this kind may need a second
  // plan, made only after the first one succeeded.
  if (kind != WriteKind::projectMCP || made != "ok") return made;
  const std::optional<MCPObservedServer> server = projectServer("docs");
  // Nothing is left to do when the server's presence is already as wanted. Otherwise it is added,
  // or removed where withServer is false, and the server just observed goes into the plan.
  if (later.withServer == server.has_value()) return made;
  return outcomeOf([&] {
    const StoredDeploymentPlan stored =
        with.makeMCPConfigPlan(*projectID, claudeCodeProjectDraft("docs"), server, !later.withServer, false);
    with.approve(stored.id(), stored.plan.digest);
    with.apply(stored.id(), stored.plan.digest);
  });
}

std::string ChoiceMachine::stopManaging() {
  const LumarcService with = facade();
  return outcomeOf([&] {
    StoredDeploymentPlan stop = with.globalConfiguration().makeRestorePlan(host, GlobalRestoreMode::keepFiles);
    stop = with.approve(stop.id(), stop.plan.digest);
    with.apply(stop.id(), stop.plan.digest);
  });
}

// Empty for the rules and project MCP kinds. The table skips the row with the targets' folder
// removed for exactly those kinds, because the replay uses the value without checking it.
std::optional<fs::path> ChoiceMachine::targetsFolder() const {
  switch (kind) {
    case WriteKind::skillsByCopy:
    case WriteKind::skillsByLink:
      return project / ".claude";
    case WriteKind::codexUserLevel:
    case WriteKind::claudeCodeUserLevel:
      return skills;
    default:
      return std::nullopt;
  }
}

fs::path ChoiceMachine::projectFolder() const { return userLevel() ? rules.parent_path() : project; }

// Only files of the snapshot below the folder come back, so neither the user's edit nor the
// program's files do. The folder's git history went with it, hence the new repository.
void ChoiceMachine::makeProjectAgain() {
  const fs::path folder = projectFolder();
  fs::create_directories(folder);
  for (const auto& [key, content] : users) {
    if (key.starts_with(keyOf(folder) + "/")) writeFile(root / key, content);
  }
  makeRepository(folder, home);
}

// The path need not exist, but links in it are resolved, so a link gets the key of what it points
// to. Callers that mean the link itself must build its key from the parent.
std::string ChoiceMachine::keyOf(const fs::path& path) const {
  return fs::weakly_canonical(path).lexically_relative(root).string();
}

Files ChoiceMachine::userFiles() const {
  Files files;
  const fs::path dataFolder = fs::weakly_canonical(dataRoot);
  for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
    const fs::path& path = entry->path();
    if (path == dataFolder || path.filename() == ".git" || path.filename() == ".lumarc") {
      entry.disable_recursion_pending();
    } else if (entry->is_symlink()) {
      // Stored under the link's own name and with its target as content, so a link that is
      // replaced or redirected shows up as a difference.
      files[keyOf(path.parent_path()) + "/" + path.filename().string()] = "-> " + fs::read_symlink(path).string();
    } else if (entry->is_regular_file()) {
      files[keyOf(path)] = readFile(path);
    }
  }
  return files;
}

std::vector<fs::path> ChoiceMachine::holdingFolders() const {
  std::vector<fs::path> found;
  const fs::path dataFolder = fs::weakly_canonical(dataRoot);
  for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
    // Links are tested before the name, so a link called ".lumarc" is not reported as a holding
    // folder.
    if (entry->path() == dataFolder || entry->path().filename() == ".git" || entry->is_symlink()) {
      entry.disable_recursion_pending();
    } else if (entry->path().filename() == ".lumarc") {
      found.push_back(entry->path());
      entry.disable_recursion_pending();
    }
  }
  return found;
}

// Untracked files are listed one by one and not as a folder, so that each can be looked up in the
// expected files.
std::vector<std::string> ChoiceMachine::strangersInStatus(const Files& expected) const {
  std::vector<std::string> strangers;
  for (const fs::path& repository : repositories) {
    std::istringstream lines(inFolder(repository, "git status --porcelain --untracked-files=all", home));
    for (std::string line; std::getline(lines, line);) {
      // A porcelain line has two status characters and a space before the path: " M AGENTS.md"
      // gives "AGENTS.md".
      const std::string key = keyOf(repository / (line.size() > 3 ? line.substr(3) : line));
      // A file of the user's the user changed is theirs to commit; a file of the user's gone is not.
      if (!line.starts_with(" D") && expected.contains(key)) continue;
      strangers.push_back(keyOf(repository) + ": " + line);
    }
  }
  return strangers;
}

// For skills by link this is the folder that holds the links, not the link itself; the other kinds
// name the file or folder that is written.
fs::path ChoiceMachine::obstructedEntry() const {
  switch (kind) {
    case WriteKind::skillsByCopy:
      return project / ".claude/skills/first";
    case WriteKind::skillsByLink:
      return project / ".claude/skills";
    case WriteKind::projectMCP:
      return project / ".mcp.json";
    default:
      return rules;
  }
}

std::vector<std::string> ChoiceMachine::recordsDisagreeing(const Files& expected) {
  std::vector<std::string> found =
      userLevel() ? userLevelRecordsDisagreeing(expected) : projectRecordsDisagreeing(expected);
  if (kind != WriteKind::projectMCP) return found;
  // The user's server is never the program's; any other server in the file is.
  for (const std::string name : {"mine", "docs"}) {
    const std::optional<MCPObservedServer> server = projectServer(name);
    // A server that is absent is no disagreement, since "docs" comes and goes with the plans. If
    // "mine" is found managed, or "docs" unmanaged, it is reported.
    if (server && server->managed != (name == "docs")) {
      found.push_back(".mcp.json: " + name + (server->managed ? " taken for the program's" : " disowned"));
    }
  }
  return found;
}

// The project as the program sees it against the disk: its records are whole, every folder in a host's skills
// folder that is not the user's is the program's and holds what it placed, and a rules file holds a managed
// block exactly when the records name rule fragments for its host.
std::vector<std::string> ChoiceMachine::projectRecordsDisagreeing(const Files& expected) {
  std::vector<std::string> found;
  const ProjectStateSnapshot state = ProjectLockStore(project, dataRoot).inspect();
  if (state.status != "valid") {
    found.push_back("records " + state.status + (state.issues.empty() ? "" : ": " + state.issues.front()));
    // Returning here also guards the code below, which reads the lock without checking that there
    // is one.
    return found;
  }
  for (const ProjectServiceSummary& summary : facade().projects()) {
    if (summary.id != *projectID) continue;
    for (const ProjectSkillObservation& observation : summary.skillObservations) {
      const fs::path folder = project / observation.relativePath;
      if (folder.filename() == ".lumarc") continue;  // the holding folder: its mark is looked at apart
      const std::string key = keyOf(folder);
      if (holdsUsersFilesUnder(expected, key) || expected.contains(key)) continue;
      if (observation.ownership != "managed" || observation.status != "matching") {
        found.push_back(observation.relativePath + ": " + observation.ownership + ", " + observation.status);
      }
    }
  }
  // Stays empty when the records name no rule fragments, so a block in either file is then
  // reported.
  std::set<std::string> rulesFiles;
  for (const ProjectDeploymentTarget& target : state.lock->targets) {
    if (!target.instructionsFile.empty() && !state.lock->instructions.empty()) rulesFiles.insert(target.instructionsFile);
  }
  for (const std::string file : {"AGENTS.md", "CLAUDE.md"}) {
    const bool block = fs::exists(project / file) && readFile(project / file).find("<!-- lumarc") != std::string::npos;
    if (block != rulesFiles.contains(file)) {
      found.push_back(file + (block ? ": a block the records do not name" : ": no block the records name"));
    }
  }
  return found;
}

// The host's proven state against its folders: nothing the state manages has changed, and every folder in the
// skills folder is the state's or the user's.
std::vector<std::string> ChoiceMachine::userLevelRecordsDisagreeing(const Files& expected) {
  std::vector<std::string> found;
  const LumarcService with = facade();
  const GlobalConfigurationManager& manager = with.globalConfiguration();
  const std::string loaded = outcomeOf([&] { manager.loadState(host); });
  // Without a state that loads there is nothing to compare the folders with, so the load failure
  // is the only finding.
  if (loaded != "ok") return {"state: " + loaded};
  const fs::path skillsRoot = manager.locations.skillsRoot(host);
  for (const GlobalResourceObservation& resource : manager.inspect(host).resources) {
    const std::string key = keyOf(resource.path);
    if (resource.managed && resource.modified) found.push_back(key + ": the records hold another content");
    // Only direct children of the skills root count as skill folders; unmanaged resources
    // elsewhere are not reported by this test.
    const bool inSkills = fs::path(resource.path).parent_path() == fs::path(skillsRoot);
    if (!resource.managed && inSkills && !holdsUsersFilesUnder(expected, key) && !expected.contains(key)) {
      found.push_back(key + ": on disk, not in the records");
    }
    if (!resource.managed && fs::path(resource.path) == rules && fs::exists(rules) &&
        readFile(rules).find("<!-- lumarc") != std::string::npos) {
      found.push_back(key + ": a block the records do not name");
    }
  }
  return found;
}

}  // namespace lumarc::testing::choicetable
