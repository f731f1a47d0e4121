#include "LumarcCore/Transactions/ManagedBlocks.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Transactions/ManagedBlockReadBackError.hpp"
#include "LumarcCore/Transactions/ManagedBlocksReading.hpp"

namespace lumarc {
namespace {

constexpr std::string_view kBeginPrefix = "<!-- lumarc:begin id=";
constexpr std::string_view kEndPrefix = "<!-- lumarc:end id=";
constexpr std::string_view kMarkerSuffix = " -->";
constexpr std::string_view kSchemaSeparator = " schema=";

// The text between prefix and suffix of a trimmed line, when the line has both and they do not overlap.
std::optional<std::string_view> between(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size() + kMarkerSuffix.size()) return std::nullopt;
  if (!line.starts_with(prefix) || !line.ends_with(kMarkerSuffix)) return std::nullopt;
  return line.substr(prefix.size(), line.size() - prefix.size() - kMarkerSuffix.size());
}

std::optional<std::string> beginMarkerID(std::string_view trimmed) {
  const auto inner = between(trimmed, kBeginPrefix);
  if (!inner) return std::nullopt;
  const auto separator = inner->find(kSchemaSeparator);
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  return std::string(inner->substr(0, separator));
}

std::optional<std::string> endMarkerID(std::string_view trimmed) {
  const auto inner = between(trimmed, kEndPrefix);
  if (!inner || inner->empty()) return std::nullopt;
  return std::string(*inner);
}

std::string messageOf(ManagedBlockError::Case kind, const std::string& id, const std::string& actual) {
  using C = ManagedBlockError::Case;
  switch (kind) {
    case C::duplicateBegin: return "受管块 " + id + " 出现重复起始标记。";
    case C::duplicateEnd: return "受管块 " + id + " 出现重复结束标记。";
    case C::endWithoutBegin: return "受管块 " + id + " 出现没有起始标记的结束标记。";
    case C::mismatchedEnd: return "受管块结束标记不匹配：需要 " + id + "，实际是 " + actual + "。";
    case C::nestedBegin: return "受管块 " + id + " 出现嵌套起始标记。";
    case C::missingEnd: return "受管块 " + id + " 缺少结束标记。";
    case C::nestedMarkerInBody: return "受管块正文不能包含受管标记。";
  }
  return "受管块正文不能包含受管标记。";
}

// The message with the place of the damage before it, where one is known.
std::string placedMessage(ManagedBlockError::Case kind, const std::string& id, const std::string& actual,
                          std::size_t line, const std::string& file) {
  const std::string message = messageOf(kind, id, actual);
  if (line == 0) return file.empty() ? message : file + "：" + message;
  const std::string place = "第 " + std::to_string(line) + " 行";
  return (file.empty() ? place : file + " " + place) + "：" + message;
}

std::string codeOf(ManagedBlockError::Case kind) {
  using C = ManagedBlockError::Case;
  switch (kind) {
    case C::duplicateBegin:
    case C::duplicateEnd: return "MANAGED_BLOCK_DUPLICATE";
    case C::endWithoutBegin: return "MANAGED_BLOCK_UNBALANCED";
    case C::mismatchedEnd: return "MANAGED_BLOCK_MISMATCH";
    case C::nestedBegin:
    case C::nestedMarkerInBody: return "MANAGED_BLOCK_NESTED";
    case C::missingEnd: return "MANAGED_BLOCK_MISSING_END";
  }
  return "MANAGED_BLOCK_NESTED";
}

}  // namespace

// ---- error ----

ManagedBlockError::ManagedBlockError(Case kind, std::string id, std::string actual, std::size_t line,
                                     std::string file)
    : LumarcCodedError(codeOf(kind), placedMessage(kind, id, actual, line, file)),
      kind_(kind),
      id_(std::move(id)),
      actual_(std::move(actual)),
      line_(line),
      file_(std::move(file)) {}

ManagedBlockError ManagedBlockError::atLine(std::size_t line) const {
  return {kind_, id_, actual_, line, file_};
}
ManagedBlockError ManagedBlockError::inFile(std::string file) const {
  return {kind_, id_, actual_, line_, std::move(file)};
}

