#pragma once

// The working state of one planning run of DeploymentPlanner, shared by its stages (Deployment.cpp,
// SkillPlacement, ProjectRuleBlocks, ProjectStateFiles). Not a stored record: it lives for one makePlan call.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/Projects/CollectedBytes.hpp"
#include "LumarcCore/Projects/Deployment.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"
#include "LumarcCore/Transactions/ManagedSkillLink.hpp"
#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Projects/ProjectPathSafety.hpp"
#include "LumarcCore/Library/SkillObjectStore.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

// What the planning of one selected skill reads, taken ahead of it on a worker pool (SkillPlacement.hpp).
struct PreparedSkill {
  // The source folder read once, when it could be read within the bound on what is held in memory; else its
  // content hash alone, or neither when it cannot be analysed.
  std::optional<SkillAssetCollection> collection;
  CollectedBytes::Share collectedBytes;  // what the collection counts against the run's capacity
  std::optional<std::string> contentHash;
  // The collection's files already stored and found intact, or the error checking them threw.
  std::set<std::string> intactObjects;
  // Those found not stored at all: storing them does not look for them again.
  std::set<std::string> absentObjects;
  std::exception_ptr objectError;
  // Link method: the pinned version folder of the catalog's content hash exists and was found intact.
  bool intactVersion = false;
  // Per target of the run: the digest of what lies at the skill's folder there, or the error taking it
  // threw; neither where it was left for the skill's turn (a link, or a target that failed its checks).
  struct TargetDigest {
    std::optional<std::string> digest;
    std::exception_ptr error;
  };
  std::vector<std::optional<TargetDigest>> targetDigests;
};

struct DeploymentRun {
  DeploymentRun(const DeploymentPlanner& planner, const DeploymentRequest& request, ProjectPathSafety safety,
                Path projectRoot, Path stateRoot)
      : planner(planner),
        request(request),
        safety(std::move(safety)),
        projectRoot(std::move(projectRoot)),
        stateRoot(std::move(stateRoot)),
        lockStore(this->projectRoot, this->stateRoot, planner.fileManager) {}

  const FileManager& fileManager() const noexcept { return planner.fileManager; }

  const DeploymentPlanner& planner;
  const DeploymentRequest& request;
  ProjectPathSafety safety;

  Path projectRoot;  // canonical
  Path stateRoot;    // as derived from the planner's roots (links not resolved)
  ProjectLockStore lockStore;

  std::optional<ProjectManifest> previousManifest;
  std::optional<ProjectLockDocument> previousLock;
  std::map<std::string, std::string> ownedSkillHashes;  // from the ownership receipt
  std::map<std::string, std::string> ownedRuleHashes;
  std::map<std::string, std::string> ownedRuleSeparators;
  std::set<std::string> ownedCreatedRuleFiles;

  ProjectManifest manifest;
  std::vector<ProjectDeploymentTarget> targets;

  Uuid planID;
  Path stagingFolder;

  // The bytes of skill folders held in memory at once (CollectedBytes.hpp): room for a few skills at the
  // largest size read whole (SkillPlacement) and for many small ones, whatever the number of threads.
  std::shared_ptr<CollectedBytes> collectedBytes = std::make_shared<CollectedBytes>(std::int64_t{32} << 20);

  std::vector<SkillEntry> selectedEntries;                     // manifest order
  std::vector<std::pair<std::string, std::string>> fragments;  // (identifier, text), manifest order
  std::optional<SkillObjectStore> objectStore;
  // The skills' new stored files, named together once every selected skill is stored (destroyed before the
  // store).
  std::optional<SkillObjectStore::Batch> storedSkills;
  // What the skills placed since the last writePending (SkillPlacement.hpp) still have to write: their new
  // stored files, reserved in storedSkills, their new version folders, pending in pendingVersions, and their
  // staged copies, in the order the skills were placed; and the collected folders those writes read, kept
  // here until then.
  struct PendingWrites {
    std::vector<std::unique_ptr<const SkillAssetCollection>> collections;
    std::vector<CollectedBytes::Share> collectedBytes;  // the collections' shares, given back with them
    std::vector<std::function<void()>> writes;
  } pendingWrites;
  // New pinned version folders of the link method, named together once every selected skill is placed.
  ManagedSkillLink::PendingVersions pendingVersions;

  std::vector<PlannedChange> changes;
  std::vector<PlannedObservation> observations;
  std::vector<std::string> warnings;
  std::map<std::string, std::string> skillOwnership;  // skill folder path -> hash after apply
  std::map<std::string, std::string> ruleOwnership;   // "<rule file>#<block id>" -> SHA-256 of the block body
  // "<rule file>#<block id>" -> what the block's append wrote before it (ProjectOwnershipReceipt)
  std::map<std::string, std::string> ruleSeparators;
  // Rule files the program created that hold a block of its own after the apply (ProjectOwnershipReceipt).
  std::set<std::string> createdRuleFiles;
  std::vector<LockedSkillRevision> lockedSkills;
  std::vector<LockedInstructionRevision> lockedFragments;
  std::int64_t objectCount = 0;
  std::int64_t byteCount = 0;
};

}  // namespace lumarc
