/*
 * Builds the argument list and the environment of each git run, hands them to the process runner
 * and turns the outcome into a GitRunResult. Every run ends in execute(): the fetch by way of
 * runProcess() with the default environment, the others directly with one chosen for them. Runs on
 * one checkout depend on their order: the clone makes the folder, a fetch leaves the FETCH_HEAD
 * that checkoutFetched() needs, and a listTree() result goes to treeSize() before the caller
 * decides on a checkout. The members are set in the constructor and no run changes them, so runs
 * share nothing but the folder on disk.
 */
#include "LumarcCore/SkillSources/GitRunner.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "LumarcCore/Support/Environment.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {
namespace {

// Variables that point git at other repositories, object stores, configuration, programs or templates,
// loosen its transport rules, swap its trust anchors or proxy program, or make it write traces:
// `git rev-parse --local-env-vars`, the configuration and protocol switches, and the TLS, proxy and trace
// variables.
constexpr std::array<std::string_view, 30> kScrubbedNames = {"GIT_ALTERNATE_OBJECT_DIRECTORIES",
                                                             "GIT_CONFIG",
                                                             "GIT_CONFIG_PARAMETERS",
                                                             "GIT_CONFIG_COUNT",
                                                             "GIT_OBJECT_DIRECTORY",
                                                             "GIT_DIR",
                                                             "GIT_WORK_TREE",
                                                             "GIT_IMPLICIT_WORK_TREE",
                                                             "GIT_GRAFT_FILE",
                                                             "GIT_INDEX_FILE",
                                                             "GIT_NO_REPLACE_OBJECTS",
                                                             "GIT_REPLACE_REF_BASE",
                                                             "GIT_PREFIX",
                                                             "GIT_INTERNAL_SUPER_PREFIX",
                                                             "GIT_SHALLOW_FILE",
                                                             "GIT_COMMON_DIR",
                                                             "GIT_SSL_NO_VERIFY",
                                                             "GIT_EXEC_PATH",
                                                             "GIT_TEMPLATE_DIR",
                                                             "GIT_ALLOW_PROTOCOL",
                                                             "GIT_PROTOCOL_FROM_USER",
                                                             "GIT_CEILING_DIRECTORIES",
                                                             "GIT_DISCOVERY_ACROSS_FILESYSTEM",
                                                             "GIT_NAMESPACE",
                                                             "GIT_QUARANTINE_PATH",
                                                             "GIT_ATTR_SOURCE",
                                                             "GIT_SSL_CAINFO",
                                                             "GIT_SSL_CAPATH",
                                                             "GIT_PROXY_COMMAND",
                                                             "GIT_CURL_VERBOSE"};
// Whole families: GIT_CONFIG_KEY_<n>, GIT_CONFIG_VALUE_<n>, GIT_CONFIG_GLOBAL, GIT_CONFIG_SYSTEM …;
// GIT_SSL_CERT and GIT_SSL_CERT_PASSWORD_PROTECTED; GIT_TRACE, GIT_TRACE2_EVENT, GIT_TRACE_PACKET …
constexpr std::array<std::string_view, 3> kScrubbedPrefixes = {"GIT_CONFIG_", "GIT_SSL_CERT", "GIT_TRACE"};

// Laid over the inherited and the caller's variables, so neither can bring the prompt back: with
// nobody to answer, it would hold the run up to its time limit. The two low-speed values make git
// abandon an HTTP transfer that stays under 1 byte per second for 30 seconds, well before the
// default 180 seconds of a clone.
const std::map<std::string, std::string>& fixedVariables() {
  static const std::map<std::string, std::string> variables = {
      {"GIT_TERMINAL_PROMPT", "0"},
      {"GIT_LFS_SKIP_SMUDGE", "1"},
      {"GIT_HTTP_LOW_SPEED_LIMIT", "1"},
      {"GIT_HTTP_LOW_SPEED_TIME", "30"},
  };
  return variables;
}

// Read by the runs that work on the repository's content instead of the user's and the system's files.
const std::map<std::string, std::string>& repositoryOnlyVariables() {
  // /dev/null reads as an empty global configuration; the system file needs its own switch. The
  // checkout's own .git/config and the "-c" settings still apply.
  static const std::map<std::string, std::string> variables = {
      {"GIT_CONFIG_GLOBAL", "/dev/null"},
      {"GIT_CONFIG_NOSYSTEM", "1"},
  };
  return variables;
}

// The clone's template: only info/attributes, which outranks every .gitattributes of the repository, so no
// filter driver of the user's runs on what the clone checks out. Made in a fresh hidden folder beside the
// checkout and removed with everything in it when the run is over.
class FilterFreeTemplate {
 public:
  explicit FilterFreeTemplate(const Path& beside)
      : folder_(beside / (".git-template-" + Uuid::random().string())) {
    // Outside the try block: when this fails, there is no folder of this object's to remove.
    files_.createDirectory(folder_, 0700);
    try {
      files_.createDirectory(folder_ / "info", 0700);
      files_.writeNewFile(folder_ / "info" / "attributes", GitRunner::filterFreeAttributes, 0600);
    } catch (...) {
      // The destructor does not run for an object whose constructor throws, so a half-made
      // template has to be removed here. Both members are complete by now and can still be used.
      remove();
      throw;
    }
  }
  ~FilterFreeTemplate() { remove(); }
  // A copy's destructor would remove the folder while the first object, and perhaps git, still
  // relies on it.
  FilterFreeTemplate(const FilterFreeTemplate&) = delete;
  FilterFreeTemplate& operator=(const FilterFreeTemplate&) = delete;

