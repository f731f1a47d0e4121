#pragma once

// A crash table over the user's ways on from an interrupted write. For one kind of write (project skills by
// copy or by link, the project's rules, the project's MCP file, a host's user level), the write is cut where
// the start-up cannot simply undo it and the question is put: after the user's edit of a file it wrote
// ("保留现状" or "放回原内容"), or with the file system refusing the recovery ("保留现状" or "重试").
// Each choice is cut at each of its own file operations in turn; the program starts again (a new service
// over the same data root), every choice then offered is taken, each a row of its own, and then the same
// selection, one skill, the rules only and nothing are planned and applied. Every row ends with exactly the
// user's files (byte for byte, the edit kept where the choice says, a copy of it only in a marked holding
// folder), records that agree with the disk after every plan, and nothing of the program's in `git status`.
// A choice that had changed anything before its cut is finished by the start-up, never asked again. Rows of
// their own remove, between the cut choice and the next start, the folder that holds the write's targets (the
// write then ends without what lay there), or delete the project folder (its write is ended at once and never
// asked about; the user then makes the folder again, and the later plans run there). At user level those rows
// remove the host's skills folder, or the host's folder holding its rules (made again as the project is); a
// managed folder gone is then drift that every later plan names, and the row takes the way on the window
// offers, "停止管理，保留文件", after which the later plans run again and nothing leaves the files as the user
// had them when the management stopped.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

namespace lumarc::testing::choicetable {

enum class WriteKind { skillsByCopy, skillsByLink, rules, projectMCP, codexUserLevel, claudeCodeUserLevel };
const char* nameOf(WriteKind kind);

// Runs the table for one kind; with more cuts of a choice than `sampledCuts`, that many of them, drawn with a
// fixed seed. With `realHosts`, each row ends with the real Codex and Claude Code asked what they load.
void runChoiceCrashTable(WriteKind kind, std::size_t sampledCuts, bool realHosts = false);

// The machine one row runs on: a home, a data root and, for a
// project write, a project under git with the user's own rules file, `.gitignore` and `.mcp.json` (holding a
// token git must never see); for a user-level write, the host's folder under git with the user's rules file.
// An earlier plan placed two skills (and, in a project, the rule fragment); the library then moved on, so that
// the write the row cuts changes what the earlier plan wrote.

// Files by their path below the machine's folder: a file's bytes, or "-> target" for a link.
using Files = std::map<std::string, std::string>;

// One of the plans made after the choices: its name, and the skills and rule fragments it selects.
struct LaterPlan {
  const char* name;
  std::vector<std::string> skills;
  std::vector<std::string> fragments;
  bool withServer = false;  // the project's MCP write: the server is there too (else taken out)
};

struct ChoiceMachine;

// What the real hosts load after the last plan, nothing: of the table's skills, only the folders the user kept
// (`expected`), and no managed block in the rules Codex reads.
void expectHostsLoadOnlyTheUsers(const ChoiceMachine& machine, const Files& expected);

struct ChoiceMachine : ServiceWorld {
  void TestBody() override {}

  // With `realHosts`, Codex's home holds the settings that keep a real Codex offline.
  ChoiceMachine(WriteKind kind, bool realHosts);

  using ServiceWorld::dataRoot;
  using ServiceWorld::facade;
  using ServiceWorld::home;
  using ServiceWorld::temp;

  bool userLevel() const;

  // The write the row cuts, approved.
  StoredDeploymentPlan update();
  // The user's edit after the cut: the files it leaves that are the user's from then on (by path below the
  // machine's folder), empty where there is nothing to edit; and the text that marks the edit in any copy.
  Files edit();
  std::string editMark() const;

  // The plans made after the choices, in the order they are applied, ending with nothing.
  std::vector<LaterPlan> laterPlans() const;
  // Makes, approves and applies `later`: "ok", or what refused it (a refusal the user's kept edit explains,
  // naming exactly the folder the user edited, counts as "ok", as does a plan with nothing to change). After
  // the user stopped the management (`released`), a refusal to replace a skill folder the program had written,
  // which is the user's now, counts as "ok" too.
  std::string applyLater(const LaterPlan& later, bool editKept, bool released = false);
  // At user level, "停止管理，保留文件": the host's keep-files plan, made, approved and applied; "ok", or what
  // refused it.
  std::string stopManaging();

  // Where the records and the disk disagree, one line each; empty when they agree.
  std::vector<std::string> recordsDisagreeing(const Files& users);

  // Every file and link below the machine's folder, less the data root, git's folders and the program's
  // holding folders.
  Files userFiles() const;
  // The program's holding folders below the machine's folder, the data root left out.
  std::vector<std::filesystem::path> holdingFolders() const;
  // The lines of `git status --porcelain --untracked-files=all` of the machine's repositories whose path is
  // not one of `users`.
  std::vector<std::string> strangersInStatus(const Files& users) const;
  // What a refusal row makes immutable while the start-up recovers: the entry the user's edit changes, or the
  // folder holding a link (a link takes no flag of its own).
  std::filesystem::path obstructedEntry() const;

  // The folder a "target's folder gone" row removes between the cut choice and the next start (the folder
  // holding the write's skills folders; at user level the host's skills folder); none where every target of
  // the write lies directly in the project, whose row is then "project gone".
  std::optional<std::filesystem::path> targetsFolder() const;
  // The folder a "project gone" row deletes: the project, or the host's folder holding its rules.
  std::filesystem::path projectFolder() const;
  // The user makes that folder again as it was before the program wrote anything (a fresh clone): their files,
  // committed to a repository of its own.
  void makeProjectAgain();

  // The key of `path` in Files.
  std::string keyOf(const std::filesystem::path& path) const;

  WriteKind kind;
  std::filesystem::path root;  // the machine's folder, resolved
  MCPHost host = MCPHost::codex;
  SkillInstallMethod method = SkillInstallMethod::copy;
  SkillEntry first;
  SkillEntry second;
  SkillEntry third;
  std::optional<Uuid> projectID;
  std::filesystem::path project;  // the project folder (project writes)
  std::filesystem::path rules;    // the user's rules file the row's edit changes (but for skills by copy)
  std::filesystem::path skills;   // the host's skills folder (user-level writes)
  std::vector<std::filesystem::path> repositories;
  Files users;  // the user's files before the program wrote anything

 private:
  StoredDeploymentPlan approved(const LumarcService& with, const std::vector<std::string>& skills,
                                const std::vector<std::string>& fragments) const;
  std::vector<std::string> projectRecordsDisagreeing(const Files& users);
  std::vector<std::string> userLevelRecordsDisagreeing(const Files& users);
  std::optional<MCPObservedServer> projectServer(const std::string& name);
};

}  // namespace lumarc::testing::choicetable
