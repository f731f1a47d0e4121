#pragma once

// The skill half of a planning run (DeploymentRun.hpp).
//
// Placing one selected catalog entry (placeSelectedSkills):
//   - the working folder is the skill's current folder (skillSourceURLs, else repositoryRoot + path) when its
//     content hash is the catalog's; otherwise the revision is rebuilt into a scratch folder
//     <staging>/.lumarc-object-sources/<UUID> from the previous lock's file list (same id and hash) or from
//     the object store's manifest (none stored: SKILL_SOURCE_CHANGED when something is at the source path,
//     SKILL_SOURCE_MISSING otherwise);
//   - every file is stored in the object store; a result with another content hash is SkillAssetCopyError
//     "内容指纹不一致：预期 <catalog hash>，实际 <stored hash>"; the locked revision is recorded;
//   - per target, the folder's future hash is the content hash (copy method) or the link hash of the pinned
//     version folder (link method; prepared once per skill into the run's pending version folders, which
//     the planner names together after one sync; PLAN_INVALID without a versions root), and the
//     project's folder is checked, observed and decided against the owned hashes:
//
//     current digest   owned                         outcome
//     none             any                           owned by the plan; "add"
//     present          equal to the current digest   owned by the plan; "noop" when unchanged, else "update"
//     present          different                     SKILL_MANAGED_DRIFT
//     present          none, other content           SKILL_TARGET_CONFLICT
//     present          none, same content, adopt     owned by the plan; warning "：将接管同内容的现有目录；原目录先备份。";
//                                                    "noop" or "update"
//     present          none, same content            warning "：项目已有相同内容，保留原归属，取消选择不会删除。";
//                                                    no change, not owned
//   - for "add" and "update" the skill is staged at <staging>/<skillsRoot>/<slug>, as a link to the pinned
//     version folder or as a copy (PLAN_INVALID when the copy hashes differently); a folder that stays as it
//     is gets nothing staged;
//   - the scratch folder is removed afterwards (failures ignored).
//
// planDeselectedSkills, after all selected entries: folders an earlier plan recorded and that are no longer
// desired. The previous folder paths are <skillsRoot>/<last component of the locked id> for every previous
// target and locked skill, and every owned path that lies directly in a previous target's skillsRoot and whose
// owned hash a locked revision explains (its content hash, or the link hash of its pinned version folder), so
// a skill whose identifier does not end in its slug is found too. A previous path that is neither desired nor
// owned but holds something gets the warning "：缺少本机管理记录，保留已有内容，不自动删除。". An owned,
// undesired path: PLAN_INVALID unless it is a previous path; observed; nothing more when gone; "remove" when
// unchanged; SKILL_MANAGED_DRIFT when changed.

#include <cstddef>
#include <string>
#include <vector>

#include "LumarcCore/Projects/DeploymentRun.hpp"
#include "LumarcCore/Support/WorkerPool.hpp"

namespace lumarc::SkillPlacement {

// The skill's current folder: its entry in the planner's skillSourceURLs, else repositoryRoot + its path.
Path sourceOf(const DeploymentRun& run, const SkillEntry& entry);

// <skillsRoot>/<slug>, the key of owned hashes, changes and observations.
std::string skillFolderPath(const ProjectDeploymentTarget& target, const SkillEntry& entry);

// Places every selected entry, in manifest order, on the planner's threads. The entries go in
// rounds. What a round needs is read ahead on the threads (each source folder read once, its files kept for
// the object store, a folder past a few megabytes only hashed; the stored files it names, checked intact as
// storing them again would; the digest of every target folder that passes the target checks and is a plain
// folder); reading writes nothing and keeps its errors for the skill's turn. The skills are then placed one
// by one on the calling thread while the threads write what the previous round left (new stored files, new
// version folders, staged copies, from the bytes read) and read the next round. Writes go in the order the
// skills were placed, each skill's stored files first, and a failure is the one of the earliest write that
// failed, coming before the error of any skill placed after it: the plan and its errors are those of placing
// and writing each skill in its turn, whatever the number of threads.
void placeSelectedSkills(DeploymentRun& run);
// Makes the writes the skills placed since the last call left (DeploymentRun::pendingWrites) on the planner's
// threads, in the order described above.
void writePending(DeploymentRun& run);
void planDeselectedSkills(DeploymentRun& run);

}  // namespace lumarc::SkillPlacement
