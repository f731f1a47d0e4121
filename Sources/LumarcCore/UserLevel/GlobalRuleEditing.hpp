#pragma once

// The rules text to write back when the system gives up the "global-rules" block of a host's rules file (a
// restore) or takes back the operation that wrote it (an undo), so that everything the user wrote outside the
// block since then stays.
//
// restore(current, written, original):
//   - `current` exactly as the system wrote it (`written`): the result is `original` (absent: remove the file);
//   - otherwise a block that a fenced code block the user left open above it hides is refused
//     (ManagedBlockReadBackError naming `file`, the fence's line and the fence), and the block of `current` must
//     still be the block of `written` (both absent, or equal bodies), else RULE_MANAGED_DRIFT with
//     "global-rules": the block itself was edited. The block region of `current` is then replaced by the block
//     region of `original`, or that region is appended when `current` has no block (as ManagedBlocks::upsert
//     appends: after the file's line break, and after a line closing a fenced code block `current` leaves
//     open). When `original` had no block, the block is removed with what its append wrote before it (taken
//     from `written` and `original`: ManagedBlocks::remove with the separator), so that the user's text comes
//     back as it was with the edits made since. The text outside the block is otherwise kept byte for byte.
//     The result must read back as the blocks of `current` with the earlier block in place of the system's,
//     else ManagedBlockReadBackError naming `file`.
// The block region is ManagedBlocks::region: from the start of the begin marker's line (indentation included)
// to the end of the end marker's line, never including the line break after it (nor its carriage return).
// Errors: GlobalConfigurationError::corruptState for text that is not UTF-8,
// DeploymentError::managedRuleDrift, ManagedBlockError for damaged markers, ManagedBlockReadBackError. Pure; no
// state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumarc::GlobalRuleEditing {

// The largest host rules file (AGENTS.md, CLAUDE.md) the user level reads (8 MiB). One that is larger, or is
// not a regular file, is refused with PlatformError (EFBIG, EINVAL) instead of being read whole.
inline constexpr std::uint64_t kRulesFileByteLimit = 8u << 20;

std::optional<std::string> restore(std::string_view current, std::string_view written,
                                   const std::optional<std::string>& original, std::string_view file = {});

}  // namespace lumarc::GlobalRuleEditing
