/*
 * execute() takes a stored plan through a fixed chain: stagedCommand() checks the command file
 * against the plan, the metadata is compared field by field, and the plugin's present state must
 * match the digest the plan recorded. One journal record is then written before the launch, filled
 * in further, and written again at the end under the same operation ID. After the run
 * currentObservation() is asked a second time, and decideOutcome() weighs the program's output
 * against what it saw. The checks have to stay ahead of the run, since nothing here undoes a host
 * command.
 */
#include "LumarcCore/Plugins/HostPrograms.hpp"
#include "LumarcCore/Plugins/PluginInventoryManager.hpp"
#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"
#include "LumarcCore/Records/HostHomes.hpp"
#include "LumarcCore/Support/Sha256.hpp"

// Carrying out an approved plugin plan: one run of the host program, journalled before and after.

namespace lumarc {

namespace {

namespace State = PluginOperationState;

constexpr std::string_view kProgramMissing = "宿主 CLI 不存在或不可执行。";
constexpr std::string_view kProgramChanged = "宿主 CLI 在生成计划后发生变化，拒绝运行未经确认的程序。";
constexpr std::string_view kSupervisorLost =
    "宿主命令的监管进程被停止或结束；已终止该命令启动的全部进程。结果不确定，请核对插件实际状态。";
// Used when leftoversPossible is set: it claims only that the process group was ended, whereas the
// text above claims that for every process the command started.
constexpr std::string_view kSupervisorLostLeftovers =
    "宿主命令的监管进程被停止或结束；已终止该命令及其进程组，但离开进程组的进程可能仍在运行。结果不确定，请核对插件实际状态。";

// The two flags are independent answers: planConsumed says the plan may not run again, succeeded
// says the action counts as done. An uncertain run is consumed without having succeeded. state
// only views its text, so it has to be given a constant that outlives the Outcome.
struct Outcome {
  std::string_view state;
  std::string message;
  bool planConsumed = false;
  bool succeeded = false;
};

// Whether the read-back shows what the action was meant to achieve.
bool targetObserved(PluginLifecycleAction action, const PluginLifecycleObservation& after) {
  switch (action) {
    case PluginLifecycleAction::install:
    case PluginLifecycleAction::update:
      // An update is judged by presence alone; the version or digest found afterwards plays no
      // part.
      return after.installed;
    case PluginLifecycleAction::enable:
      return after.installed && after.enabled == true;
    case PluginLifecycleAction::disable:
      return after.installed && after.enabled == false;
    case PluginLifecycleAction::uninstall:
      return !after.installed;
  }
  return false;
}

// The first condition that holds decides; a time-out is never a success, whatever else is seen, and neither is
// a run that was not watched to its end.
Outcome decideOutcome(const PluginCommandOutput& output, bool observed) {
  // Tested before the time-out, so that a run with both flags set still gets the message about
  // processes that may be left running.
  if (output.supervisorLost) {
    return {State::uncertainInterrupted, std::string(output.leftoversPossible ? kSupervisorLostLeftovers
                                                                              : kSupervisorLost),
            true, false};
  }
  if (output.timedOut) {
    return {State::uncertainInterrupted, "宿主命令超时；不自动重试，请核对插件实际状态。", true, false};
  }
  if (output.exitCode == 0) {
    if (observed) return {State::applied, "宿主命令成功，回读已观察到目标状态。", true, true};
    return {State::appliedVerificationPending,
            "宿主命令已成功退出，但回读尚未观察到目标状态；可能需要刷新宿主或重启会话。", true, true};
  }
  // The observed state outweighs the exit code: an uninstall that exits with 1 while the read-back
  // finds the plugin gone counts as succeeded. A program that could not be started arrives as exit
  // code -1 and is judged by the same rule.
  if (observed) {
    return {State::appliedAfterNonzeroExit,
            "宿主命令非零退出，但回读已观察到目标状态；保留原始退出码供排查。", true, true};
  }
  // The one outcome that leaves the plan unconsumed, because the run ended normally and its target
  // state was not seen.
  return {State::failed, "宿主命令失败，回读未观察到目标状态。", false, false};
}

// The program ran but its effect cannot be read back: nothing can be said about the plugin, so the plan is
// spent (it must not run twice) and the user is sent to the host.
Outcome readBackFailed(const std::string& reason) {
  return {State::uncertainInterrupted,
          "宿主命令已结束，但回读插件状态失败（" + reason +
              "）；结果不确定，请先在宿主中核对插件实际状态，再决定是否重试。",
          true, false};
}

// A missing key and an empty value look alike to the caller. Where the difference matters, as in
// execute()'s pinned list, the map is searched directly.
std::string metadataValue(const std::map<std::string, std::string>& metadata, std::string_view key) {
  const auto found = metadata.find(std::string(key));
  return found == metadata.end() ? std::string() : found->second;
}

}  // namespace

PluginLifecycleCommand PluginLifecycleManager::stagedCommand(const StoredDeploymentPlan& stored) const {
  const DeploymentPlan& plan = stored.plan;
  // execute() dereferences the plan's metadata without a test of its own and relies on this one
  // having passed.
  if (!plan.metadata || plan.metadata->empty() ||
      metadataValue(*plan.metadata, "planType") != kPlanTypePluginLifecycle || plan.changes.empty()) {
    throw PluginLifecycleError::stagedCommandInvalid(stored.stagingPath);
  }
  const PlannedChange& change = plan.changes.front();
  const Path stagingFolder = FileManager::standardize(Path(stored.stagingPath));
  if (!FileManager::isStrictlyInside(stagingFolder, stagingRoot_)) {
    throw PluginLifecycleError::stagedCommandInvalid(stagingFolder.string());
  }
  const Path commandFile = FileManager::standardize(stagingFolder / change.relativePath);
  const auto refuse = [&] { return PluginLifecycleError::stagedCommandInvalid(commandFile.string()); };
  // relativePath is plan data, and a value such as "../other" could lead out of the staging
  // folder, so the place is checked before a byte is read.
  if (!FileManager::isStrictlyInside(commandFile, stagingFolder)) throw refuse();

  std::string bytes;
  try {
    bytes = fileManager_.readFile(commandFile);
  } catch (const PlatformError&) {
    throw refuse();
  }
  // The hash is compared before decoding, so only the exact bytes the plan recorded reach the
  // decoder. A change without a recorded hash is refused too.
  if (!change.afterHash || Sha256::hex(bytes) != *change.afterHash) throw refuse();
  PluginLifecycleCommand command;
  try {
    command = decodeStagedCommand(bytes);
  } catch (const JsonDecodeError&) {
    throw refuse();
  }
  // The list that will be run must be the list the plan recorded. A missing key is a refusal here,
  // while for the digest below it equals a command that expects none.
  const auto arguments = plan.metadata->find(std::string(PluginPlanMetadata::arguments));
  if (arguments == plan.metadata->end() || arguments->second != escapedArgumentList(command.arguments)) {
    throw refuse();
  }
  if (command.expectedManifestDigest.value_or("") !=
      metadataValue(*plan.metadata, PluginPlanMetadata::expectedManifestDigest)) {
    throw refuse();
  }
  return command;
}

PluginLifecycleExecution PluginLifecycleManager::execute(const StoredDeploymentPlan& stored) const {
  const PluginLifecycleCommand command = stagedCommand(stored);
  const std::map<std::string, std::string>& metadata = *stored.plan.metadata;
  // Each of these command fields must equal the plan's own metadata, so the command file cannot
  // name another plugin, folder or program than the plan does.
  const std::pair<std::string_view, std::string> pinned[] = {
      {PluginPlanMetadata::action, std::string(toString(command.action))},
      {PluginPlanMetadata::host, std::string(toString(command.host))},
      {PluginPlanMetadata::pluginID, command.pluginID},
      {PluginPlanMetadata::scope, std::string(toString(command.scope))},
      {PluginPlanMetadata::expectedManifestDigest, command.expectedManifestDigest.value_or("")},
      {PluginPlanMetadata::workingDirectory, command.workingDirectory},
      {PluginPlanMetadata::executable, command.executablePath},
  };
  for (const auto& [key, value] : pinned) {
    const auto found = metadata.find(std::string(key));
    // Left without a value when the key is missing, and that is unequal to every string, even "".
    // A command with an empty working directory is therefore still refused if the plan has no such
    // key.
    std::optional<std::string> recorded;
    if (found != metadata.end()) {
      recorded = found->second;
    } else if (key == PluginPlanMetadata::expectedManifestDigest) {
      recorded = "";  // a plan without an expected digest may leave the key out
    }
    if (recorded != value) throw PluginLifecycleError::stagedCommandInvalid(stored.stagingPath);
  }

  const Path workingFolder(command.workingDirectory);
  const PluginLifecycleObservation before = currentObservation(command.host, command.pluginID, command.scope,
                                                               command.expectedManifestDigest, workingFolder);
  const auto beforeDigest = metadata.find(std::string(PluginPlanMetadata::beforeDigest));
  // The plan holds only for the state it was made against. The journal has not been started yet,
  // so this refusal leaves no entry.
  if (beforeDigest == metadata.end() || beforeDigest->second != before.digest()) {
    throw PluginLifecycleError::stateChanged(command.pluginID);
  }

  PluginLifecycleOperation journal;
  journal.operationID = idGenerator_();
  journal.planID = stored.plan.id;
  journal.planDigest = stored.plan.digest;
  journal.host = command.host;
  journal.action = command.action;
  journal.pluginID = command.pluginID;
  journal.scope = command.scope;
  journal.workingDirectory = command.workingDirectory;
  journal.executablePath = command.executablePath;
  journal.arguments = command.arguments;
  journal.keepData = command.keepData;
  journal.state = State::applying;
  journal.before = before;
  // The journal path is derived from the operation ID, so the ID must be set by now, and the
  // folder must exist before the write below.
  fileManager_.createDirectories(journalPath(journal.operationID).parent_path());
  journal.createdAt = clock_();
  // Written ahead of the launch: if this process dies during the run, an entry in state "applying"
  // remains with the state seen before it.
  write(journal);

  // The program planned is the program run: the same file, unchanged since the plan was made.
  const Path executable(command.executablePath);
  const bool launchable = isExecutableFile(fileManager_, executable);
  const std::string plannedIdentity = metadataValue(metadata, PluginPlanMetadata::executableIdentity);
  // A plan that recorded no identity is refused as changed, not as missing. An identity that
  // cannot be read now has no value and so never equals the planned one.
  if (!launchable || plannedIdentity.empty() ||
      executableIdentity(fileManager_, executable) != plannedIdentity) {
    // The entry on disk still says "applying", so it is closed before throwing; otherwise the
    // refused launch would look like a run that was cut short.
    journal.state = State::failedBeforeLaunch;
    journal.finishedAt = clock_();
    journal.message = launchable ? kProgramChanged : kProgramMissing;
    write(journal);
    throw PluginLifecycleError::commandLaunchFailed(command.executablePath);
  }

  const PluginCommandOutput output =
      commandRunner_(executable, command.arguments, workingFolder, processEnvironment(executable));

  Outcome outcome;
  // The program may have changed the host by now, so these two kinds of error become an uncertain
  // outcome instead of leaving the function, and the final write still happens. If the observation
  // throws, journal.after stays unset.
  try {
    journal.after = currentObservation(command.host, command.pluginID, command.scope,
                                       command.expectedManifestDigest, workingFolder);
    outcome = decideOutcome(output, targetObserved(command.action, *journal.after));
  } catch (const LumarcCodedError& error) {
    outcome = readBackFailed(error.message());
  } catch (const PlatformError& error) {
    outcome = readBackFailed(error.what());
  }
  journal.finishedAt = clock_();
  journal.exitCode = output.exitCode;
  journal.timedOut = output.timedOut;
  journal.sanitizedStdout = sanitizedCommandOutput(output.standardOutput);
  journal.sanitizedStderr = sanitizedCommandOutput(output.standardError);
  // A runner that gives the texts alone has them as all there was.
  const auto wholeText = [](const std::string& text) {
    // Bytes read and bytes kept are equal because nothing was dropped: a text of 12 bytes gives 12
    // and 12.
    const auto size = static_cast<std::int64_t>(text.size());
    return PluginCommandStream{size, size, Sha256::hex(text)};
  };
  journal.stdoutRead = output.stdoutRead ? *output.stdoutRead : wholeText(output.standardOutput);
  journal.stderrRead = output.stderrRead ? *output.stderrRead : wholeText(output.standardError);
  // Computed from the stream records and not from the sanitized texts, so changes to the redaction
  // leave the fingerprint alone.
  journal.outputSHA256 = pluginOutputFingerprint(*journal.stdoutRead, *journal.stderrRead);
  journal.state = outcome.state;
  journal.message = outcome.message;
  write(journal);

  return PluginLifecycleExecution{journal.operationID,  journalPath(journal.operationID).string(),
                                  journal.state,        journal.message,
                                  outcome.planConsumed, outcome.succeeded};
}

// Reduces the inventory to the one record that stands for the plugin in this scope. execute()
// calls it with the same arguments before and after the run, so both observations follow the same
// rules.
PluginLifecycleObservation PluginLifecycleManager::currentObservation(
    MCPHost host, const std::string& pluginID, PluginLifecycleScope scope,
    const std::optional<std::string>& expectedManifestDigest, const Path& workingDirectory) const {
  const std::optional<Path> projectRoot = scope == PluginLifecycleScope::user
                                              ? std::nullopt
                                              : std::optional<Path>(FileManager::resolve(workingDirectory));
  std::vector<const PluginInventoryRecord*> candidates;
  // The pointer lists here refer into snapshot.records, so the snapshot has to live, unmodified,
  // until the observation has been built from the chosen record.
  const PluginInventorySnapshot snapshot = inventory(projectRoot);
  for (const PluginInventoryRecord& record : snapshot.records) {
    if (record.host == host && record.pluginID == pluginID && fitsScope(record, scope))
      candidates.push_back(&record);
  }
  if (candidates.empty()) return PluginLifecycleObservation::absent(host, pluginID, scope);
  std::vector<const PluginInventoryRecord*> installed;
  for (const PluginInventoryRecord* record : candidates) {
    if (record->installed) installed.push_back(record);
  }
  // Dereferences expectedManifestDigest, so it may be called only in the branches below where a
  // digest was given.
  const auto digestMatching = [&](const std::vector<const PluginInventoryRecord*>& list) {
    std::vector<const PluginInventoryRecord*> matching;
    for (const PluginInventoryRecord* record : list) {
      if (record->manifestDigest == *expectedManifestDigest) matching.push_back(record);
    }
    return matching;
  };

  // With expected digest A: installed A and B gives A, installed B alone gives B, and installed B
  // and C is ambiguous. With nothing installed, a single candidate A is chosen, two are ambiguous,
  // and only B counts as absent.
  const PluginInventoryRecord* chosen = nullptr;
  if (!expectedManifestDigest) {
    if (!installed.empty()) {
      // Without an expected digest several installed records are not ambiguous; the first in
      // inventory order is taken.
      chosen = installed.front();
    } else if (candidates.size() == 1) {
      chosen = candidates.front();
    } else {
      throw PluginLifecycleError::versionAmbiguous(pluginID);
    }
  } else if (const auto installedMatches = digestMatching(installed); installedMatches.size() == 1) {
    chosen = installedMatches.front();
  } else if (installedMatches.size() > 1 || installed.size() > 1) {
    throw PluginLifecycleError::versionAmbiguous(pluginID);
  } else if (installed.size() == 1) {
    chosen = installed.front();  // an update changes the digest of the one installed version
  } else {
    const auto cachedMatches = digestMatching(candidates);
    if (cachedMatches.empty()) return PluginLifecycleObservation::absent(host, pluginID, scope);
    if (cachedMatches.size() > 1) throw PluginLifecycleError::versionAmbiguous(pluginID);
    chosen = cachedMatches.front();
  }
  return observation(*chosen, pluginID, scope);
}

PluginCommandOutput PluginLifecycleManager::runProcess(
    const Path& executable, const std::vector<std::string>& arguments, const Path& workingDirectory,
    const std::map<std::string, std::string>& environment) {
  // A default-constructed runner, so the time limit, grace and output limit are the ones declared
  // in HostCommandRunner.
  return HostCommandRunner{}.run(executable, arguments, workingDirectory, environment);
}

std::map<std::string, std::string> PluginLifecycleManager::processEnvironment(const Path& executable) const {
  std::map<std::string, std::string> environment =
      hostProcessEnvironment(environment_, homeDirectory_, executable);
  // A relative root would send the host into a folder below the working directory, a blank one nowhere the
  // inventory looks: such a value is not passed on, and the host takes its default root as this program does.
  for (const char* variable : {"CODEX_HOME", "CLAUDE_CONFIG_DIR"}) {
    // Tested on the child's map, after HOME was replaced in it. Erasing a name that is not there
    // does nothing, so an unset variable needs no case of its own.
    if (!HostHomes::folderVariable(environment, variable)) environment.erase(variable);
  }
  return environment;
}

}  // namespace lumarc
