#pragma once

// The closing stage of a planning run (DeploymentRun.hpp): the new lock document and the project's two state
// files.
//
// buildLock: schema 1, the new manifest's digest, "sha256:path-content-executable:v1", "objects/sha256",
// "native-macos-1", the run's targets, the locked skills and fragments (sorted by identifier). Its
// managementRevision is the plan identifier when anything changes (a skill or rule change other than "noop",
// no or another previous manifest, no or another previous lock); otherwise the previous lock's value stays.
// The lock must validate against the new manifest (ProjectLockError otherwise).
//
// planStateFiles: "lumarc.json" (the manifest's file form) and then "lumarc.lock.json" (the lock's) in the
// lock store's state folder: checked against the state root (no links), compared by SHA-256 with what is
// there, and staged at <staging>/<name> as a "project-state" change ("add" or "update", summaries
// "写入固定 desired 状态" and "写入内容修订与文件清单") when they differ. Returns the SHA-256 of the lock's file
// form, which the plan's ownership receipt carries (the lock is encoded once).

#include <string>

#include "LumarcCore/Projects/DeploymentRun.hpp"
#include "LumarcCore/Records/ProjectLock.hpp"

namespace lumarc::ProjectStateFiles {

ProjectLockDocument buildLock(const DeploymentRun& run);
std::string planStateFiles(DeploymentRun& run, const ProjectLockDocument& lock);

}  // namespace lumarc::ProjectStateFiles
