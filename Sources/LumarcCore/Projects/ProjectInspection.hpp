#pragma once

// A read-only look at one project folder: what the two hosts would load from it today. Writes and creates
// nothing; every call reads the disk afresh.
//
// For every entry of each host's project skill folder (".claude/skills", ".agents/skills"; both hosts are
// always examined, whatever the project selected) it reports who placed it and whether it still has the
// placed content:
//
//   entry                                       ownership   status     issue
//   link the ownership receipt does not list    existing    symlink    —
//   not a folder (a dangling link too)          either      unknown    "<path>：不是 Skill 目录。"
//   content or link hash fails                  either      unknown    "<path>：无法核对内容指纹（<error>）。"
//   listed in the receipt, hash equal           managed     matching   see below
//   listed in the receipt, hash differs         managed     drifted    see below
//   not listed, identified                      existing    matching   —
//   not listed, not identified                  existing    unknown    see below
//
// Identification: the one locked revision whose identifier ends in the folder name and has the folder's
// content, else every non-blocked catalog entry with that slug and content. One identifier is the entry's
// skillID; two or more put the name in ambiguousSlugs; none put it in driftedSlugs when the catalog (slug) or
// the lock (identifier) knows the name, else give "<path>：目录存在，但 catalog 和项目锁中没有来源。".
// Ownership evidence (the lock's revisions and the receipt) is used only when the lock store reports "valid".
//
// Other issues: "<skillsRoot>：父目录是软链，未扫描。" (a linked skill folder or parent, not walked),
// "<file>：文件是软链，不读取受管块。", "<file>：受管块无法解析（<error>）。". The lock store's own issue joins
// them when the status is "unlocked", "stale" or "corrupt".
//
// Throws: DeploymentError::projectNotFound (resolved path), ProjectLockError of deriving the manifest's
// targets, the ownership reader's errors (valid lock only), PlatformError of listing a skill folder.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

struct ProjectSkillObservation {
  std::string agent;         // host whose skill folder held the entry
  std::string relativePath;  // <skillsRoot>/<name>
  std::optional<std::string> skillID;  // only when exactly one candidate identified the folder
  std::string ownership;     // "managed" or "existing"
  std::string status;        // "matching", "drifted", "unknown" or "symlink"

  bool operator==(const ProjectSkillObservation&) const = default;
};

// Keys equal the field names; "skillID" left out when absent and read as absent when missing.
void to_json(Json& json, const ProjectSkillObservation& observation);
void from_json(const Json& json, ProjectSkillObservation& observation);

struct ProjectInspection {
  std::vector<std::string> observedSkillIDs;  // unique, ascending
  std::vector<std::string> ambiguousSlugs;    // one per ambiguous folder, ascending
  std::vector<std::string> driftedSlugs;      // unique, ascending
  std::optional<std::string> ruleBody;        // AGENTS.md's block, else the only block found
  std::map<std::string, std::string> ruleBodies;  // rule file -> body of its managed block
  std::string lockStatus;                     // the lock store's status
  std::vector<std::string> issues;            // ascending
  std::vector<ProjectSkillObservation> skillObservations;  // by relativePath

  bool operator==(const ProjectInspection&) const = default;
};

struct ProjectInspector {
  // Without an operations root the state root is the standard data root (~/.ombrel).
  static ProjectInspection inspect(const Path& projectURL, const CatalogDocument& catalog,
                                   const std::string& ruleBlockID, const std::optional<Path>& operationsRoot,
                                   const std::optional<Path>& versionsRoot, const FileManager& fileManager);
};

}  // namespace lumarc