ManagedBlockError ManagedBlockError::duplicateBegin(std::string id) { return {Case::duplicateBegin, std::move(id)}; }
ManagedBlockError ManagedBlockError::duplicateEnd(std::string id) { return {Case::duplicateEnd, std::move(id)}; }
ManagedBlockError ManagedBlockError::endWithoutBegin(std::string id) {
  return {Case::endWithoutBegin, std::move(id)};
}
ManagedBlockError ManagedBlockError::mismatchedEnd(std::string expected, std::string actual) {
  return {Case::mismatchedEnd, std::move(expected), std::move(actual)};
}
ManagedBlockError ManagedBlockError::nestedBegin(std::string id) { return {Case::nestedBegin, std::move(id)}; }
ManagedBlockError ManagedBlockError::missingEnd(std::string id) { return {Case::missingEnd, std::move(id)}; }
ManagedBlockError ManagedBlockError::nestedMarkerInBody() { return {Case::nestedMarkerInBody, {}}; }

// ---- text ----

std::string ManagedBlocks::beginMarker(std::string_view id, int schema) {
  return std::string(kBeginPrefix) + std::string(id) + std::string(kSchemaSeparator) + std::to_string(schema) +
         std::string(kMarkerSuffix);
}

std::string ManagedBlocks::endMarker(std::string_view id) {
  return std::string(kEndPrefix) + std::string(id) + std::string(kMarkerSuffix);
}

std::vector<std::string> ManagedBlocks::splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const auto newline = text.find('\n', start);
    if (newline == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, newline - start));
    start = newline + 1;
  }
}

std::string ManagedBlocks::joinLines(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string joined;
  for (std::size_t index = from; index < to; ++index) {
    if (index > from) joined.push_back('\n');
    joined.append(lines[index]);
  }
  return joined;
}

namespace managedblocks {

bool isBlank(std::string_view line) { return text::trimWhitespaceAndNewlines(line).empty(); }

const ManagedBlocks::BlockRange* findBlock(const std::vector<ManagedBlocks::BlockRange>& blocks,
                                           std::string_view id) {
  for (const auto& block : blocks) {
    if (block.id == id) return &block;
  }
  return nullptr;
}

namespace {

// Where other text follows an end marker directly on its line: the line, and where that text begins.
struct Joint {
  std::size_t line = 0;
  std::size_t column = 0;
};

// The column after the end marker of block `id` when `line` holds it (indented or not) followed directly by
// other text.
std::optional<std::size_t> jointAfterEndMarker(std::string_view line, std::string_view id) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  const std::string marker = ManagedBlocks::endMarker(id);
  if (line.substr(start).substr(0, marker.size()) != marker) return std::nullopt;
  const std::size_t column = start + marker.size();
  if (isBlank(line.substr(column))) return std::nullopt;
  return column;
}

// The reading of read(); with `joint`, a joined end marker of the open block stops it there (`joint` set),
// without, such a line is ordinary text.
Reading readUntilJoint(const std::vector<std::string>& lines, std::optional<Joint>* joint) {
  Reading reading;
  std::set<std::string> completed;
  struct Open {
    std::string id;
    std::size_t begin = 0;
    bool topLevel = false;  // its begin marker is a block of the document itself
  };
  std::optional<Open> open;
  MarkdownCodeScanner markdown(lines);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    // Outside the blocks, Markdown code and the user's raw HTML are the user's text, marker-like lines
    // included (a user may show the format in the file itself). Inside a block, only its end marker counts.
    if (!open && markdown.isCode(index)) continue;
    // The open block's end marker with other text after it on its line: whatever that text is (one that ends
    // in "-->" too), it is not part of the marker's id.
    if (const std::optional<std::size_t> column = open ? jointAfterEndMarker(lines[index], open->id) : std::nullopt) {
      if (joint == nullptr) continue;
      *joint = Joint{index, *column};
      return reading;
    }
    const std::string trimmed = text::trimWhitespaceAndNewlines(lines[index]);
    const std::size_t line = index + 1;
    if (auto id = beginMarkerID(trimmed)) {
      if (open) throw ManagedBlockError::nestedBegin(*id).atLine(line);
      if (completed.contains(*id)) throw ManagedBlockError::duplicateBegin(*id).atLine(line);
      open.emplace(Open{std::move(*id), index, markdown.beginsTopLevelBlock(index)});
    } else if (auto endID = endMarkerID(trimmed)) {
      if (!open) throw ManagedBlockError::endWithoutBegin(*endID).atLine(line);
      if (*endID != open->id) throw ManagedBlockError::mismatchedEnd(open->id, *endID).atLine(line);
      completed.insert(open->id);
      reading.blocks.push_back(ManagedBlocks::BlockRange{std::move(open->id), open->begin, index});
      // A block that the document holds is the program's text, so the Markdown reading starts afresh after
      // it. One inside a list item is read as Markdown reads it: the rest of the item is still the item's.
      if (open->topLevel) markdown.reset(index + 1);
      open.reset();
    }
  }
  if (open) throw ManagedBlockError::missingEnd(open->id).atLine(open->begin + 1);
  reading.openBlock = markdown.openBlock();
  return reading;
}

}  // namespace

