#pragma once

// The companion program: a separate command-line program a host can start as an MCP server, so that an agent
// can list presets, search skills and prepare plans that the user still approves in the window. The window
// never writes its registration directly; it finds a usable copy, turns it into an ordinary MCP connection
// draft (server "ombrel", user scope, stdio) and lets the user approve the plan made from it.
//
// Where a copy is looked for, in this order (the first that passes every check wins):
//   1. when the running program lies in "<prefix>/bin": the package's helper folder,
//      <prefix>/libexec/lumarc/lumarc (origin `bundled`; `cmake --install` makes the folder, a packager puts
//      the program there);
//   2. with a repository root: <root>/dist/lumarc, then <root>/build/lumarc (origin `development`);
//   3. the checkout the running program was built in, when it is another folder than the repository root:
//      <checkout>/dist/lumarc, then <checkout>/build/lumarc (origin `development`). The checkout is found
//      from the program's own location only (never the current directory): the nearest folder at most three
//      levels above the program's folder that holds CMakeLists.txt and Resources/Core/catalog.json.
// No environment variable and no search path is consulted. A candidate counts only when
//   - it is a regular file once links are followed, executable and neither group- nor world-writable (the
//     hosts will run it: a file others may rewrite would run their code under the user's name);
//   - it is not the running program itself, nor a "lumarc" in the running program's own folder (the window's
//     program is called "lumarc" too, and the one beside the running program comes from the same build:
//     registering the window as an MCP server would start a window in every agent session);
//   - the core-resource folder the candidate would use holds a regular catalog.json: the first folder of
//     Resources/Core beside it and, for the helper folder, <prefix>/share/lumarc/Resources/Core; for
//     development copies ../share/lumarc/Resources/Core and the repository's Resources/Core (the same order
//     the core itself searches).
// Nothing here writes anything, and nothing fails: a candidate that cannot be examined is skipped.

#include <optional>
#include <vector>

#include "LumarcCore/MCP/MCPRecords.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

struct MCPAccessInstallation {
  enum class Origin { bundled, development };

  // One place a copy may lie, with the core-resource folders that copy would use, in search order.
  struct Candidate {
    Path executableURL;
    Origin origin = Origin::bundled;
    std::vector<Path> resourceFolders;

    bool operator==(const Candidate&) const = default;
  };

  // What was found at a place, in the order the checks run.
  enum class Finding {
    missing,           // nothing there
    windowProgram,     // the running program, or another of the window's build beside it
    notAProgram,       // not a regular executable file
    writableByOthers,  // group- or world-writable
    noCoreResources,   // the resource folder it would use has no catalog.json
    unreadable,        // could not be examined
    usable,
  };
  struct Examined {
    Candidate candidate;
    Finding finding = Finding::missing;

    bool operator==(const Examined&) const = default;
  };

  Path executableURL;  // standardised
  Origin origin = Origin::bundled;

  // The server name every registration uses.
  static constexpr std::string_view kServerName = "ombrel";
  static constexpr std::string_view kTransport = "stdio";

  // The candidates for a running program at `programURL` (none when it is unknown), a repository root and
  // the checkout the program was built in.
  static std::vector<Candidate> candidates(const std::optional<Path>& programURL,
                                           const std::optional<Path>& repositoryRoot,
                                           const std::optional<Path>& runningCheckout = std::nullopt);
  // The checkout a program at `programURL` was built in (see 3. above); none for an installed program.
  static std::optional<Path> runningCheckout(const std::optional<Path>& programURL,
                                             const FileManager& fileManager);
  // Every candidate, in search order, with what was found there.
  static std::vector<Examined> examine(const std::optional<Path>& programURL,
                                       const std::optional<Path>& repositoryRoot,
                                       const FileManager& fileManager);
  // The first candidate that passes every check above, or none.
  static std::optional<MCPAccessInstallation> detect(const std::optional<Path>& programURL,
                                                     const std::optional<Path>& repositoryRoot,
                                                     const FileManager& fileManager);

  // The user-level connection that registers this copy with `host`: "--state" and the data root, then
  // "--repository" and the repository root when there is one, then "mcp", "serve", "--transport", "stdio".
  MCPConfigurationDraft draft(MCPHost host, const LumarcRuntimePaths& paths) const;

  bool operator==(const MCPAccessInstallation&) const = default;
};

// How a host's user-level MCP configuration stands towards the found copy, in the order the page lists them.
enum class MCPAccessConnectionState { notConfigured, configured, needsUpdate, externalEntry, undetermined };

// `inspection`: the host's user-scope configuration as last read (none when it was not read).
//   undetermined   no inspection, or one that lists no servers but reports issues;
//   externalEntry  an "ombrel" the system does not manage, or (without "ombrel") another server running the copy;
//   needsUpdate    a managed "ombrel" while no copy was found, or running another command or not over stdio;
//   configured     a managed "ombrel" running exactly the copy's path over stdio;
//   notConfigured  otherwise.
MCPAccessConnectionState inspectMCPAccessConnection(const std::optional<MCPConfigurationInspection>& inspection,
                                                    const std::optional<MCPAccessInstallation>& installation);

}  // namespace lumarc