  const Path& folder() const noexcept { return folder_; }

 private:
  // Runs in the destructor and while the constructor handles an exception, so it lets no error
  // out: one escaping there would end the program or hide the first failure.
  void remove() noexcept {
    try {
      files_.removeIfPresent(folder_);
    } catch (...) {  // NOLINT(bugprone-empty-catch): a leftover hidden folder is harmless
    }
  }

  FileManager files_;
  Path folder_;
};

// stat() follows symbolic links, so a link to a program counts. The S_ISREG test is needed because
// a folder that may be searched passes the X_OK check as well.
bool isExecutableFile(const Path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// All or nothing: one malformed byte empties the whole text, and so does an ending in the middle
// of a multi-byte character.
std::string validUtf8OrEmpty(std::string text) {
  return text::isValidUtf8(text) ? std::move(text) : std::string();
}

// Git takes "-c" as a setting for this run only ahead of the subcommand. Placed after "clone", the
// same option would be written into the new repository's configuration, so the hardening list has
// to come first.
std::vector<std::string> withHardening(std::vector<std::string> arguments) {
  std::vector<std::string> all = GitRunner::hardeningArguments();
  all.insert(all.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
  return all;
}

}  // namespace

// A given `program` is taken without a check. Otherwise the lookup happens once, here, and a later
// change of PATH does not reach this object.
GitRunner::GitRunner(std::map<std::string, std::string> gitEnvironment, std::optional<Path> program,
                     GitTimeLimits timeLimits, ProcessRunner runner)
    : gitEnvironment_(std::move(gitEnvironment)),
      program_(program ? std::move(*program) : systemProgram()),
      timeLimits_(timeLimits),
      runner_(runner ? std::move(runner) : Process::runner()) {}

Path GitRunner::systemProgram() {
  const Path preferred{std::string(defaultProgram)};
  if (isExecutableFile(preferred)) return preferred;
  if (const std::optional<std::string> pathVariable = environmentValue("PATH")) {
    // Example: "bin::/opt/tools" yields the entries "bin", "" and "/opt/tools". The first two are
    // passed over, and only /opt/tools/git is tried.
    std::string_view rest(*pathVariable);
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      // A relative entry would make the program depend on the current folder.
      if (!entry.empty() && entry.front() == '/') {
        const Path candidate = Path(std::string(entry)) / "git";
        if (isExecutableFile(candidate)) return candidate;
      }
      // The last entry has no colon behind it. Without this exit, npos + 1 would wrap to 0,
      // nothing would be removed and the loop would never end.
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return preferred;
}

// The comparison is case-sensitive. GIT_CONFIG needs its entry in the list of names because the
// prefix "GIT_CONFIG_" ends in an underscore and does not match it.
bool GitRunner::isScrubbed(std::string_view name) {
  for (std::string_view scrubbed : kScrubbedNames) {
    if (name == scrubbed) return true;
  }
  for (std::string_view prefix : kScrubbedPrefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

std::map<std::string, std::string> GitRunner::environment(GitSettings settings) const {
  return environment(processEnvironment(), settings);
}

std::map<std::string, std::string> GitRunner::environment(const std::map<std::string, std::string>& inherited,
                                                          GitSettings settings) const {
  std::map<std::string, std::string> variables;
  for (const auto& [name, value] : inherited) {
    if (!isScrubbed(name)) variables[name] = value;
  }
  // Not passed through isScrubbed(), so the caller can set names such as GIT_CONFIG_COUNT that are
  // dropped from the inherited layer. Assigning through [] lets the later layer win; insert()
  // would keep the earlier value.
  for (const auto& [name, value] : gitEnvironment_) variables[name] = value;
  for (const auto& [name, value] : fixedVariables()) variables[name] = value;
  // Comes last, so that a GIT_CONFIG_GLOBAL from the caller gives way too.
  if (settings == GitSettings::repositoryOnly) {
    for (const auto& [name, value] : repositoryOnlyVariables()) variables[name] = value;
  }
  return variables;
}

// Each setting takes two elements, "-c" and then "name=value". A transport's own setting outranks
// protocol.allow wherever it stands in the list. "-c" also outranks settings passed by
// GIT_CONFIG_COUNT, so a caller can open only a transport that is not named here, such as
// protocol.file.allow.
const std::vector<std::string>& GitRunner::hardeningArguments() {
  static const std::vector<std::string> arguments = {
      "-c", "core.hooksPath=/dev/null",  "-c", "core.fsmonitor=false", "-c", "submodule.recurse=false",
      "-c", "init.templateDir=",         "-c", "protocol.allow=never", "-c", "protocol.https.allow=always",
      "-c", "protocol.ssh.allow=always",
  };
  return arguments;
}

std::vector<std::string> GitRunner::cloneArguments(const std::string& cloneURL, const Path& checkout,
                                                   bool checkOut) {
  std::vector<std::string> arguments = {"clone",     "--depth",         "1",
                                        "--no-tags", "--single-branch", "--no-recurse-submodules"};
  // Has to stand before the "--"; behind it git would take the option for the address. HEAD still
  // names the fetched commit afterwards, which is what listTree() needs to measure it.
  if (!checkOut) arguments.emplace_back("--no-checkout");
  arguments.insert(arguments.end(), {"--", cloneURL, checkout.string()});
  return withHardening(std::move(arguments));
}

// Brings one commit without its history into the existing clone and records it as FETCH_HEAD.
// "origin" is the name the clone gave its remote. "-C" makes git change into the checkout itself,
// which is why the runs pass no working directory.
std::vector<std::string> GitRunner::fetchArguments(const Path& checkout, const std::string& ref) {
  return withHardening({"-C", checkout.string(), "fetch", "--depth", "1", "--", "origin", ref});
}

std::vector<std::string> GitRunner::checkoutArguments(const Path& checkout, const std::string& revision) {
  // The "--" after the commit keeps git from reading the revision as a path.
  return withHardening({"-C", checkout.string(), "checkout", "--detach", revision, "--"});
}

// A plain file of 12 bytes is listed as "100644 12" and a NUL. With "-r" git descends into the
// folders and does not list them as entries of their own. A submodule has "-" in place of a size.
std::vector<std::string> GitRunner::listTreeArguments(const Path& checkout, const std::string& revision) {
  // A short line per entry, so that a listing of every tree a preview accepts stays far below the output cap.
  return withHardening(
      {"-C", checkout.string(), "ls-tree", "-r", "-z", "--format=%(objectmode) %(objectsize)", revision});
}

// Git ends the printed commit name with a line feed, which has to be trimmed before isCommitID()
// accepts it: 41 characters are refused.
std::vector<std::string> GitRunner::revParseArguments(const Path& checkout) {
  return withHardening({"-C", checkout.string(), "rev-parse", "HEAD"});
}

// Adds no hardening options: the arguments go to `executable` as they stand, with the environment
// for GitSettings::user.
GitRunResult GitRunner::runProcess(const Path& executable, const std::vector<std::string>& arguments,
                                   const std::optional<Path>& currentDirectory,
                                   std::chrono::milliseconds timeout) const {
  return execute(executable, arguments, currentDirectory, timeout, environment());
}

GitRunResult GitRunner::execute(const Path& executable, const std::vector<std::string>& arguments,
                                const std::optional<Path>& currentDirectory,
                                std::chrono::milliseconds timeout,
                                std::map<std::string, std::string> environment) const {
  ProcessRequest request;
  request.program = executable;
  request.arguments = arguments;
  request.environment = std::move(environment);
  request.workingDirectory = currentDirectory;
  request.timeLimit = timeout;
  request.outputLimit = outputLimit;
  const ProcessResult finished = runner_(request);

  GitRunResult result;
  // Kept apart from the status because a child told to stop at the time limit may still exit with
  // 0; succeeded() looks at both.
  result.timedOut = finished.timedOut;
  result.outputCut = finished.outputTruncated;
  // The number of a signal lands in the same field as an exit status, so 9 can mean either. When
  // neither is known, -1 keeps the run from counting as a success.
  if (finished.exitCode) {
    result.status = *finished.exitCode;
  } else if (finished.signal) {
    result.status = *finished.signal;
  } else {
    result.status = -1;
  }
  // The two texts are checked separately: malformed bytes on stderr empty `output` but leave
  // standardOutput usable for treeSize().
  result.standardOutput = validUtf8OrEmpty(finished.standardOutput);
  std::string combined = finished.standardOutput;
  // Keeps the last line of stdout and the first of stderr apart: "abc" and "err" become two lines,
  // which trimmedGitMessage() then counts as two.
  if (!combined.empty() && combined.back() != '\n' && !finished.standardError.empty()) combined += '\n';
  combined += finished.standardError;
  result.output = validUtf8OrEmpty(std::move(combined));
  return result;
}

GitRunResult GitRunner::clone(const std::string& cloneURL, const Path& checkout, bool checkOut) const {
  // Has to live until execute() has returned, because git reads the template during the run. The
  // destructor removes the folder whether the clone succeeds, fails or throws.
  const FilterFreeTemplate filterFree(checkout.parent_path());
  std::map<std::string, std::string> variables = environment();
  // Git prefers this variable to init.templateDir, so the empty setting in the hardening list does
  // not cancel it. Git copies the template into the new repository, so info/attributes also
  // applies to a later checkoutRevision() there.
  variables["GIT_TEMPLATE_DIR"] = filterFree.folder().string();
  return execute(program_, cloneArguments(cloneURL, checkout, checkOut), std::nullopt, timeLimits_.clone,
                 std::move(variables));
}

GitRunResult GitRunner::fetch(const Path& checkout, const std::string& ref) const {
  return runProcess(program_, fetchArguments(checkout, ref), std::nullopt, timeLimits_.fetch);
}

// Needs an earlier successful fetch() in the same checkout; FETCH_HEAD names what the latest one
// brought.
GitRunResult GitRunner::checkoutFetched(const Path& checkout) const {
  return checkoutRevision(checkout, "FETCH_HEAD");
}

GitRunResult GitRunner::checkoutRevision(const Path& checkout, const std::string& revision) const {
  return execute(program_, checkoutArguments(checkout, revision), std::nullopt, timeLimits_.checkout,
                 environment(GitSettings::repositoryOnly));
}

GitRunResult GitRunner::listTree(const Path& checkout, const std::string& revision) const {
  return execute(program_, listTreeArguments(checkout, revision), std::nullopt, timeLimits_.listTree,
                 environment(GitSettings::repositoryOnly));
}

// Both limits are inclusive. Example with maxBytes 100 and plain files of 60 and 50 bytes: the
// totals go from 60 to 110, and the second entry ends the count with 2 files, 110 bytes and
// withinLimits false. An empty listing counts as within the limits, so check listing.succeeded()
// first.
GitRunner::TreeSize GitRunner::treeSize(const GitRunResult& listing, std::int64_t maxFiles,
                                        std::int64_t maxBytes) {
  TreeSize size;
  std::string_view rest(listing.standardOutput);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    // An entry cut by the output cap ends without its NUL and is not counted.
    if (end == std::string_view::npos) break;
    const std::string_view entry = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    const std::size_t blank = entry.find(' ');
    const std::string_view mode = entry.substr(0, blank);
    // Git's modes for plain and executable files. Symbolic links (120000) and submodules (160000)
    // are passed over before their size is read.
    if (blank == std::string_view::npos || (mode != "100644" && mode != "100755")) continue;
    std::int64_t bytes = 0;
    for (const char digit : entry.substr(blank + 1)) {
      // Stops as soon as the value passes maxBytes, which keeps a long number from overflowing
      // under any limit well below the int64 maximum. With maxBytes 100, "123456" is read as 123:
      // enough to fail the check, but the reported total is then a lower bound.
      if (digit < '0' || digit > '9' || bytes > maxBytes) break;
      bytes = bytes * 10 + (digit - '0');
    }
    ++size.files;
    size.bytes += bytes;
    if (size.files > maxFiles || size.bytes > maxBytes) {
      size.withinLimits = false;
      return size;
    }
  }
  size.withinLimits = !listing.outputCut;
  return size;
}

GitRunResult GitRunner::revParseHead(const Path& checkout) const {
  return execute(program_, revParseArguments(checkout), std::nullopt, timeLimits_.revParse,
                 environment(GitSettings::repositoryOnly));
}

std::string GitRunner::trimmedGitMessage(std::string_view output) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // `end` falls back to output.size(), so the last piece moves `start` to size() + 1 and ends the
  // loop. Empty pieces, such as the one after a final line feed, are not kept.
  while (start <= output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    if (end > start) lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  // With ten lines `first` is 2, so the third to the tenth are joined; with eight or fewer it is
  // 0.
  const std::size_t first = lines.size() > 8 ? lines.size() - 8 : 0;
  std::string joined;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) joined += " ";
    joined += lines[i];
  }
  return text::trimWhitespaceAndNewlines(joined);
}

// The lengths are those of SHA-1 and SHA-256 names in hexadecimal. Abbreviated names and
// upper-case digits are refused.
bool GitRunner::isCommitID(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace lumarc