Reading read(const std::vector<std::string>& lines) { return readUntilJoint(lines, nullptr); }

// A block that ends the file ends without a line break, so a line appended to the file (`echo … >> AGENTS.md`)
// lands on the end marker's line. The marker still ends the block, and the text after it is a line of the
// user's: it is split off here, and its joint recorded so that byte offsets stay those of the text.
Reading readSeparating(std::vector<std::string>& lines) {
  std::vector<std::size_t> joints;
  while (true) {
    std::optional<Joint> joint;
    Reading reading;
    try {
      reading = readUntilJoint(lines, &joint);
    } catch (const ManagedBlockError& error) {
      // The damage's line as the file numbers it: a line split off an end marker above it is no line there.
      const auto split =
          std::count_if(joints.begin(), joints.end(), [&](std::size_t at) { return at + 1 < error.line(); });
      throw error.atLine(error.line() - static_cast<std::size_t>(split));
    }
    if (!joint) {
      reading.joints = std::move(joints);
      return reading;
    }
    std::string rest = lines[joint->line].substr(joint->column);
    lines[joint->line].resize(joint->column);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(joint->line) + 1, std::move(rest));
    joints.push_back(joint->line);
  }
}

ManagedBlockReadBackError unclosedBlock(std::string_view file, const MarkdownCodeScanner::OpenBlock& open) {
  if (open.html) {
    return ManagedBlockReadBackError::unclosedHtml(std::string(file), open.line + 1, open.opening, open.closing);
  }
  return ManagedBlockReadBackError::unclosedFence(std::string(file), open.line + 1, open.opening);
}

// A begin marker of `id` inside an HTML block the user's text opened above it - a `<!--` or `<!DOCTYPE` whose
// end the marker's own line holds, a `<div>` or `<span>` line right above it that only a blank line ends - is
// HTML, and its end marker below reads as one without a begin: the refusal names that HTML block instead.
void refuseBeginHiddenByHtml(const std::vector<std::string>& lines, std::string_view id, std::string_view file) {
  MarkdownCodeScanner markdown(lines);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (beginMarkerID(text::trimWhitespaceAndNewlines(lines[index])) != id) continue;
    const std::optional<MarkdownCodeScanner::OpenBlock> html = markdown.htmlBlockHolding(index);
    if (!html) continue;
    if (html->closing.empty()) throw ManagedBlockReadBackError::htmlUntilBlankLine(std::string(file), html->line + 1, html->opening);
    throw unclosedBlock(file, *html);
  }
}

Reading readSeparating(std::vector<std::string>& lines, std::string_view file) {
  try {
    return readSeparating(lines);
  } catch (const ManagedBlockError& error) {
    if (file.empty()) throw;
    if (error.kind() == ManagedBlockError::Case::endWithoutBegin)
      refuseBeginHiddenByHtml(lines, error.id(), file);
    throw error.inFile(std::string(file));
  }
}

// An earlier version appended its blocks after a code block the user left open, and a user may open an HTML
// block (`<pre>`, `<!--`) above the program's block; read as Markdown reads it, such a block is now the
// user's text. Writing a second copy, or reporting it absent (and giving up its ownership), would leave the
// old rules in the file for good: the user closes the code block or HTML block first.
void refuseBlockHiddenByOpenBlock(const std::vector<std::string>& lines, const Reading& reading,
                                  std::string_view id, std::string_view file) {
  if (!reading.openBlock) return;
  for (std::size_t index = reading.openBlock->line + 1; index < lines.size(); ++index) {
    if (beginMarkerID(text::trimWhitespaceAndNewlines(lines[index])) == id) {
      throw unclosedBlock(file, *reading.openBlock);
    }
  }
}

std::optional<MarkdownCodeScanner::OpenBlock> openBlockOf(std::string_view text) {
  const std::vector<std::string> lines = ManagedBlocks::splitLines(text);
  return MarkdownCodeScanner(lines).openBlock();
}

// A body must not leave a code block or HTML block open: whatever follows the block would be read as its
// text.
void refuseBodyLeavingBlockOpen(std::string_view body, std::string_view file) {
  if (openBlockOf(body)) throw ManagedBlockReadBackError::unreadable(std::string(file));
}

