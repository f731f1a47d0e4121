#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "LumarcCore/Support/Json.hpp"
#include "LumarcCoreTests/TestSupport/LoopbackHttpRecorder.hpp"

namespace lumarc::testing {

namespace {

const std::filesystem::path kUnshare = "/usr/bin/unshare";

bool networkNamespaceAvailable() {
  static const bool available = [] {
    if (::access(kUnshare.c_str(), X_OK) != 0) return false;
    ProcessRequest probe{.program = kUnshare, .arguments = {"-n", "/bin/true"}, .environment = {},
                         .workingDirectory = std::nullopt, .captureFolderPrefix = std::nullopt};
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

namespace {

// "- <name>: <description> (file: <file>)" lines of Codex's skills message.
std::vector<CodexPromptInput::Skill> listedSkills(const std::string& message) {
  std::vector<CodexPromptInput::Skill> skills;
  std::istringstream lines(message);
  for (std::string line; std::getline(lines, line);) {
    constexpr std::string_view fileMark = " (file: ";
    const std::size_t file = line.rfind(fileMark);
    const std::size_t colon = line.find(": ");
    if (!line.starts_with("- ") || file == std::string::npos || colon == std::string::npos || colon > file ||
        !line.ends_with(")")) {
      continue;
    }
    skills.push_back({line.substr(2, colon - 2), line.substr(colon + 2, file - colon - 2),
                      line.substr(file + fileMark.size(), line.size() - file - fileMark.size() - 1)});
  }
  return skills;
}

}  // namespace

const CodexPromptInput::Skill* CodexPromptInput::skill(std::string_view name) const {
  const auto found = std::find_if(skills.begin(), skills.end(), [&](const Skill& skill) { return skill.name == name; });
  return found == skills.end() ? nullptr : &*found;
}

std::optional<CodexPromptInput> codexPromptInput(RealHostRun run) {
  run.host = RealHost::codex;
  run.arguments = {"debug", "prompt-input"};
  const ProcessResult result = runRealHost(run);
  if (!result.succeeded()) return std::nullopt;
  CodexPromptInput input;
  input.output = result.standardOutput;
  Json items;
  try {
    items = json::parse(result.standardOutput);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!items.is_array()) return std::nullopt;
  for (const Json& item : items) {
    if (!item.is_object() || item.value("type", "") != "message" || !item.contains("content")) continue;
    for (const Json& part : item["content"]) {
      const std::string text = part.is_object() ? part.value("text", "") : "";
      if (text.find("<skills_instructions>") != std::string::npos) input.skills = listedSkills(text);
      if (text.starts_with("# AGENTS.md instructions")) input.instructions = text;
    }
  }
  return input;
}

bool ClaudeInitRecord::lists(std::string_view skill) const {
  return std::find(skills.begin(), skills.end(), skill) != skills.end();
}

std::optional<ClaudeInitRecord> claudeInitRecord(RealHostRun run) {
  run.host = RealHost::claude;
  run.arguments = {"-p", "hi", "--output-format", "stream-json", "--verbose"};
  run.extraEnvironment.erase("CLAUDE_CODE_MAX_RETRIES");
  run.extraEnvironment.emplace("CLAUDE_CODE_MAX_RETRIES", "0");
  const ProcessResult result = runRealHost(run);
  std::istringstream lines(result.standardOutput);
  for (std::string line; std::getline(lines, line);) {
    Json record;
    try {
      record = json::parse(line);
    } catch (const std::exception&) {
      continue;
    }
    if (!record.is_object() || record.value("type", "") != "system" || record.value("subtype", "") != "init") continue;
    ClaudeInitRecord init;
    init.output = result.standardOutput;
    if (record.contains("skills") && record["skills"].is_array()) {
      for (const Json& skill : record["skills"]) {
        if (skill.is_string()) init.skills.push_back(skill.get<std::string>());
      }
    }
    return init;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> claudeRulesFilesRead(RealHostRun run) {
  const LoopbackHttpRecorder endpoint;
  run.host = RealHost::claude;
  run.arguments = {"-p", "hi"};
  run.extraEnvironment["ANTHROPIC_BASE_URL"] = endpoint.url("");
  run.extraEnvironment["CLAUDE_CODE_MAX_RETRIES"] = "0";
  run.isolateNetwork = false;  // the endpoint is on the loopback address; the hosts' own switches stay on
  runRealHost(run);
  const std::vector<std::string> bodies = endpoint.bodies();
  const auto first = std::find_if(bodies.begin(), bodies.end(), [](const std::string& body) {
    return body.find("\"messages\"") != std::string::npos;
  });
  if (first == bodies.end()) return std::nullopt;
  std::vector<std::string> files;
  constexpr std::string_view head = "Contents of ";
  const std::string& request = *first;
  for (std::size_t at = request.find(head); at != std::string::npos; at = request.find(head, at + 1)) {
    const std::size_t from = at + head.size();
    const std::size_t end = request.find(" (", from);
    if (end == std::string::npos || request.find('\\', from) < end) continue;
    files.push_back(request.substr(from, end - from));
  }
  return files;
}

std::set<std::filesystem::path> claudeRulesFilesResolved(const RealHostRun& run) {
  const std::optional<std::vector<std::string>> read = claudeRulesFilesRead(run);
  if (!read) ADD_FAILURE() << "Claude Code sent no request from " << run.workingDirectory.value_or("");
  std::set<std::filesystem::path> files;
  for (const std::string& path : read.value_or(std::vector<std::string>{})) {
    files.insert(std::filesystem::weakly_canonical(path));
  }
  return files;
}

std::string codexInstructions(const RealHostRun& run) {
  const std::optional<CodexPromptInput> codex = codexPromptInput(run);
  if (!codex) ADD_FAILURE() << "Codex printed no prompt from " << run.workingDirectory.value_or("");
  return codex ? codex->instructions : std::string();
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

  ProcessRequest request{.program = *program, .arguments = run.arguments, .environment = environment,
                         .workingDirectory = std::nullopt, .captureFolderPrefix = std::nullopt};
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
