#pragma once

// The checks apply makes of a stored plan before anything is written. Each only reads.
//
//   allowedStagingFolder   the plan's staging folder with ".." and every symbolic link resolved, which must be
//                          <data root>/staging or lie below it (resolved the same way): a textual check alone
//                          would let a link inside staging send the executor's reads anywhere. Throws
//                          LumarcServiceError::invalidStagingPath carrying the standardised staging path.
//   requireManagementData  a project plan carries its ownership receipt, its observations (an empty list
//                          counts), "projectStateStorage" = "application-v1", and writes the manifest and
//                          lock only as "project-state" files. Throws DeploymentPlanStoreError::invalidState.
//   verifyPlannedObjects   the lock the plan installs (the staged lumarc.lock.json, else the project's
//                          current one) names objects the object store holds intact. Throws
//                          ProjectLockError::corruptLock(chosen file) for a lock that is missing, unreadable or
//                          undecodable, and the object store's errors unchanged.

#include <string>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"

namespace lumarc {

Path allowedStagingFolder(const std::string& stagingPath, const Path& dataRoot);
void requireManagementData(const DeploymentPlan& plan);
void verifyPlannedObjects(const DeploymentPlan& plan, const Path& stagingFolder, const Path& dataRoot);

}  // namespace lumarc