// A block written with "\r\n" line ends: its begin marker line and every line of its body end in "\r".
bool hasCarriageReturns(const std::vector<std::string>& lines, const ManagedBlocks::BlockRange& block) {
  for (std::size_t index = block.begin; index < block.end; ++index) {
    if (!lines[index].ends_with('\r')) return false;
  }
  return true;
}

std::string bodyOf(const std::vector<std::string>& lines, const ManagedBlocks::BlockRange& block) {
  if (!hasCarriageReturns(lines, block)) return ManagedBlocks::joinLines(lines, block.begin + 1, block.end);
  std::string body;
  for (std::size_t index = block.begin + 1; index < block.end; ++index) {
    if (index > block.begin + 1) body.push_back('\n');
    body.append(lines[index], 0, lines[index].size() - 1);
  }
  return body;
}

std::vector<ManagedBlocks::BlockText> textsOf(const std::vector<std::string>& lines,
                                              const std::vector<ManagedBlocks::BlockRange>& blocks) {
  std::vector<ManagedBlocks::BlockText> texts;
  for (const ManagedBlocks::BlockRange& block : blocks) texts.push_back({block.id, bodyOf(lines, block)});
  return texts;
}

// The marker lines and the body of a block; with `carriageReturns`, every line but the end marker ends in
// "\r" (a body line that has one already gets a second, so that the body reads back as it was given).
std::vector<std::string> blockLines(std::string_view id, std::string_view body, int schema,
                                    bool carriageReturns) {
  std::vector<std::string> lines;
  lines.push_back(ManagedBlocks::beginMarker(id, schema));
  for (auto& line : ManagedBlocks::splitLines(body)) lines.push_back(std::move(line));
  if (carriageReturns) {
    for (std::string& line : lines) line.push_back('\r');
  }
  lines.push_back(ManagedBlocks::endMarker(id));
  return lines;
}

// Whether `content` reads back as exactly the intended blocks, in order, and the one `placed` names (an
// index into `intended`, a line index of `content`) begins on that line.
bool readsBack(std::string_view content, const std::vector<ManagedBlocks::BlockText>& intended,
               std::optional<std::pair<std::size_t, std::size_t>> placed) {
  std::vector<std::string> lines = ManagedBlocks::splitLines(content);
  Reading reading;
  try {
    reading = readSeparating(lines);
  } catch (const ManagedBlockError&) {
    return false;
  }
  if (textsOf(lines, reading.blocks) != intended) return false;
  if (!placed) return true;
  // `placed` counts the lines of `content`: a line split off an end marker above the block is not one.
  const std::size_t begin = reading.blocks[placed->first].begin;
  const auto split = std::count_if(reading.joints.begin(), reading.joints.end(),
                                   [&](std::size_t joint) { return joint < begin; });
  return begin - static_cast<std::size_t>(split) == placed->second;
}

void requireReadBack(std::string_view content, const std::vector<ManagedBlocks::BlockText>& intended,
                     std::optional<std::pair<std::size_t, std::size_t>> placed, std::string_view file) {
  if (!readsBack(content, intended, placed)) throw ManagedBlockReadBackError::unreadable(std::string(file));
}

// "\r\n" when the text's first line ends so, else "\n".
std::string_view lineEndOf(std::string_view text) {
  const std::size_t newline = text.find('\n');
  return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

std::size_t lineCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// `original`, then a line break when it does not end with one, then the line that closes the code block or
// HTML block it leaves open (its fence, or "-->", "</pre>" …, so that the markers after it are live, and the
// user's text before reads as it did), then the block text; the result must read back as `intended`, whose
// last block is the appended one. A text that ends inside an HTML block that only a blank line ends (a
// `<details>` the user did not follow with one) gets that blank line before the block instead.
std::string appended(std::string_view original, const Reading& reading, std::string_view blockText,
                     const std::vector<ManagedBlocks::BlockText>& intended, std::string_view file) {
  const std::string_view lineEnd = lineEndOf(original);
  std::string separator = !original.empty() && original.back() != '\n' ? std::string(lineEnd) : std::string();
  if (reading.openBlock) separator += reading.openBlock->closing + std::string(lineEnd);
  const auto attempt = [&](std::string_view between) -> std::optional<std::string> {
    std::string content = std::string(original) + std::string(between);
    const std::size_t beginLine = lineCount(content) - 1;
    content += blockText;
    if (!readsBack(content, intended, std::pair{intended.size() - 1, beginLine})) return std::nullopt;
    return content;
  };
  if (std::optional<std::string> content = attempt(separator)) return std::move(*content);
  if (!reading.openBlock) {
    if (std::optional<std::string> content = attempt(separator + std::string(lineEnd))) return std::move(*content);
    throw ManagedBlockReadBackError::unreadable(std::string(file));
  }
  throw unclosedBlock(file, *reading.openBlock);
}

}  // namespace managedblocks

