#pragma once

// The rule half of a planning run (DeploymentRun.hpp).
//
// planFragments: each selected rule fragment's text is stored in the object store (the object count grows
// only for a new object, the byte count always) and recorded for the lock ("templates/agents/<id>.md", its
// SHA-256 and length).
//
// planRuleFiles: every rule file of a selected host and of a host the previous lock names ("AGENTS.md",
// "CLAUDE.md", ascending) is checked (no links), observed (SHA-256 of its text, none when absent) and each
// managed block in it that the run or the previous lock names is decided:
//
//   existing block   owned hash (file#id)      outcome
//   absent           any                       apply the desired body
//   present          equal to its SHA-256      apply the desired body
//   present          different                 RULE_MANAGED_DRIFT (file)
//   present          none; desired none/equal  warning "<file>：已有同标记规则保留原归属，取消选择不会删除。"
//   present          none; desired different   RULE_TARGET_CONFLICT (file)
//
// Applying removes the block without a desired body (the rule body of the selected fragments, for the
// current host's block, when not empty) and inserts or replaces it with one; a desired body enters the rule
// ownership, and what an append wrote before the block (kept from the ownership record while the block is
// replaced) enters the rule separators, so that a later removal takes exactly that away again. A file whose text changed is staged at <staging>/<file> with one summary line per block edit
// ("追加受管块 ", "替换受管块 ", "移除受管块 " + id); "add" when it did not exist, else "update". A file the
// program created (it was absent, or the ownership record names it so) enters the created rule files while it
// holds a block of the program's; when a removal leaves it empty, its change is "remove" instead, with nothing
// staged.
//
// A rule file that is not valid UTF-8 fails with RulesFileEncodingError naming it, one that is not a regular file (a
// FIFO, a device) with PlatformError (EINVAL), one larger than kRulesFileByteLimit with PlatformError (EFBIG);
// ManagedBlockError of damaged markers or of a fragment text holding a marker passes through; a fragment that
// leaves a fenced code block open fails with ManagedBlockReadBackError naming the fragment's identifier, the
// fence's line in the fragment and the fence.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/Projects/DeploymentRun.hpp"

namespace lumarc::ProjectRuleBlocks {

// The largest rule file read (8 MiB): rules are meant for a model's context, and a larger file is refused
// rather than read whole.
inline constexpr std::uint64_t kRulesFileByteLimit = 8u << 20;

// The fragment texts in the given order joined with "\n\n", white space and line breaks trimmed at both ends.
std::string ruleBody(const std::vector<std::pair<std::string, std::string>>& fragments);

void planFragments(DeploymentRun& run);
void planRuleFiles(DeploymentRun& run);

}  // namespace lumarc::ProjectRuleBlocks
