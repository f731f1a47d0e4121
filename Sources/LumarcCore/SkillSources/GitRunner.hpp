#pragma once

// Runs the system `git` program for a remote preview: never through a shell, with a fixed, hardened argument
// list per run, an environment built afresh each time, stdin from /dev/null, its own process group, capped
// output and a time limit after which the whole group is stopped (SIGTERM, then SIGKILL).
//
// Environment, in layers (a later layer replaces a variable of the same name):
//   1. the application's own environment, less every variable that redirects or reconfigures git
//      (GIT_DIR, GIT_CONFIG*, GIT_EXEC_PATH, GIT_TEMPLATE_DIR, GIT_SSL_NO_VERIFY, GIT_ALLOW_PROTOCOL, … see
//      `isScrubbed`), swaps its trust anchors or client certificate (GIT_SSL_CAINFO, GIT_SSL_CAPATH,
//      GIT_SSL_CERT*), its proxy program (GIT_PROXY_COMMAND) or makes it write traces (GIT_TRACE*,
//      GIT_CURL_VERBOSE); the variables that reach the user's credentials (HOME, SSH_AUTH_SOCK, GIT_ASKPASS,
//      GIT_SSH_COMMAND …) stay, so the user's credential helpers and private repositories keep working;
//   2. the caller's `gitEnvironment` (tests reach a local bare repository through it, e.g. with
//      GIT_CONFIG_COUNT/KEY/VALUE for `url.<file URL>.insteadOf` and `protocol.file.allow`);
//   3. GIT_TERMINAL_PROMPT=0, GIT_LFS_SKIP_SMUDGE=1, GIT_HTTP_LOW_SPEED_LIMIT=1, GIT_HTTP_LOW_SPEED_TIME=30;
//      and for the runs that work on the repository's content without the network (checkout, rev-parse),
//      GIT_CONFIG_GLOBAL=/dev/null and GIT_CONFIG_NOSYSTEM=1 as well (GitSettings::repositoryOnly).
//
// The user's configuration serves the transfers only (credentials, proxies, certificates): it also names
// filter drivers (LFS among them) that the repository's .gitattributes would choose and feed the repository's
// bytes. So the content is checked out in a run that reads no user or system configuration; and the clone,
// which must check out itself when no reference is asked for, gets a private template whose info/attributes
// ("* -filter") overrides every filter a repository asks for (GIT_TEMPLATE_DIR; the folder is made beside the
// checkout and removed after the run). A preview clones with --no-checkout, measures the tree of the commit
// it will check out (listTree: the regular files and their sizes, read from git's object store; nothing is
// written) and checks it out only when that tree is within its limits.
//
// Every run starts with the same "-c" settings: no hooks (core.hooksPath=/dev/null), no file-system monitor,
// no submodule recursion, no templates of the user's (init.templateDir empty), and only the https and ssh
// transports (protocol.allow=never with protocol.https.allow and protocol.ssh.allow always). Positional
// arguments that come from outside (the address, the reference) follow "--".
//
// A run that passes its time limit is a failure whatever its exit status. Output is stdout then stderr, each
// capped; it is the empty text when it is not valid UTF-8. Only a program that cannot be started throws (the
// PlatformError of the spawn); a failed run is a result, and the caller decides.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Process.hpp"

namespace lumarc {

struct GitRunResult {
  std::int32_t status = 0;     // exit status, or the number of the signal that ended the child
  std::string output;          // stdout then stderr, "" when not valid UTF-8
  std::string standardOutput;  // stdout alone, "" when not valid UTF-8
  bool timedOut = false;
  bool outputCut = false;  // a stream passed outputLimit and the rest was dropped

