#pragma once

// Runs the system `git` program for a remote preview: never through a shell, with a fixed, hardened argument
// list per run, an environment built afresh each time, stdin from /dev/null, its own process group, capped
// output and a time limit after which the whole group is stopped (SIGTERM, then SIGKILL).
//
// Environment, in layers (a later layer replaces a variable of the same name):
//   1. the application's own environment, less every variable that redirects or reconfigures git
//      (GIT_DIR, GIT_CONFIG*, GIT_EXEC_PATH, GIT_TEMPLATE_DIR, GIT_SSL_NO_VERIFY, GIT_ALLOW_PROTOCOL, … see
//      `isScrubbed`); the variables that reach the user's credentials (HOME, SSH_AUTH_SOCK, GIT_ASKPASS,
//      GIT_SSH_COMMAND …) stay, so private repositories keep working;
//   2. the caller's `gitEnvironment` (tests reach a local bare repository through it, e.g. with
//      GIT_CONFIG_COUNT/KEY/VALUE for `url.<file URL>.insteadOf` and `protocol.file.allow`);
//   3. GIT_TERMINAL_PROMPT=0, GIT_LFS_SKIP_SMUDGE=1, GIT_HTTP_LOW_SPEED_LIMIT=1, GIT_HTTP_LOW_SPEED_TIME=30.
//
// Every run starts with the same "-c" settings: no hooks (core.hooksPath=/dev/null), no file-system monitor,
// no submodule recursion, no templates (init.templateDir empty), and only the https and ssh transports
// (protocol.allow=never with protocol.https.allow and protocol.ssh.allow always). Positional arguments that
// come from outside (the address, the reference) follow "--".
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

  bool succeeded() const noexcept { return status == 0 && !timedOut; }
  bool operator==(const GitRunResult&) const = default;
};

struct GitTimeLimits {
  std::chrono::milliseconds clone{180'000};
  std::chrono::milliseconds fetch{180'000};
  std::chrono::milliseconds checkout{60'000};
  std::chrono::milliseconds revParse{30'000};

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

  // The four runs of a remote preview.
  GitRunResult clone(const std::string& cloneURL, const Path& checkout) const;
  GitRunResult fetch(const Path& checkout, const std::string& ref) const;
  GitRunResult checkoutFetched(const Path& checkout) const;
  GitRunResult revParseHead(const Path& checkout) const;

  // The argument lists of those runs (the hardening options first).
  static std::vector<std::string> cloneArguments(const std::string& cloneURL, const Path& checkout);
  static std::vector<std::string> fetchArguments(const Path& checkout, const std::string& ref);
  static std::vector<std::string> checkoutArguments(const Path& checkout);
  static std::vector<std::string> revParseArguments(const Path& checkout);
  static const std::vector<std::string>& hardeningArguments();

  // The child's environment, built from `inherited` (the process environment by default).
  std::map<std::string, std::string> environment() const;
  std::map<std::string, std::string> environment(const std::map<std::string, std::string>& inherited) const;
  static bool isScrubbed(std::string_view name);

  // The last eight non-empty lines of git's output joined by blanks, trimmed: the gitFailed payload.
  static std::string trimmedGitMessage(std::string_view output);
  // 40 or 64 lower-case hexadecimal digits, as git prints an object name.
  static bool isCommitID(std::string_view text);

 private:
  std::map<std::string, std::string> gitEnvironment_;
  Path program_;
  GitTimeLimits timeLimits_;
  ProcessRunner runner_;
};

}  // namespace lumarc
