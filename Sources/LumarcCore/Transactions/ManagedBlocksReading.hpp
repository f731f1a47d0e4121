#pragma once

// The reading shared by the managed-block edits (ManagedBlocks.cpp, ManagedBlocksRemoval.cpp); not for other
// components, which use ManagedBlocks.hpp.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LumarcCore/Transactions/ManagedBlocks.hpp"
#include "LumarcCore/Transactions/MarkdownCodeScanner.hpp"

namespace lumarc::managedblocks {

// The blocks of a text and the code block or HTML block the user left open at its end, if any.
struct Reading {
  std::vector<ManagedBlocks::BlockRange> blocks;
  std::optional<MarkdownCodeScanner::OpenBlock> openBlock;
  // readSeparating: the lines (in order) whose end marker was followed directly by the next line's text.
  std::vector<std::size_t> joints;
};

// Every block of the lines, validated; throws ManagedBlockError for damaged markers. An end marker that other
// text follows on its line is ordinary text here.
Reading read(const std::vector<std::string>& lines);
// read(), after splitting every end marker of an open block that other text follows directly on its line
// into the marker's line and a line of that text (ManagedBlocks.hpp); `joints` names where.
Reading readSeparating(std::vector<std::string>& lines);
// readSeparating(), and where an end marker has no begin because its begin marker stands inside an HTML block
// the user opened above it, ManagedBlockReadBackError naming `file` and that HTML block (when `file` is given).
Reading readSeparating(std::vector<std::string>& lines, std::string_view file);

bool isBlank(std::string_view line);
const ManagedBlocks::BlockRange* findBlock(const std::vector<ManagedBlocks::BlockRange>& blocks,
                                           std::string_view id);
std::vector<ManagedBlocks::BlockText> textsOf(const std::vector<std::string>& lines,
                                              const std::vector<ManagedBlocks::BlockRange>& blocks);

// The refusal that names `file` and the block the user left open: its line, its fence or HTML start.
ManagedBlockReadBackError unclosedBlock(std::string_view file, const MarkdownCodeScanner::OpenBlock& open);

// A begin marker of `id` after the code block or HTML block the text leaves open: unclosedBlock.
void refuseBlockHiddenByOpenBlock(const std::vector<std::string>& lines, const Reading& reading,
                                  std::string_view id, std::string_view file);

// Whether `content` reads back as exactly the intended blocks, in order, and the one `placed` names (an index
// into `intended`, a line index of `content`) begins on that line; requireReadBack throws
// ManagedBlockReadBackError::unreadable(file) where it does not.
bool readsBack(std::string_view content, const std::vector<ManagedBlocks::BlockText>& intended,
               std::optional<std::pair<std::size_t, std::size_t>> placed);
void requireReadBack(std::string_view content, const std::vector<ManagedBlocks::BlockText>& intended,
                     std::optional<std::pair<std::size_t, std::size_t>> placed, std::string_view file);

}  // namespace lumarc::managedblocks
