// Finding the companion program, the connection that registers it, and how a host's user-level
// configuration stands towards it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LumarcApp/Model/Companion/MCPAccessInstallation.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::writeFile;
using Origin = MCPAccessInstallation::Origin;
using State = MCPAccessConnectionState;

// An installed program in <temp>/install/bin with its resources in <temp>/install/share and room for the
// companion in <temp>/install/libexec/lumarc, and a checkout in <temp>/repo with its resources in
// Resources/Core.
struct CompanionLayout {
  // Each path below is derived from this folder, and nothing exists in it until a test calls
  // program() or catalog() or creates a folder itself. Every layout therefore starts empty.
  testing::TemporaryDirectory temp;
  Path installBin() const { return temp.path() / "install" / "bin"; }
  // Has the same file name as the companion, so the two can be told apart by folder or file
  // identity but not by name.
  Path runningProgram() const { return installBin() / "lumarc"; }
  Path helperFolder() const { return temp.path() / "install" / "libexec" / "lumarc"; }
  Path installed() const { return helperFolder() / "lumarc"; }
  // Lies outside the helper folder, so it stands for the second of the installed copy's two
  // resource folders.
  Path installedCatalog() const { return temp.path() / "install/share/lumarc/Resources/Core/catalog.json"; }
  Path repository() const { return temp.path() / "repo"; }
  Path dist() const { return repository() / "dist" / "lumarc"; }
  Path build() const { return repository() / "build" / "lumarc"; }
  Path repositoryCatalog() const { return repository() / "Resources/Core/catalog.json"; }

  // The default mode passes the permission checks, and cases that should fail them pass another.
  // The parent folders need not exist beforehand: writeFile is relied on to create them.
  void program(const Path& path, mode_t mode = 0755) const { writeFile(path, "#!/bin/sh\n", mode); }
  // An empty JSON object is enough, since the cases below turn on whether a regular file is there
  // and not on what it holds.
  void catalog(const Path& path) const { writeFile(path, "{}"); }

  // Passes the running program's path even though most cases put no file there. The path alone is
  // enough to derive the helper folder beside bin/.
  std::optional<MCPAccessInstallation> detect(bool withRepository = true) const {
    return MCPAccessInstallation::detect(runningProgram(),
                                         withRepository ? std::optional<Path>(repository()) : std::nullopt,
                                         FileManager());
  }
};

// Works on paths that need not exist, since candidates() takes no file manager and just lists
// places in search order. /opt/x/bin/lumarc leads to /opt/x/libexec/lumarc/lumarc, because the
// helper folder hangs off the parent of bin/.
TEST(MCPAccessInstallation, CandidatesComeFromTheHelperFolderFirstThenTheCheckout) {
  const auto candidates = MCPAccessInstallation::candidates(Path("/opt/x/bin/lumarc"), Path("/src/repo"));
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0].executableURL, Path("/opt/x/libexec/lumarc/lumarc"));
  EXPECT_EQ(candidates[0].origin, Origin::bundled);
  // The order carries meaning: the helper's own resources come before the shared ones, and the
  // first folder that exists decides.
  EXPECT_EQ(candidates[0].resourceFolders,
            (std::vector<Path>{"/opt/x/libexec/lumarc/Resources/Core", "/opt/x/share/lumarc/Resources/Core"}));
  EXPECT_EQ(candidates[1].executableURL, Path("/src/repo/dist/lumarc"));
  EXPECT_EQ(candidates[2].executableURL, Path("/src/repo/build/lumarc"));
  EXPECT_EQ(candidates[2].origin, Origin::development);
  // The checkout's resources come last, behind any that lie beside the candidate itself.
  EXPECT_EQ(candidates[2].resourceFolders.back(), Path("/src/repo/Resources/Core"));

  EXPECT_TRUE(MCPAccessInstallation::candidates(std::nullopt, std::nullopt).empty());
  // A program that does not lie in a bin/ folder (a build folder) has no helper folder.
  EXPECT_TRUE(MCPAccessInstallation::candidates(Path("/src/repo/build/lumarc"), std::nullopt).empty());
}