  bool succeeded() const noexcept { return status == 0 && !timedOut; }
  bool operator==(const GitRunResult&) const = default;
};

// Which configuration a run reads besides its "-c" settings: the user's and the system's (transfers need the
// user's credentials), or none at all (runs that work on the repository's content).
enum class GitSettings { user, repositoryOnly };

struct GitTimeLimits {
  std::chrono::milliseconds clone{180'000};
  std::chrono::milliseconds fetch{180'000};
  std::chrono::milliseconds checkout{60'000};
  std::chrono::milliseconds revParse{30'000};
  std::chrono::milliseconds listTree{60'000};

  bool operator==(const GitTimeLimits&) const = default;
};

class GitRunner {
 public:
  static constexpr std::string_view defaultProgram = "/usr/bin/git";
  static constexpr std::size_t outputLimit = 1u << 20;

  // `program` defaults to systemProgram(); `runner` to Process::runner().
  explicit GitRunner(std::map<std::string, std::string> gitEnvironment = {},
                     std::optional<Path> program = std::nullopt, GitTimeLimits timeLimits = {},
                     ProcessRunner runner = {});

  // "/usr/bin/git" when it is an executable file, else the first absolute entry of PATH that holds one, else
  // "/usr/bin/git" (whose spawn then fails).
  static Path systemProgram();

  const Path& program() const noexcept { return program_; }
  const GitTimeLimits& timeLimits() const noexcept { return timeLimits_; }

  // One child run to completion. Throws only the spawn's PlatformError.
  GitRunResult runProcess(const Path& executable, const std::vector<std::string>& arguments,
                          const std::optional<Path>& currentDirectory,
                          std::chrono::milliseconds timeout) const;

  // The four runs of a remote preview. The clone checks out the default branch unless `checkOut` is false
  // (a reference will be fetched and checked out instead); it makes and removes a folder beside `checkout`.
  GitRunResult clone(const std::string& cloneURL, const Path& checkout, bool checkOut = true) const;
  GitRunResult fetch(const Path& checkout, const std::string& ref) const;
  GitRunResult checkoutFetched(const Path& checkout) const;
  // Checks out `revision` ("HEAD" after a clone without checkout, "FETCH_HEAD" after a fetch), detached.
  GitRunResult checkoutRevision(const Path& checkout, const std::string& revision) const;
  GitRunResult revParseHead(const Path& checkout) const;
  // Every entry of the revision's tree, recursively, as "<mode> <size>" lines ended by NUL; reads no user
  // configuration and writes nothing. treeSize() sums it.
  GitRunResult listTree(const Path& checkout, const std::string& revision) const;

  // The argument lists of those runs (the hardening options first).
  static std::vector<std::string> cloneArguments(const std::string& cloneURL, const Path& checkout,
                                                 bool checkOut = true);
  static std::vector<std::string> fetchArguments(const Path& checkout, const std::string& ref);
  static std::vector<std::string> checkoutArguments(const Path& checkout,
                                                    const std::string& revision = "FETCH_HEAD");
  static std::vector<std::string> listTreeArguments(const Path& checkout, const std::string& revision);
  static std::vector<std::string> revParseArguments(const Path& checkout);
  static const std::vector<std::string>& hardeningArguments();

  // The child's environment, built from `inherited` (the process environment by default).
  std::map<std::string, std::string> environment(GitSettings settings = GitSettings::user) const;
  std::map<std::string, std::string> environment(const std::map<std::string, std::string>& inherited,
                                                 GitSettings settings = GitSettings::user) const;
  static bool isScrubbed(std::string_view name);
  // The text of the private template's info/attributes: no filter driver for any path.
  static constexpr std::string_view filterFreeAttributes = "* -filter\n";

  // The last eight non-empty lines of git's output joined by blanks, trimmed: the gitFailed payload.
  static std::string trimmedGitMessage(std::string_view output);
  // What a checkout of a listed tree would write: its regular files (symbolic links and submodules are no
  // files) and their bytes, counted in the listing's order up to the entry that passes `maxFiles` or
  // `maxBytes` (as a walk that stops there would count them). `withinLimits` is false when one was passed,
  // or when the listing was cut at outputLimit (which only a tree far wider than any limit fills).
  struct TreeSize {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    bool withinLimits = true;
  };
  static TreeSize treeSize(const GitRunResult& listing, std::int64_t maxFiles, std::int64_t maxBytes);

  // 40 or 64 lower-case hexadecimal digits, as git prints an object name.
  static bool isCommitID(std::string_view text);

 private:
  GitRunResult execute(const Path& executable, const std::vector<std::string>& arguments,
                       const std::optional<Path>& currentDirectory, std::chrono::milliseconds timeout,
                       std::map<std::string, std::string> environment) const;

  std::map<std::string, std::string> gitEnvironment_;
  Path program_;
  GitTimeLimits timeLimits_;
  ProcessRunner runner_;
};

}  // namespace lumarc
