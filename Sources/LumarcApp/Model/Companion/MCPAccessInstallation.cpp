#include "LumarcApp/Model/Companion/MCPAccessInstallation.hpp"

#include <algorithm>
#include <exception>

#include "LumarcCore/Records/CoreResources.hpp"

namespace lumarc {
namespace {

constexpr const char* kProgramName = "lumarc";
constexpr mode_t kAnyExecuteBit = 0111;
constexpr mode_t kWritableByOthers = 0022;

bool isTrustworthyProgram(const FileInfo& info) {
  return info.type == FileType::regular && (info.permissions & kAnyExecuteBit) != 0 &&
         (info.permissions & kWritableByOthers) == 0;
}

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
    const std::optional<Path>& programURL, const std::optional<Path>& repositoryRoot) {
  std::vector<Candidate> found;
  // The window program is called "lumarc" too, so the installed candidate is not beside it but in the
  // package's helper folder next to the bin/ that holds it: <prefix>/libexec/lumarc/lumarc (where
  // `cmake --install` makes room and a packager puts it), with its resources in its own Resources/Core or
  // the installed program's <prefix>/share/lumarc/Resources/Core. A program outside a bin/ folder has none.
  if (programURL && !programURL->empty()) {
    const Path bin = FileManager::standardize(*programURL).parent_path();
    if (bin.filename() == "bin") {
      const Path prefix = bin.parent_path();
      const Path helper = prefix / "libexec" / "lumarc" / kProgramName;
      found.push_back({helper, Origin::bundled,
                       {helper.parent_path() / "Resources" / "Core", prefix / "share" / "lumarc" / "Resources" / "Core"}});
    }
  }
  if (repositoryRoot) {
    const Path repositoryResources = *repositoryRoot / "Resources" / "Core";
    for (const char* folder : {"dist", "build"}) {
      const Path program = FileManager::standardize(*repositoryRoot / folder / kProgramName);
      found.push_back({program, Origin::development, coreResourceCandidates(program, repositoryResources)});
    }
  }
  return found;
}

std::optional<MCPAccessInstallation> MCPAccessInstallation::detect(const std::optional<Path>& programURL,
                                                                   const std::optional<Path>& repositoryRoot,
                                                                   const FileManager& fileManager) {
  FileInfo running;
  if (programURL) {
    try {
      running = fileManager.statInfo(*programURL);
    } catch (const std::exception&) {
      // An unreadable running program cannot be confused with a candidate we can read.
    }
  }
  for (const Candidate& candidate : candidates(programURL, repositoryRoot)) {
    try {
      const FileInfo info = fileManager.statInfo(candidate.executableURL);
      if (!isTrustworthyProgram(info) || isSameFile(info, running)) continue;
      if (!hasCatalog(candidate, fileManager)) continue;
      return MCPAccessInstallation{candidate.executableURL, candidate.origin};
    } catch (const std::exception&) {
      continue;  // a candidate that cannot be examined is no candidate
    }
  }
  return std::nullopt;
}

MCPConfigurationDraft MCPAccessInstallation::draft(MCPHost host, const LumarcRuntimePaths& paths) const {
  MCPConfigurationDraft draft;
  draft.name = std::string(kServerName);
  draft.host = host;
  draft.scope = MCPConfigurationScope::user;
  draft.transport = std::string(kTransport);
  draft.commandOrURL = executableURL.string();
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
  const auto named = std::find_if(servers.begin(), servers.end(), [](const MCPObservedServer& server) {
    return server.name == MCPAccessInstallation::kServerName;
  });
  if (named != servers.end()) {
    if (!named->managed) return State::externalEntry;
    if (!installation || named->command != installation->executableURL.string()) return State::needsUpdate;
    return named->transport == MCPAccessInstallation::kTransport ? State::configured : State::needsUpdate;
  }
  if (installation && !servers.empty()) {
    const std::string program = installation->executableURL.string();
    const bool runsIt = std::any_of(servers.begin(), servers.end(),
                                    [&](const MCPObservedServer& server) { return server.command == program; });
    return runsIt ? State::externalEntry : State::notConfigured;
  }
  return servers.empty() && !inspection->issues.empty() ? State::undetermined : State::notConfigured;
}

}  // namespace lumarc
