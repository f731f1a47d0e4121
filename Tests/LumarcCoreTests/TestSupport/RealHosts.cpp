#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

#include <unistd.h>

#include <cstdlib>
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

std::map<std::string, std::string> realHostOfflineEnvironment() {
  return {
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
  };
}

OfflineInvocation offlineInvocation(const std::filesystem::path& program,
                                    const std::vector<std::string>& arguments) {
  if (!networkNamespaceAvailable()) return {program, arguments};
  OfflineInvocation invocation{kUnshare, {"-n", program.string()}};
  invocation.arguments.insert(invocation.arguments.end(), arguments.begin(), arguments.end());
  return invocation;
}

ProcessResult runRealHost(const RealHostRun& run) {
  const auto program = realHostProgram(run.host);
  if (!program) throw std::runtime_error(*realHostsMissing());
  std::map<std::string, std::string> environment = realHostOfflineEnvironment();
  environment["HOME"] = run.home.string();
  environment["PATH"] = "/usr/local/bin:/usr/bin:/bin";
  environment["CODEX_HOME"] = (run.codexHome ? *run.codexHome : run.home / ".codex").string();
  if (run.claudeConfigDir) environment["CLAUDE_CONFIG_DIR"] = run.claudeConfigDir->string();
  for (const auto& [name, value] : run.extraEnvironment) environment[name] = value;

  ProcessRequest request{.program = *program, .arguments = run.arguments, .environment = environment};
  if (run.isolateNetwork) {
    OfflineInvocation invocation = offlineInvocation(*program, run.arguments);
    request.program = std::move(invocation.program);
    request.arguments = std::move(invocation.arguments);
  }
  request.workingDirectory = run.workingDirectory ? *run.workingDirectory : run.home;
  request.timeLimit = run.timeLimit;
  return Process::run(request);
}

}  // namespace lumarc::testing
