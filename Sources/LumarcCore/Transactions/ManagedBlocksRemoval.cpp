// Removing a block, and where a block lies in a text's bytes (ManagedBlocks.hpp).

#include <algorithm>
#include <utility>

#include "LumarcCore/Transactions/ManagedBlockReadBackError.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/Transactions/ManagedBlocksReading.hpp"
#include "LumarcCore/Transactions/MarkdownCodeScanner.hpp"

namespace lumarc {

using namespace managedblocks;

namespace {

constexpr std::string_view kBeginPrefix = "<!-- lumarc:begin id=";

// Whether `text` is one of the separators an append writes: a line break, then a line closing a fenced code
// block or an HTML block, or an empty line, each optional.
bool isSeparator(std::string_view text) {
  const auto lineEndAt = [&](std::size_t at) -> std::size_t {
    if (text.substr(at).starts_with("\r\n")) return 2;
    return text.substr(at).starts_with("\n") ? 1 : 0;
  };
  std::size_t at = lineEndAt(0);
  if (at == text.size()) return true;
  if (text[at] == '`' || text[at] == '~') {
    const std::size_t stop = text.find_first_not_of(text[at], at);
    if (stop == std::string_view::npos || stop - at < 3) return false;
    at = stop;
  } else {
    for (const std::string& closing : MarkdownCodeScanner::htmlBlockClosings()) {
      if (text.substr(at).starts_with(closing)) {
        at += closing.size();
        break;
      }
    }
  }
  const std::size_t end = lineEndAt(at);
  return end > 0 && at + end == text.size();
}

// In the bytes of the text the lines were read from: a line split from the end marker before it
// (readSeparating's `joints`) had no line break there.
ManagedBlocks::Region regionOf(const std::vector<std::string>& lines, const std::vector<std::size_t>& joints,
                               const ManagedBlocks::BlockRange& block) {
  ManagedBlocks::Region region;
  std::size_t offset = 0;
  for (std::size_t index = 0; index <= block.end; ++index) {
    if (index == block.begin) region.begin = offset;
    if (index == block.end) {
      // A carriage return before the line feed belongs to the line break, not to the block.
      region.end = offset + lines[index].size() - (lines[index].ends_with('\r') ? 1 : 0);
    }
    offset += lines[index].size();
    if (std::find(joints.begin(), joints.end(), index) == joints.end()) ++offset;
  }
  return region;
}

// The block's bytes out and, where they are still there, the bytes its append put before it: a block that
// ends the text, or that only the text's final line break follows, takes that line break along; so does a
// block that begins the text (nothing of the user's before it needs keeping apart from what follows).
std::string withoutBlock(std::string_view original, const ManagedBlocks::Region& region,
                         std::string_view separator) {
  std::string_view before = original.substr(0, region.begin);
  std::string_view after = original.substr(region.end);
  if (after == "\n" || after == "\r\n") after = {};
  if (before.ends_with(separator)) before.remove_suffix(separator.size());
  if (before.empty()) {
    if (after.starts_with("\r\n")) {
      after.remove_prefix(2);
    } else if (after.starts_with('\n')) {
      after.remove_prefix(1);
    }
  }
  return std::string(before) + std::string(after);
}

// The removal of a block whose append is not known: the block's lines and at most one blank line next to it
// (the one after, else the one before); at the end of the text, the line break before the block.
std::string withoutBlockLines(const std::vector<std::string>& lines, const ManagedBlocks::BlockRange& block,
                              const std::vector<ManagedBlocks::BlockText>& intended) {
  std::size_t first = block.begin;
  std::size_t last = block.end;  // inclusive
  if (last + 1 < lines.size() && isBlank(lines[last + 1])) {
    ++last;
  } else if (first > 0 && isBlank(lines[first - 1])) {
    --first;
  }
  std::vector<std::string> kept(lines);
  kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(first),
             kept.begin() + static_cast<std::ptrdiff_t>(last + 1));
  // At the end of the text, the line break before the block goes with it: the "\r" of a "\r\n" too.
  if (last + 1 == lines.size() && !kept.empty() && kept.back().ends_with('\r')) kept.back().pop_back();
  std::string content = ManagedBlocks::joinLines(kept, 0, kept.size());
  if (isBlank(content)) content.clear();
  if (readsBack(content, intended, std::nullopt)) return content;
  // The text before the block would run into the text after it (a paragraph taking in what was indented
  // code): an empty line in the block's place keeps them apart, as the block did.
  kept = lines;
  kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(block.begin) + 1,
             kept.begin() + static_cast<std::ptrdiff_t>(block.end) + 1);
  kept[block.begin] = lines[block.end].ends_with('\r') ? "\r" : "";
  return ManagedBlocks::joinLines(kept, 0, kept.size());
}

}  // namespace

std::optional<ManagedBlocks::Region> ManagedBlocks::region(std::string_view text, std::string_view id) {
  std::vector<std::string> lines = splitLines(text);
  const Reading reading = readSeparating(lines);
  const BlockRange* block = findBlock(reading.blocks, id);
  if (block == nullptr) return std::nullopt;
  return regionOf(lines, reading.joints, *block);
}

std::optional<std::string> ManagedBlocks::appendedSeparator(std::string_view original, std::string_view appended) {
  if (!appended.starts_with(original)) return std::nullopt;
  const std::size_t marker = appended.find(kBeginPrefix, original.size());
  if (marker == std::string_view::npos) return std::nullopt;
  std::string separator(appended.substr(original.size(), marker - original.size()));
  if (!isSeparator(separator)) return std::nullopt;
  return separator;
}

ManagedBlockChange ManagedBlocks::remove(std::string_view original, std::string_view id, int /*schema*/,
                                         std::string_view file, std::optional<std::string_view> separator) {
  auto lines = splitLines(original);
  const Reading reading = readSeparating(lines, file);
  const BlockRange* block = findBlock(reading.blocks, id);
  if (block == nullptr) {
    refuseBlockHiddenByOpenBlock(lines, reading, id, file);
    return ManagedBlockChange{std::string(original), false, false};
  }
  std::vector<BlockText> intended = textsOf(lines, reading.blocks);
  std::erase_if(intended, [&](const BlockText& text) { return text.id == id; });

  std::string content;
  if (separator && isSeparator(*separator)) {
    const Region region = regionOf(lines, reading.joints, *block);
    content = withoutBlock(original, region, *separator);
    // Without the fence the append closed the user's code block with, later blocks would read as code: the
    // fence stays then.
    if (!readsBack(content, intended, std::nullopt)) content = withoutBlock(original, region, {});
  } else {
    content = withoutBlockLines(lines, *block, intended);
  }
  requireReadBack(content, intended, std::nullopt, file);
  const bool changed = content != original;
  return ManagedBlockChange{std::move(content), changed, false};
}

}  // namespace lumarc
