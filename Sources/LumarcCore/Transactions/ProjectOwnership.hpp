#pragma once

// Two small values that travel inside change plans and file-transaction journals.
//
// PlannedObservation: the state in which a planner found one path while it built a plan (the path, the root it
// is relative to when that is not the plan's own root, and the content hash found there, absent when nothing
// was there). Observations take part in the plan digest, so a plan whose ground moved can be refused.
//
// ProjectOwnershipReceipt: which files of a project the system itself wrote and so owns: the SHA-256 of the
// project's lock file and, per deployed skill folder and per rule file, the hash the system left there. A
// project plan carries the receipt of the state it leaves behind; the journal keeps it; the ownership reader
// later returns the receipt that applied journals prove for the lock in force.
//
// Both are immutable after construction. Equality covers every field, absent optionals included: an absent
// `ruleHashes` differs from an empty one, and an absent scope differs from every present one.
//
// JSON: objects keyed by the field names; absent optionals are left out (never null). Decoding requires
// "relativePath", "lockHash" and "skillHashes" and throws JsonDecodeError when one is missing or mistyped;
// "scope", "contentHash", "ruleHashes", "ruleSeparators" and "createdRuleFiles" read as absent when missing or null; unknown keys
// are ignored.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

struct PlannedObservation {
  // The root the path is relative to ("project-state"); absent means the plan's own root.
  std::optional<std::string> scope;
  // Path relative to that root, "/"-separated.
  std::string relativePath;
  // What was found there when the plan was built; absent when nothing existed.
  std::optional<std::string> contentHash;

  PlannedObservation() = default;
  // Path, hash, scope: the order callers name them in, although the scope is declared first.
  PlannedObservation(std::string relativePath, std::optional<std::string> contentHash,
                     std::optional<std::string> scope = std::nullopt)
      : scope(std::move(scope)), relativePath(std::move(relativePath)), contentHash(std::move(contentHash)) {}

  bool operator==(const PlannedObservation&) const = default;
};

struct ProjectOwnershipReceipt {
  // Lower-case hexadecimal SHA-256 of the exact bytes of the lock file this receipt belongs to.
  std::string lockHash;
  // Project-relative path of every owned skill folder or managed skill link -> the hash it is recognised by.
  std::map<std::string, std::string> skillHashes;
  // Project-relative path of every rule file whose managed block is owned -> the hash recorded for it.
  std::optional<std::map<std::string, std::string>> ruleHashes;
  // "<path>#<block id>" of every owned block the program appended -> what the append wrote between the user's
  // text and the block (ManagedBlocks::appendedSeparator), so that removing the block gives the user's bytes
  // back (the block's text alone cannot tell whether the user's text ended with a line break). Absent in
  // older records: removal then falls back to its reading of the text.
  std::optional<std::map<std::string, std::string>> ruleSeparators = std::nullopt;
  // Project-relative paths of the rule files the program created (nothing was there before its block) while
  // they hold a block of its own, sorted: a removal that leaves such a file empty deletes it, so that the
  // project is as it was. Absent in older records and where there are none: such a file is then kept.
  std::optional<std::vector<std::string>> createdRuleFiles = std::nullopt;

  bool operator==(const ProjectOwnershipReceipt&) const = default;
};

void to_json(Json& json, const PlannedObservation& observation);
void from_json(const Json& json, PlannedObservation& observation);
void to_json(Json& json, const ProjectOwnershipReceipt& receipt);
void from_json(const Json& json, ProjectOwnershipReceipt& receipt);

}  // namespace lumarc
