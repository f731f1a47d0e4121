#include "LumarcCore/Projects/ProjectRuleBlocks.hpp"

#include <optional>
#include <set>

#include "LumarcCore/Projects/RulesFileEncoding.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/TargetPathError.hpp"
#include "LumarcCore/Support/RegularFileRead.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::ProjectRuleBlocks {

namespace {

constexpr int kBlockSchema = 1;

std::string joined(const std::vector<std::string>& lines) {
  std::string result;
  for (const std::string& line : lines) {
    if (!result.empty()) result += "\n";
    result += line;
  }
  return result;
}

}  // namespace

std::string ruleBody(const std::vector<std::pair<std::string, std::string>>& fragments) {
  std::string body;
  for (std::size_t i = 0; i < fragments.size(); ++i) {
    if (i > 0) body += "\n\n";
    body += fragments[i].second;
  }
  return text::trimWhitespaceAndNewlines(body);
}

void planFragments(DeploymentRun& run) {
  const SkillObjectStore& objectStore = *run.objectStore;
  for (const auto& [id, fragmentText] : run.fragments) {
    const std::string digest = SkillAssetCopier::sha256(fragmentText);
    // Stored objects are never removed, so an object present now is one this run did not write.
    const bool stored = run.fileManager().exists(objectStore.objectURL(digest));
    objectStore.materializeData(fragmentText);
    if (!stored) run.objectCount += 1;
    run.byteCount += static_cast<std::int64_t>(fragmentText.size());
    run.lockedFragments.push_back(
        {id, "templates/agents/" + id + ".md", digest, static_cast<std::int64_t>(fragmentText.size())});
  }
}

void planRuleFiles(DeploymentRun& run) {
  const FileManager& fileManager = run.fileManager();
  // A fragment that leaves a code block open would turn the rules after it, and the end marker, into code:
  // the refusal names the fragment, not the rules file.
  for (const auto& [id, fragmentText] : run.fragments) ManagedBlocks::requireClosedCode(fragmentText, id);
  const std::string body = ruleBody(run.fragments);

  std::set<std::string, text::Less> files;
  for (const ProjectDeploymentTarget& target : run.targets) files.insert(target.instructionsFile);
  if (run.previousLock) {
    for (const ProjectDeploymentTarget& target : run.previousLock->targets) files.insert(target.instructionsFile);
  }

  for (const std::string& file : files) {
    const Path location = run.projectRoot / file;
    run.safety.ensureSafeTarget(location, run.projectRoot, false);
    std::string original;
    std::optional<std::string> beforeHash;
    // A folder of the user's where the rules file belongs is named with the way on, never read.
    if (fileManager.isDirectoryFollowingLinks(location)) throw TargetPathError::folderInsteadOfFile(location.string());
    if (fileManager.exists(location)) {
      original = readRegularFile(fileManager, location, kRulesFileByteLimit);
      if (!text::isValidUtf8(original)) throw RulesFileEncodingError(location.string());
      beforeHash = SkillAssetCopier::sha256(original);
    }
    run.observations.emplace_back(file, beforeHash);

    const ProjectDeploymentTarget* current = nullptr;
    for (const ProjectDeploymentTarget& target : run.targets) {
      if (target.instructionsFile == file) {
        current = &target;
        break;
      }
    }
    std::set<std::string, text::Less> blockIDs;
    if (run.previousLock) {
      for (const ProjectDeploymentTarget& target : run.previousLock->targets) {
        if (target.instructionsFile == file) blockIDs.insert(target.ruleBlockID);
      }
    }
    if (current) blockIDs.insert(current->ruleBlockID);

    std::string working = original;
    std::vector<std::string> summaries;
    bool writesBlock = false;
    for (const std::string& id : blockIDs) {
      ManagedBlocks::requireBlockNotHidden(working, id, location.string());
      const std::optional<std::string> existing = ManagedBlocks::extract(working, id, kBlockSchema);
      std::optional<std::string> desired;
      if (current && current->ruleBlockID == id && !body.empty()) desired = body;
      const std::string key = file + "#" + id;

      if (existing) {
        const auto owned = run.ownedRuleHashes.find(key);
        if (owned != run.ownedRuleHashes.end()) {
          if (owned->second != SkillAssetCopier::sha256(*existing)) throw DeploymentError::managedRuleDrift(file);
        } else if (!desired || *desired == *existing) {
          run.warnings.push_back(file + "：已有同标记规则保留原归属，取消选择不会删除。");
          continue;
        } else {
          throw DeploymentError::unmanagedRuleConflict(file);
        }
      }

      // What the block's append wrote before it, as the ownership record keeps it for a block the program
      // owns: a removal takes exactly that away again.
      const auto ownedSeparator = run.ownedRuleSeparators.find(key);
      std::optional<std::string> separator;
      if (existing && ownedSeparator != run.ownedRuleSeparators.end()) separator = ownedSeparator->second;
      if (!desired) {
        const ManagedBlockChange change =
            ManagedBlocks::remove(working, id, kBlockSchema, location.string(), separator);
        working = change.content;
        if (change.changed) summaries.push_back("移除受管块 " + id);
      } else {
        const ManagedBlockChange change =
            ManagedBlocks::upsert(working, id, *desired, kBlockSchema, location.string());
        if (change.wasInserted) separator = ManagedBlocks::appendedSeparator(working, change.content);
        working = change.content;
        run.ruleOwnership[key] = SkillAssetCopier::sha256(*desired);
        writesBlock = true;
        if (separator) run.ruleSeparators[key] = *separator;
        if (change.changed) summaries.push_back((change.wasInserted ? "追加受管块 " : "替换受管块 ") + id);
      }
    }

    // A file the program created stays its creation while it holds a block of the program's; once a removal
    // leaves it empty, it goes, and the project is as it was before.
    const bool created = !beforeHash || run.ownedCreatedRuleFiles.contains(file);
    if (created && writesBlock) run.createdRuleFiles.insert(file);
    if (working == original) continue;
    if (created && beforeHash && working.empty()) {
      run.changes.emplace_back("remove", file, beforeHash, std::nullopt, joined(summaries));
      continue;
    }
    // A new file in the plan's own staging folder, flushed with the plan's other staged items.
    const Path staged = run.stagingFolder / file;
    fileManager.createDirectories(staged.parent_path(), 0755, Durability::deferred);
    fileManager.writeNewFile(staged, working, 0644, Durability::deferred);
    run.changes.emplace_back(beforeHash ? "update" : "add", file, beforeHash, SkillAssetCopier::sha256(working),
                             joined(summaries));
  }
}

}  // namespace lumarc::ProjectRuleBlocks
