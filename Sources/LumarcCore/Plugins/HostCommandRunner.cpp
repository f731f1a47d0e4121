#include "LumarcCore/Plugins/HostCommandRunner.hpp"

#include "LumarcCore/Plugins/HostPrograms.hpp"
#include "LumarcCore/Support/Process.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

constexpr std::string_view kFallbackSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// How many bytes a UTF-8 sequence starting with `lead` has; 0 for a byte that cannot start one.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Drops the start of a character that the byte limit cut off, if that is how the bytes end.
void dropCutCharacter(std::string& bytes) {
  const std::size_t lookBack = std::min<std::size_t>(bytes.size(), 3);
  for (std::size_t back = 1; back <= lookBack; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: keep looking for the lead
    if (sequenceLength(byte) > back) bytes.resize(bytes.size() - back);
    return;
  }
}

}  // namespace

std::string commandOutputText(std::string bytes, bool cutByLimit) {
  if (!text::isValidUtf8(bytes) && cutByLimit) dropCutCharacter(bytes);
  return text::isValidUtf8(bytes) ? bytes : std::string(kNonUtf8Output);
}

PluginCommandOutput HostCommandRunner::run(
    const Path& executable, const std::vector<std::string>& arguments, const Path& workingDirectory,
    const std::map<std::string, std::string>& environment) const noexcept {
  PluginCommandOutput output;
  try {
    ProcessRequest request;
    request.program = executable;
    request.arguments = arguments;
    request.environment = environment;
    request.workingDirectory = workingDirectory;
    request.timeLimit = timeLimit;
    request.terminationGrace = terminationGrace;
    request.outputLimit = outputLimit;
    // Pipes, drained as the program writes and cut at the limit: a program that prints without end fills
    // neither memory nor the disk.
    ProcessResult result = Process::run(request);
    output.exitCode = result.exitCode ? *result.exitCode : result.signal ? *result.signal : -1;
    output.outputCut = result.outputTruncated;
    // Process reports one truncation flag for both streams; only a stream of exactly the limit can have been
    // cut.
    const bool outputCut = result.outputTruncated && result.standardOutput.size() == outputLimit;
    const bool errorCut = result.outputTruncated && result.standardError.size() == outputLimit;
    output.stdoutRead = PluginCommandStream{result.standardOutputBytesRead,
                                            static_cast<std::int64_t>(result.standardOutput.size()),
                                            result.standardOutputSHA256};
    output.stderrRead = PluginCommandStream{result.standardErrorBytesRead,
                                            static_cast<std::int64_t>(result.standardError.size()),
                                            result.standardErrorSHA256};
    output.standardOutput = commandOutputText(std::move(result.standardOutput), outputCut);
    output.standardError = commandOutputText(std::move(result.standardError), errorCut);
    output.timedOut = result.timedOut;
    output.supervisorLost = result.supervisorLost;
    output.leftoversPossible = result.leftoversPossible;
  } catch (const std::exception& error) {
    output = PluginCommandOutput{};
    output.exitCode = -1;
    output.standardError = error.what();
  }
  return output;
}

PluginCommandRunner HostCommandRunner::runner() const {
  return [settings = *this](const Path& executable, const std::vector<std::string>& arguments,
                            const Path& workingDirectory,
                            const std::map<std::string, std::string>& environment) {
    return settings.run(executable, arguments, workingDirectory, environment);
  };
}

std::map<std::string, std::string> hostProcessEnvironment(std::map<std::string, std::string> environment,
                                                          const Path& homeDirectory, const Path& executable) {
  std::string searchPath;
  if (const auto path = environment.find("PATH"); path != environment.end()) {
    for (const std::string& folder : absoluteSearchFolders(path->second)) {
      searchPath += (searchPath.empty() ? "" : ":") + folder;
    }
  }
  if (searchPath.empty()) searchPath = kFallbackSearchPath;
  environment["HOME"] = homeDirectory.string();
  environment["PATH"] = executable.parent_path().string() + ":" + searchPath;
  return environment;
}

}  // namespace lumarc
