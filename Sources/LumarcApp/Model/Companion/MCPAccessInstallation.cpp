/*
 * Finds a copy of the companion program that a host can start, turns it into a connection draft,
 * and judges how a host's configuration relates to that copy. detect() takes the first usable
 * result of examine(), which classifies the places candidates() lists in search order;
 * runningCheckout() supplies the checkout searched last. Nothing is kept between calls: paths are
 * passed along by value and file information is read afresh through the given FileManager. draft()
 * and inspectMCPAccessConnection() share the server name, the transport and the path text, so a
 * registration made by one can be matched by the other.
 */
#include "LumarcApp/Model/Companion/MCPAccessInstallation.hpp"

#include <algorithm>
#include <exception>

#include "LumarcCore/Records/CoreResources.hpp"

namespace lumarc {
namespace {

constexpr const char* kProgramName = "lumarc";
// Execute permission for owner, group or others; a single one of the three bits is enough.
constexpr mode_t kAnyExecuteBit = 0111;
// Group write (0020) and world write (0002): mode 0755 passes, while 0775 leaves 0020 and is
// refused.
constexpr mode_t kWritableByOthers = 0022;
// How far above the program's folder a checkout may lie (build/, build/<configuration>/, ...).
constexpr int kCheckoutSearchDepth = 3;

// Compares device and inode rather than paths, so a hard link or another spelling of the path
// still counts as the same file. A missing side never matches, whatever its other fields hold.
bool isSameFile(const FileInfo& left, const FileInfo& right) {
  return left.type != FileType::missing && right.type != FileType::missing && left.device == right.device &&
         left.inode == right.inode;
}

// The first existing folder of the candidate's resource folders must hold a regular catalog.json: a folder
// further down the list is not what the program would read.
bool hasCatalog(const MCPAccessInstallation::Candidate& candidate, const FileManager& files) {
  for (const Path& folder : candidate.resourceFolders) {
    if (!files.isDirectoryFollowingLinks(folder)) continue;
    return files.statInfo(folder / "catalog.json").type == FileType::regular;
  }
  return false;
}

}  // namespace

std::vector<MCPAccessInstallation::Candidate> MCPAccessInstallation::candidates(
    const std::optional<Path>& programURL, const std::optional<Path>& repositoryRoot,
    const std::optional<Path>& runningCheckout) {
  std::vector<Candidate> found;
  // The window program is called "lumarc" too, so the installed candidate is not beside it but in the
  // package's helper folder next to the bin/ that holds it: <prefix>/libexec/lumarc/lumarc (where
  // `cmake --install` makes room and a packager puts it), with its resources in its own Resources/Core or
  // the installed program's <prefix>/share/lumarc/Resources/Core. A program outside a bin/ folder has none.
  if (programURL && !programURL->empty()) {
    // Standardised first, so that the folder names are compared in one form. For /opt/x/bin/lumarc
    // this is /opt/x/bin, the prefix is /opt/x and the helper is /opt/x/libexec/lumarc/lumarc.
    const Path bin = FileManager::standardize(*programURL).parent_path();
    if (bin.filename() == "bin") {
      const Path prefix = bin.parent_path();
      const Path helper = prefix / "libexec" / "lumarc" / kProgramName;
      found.push_back({helper, Origin::bundled,
                       {helper.parent_path() / "Resources" / "Core", prefix / "share" / "lumarc" / "Resources" / "Core"}});
    }
  }
  std::vector<Path> checkouts;
  if (repositoryRoot) checkouts.push_back(*repositoryRoot);
  // Both sides are standardised for the comparison, so one checkout spelled in two ways is not
  // searched twice. Two different checkouts give four development candidates, the repository
  // root's two first.
  if (runningCheckout && (!repositoryRoot || FileManager::standardize(*runningCheckout) !=
                                                 FileManager::standardize(*repositoryRoot))) {
    checkouts.push_back(*runningCheckout);
  }
  for (const Path& checkout : checkouts) {
    const Path repositoryResources = checkout / "Resources" / "Core";
    // The order counts: detect() takes the first usable place, so a copy in dist wins over one in
    // build.
    for (const char* folder : {"dist", "build"}) {
      const Path program = FileManager::standardize(checkout / folder / kProgramName);
      found.push_back({program, Origin::development, coreResourceCandidates(program, repositoryResources)});
    }
  }
  return found;
}

std::optional<Path> MCPAccessInstallation::runningCheckout(const std::optional<Path>& programURL,
                                                           const FileManager& fileManager) {
  if (!programURL || programURL->empty()) return std::nullopt;
  Path folder = FileManager::standardize(*programURL).parent_path();
  // Each round moves up before it looks, so the program's own folder is never tested. For
  // /src/build/debug/lumarc the rounds test /src/build, then /src.
  for (int level = 0; level < kCheckoutSearchDepth; ++level) {
    const Path parent = folder.parent_path();
    // A filesystem root is its own parent, so there is nothing further up to test.
    if (parent == folder) return std::nullopt;
    folder = parent;
    try {
      // Both files are required, because a CMakeLists.txt alone may belong to a subfolder or to
      // another project.
      if (fileManager.statInfo(folder / "CMakeLists.txt").type == FileType::regular &&
          fileManager.statInfo(folder / "Resources" / "Core" / "catalog.json").type == FileType::regular) {
        return folder;
      }
    } catch (const std::exception&) {
      return std::nullopt;  // a folder that cannot be examined ends the search
    }
  }
  return std::nullopt;
}

std::vector<MCPAccessInstallation::Examined> MCPAccessInstallation::examine(
    const std::optional<Path>& programURL, const std::optional<Path>& repositoryRoot,
    const FileManager& fileManager) {
  FileInfo running;
  // Set before the running program is examined, so the folder comparison below still works when
  // statInfo throws. Without a program path it stays empty and equals no candidate's folder.
  std::optional<Path> runningFolder;
  if (programURL && !programURL->empty()) {
    runningFolder = FileManager::standardize(*programURL).parent_path();
    try {
      running = fileManager.statInfo(*programURL);
    } catch (const std::exception&) {
      // An unreadable running program cannot be confused with a candidate we can read.
    }
  }
  std::vector<Examined> examined;
  for (const Candidate& candidate :
       candidates(programURL, repositoryRoot, runningCheckout(programURL, fileManager))) {
    // Starts as usable and is replaced by the first check that fails. The order decides what is
    // reported: the identity check comes before the mode checks, so the window's program is named
    // as such even if its permissions would also rule it out.
    Finding finding = Finding::usable;
    try {
      const FileInfo info = fileManager.statInfo(candidate.executableURL);
      if (info.type == FileType::missing) {
        finding = Finding::missing;
      } else if (isSameFile(info, running) || candidate.executableURL.parent_path() == runningFolder) {
        finding = Finding::windowProgram;
      } else if (info.type != FileType::regular || (info.permissions & kAnyExecuteBit) == 0) {
        finding = Finding::notAProgram;
      } else if ((info.permissions & kWritableByOthers) != 0) {
        finding = Finding::writableByOthers;
      } else if (!hasCatalog(candidate, fileManager)) {
        finding = Finding::noCoreResources;
      }
    } catch (const std::exception&) {
      finding = Finding::unreadable;  // a candidate that cannot be examined is no candidate
    }
    examined.push_back({candidate, finding});
  }
  return examined;
}

std::optional<MCPAccessInstallation> MCPAccessInstallation::detect(const std::optional<Path>& programURL,
                                                                   const std::optional<Path>& repositoryRoot,
                                                                   const FileManager& fileManager) {
  // Every place is classified before the first usable one is picked, so an unreadable early
  // candidate does not hide a later good one.
  for (const Examined& place : examine(programURL, repositoryRoot, fileManager)) {
    if (place.finding == Finding::usable)
      return MCPAccessInstallation{place.candidate.executableURL, place.candidate.origin};
  }
  return std::nullopt;
}

MCPConfigurationDraft MCPAccessInstallation::draft(MCPHost host, const LumarcRuntimePaths& paths) const {
  MCPConfigurationDraft draft;
  draft.name = std::string(kServerName);
  draft.host = host;
  draft.scope = MCPConfigurationScope::user;
  draft.transport = std::string(kTransport);
  // inspectMCPAccessConnection() compares this same text with the command read back, so writing
  // the path in another form here would make a fresh registration look outdated.
  draft.commandOrURL = executableURL.string();
  // The two root options come before the mcp subcommand. With a repository root the list has eight
  // entries, without one it has six.
  draft.args = {"--state", paths.applicationSupportRoot().string()};
  if (paths.repositoryRoot()) {
    draft.args.push_back("--repository");
    draft.args.push_back(paths.repositoryRoot()->string());
  }
  draft.args.insert(draft.args.end(), {"mcp", "serve", "--transport", "stdio"});
  return draft;
}

MCPAccessConnectionState inspectMCPAccessConnection(const std::optional<MCPConfigurationInspection>& inspection,
                                                    const std::optional<MCPAccessInstallation>& installation) {
  using State = MCPAccessConnectionState;
  if (!inspection) return State::undetermined;
  const auto& servers = inspection->servers;
  // Looks for the name alone; whether the entry is managed and what it runs is judged afterwards.
  const auto named = std::find_if(servers.begin(), servers.end(), [](const MCPObservedServer& server) {
    return server.name == MCPAccessInstallation::kServerName;
  });
  if (named != servers.end()) {
    // Tested before the command, so an entry the user wrote is reported as external even when it
    // runs exactly the found copy.
    if (!named->managed) return State::externalEntry;
    if (!installation || named->command != installation->executableURL.string()) return State::needsUpdate;
    return named->transport == MCPAccessInstallation::kTransport ? State::configured : State::needsUpdate;
  }
  // Reached only when no server has the expected name. A server under another name that runs the
  // same path still counts as a registration.
  if (installation && !servers.empty()) {
    const std::string program = installation->executableURL.string();
    const bool runsIt = std::any_of(servers.begin(), servers.end(),
                                    [&](const MCPObservedServer& server) { return server.command == program; });
    return runsIt ? State::externalEntry : State::notConfigured;
  }
  // An empty list with issues may only mean that the configuration could not be read properly, so
  // it is not taken as proof of absence. Issues beside a non-empty list do not change the answer.
  return servers.empty() && !inspection->issues.empty() ? State::undetermined : State::notConfigured;
}

}  // namespace lumarc
