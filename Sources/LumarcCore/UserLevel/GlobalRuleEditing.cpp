#include "LumarcCore/UserLevel/GlobalRuleEditing.hpp"

#include <utility>
#include <vector>

#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationError.hpp"
#include "LumarcCore/UserLevel/GlobalConfigurationManager.hpp"

namespace lumarc::GlobalRuleEditing {

namespace {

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
  ManagedBlocks::requireBlockNotHidden(current, id, file);
  if (ManagedBlocks::extract(current, id, schema) != ManagedBlocks::extract(written, id, schema)) {
    throw DeploymentError::managedRuleDrift(std::string(id));
  }

  std::string earlierBlock;
  std::optional<std::string> earlierBody;
  if (original) {
    if (const std::optional<ManagedBlocks::Region> region = ManagedBlocks::region(*original, id)) {
      earlierBlock = original->substr(region->begin, region->end - region->begin);
      earlierBody = ManagedBlocks::extract(*original, id, schema);
    }
  }

  const std::optional<ManagedBlocks::Region> region = ManagedBlocks::region(current, id);
  if (region && !earlierBody) {
    // The block the system appended goes with what its append wrote before it (the user's text is then as
    // it was, the edits made since included).
    const std::optional<std::string> separator =
        ManagedBlocks::appendedSeparator(original.value_or(std::string()), written);
    return ManagedBlocks::remove(current, id, schema, file, separator.value_or(std::string())).content;
  }
  // The text written back must read back as the blocks of `current` with the earlier block in place of the
  // system's.
  std::vector<ManagedBlocks::BlockText> intended = ManagedBlocks::blockTexts(current);
  if (region) {
    std::string result(current);
    // A line the user appended onto the block's end marker gets its own line again.
    const bool joined = region->end < current.size() && current[region->end] != '\n' && current[region->end] != '\r';
    const std::string lineBreak = earlierBlock.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    result.replace(region->begin, region->end - region->begin, joined ? earlierBlock + lineBreak : earlierBlock);
    for (ManagedBlocks::BlockText& block : intended) {
      if (block.id == id) block.body = *earlierBody;
    }
    ManagedBlocks::requireReadsBack(result, intended, file);
    return result;
  }
  if (!earlierBody) return std::string(current);
  intended.push_back({std::string(id), *earlierBody});
  return ManagedBlocks::appendBlockText(current, earlierBlock, intended, file);
}

}  // namespace lumarc::GlobalRuleEditing
