#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace lumarc::testing {

namespace {

const std::filesystem::path kUnshare = "/usr/bin/unshare";

bool networkNamespaceAvailable() {
  static const bool available = [] {
    if (::access(kUnshare.c_str(), X_OK) != 0) return false;
    ProcessRequest probe{.program = kUnshare, .arguments = {"-n", "/bin/true"}, .environment = {}};
    probe.timeLimit = std::chrono::seconds(10);
    return Process::run(probe).succeeded();
  }();
  return available;
}

}  // namespace

std::optional<std::filesystem::path> realHostProgram(RealHost host) {
  const std::filesystem::path program =
      std::filesystem::path(LUMARC_REAL_HOSTS_DIR) / "bin" / (host == RealHost::codex ? "codex" : "claude");
  if (::access(program.c_str(), X_OK) != 0) return std::nullopt;
  return program;
}

std::optional<std::string> realHostsMissing() {
  if (realHostProgram(RealHost::codex) && realHostProgram(RealHost::claude)) return std::nullopt;
  return std::string("The real Codex and Claude Code programs are not installed in ") + LUMARC_REAL_HOSTS_DIR +
         "; install them with `scripts/install-host-programs " + LUMARC_REAL_HOSTS_DIR + "` (make test does).";
}

bool runningUnderCI() {
  const char* value = std::getenv("CI");
  return value != nullptr && std::string(value) == "true";
}

std::string codexOfflineSettings() {
  return "check_for_update_on_startup = false\n\n[analytics]\nenabled = false\n";
}

std::string codexOfflineRootKeys() {
  return "check_for_update_on_startup = false\nanalytics.enabled = false\n";
}

namespace {

// The text as one shell word: in single quotes, each quote of its own spelled '\''.
std::string shellWord(const std::string& text) {
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace

void writeRecordingProgram(const std::filesystem::path& program, const std::filesystem::path& record,
                           const std::vector<std::string>& environmentNames) {
  std::string script = "#!/bin/sh\nprintf '%s\\0' \"$@\" > " + shellWord(record.string()) + "\n";
  for (const std::string& name : environmentNames) {
    script += "printf '%s\\0' \"" + name + "=${" + name + "}\" >> " + shellWord(record.string()) + "\n";
  }
  std::filesystem::create_directories(program.parent_path());
  std::ofstream(program, std::ios::binary | std::ios::trunc) << script;
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

std::vector<std::string> recordedStart(const std::filesystem::path& record) {
  std::ifstream in(record, std::ios::binary);
  std::vector<std::string> items;
  for (std::string item; std::getline(in, item, '\0');) items.push_back(item);
  return items;
}

ProcessResult runRealHost(const RealHostRun& run) {
  const auto program = realHostProgram(run.host);
  if (!program) throw std::runtime_error(*realHostsMissing());
  std::map<std::string, std::string> environment{
      {"HOME", run.home.string()},
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"LANG", "C.UTF-8"},
      {"TERM", "dumb"},
      {"NO_COLOR", "1"},
      // Claude Code's own switches: nothing it sends unless asked, a key that is no key, and an API address
      // nothing listens on.
      {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
      {"DISABLE_AUTOUPDATER", "1"},
      {"DISABLE_TELEMETRY", "1"},
      {"DISABLE_ERROR_REPORTING", "1"},
      {"ANTHROPIC_API_KEY", "sk-ant-dummy-key-for-offline-tests"},
      {"ANTHROPIC_BASE_URL", "http://127.0.0.1:9"},
      {"CODEX_HOME", (run.codexHome ? *run.codexHome : run.home / ".codex").string()},
  };
  if (run.claudeConfigDir) environment["CLAUDE_CONFIG_DIR"] = run.claudeConfigDir->string();
  for (const auto& [name, value] : run.extraEnvironment) environment[name] = value;

  ProcessRequest request{.program = *program, .arguments = run.arguments, .environment = environment};
  if (run.isolateNetwork && networkNamespaceAvailable()) {
    request.program = kUnshare;
    request.arguments = {"-n", program->string()};
    request.arguments.insert(request.arguments.end(), run.arguments.begin(), run.arguments.end());
  }
  request.workingDirectory = run.workingDirectory ? *run.workingDirectory : run.home;
  request.timeLimit = run.timeLimit;
  return Process::run(request);
}

}  // namespace lumarc::testing
