#include "LumarcCore/Transactions/ManagedBlocks.hpp"

#include <set>
#include <utility>

#include "LumarcCore/Support/Text.hpp"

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

// A line that opens or closes a fenced code block: at most three spaces, then a run of at least three
// backticks or tildes (an opening backtick run is followed by no other backtick).
struct Fence {
  char mark = '`';
  std::size_t length = 0;
  bool bare = false;  // nothing but white space after the run: the only form that closes a block
};

std::optional<Fence> fenceOf(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::size_t indent = 0;
  while (indent < line.size() && line[indent] == ' ') ++indent;
  if (indent > 3 || indent == line.size()) return std::nullopt;
  const char mark = line[indent];
  if (mark != '`' && mark != '~') return std::nullopt;
  std::size_t length = 0;
  while (indent + length < line.size() && line[indent + length] == mark) ++length;
  if (length < 3) return std::nullopt;
  const std::string_view rest = line.substr(indent + length);
  if (mark == '`' && rest.find('`') != std::string_view::npos) return std::nullopt;
  return Fence{mark, length, text::trimWhitespaceAndNewlines(rest).empty()};
}

// The index of the line that closes a fenced code block opened at `open`, if a later line does; a fence that
// never closes hides nothing.
std::optional<std::size_t> fenceEnd(const std::vector<std::string>& lines, std::size_t open) {
  const std::optional<Fence> opening = fenceOf(lines[open]);
  if (!opening) return std::nullopt;
  for (std::size_t index = open + 1; index < lines.size(); ++index) {
    const std::optional<Fence> closing = fenceOf(lines[index]);
    if (closing && closing->bare && closing->mark == opening->mark && closing->length >= opening->length) {
      return index;
    }
  }
  return std::nullopt;
}

bool isBlank(std::string_view line) { return text::trimWhitespaceAndNewlines(line).empty(); }

const ManagedBlocks::BlockRange* findBlock(const std::vector<ManagedBlocks::BlockRange>& blocks,
                                           std::string_view id) {
  for (const auto& block : blocks) {
    if (block.id == id) return &block;
  }
  return nullptr;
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

ManagedBlockError::ManagedBlockError(Case kind, std::string id, std::string actual)
    : LumarcCodedError(codeOf(kind), messageOf(kind, id, actual)),
      kind_(kind),
      id_(std::move(id)),
      actual_(std::move(actual)) {}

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

std::vector<ManagedBlocks::BlockRange> ManagedBlocks::validatedBlocks(const std::vector<std::string>& lines) {
  std::vector<BlockRange> blocks;
  std::set<std::string> completed;
  std::optional<std::pair<std::string, std::size_t>> open;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    // Outside the blocks, a fenced code block is the user's text, marker-like lines included (a user may show
    // the format in the file itself). Inside a block, only its end marker counts.
    if (!open) {
      if (const std::optional<std::size_t> fenceClose = fenceEnd(lines, index)) {
        index = *fenceClose;
        continue;
      }
    }
    const std::string trimmed = text::trimWhitespaceAndNewlines(lines[index]);
    if (auto id = beginMarkerID(trimmed)) {
      if (open) throw ManagedBlockError::nestedBegin(*id);
      if (completed.contains(*id)) throw ManagedBlockError::duplicateBegin(*id);
      open.emplace(std::move(*id), index);
    } else if (auto endID = endMarkerID(trimmed)) {
      if (!open) throw ManagedBlockError::endWithoutBegin(*endID);
      if (*endID != open->first) throw ManagedBlockError::mismatchedEnd(open->first, *endID);
      completed.insert(open->first);
      blocks.push_back(BlockRange{std::move(open->first), open->second, index});
      open.reset();
    }
  }
  if (open) throw ManagedBlockError::missingEnd(open->first);
  return blocks;
}

std::optional<std::string> ManagedBlocks::extract(std::string_view original, std::string_view id, int /*schema*/) {
  const auto lines = splitLines(original);
  const auto blocks = validatedBlocks(lines);
  const BlockRange* block = findBlock(blocks, id);
  if (block == nullptr) return std::nullopt;
  return joinLines(lines, block->begin + 1, block->end);
}

ManagedBlockChange ManagedBlocks::upsert(std::string_view original, std::string_view id, std::string_view body,
                                         int schema) {
  if (body.find("lumarc:begin") != std::string_view::npos || body.find("lumarc:end") != std::string_view::npos) {
    throw ManagedBlockError::nestedMarkerInBody();
  }
  std::vector<std::string> replacement;
  replacement.push_back(beginMarker(id, schema));
  for (auto& line : splitLines(body)) replacement.push_back(std::move(line));
  replacement.push_back(endMarker(id));

  auto lines = splitLines(original);
  const auto blocks = validatedBlocks(lines);
  if (const BlockRange* block = findBlock(blocks, id)) {
    // The line after the block keeps the line end it had (a file saved with Windows line ends stays so
    // there).
    if (lines[block->end].ends_with('\r')) replacement.back().push_back('\r');
    std::vector<std::string> edited(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(block->begin));
    edited.insert(edited.end(), replacement.begin(), replacement.end());
    edited.insert(edited.end(), lines.begin() + static_cast<std::ptrdiff_t>(block->end + 1), lines.end());
    std::string content = joinLines(edited, 0, edited.size());
    const bool changed = content != original;
    return ManagedBlockChange{std::move(content), changed, false};
  }

  std::string content(original);
  if (!content.empty() && content.back() != '\n') content.push_back('\n');
  content += joinLines(replacement, 0, replacement.size());
  return ManagedBlockChange{std::move(content), true, true};
}

ManagedBlockChange ManagedBlocks::remove(std::string_view original, std::string_view id, int /*schema*/) {
  auto lines = splitLines(original);
  const auto blocks = validatedBlocks(lines);
  const BlockRange* block = findBlock(blocks, id);
  if (block == nullptr) return ManagedBlockChange{std::string(original), false, false};

  std::size_t first = block->begin;
  std::size_t last = block->end;  // inclusive
  if (last + 1 < lines.size() && isBlank(lines[last + 1])) {
    ++last;
  } else if (first > 0 && isBlank(lines[first - 1])) {
    --first;
  }
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.begin() + static_cast<std::ptrdiff_t>(last + 1));
  std::string content = joinLines(lines, 0, lines.size());
  if (isBlank(content)) content.clear();
  const bool changed = content != original;
  return ManagedBlockChange{std::move(content), changed, false};
}

}  // namespace lumarc
