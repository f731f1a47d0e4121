#include "LumarcCore/UserLevel/GlobalRuleEditing.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationError.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"

namespace lumarc::GlobalRuleEditing {

namespace {

struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last character
};

// The region of the "global-rules" block in `text`, or nothing when the text has no such block. The marker
// lines are the ones the block parser validated, so text that merely resembles a marker is never taken for one.
std::optional<Range> blockRange(std::string_view text) {
  const std::vector<std::string> lines = ManagedBlocks::splitLines(text);
  for (const ManagedBlocks::BlockRange& block : ManagedBlocks::validatedBlocks(lines)) {
    if (block.id != GlobalConfigurationManager::kRuleBlockID) continue;
    Range range;
    std::size_t offset = 0;
    for (std::size_t index = 0; index <= block.end; ++index) {
      if (index == block.begin) range.begin = offset;
      if (index == block.end) {
        // A carriage return before the line feed belongs to the line break, not to the block.
        range.end = offset + lines[index].size() - (lines[index].ends_with('\r') ? 1 : 0);
      }
      offset += lines[index].size() + 1;
    }
    return range;
  }
  return std::nullopt;
}

void requireUtf8(std::string_view text) {
  if (!text::isValidUtf8(text)) throw GlobalConfigurationError::corruptState();
}

}  // namespace

std::optional<std::string> restore(std::string_view current, std::string_view written,
                                   const std::optional<std::string>& original, std::string_view file) {
  if (current == written) return original;
  requireUtf8(current);
  requireUtf8(written);
  if (original) requireUtf8(*original);

  const auto id = GlobalConfigurationManager::kRuleBlockID;
  const auto schema = GlobalConfigurationManager::kRuleBlockSchema;
  if (ManagedBlocks::extract(current, id, schema) != ManagedBlocks::extract(written, id, schema)) {
    throw DeploymentError::managedRuleDrift(std::string(id));
  }

  std::string earlierBlock;
  std::optional<std::string> earlierBody;
  if (original) {
    if (const std::optional<Range> range = blockRange(*original)) {
      earlierBlock = original->substr(range->begin, range->end - range->begin);
      earlierBody = ManagedBlocks::extract(*original, id, schema);
    }
  }

  // The text written back must read back as the blocks of `current` with the earlier block in place of the
  // system's (or without it).
  std::vector<ManagedBlocks::BlockText> intended = ManagedBlocks::blockTexts(current);
  const auto own = std::find_if(intended.begin(), intended.end(),
                                [&](const ManagedBlocks::BlockText& block) { return block.id == id; });
  if (const std::optional<Range> range = blockRange(current)) {
    std::string result(current);
    result.replace(range->begin, range->end - range->begin, earlierBlock);
    if (earlierBody) {
      own->body = *earlierBody;
    } else {
      intended.erase(own);
    }
    ManagedBlocks::requireReadsBack(result, intended, file);
    return result;
  }
  if (!earlierBody) return std::string(current);
  intended.push_back({std::string(id), *earlierBody});
  return ManagedBlocks::appendBlockText(current, earlierBlock, intended, file);
}

}  // namespace lumarc::GlobalRuleEditing