using namespace managedblocks;

std::vector<ManagedBlocks::BlockRange> ManagedBlocks::validatedBlocks(const std::vector<std::string>& lines) {
  return read(lines).blocks;
}

std::vector<ManagedBlocks::BlockText> ManagedBlocks::blockTexts(std::string_view text) {
  auto lines = splitLines(text);
  const Reading reading = readSeparating(lines);
  return textsOf(lines, reading.blocks);
}

std::vector<std::string> ManagedBlocks::splitReadableLines(std::string_view text) {
  auto lines = splitLines(text);
  readSeparating(lines);
  return lines;
}

std::optional<std::string> ManagedBlocks::extract(std::string_view original, std::string_view id, int /*schema*/) {
  auto lines = splitLines(original);
  const auto blocks = readSeparating(lines).blocks;
  const BlockRange* block = findBlock(blocks, id);
  if (block == nullptr) return std::nullopt;
  return bodyOf(lines, *block);
}

std::string ManagedBlocks::appendBlockText(std::string_view original, std::string_view blockText,
                                           const std::vector<BlockText>& intended, std::string_view file) {
  auto lines = splitLines(original);
  return appended(original, readSeparating(lines, file), blockText, intended, file);
}

void ManagedBlocks::requireClosedCode(std::string_view text, std::string_view name) {
  if (const std::optional<MarkdownCodeScanner::OpenBlock> open = openBlockOf(text)) throw unclosedBlock(name, *open);
}

void ManagedBlocks::requireBlockNotHidden(std::string_view text, std::string_view id, std::string_view file) {
  auto lines = splitLines(text);
  const Reading reading = readSeparating(lines, file);
  if (findBlock(reading.blocks, id) == nullptr) refuseBlockHiddenByOpenBlock(lines, reading, id, file);
}

void ManagedBlocks::requireReadsBack(std::string_view content, const std::vector<BlockText>& intended,
                                     std::string_view file) {
  requireReadBack(content, intended, std::nullopt, file);
}

ManagedBlockChange ManagedBlocks::upsert(std::string_view original, std::string_view id,
                                         std::string_view body, int schema, std::string_view file) {
  if (body.find("lumarc:begin") != std::string_view::npos || body.find("lumarc:end") != std::string_view::npos) {
    throw ManagedBlockError::nestedMarkerInBody();
  }
  refuseBodyLeavingBlockOpen(body, file);
  auto lines = splitLines(original);
  const Reading reading = readSeparating(lines, file);
  std::vector<BlockText> intended = textsOf(lines, reading.blocks);

  for (std::size_t position = 0; position < reading.blocks.size(); ++position) {
    const BlockRange& block = reading.blocks[position];
    if (block.id != id) continue;
    // The block keeps its line end: its own lines by its begin marker's, the line after it by its end
    // marker's (a file saved with Windows line ends stays so there).
    // A line the user appended onto the end marker gets the block's line end.
    const bool carriageReturns = lines[block.begin].ends_with('\r');
    std::vector<std::string> replacement = blockLines(id, body, schema, carriageReturns);
    const bool joined = std::find(reading.joints.begin(), reading.joints.end(), block.end) != reading.joints.end();
    if (lines[block.end].ends_with('\r') || (joined && carriageReturns)) replacement.back().push_back('\r');
    std::vector<std::string> edited(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(block.begin));
    edited.insert(edited.end(), replacement.begin(), replacement.end());
    edited.insert(edited.end(), lines.begin() + static_cast<std::ptrdiff_t>(block.end + 1), lines.end());
    std::string content = joinLines(edited, 0, edited.size());
    intended[position].body = std::string(body);
    requireReadBack(content, intended, std::pair{position, block.begin}, file);
    const bool changed = content != original;
    return ManagedBlockChange{std::move(content), changed, false};
  }

  refuseBlockHiddenByOpenBlock(lines, reading, id, file);
  const std::vector<std::string> block = blockLines(id, body, schema, lineEndOf(original) == "\r\n");
  intended.push_back({std::string(id), std::string(body)});
  std::string content = appended(original, reading, joinLines(block, 0, block.size()), intended, file);
  return ManagedBlockChange{std::move(content), true, true};
}

}  // namespace lumarc