// The checkout the running program was built in is found from the program's own location: the nearest
// folder a few levels up holding the project's CMakeLists.txt and Resources/Core/catalog.json.
TEST(MCPAccessInstallation, TheCheckoutIsFoundFromTheRunningProgramsBuildFolder) {
  // Each row places one program file, with or without the two marker files, and names the folder
  // the search should return.
  struct Case {
    const char* name;
    const char* program;  // under the temporary folder
    bool markers;
    // Relative to the temporary folder; nullopt means no checkout may be found.
    std::optional<const char*> checkout;
  };
  // The limit counts from the program's folder. For repo/a/b/c/lumarc that folder is repo/a/b/c,
  // and three steps up reach repo. With one more level, repo/a/b/c/d needs four steps, and the
  // search stops at repo/a.
  const std::vector<Case> cases = {
      {"build/ inside a checkout", "repo/build/lumarc", true, "repo"},
      {"a configuration folder inside build/", "repo/build/Release/lumarc", true, "repo"},
      {"three levels above the program's folder is the furthest", "repo/a/b/c/lumarc", true, "repo"},
      {"four levels is too far", "repo/a/b/c/d/lumarc", true, std::nullopt},
      {"no checkout markers", "repo/build/lumarc", false, std::nullopt},
      {"an installed program", "install/bin/lumarc", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, so markers written for one cannot be found by the next.
    const testing::TemporaryDirectory temp;
    writeFile(temp.path() / c.program, "#!/bin/sh\n", 0755);
    // The markers go into repo in each row that asks for them, so the distance to the program is
    // what varies.
    if (c.markers) {
      writeFile(temp.path() / "repo/CMakeLists.txt", "project(x)\n");
      writeFile(temp.path() / "repo/Resources/Core/catalog.json", "{}");
    }
    const auto found = MCPAccessInstallation::runningCheckout(temp.path() / c.program, FileManager());
    if (c.checkout) {
      EXPECT_EQ(found, std::optional<Path>(temp.path() / *c.checkout));
    } else {
      EXPECT_EQ(found, std::nullopt);
    }
  }
  // Without a known program location there is nowhere to start from, and the answer is nothing
  // rather than an error.
  EXPECT_EQ(MCPAccessInstallation::runningCheckout(std::nullopt, FileManager()), std::nullopt);
}

// A program run from <checkout>/build/: the search names the checkout's places, says what is at each (the
// window program beside the running one is never taken for the companion), and finds a copy put in dist/.
TEST(MCPAccessInstallation, ARunFromTheBuildFolderSearchesItsCheckoutAndSaysWhatIsAtEachPlace) {
  using Finding = MCPAccessInstallation::Finding;
  const testing::TemporaryDirectory temp;
  const Path checkout = temp.path() / "checkout";
  const Path running = checkout / "build" / "lumarc";
  // Written as an executable with good permissions, so its rejection below can come from its being
  // the running program and from nothing else.
  writeFile(running, "#!/bin/sh\n", 0755);
  writeFile(checkout / "CMakeLists.txt", "project(x)\n");
  writeFile(checkout / "Resources/Core/catalog.json", "{}");
  // Examines the disk again at each call, so it reflects whatever a case has just arranged. No
  // repository root is passed, which means the checkout has to be worked out from the running
  // program's path.
  const auto findings = [&] {
    std::vector<std::pair<Path, Finding>> seen;
    for (const auto& place : MCPAccessInstallation::examine(running, std::nullopt, FileManager()))
      seen.emplace_back(place.candidate.executableURL, place.finding);
    return seen;
  };
  // Two places and not three: the program's folder is named build, not bin, so no helper folder is
  // derived. dist/ comes first, and build/lumarc is the running program itself.
  EXPECT_EQ(findings(), (std::vector<std::pair<Path, Finding>>{{checkout / "dist/lumarc", Finding::missing},
                                                               {running, Finding::windowProgram}}));
  EXPECT_FALSE(MCPAccessInstallation::detect(running, std::nullopt, FileManager()).has_value());

  // Each row puts something different at dist/lumarc and names the finding expected there.
  struct Case {
    const char* name;
    std::function<void(const Path&)> arrange;
    Finding finding;
  };
  const Path dist = checkout / "dist" / "lumarc";
  // The modes isolate one check at a time: 0644 lacks the execute bits, and 0775 is 0755 plus
  // write permission for the group. The folder case shows that a finding covers the kind of file
  // as well as its mode.
  const std::vector<Case> cases = {
      {"not executable", [](const Path& p) { writeFile(p, "#!/bin/sh\n", 0644); }, Finding::notAProgram},
      {"a folder", [](const Path& p) { std::filesystem::create_directories(p); }, Finding::notAProgram},
      {"group-writable", [](const Path& p) { writeFile(p, "#!/bin/sh\n", 0775); }, Finding::writableByOthers},
      {"its own empty Resources/Core",
       [](const Path& p) {
         writeFile(p, "#!/bin/sh\n", 0755);
         // The checkout does have a catalog, but this empty folder beside the program is looked at
         // first and ends the search for resources. Falling back would make the copy count as
         // usable.
         std::filesystem::create_directories(p.parent_path() / "Resources" / "Core");
       },
       Finding::noCoreResources},
      {"usable", [](const Path& p) { writeFile(p, "#!/bin/sh\n", 0755); }, Finding::usable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the whole dist folder, since one case leaves a directory where the next needs a file
    // and another leaves a Resources folder. In the first pass there is nothing to remove, which
    // is not an error.
    std::filesystem::remove_all(dist.parent_path());
    c.arrange(dist);
    // dist/lumarc heads the list whatever is found there, so front() is the place just arranged.
    EXPECT_EQ(findings().front(), (std::pair<Path, Finding>{dist, c.finding}));
    const auto found = MCPAccessInstallation::detect(running, std::nullopt, FileManager());
    // Ties the two functions together: examine() explains each place and detect() picks one, so
    // detection may succeed just when the finding is usable. build/lumarc cannot step in, being
    // the running program.
    EXPECT_EQ(found.has_value(), c.finding == Finding::usable);
    if (found) {
      EXPECT_EQ(*found, (MCPAccessInstallation{dist, Origin::development}));
    }
  }
  // A repository root elsewhere is searched first; the running checkout is not listed twice.
  EXPECT_EQ(MCPAccessInstallation::candidates(running, checkout, checkout).size(), 2u);
}

TEST(MCPAccessInstallation, DetectTakesTheFirstCopyThatPassesEveryCheck) {
  // Each row builds its own layout, then says whether a repository root is passed and which copy
  // should win.
  struct Case {
    const char* name;
    std::function<void(const CompanionLayout&)> arrange;
    bool withRepository;
    // A function and not a path, because the winning path lies in a temporary folder that exists
    // only once the case runs. nullopt means nothing may be detected.
    std::optional<std::function<Path(const CompanionLayout&)>> expected;
  };
  // The smallest arrangement in which the installed copy passes: the program, and a catalog in the
  // shared folder.
  const auto installedWithCatalog = [](const CompanionLayout& layout) {
    layout.program(layout.installed());
    layout.catalog(layout.installedCatalog());
  };
  // Provides both dist and build with the same catalog, so spoiling dist shows that the search
  // moves on to build instead of giving up.
  const auto checkout = [](const CompanionLayout& layout) {
    layout.program(layout.dist());
    layout.program(layout.build());
    layout.catalog(layout.repositoryCatalog());
  };
  // In the rows with a comma expression the left side runs first, so the second call writes over a
  // file that was good until then, leaving one defect. Rows that spoil the installed copy pass no
  // repository, so no other copy can hide the rejection: 0757 is 0755 plus write permission for
  // others, and the expected result is nothing.
  const std::vector<Case> cases = {
      {"installed copy wins over the checkout",
       [&](const CompanionLayout& l) { installedWithCatalog(l), checkout(l); }, true,
       [](const CompanionLayout& l) { return l.installed(); }},
      {"dist before build", checkout, true, [](const CompanionLayout& l) { return l.dist(); }},
      {"not executable (0644) is skipped",
       [&](const CompanionLayout& l) { checkout(l), l.program(l.dist(), 0644); }, true,
       [](const CompanionLayout& l) { return l.build(); }},
      {"group-writable is skipped",
       [&](const CompanionLayout& l) { checkout(l), l.program(l.dist(), 0775); }, true,
       [](const CompanionLayout& l) { return l.build(); }},
      {"world-writable is skipped",
       [&](const CompanionLayout& l) { installedWithCatalog(l), l.program(l.installed(), 0757); }, false,
       std::nullopt},
      {"a directory is skipped",
       [&](const CompanionLayout& l) {
         checkout(l);
         // The regular file has to go first, since a directory cannot be created under a name
         // already taken by a file.
         std::filesystem::remove(l.dist());
         std::filesystem::create_directories(l.dist());
         // Gives the directory the same mode as a good program. Its execute bits are set, so the
         // file type alone must rule it out.
         std::filesystem::permissions(l.dist(), std::filesystem::perms(0755));
       },
       true, [](const CompanionLayout& l) { return l.build(); }},
      {"no catalog beside the installed copy",
       [](const CompanionLayout& l) {
         l.program(l.installed());
         // Creates the catalog's folder but not the catalog, so the existence of the folder is not
         // enough.
         std::filesystem::create_directories(l.installedCatalog().parent_path());
       },
       false, std::nullopt},
      {"a catalog that is a folder does not count",
       [](const CompanionLayout& l) {
         l.program(l.installed());
         // Puts a directory at the catalog's own path, so a plain test for existence would wrongly
         // accept it.
         std::filesystem::create_directories(l.installedCatalog());
       },
       false, std::nullopt},
      {"the first resource folder decides: an empty Resources/Core hides share/",
       [&](const CompanionLayout& l) {
         // The shared catalog is present and would pass by itself. The empty folder created next
         // is what makes this copy fail.
         installedWithCatalog(l);
         std::filesystem::create_directories(l.helperFolder() / "Resources" / "Core");
       },
       false, std::nullopt},
      {"its own resources in the helper folder",
       [](const CompanionLayout& l) {
         l.program(l.installed());
         // Here the helper folder's own resources are filled and no shared folder exists, which
         // shows that the first place is enough alone.
         l.catalog(l.helperFolder() / "Resources/Core/catalog.json");
       },
       false, [](const CompanionLayout& l) { return l.installed(); }},

      {"no repository root: only the installed copy is looked at", checkout, false, std::nullopt},
      {"the running program itself is never the companion",
       [&](const CompanionLayout& l) {
         installedWithCatalog(l);
         // The link needs an existing bin/ folder, as create_hard_link does not make parent
         // folders.
         std::filesystem::create_directories(l.installBin());
         // A hard link gives one file two paths. Comparing the paths as text would take them for
         // different programs, so the running program has to be recognised by file identity.
         std::filesystem::create_hard_link(l.installed(), l.runningProgram());
       },
       false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new temporary folder for each row, so files and odd permissions do not carry over.
    const CompanionLayout layout;
    c.arrange(layout);
    const auto found = layout.detect(c.withRepository);
    if (!c.expected) {
      // The message is evaluated only when the expectation fails, and found then holds a value, so
      // the dereference never meets an empty optional.
      EXPECT_FALSE(found.has_value()) << found->executableURL;
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->executableURL, (*c.expected)(layout));
    // The origin follows from the place: the copy in the helper folder is bundled, one from the
    // checkout is development.
    EXPECT_EQ(found->origin, (*c.expected)(layout) == layout.installed() ? Origin::bundled : Origin::development);
  }
}

TEST(MCPAccessInstallation, DraftRegistersTheCopyAtUserLevelOverStdio) {
  // The program need not exist: the draft is built from the stored path, and its validation below
  // reports nothing about a missing file.
  const MCPAccessInstallation installation{"/opt/x/bin/lumarc", Origin::bundled};
  const MCPConfigurationDraft plain =
      installation.draft(MCPHost::claudeCode, LumarcRuntimePaths("/home/u/.ombrel"));
  EXPECT_EQ(plain.name, "ombrel");
  EXPECT_EQ(plain.host, MCPHost::claudeCode);
  EXPECT_EQ(plain.scope, MCPConfigurationScope::user);
  EXPECT_EQ(plain.transport, "stdio");
  EXPECT_EQ(plain.commandOrURL, "/opt/x/bin/lumarc");
  // Without a repository root the --repository pair is left out entirely, instead of being passed
  // with an empty value.
  EXPECT_EQ(plain.args, (std::vector<std::string>{"--state", "/home/u/.ombrel", "mcp", "serve", "--transport",
                                                  "stdio"}));
  // The entry needs no environment variables from the user, so the data root travels as an
  // argument.
  EXPECT_TRUE(plain.envKeys.empty());
  EXPECT_TRUE(plain.validationIssues().empty());

  const testing::TemporaryDirectory repository;
  const MCPConfigurationDraft development =
      installation.draft(MCPHost::codex, LumarcRuntimePaths("/home/u/.ombrel", repository.path()));
  // The root is expected in its resolved form, so the comparison still holds where the temporary
  // folder's path and its resolved path differ.
  const std::string root = FileManager::resolve(repository.path()).string();
  EXPECT_EQ(development.args, (std::vector<std::string>{"--state", "/home/u/.ombrel", "--repository", root,
                                                        "mcp", "serve", "--transport", "stdio"}));
}

// Varies just what the state depends on: the name, the command, whether the entry is managed, and
// the transport. Host, scope and source file stay fixed.
MCPObservedServer server(const std::string& name, const std::string& command, bool managed,
                         const std::string& transport = "stdio") {
  return MCPObservedServer(MCPHost::codex, MCPConfigurationScope::user, name, transport, command, 0, {},
                           "/home/u/.codex/config.toml", managed);
}

// Covers the decision as a function of two optional values, with no files involved.
TEST(MCPAccessInstallation, ConnectionStateTable) {
  const MCPAccessInstallation found{"/opt/x/bin/lumarc", Origin::bundled};
  // Wraps the result in an optional that holds a value even with no servers and no issues. That
  // differs from the nullopt of the first row, which stands for a configuration not read at all.
  const auto inspection = [](std::vector<MCPObservedServer> servers, std::vector<std::string> issues = {}) {
    MCPConfigurationInspection result;
    result.servers = std::move(servers);
    result.issues = std::move(issues);
    return std::optional<MCPConfigurationInspection>(std::move(result));
  };
  struct Case {
    const char* name;
    std::optional<MCPConfigurationInspection> inspection;
    std::optional<MCPAccessInstallation> installation;
    State expected;
  };
  // A managed entry is configured if it runs the found program over stdio, and otherwise needs an
  // update, also when no program was found to compare with. An unmanaged entry counts as external
  // if it runs the found program, even under another name. Unrelated servers mean not configured.
  // An empty list means the same, unless an issue was reported: then the absence proves nothing
  // and the state stays undetermined.
  const std::vector<Case> cases = {
      {"not read", std::nullopt, found, State::undetermined},
      {"managed, same program, stdio", inspection({server("ombrel", "/opt/x/bin/lumarc", true)}), found,
       State::configured},
      {"managed, over http", inspection({server("ombrel", "/opt/x/bin/lumarc", true, "streamable-http")}), found,
       State::needsUpdate},
      {"managed, another program", inspection({server("ombrel", "/old/lumarc", true)}), found,
       State::needsUpdate},
      {"managed, nothing found", inspection({server("ombrel", "/opt/x/bin/lumarc", true)}), std::nullopt,
       State::needsUpdate},
      {"unmanaged ombrel running the copy", inspection({server("ombrel", "/opt/x/bin/lumarc", false)}), found,
       State::externalEntry},
      {"another name running the copy", inspection({server("mine", "/opt/x/bin/lumarc", false)}), found,
       State::externalEntry},
      {"other servers only", inspection({server("files", "npx", false)}), found, State::notConfigured},
      {"other servers, nothing found", inspection({server("files", "npx", false)}), std::nullopt,
       State::notConfigured},
      {"no servers, an issue", inspection({}, {"config.toml 无法读取"}), found, State::undetermined},
      {"no servers, no issue", inspection({}), std::nullopt, State::notConfigured},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inspectMCPAccessConnection(c.inspection, c.installation), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace lumarc
