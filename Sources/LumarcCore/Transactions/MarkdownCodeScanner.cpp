#include "LumarcCore/Transactions/MarkdownCodeScanner.hpp"

#include <algorithm>

namespace lumarc {
namespace {

constexpr std::size_t kTabStop = 4;
constexpr std::size_t kCodeIndent = 4;  // columns that make a line indented code
constexpr std::size_t kMaxListGap = 4;  // more spaces after a list marker start indented code in the item

// The line without its line end, every tab widened to the next tab stop, so that columns are characters.
std::string expanded(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::string result;
  result.reserve(line.size());
  for (const char character : line) {
    if (character == '\t') {
      result.append(kTabStop - result.size() % kTabStop, ' ');
    } else {
      result.push_back(character);
    }
  }
  return result;
}

std::size_t spacesAt(std::string_view text, std::size_t position) {
  std::size_t count = 0;
  while (position + count < text.size() && text[position + count] == ' ') ++count;
  return count;
}

bool blankFrom(std::string_view text, std::size_t position) {
  return position >= text.size() || position + spacesAt(text, position) == text.size();
}

std::size_t runAt(std::string_view text, std::size_t position, char mark) {
  std::size_t length = 0;
  while (position + length < text.size() && text[position + length] == mark) ++length;
  return length;
}

struct Fence {
  char mark = '`';
  std::size_t length = 0;
  bool bare = false;  // nothing but spaces after the run: the only form that closes a block
};

// A run of at least three backticks or tildes at `position`; after a backtick run, no other backtick.
std::optional<Fence> fenceAt(std::string_view text, std::size_t position) {
  if (position >= text.size() || (text[position] != '`' && text[position] != '~')) return std::nullopt;
  const char mark = text[position];
  const std::size_t length = runAt(text, position, mark);
  if (length < 3) return std::nullopt;
  const std::string_view rest = text.substr(position + length);
  if (mark == '`' && rest.find('`') != std::string_view::npos) return std::nullopt;
  return Fence{mark, length, blankFrom(rest, 0)};
}

// Three or more of one of "-", "*", "_", with nothing but spaces between and after them.
bool thematicBreakAt(std::string_view text, std::size_t position) {
  const char mark = text[position];
  if (mark != '-' && mark != '*' && mark != '_') return false;
  std::size_t count = 0;
  for (std::size_t index = position; index < text.size(); ++index) {
    if (text[index] == mark) {
      ++count;
    } else if (text[index] != ' ') {
      return false;
    }
  }
  return count >= 3;
}

// A run of "=" or "-" followed by nothing but spaces: under a paragraph line it makes that line a heading.
bool setextUnderlineAt(std::string_view text, std::size_t position) {
  const char mark = text[position];
  if (mark != '=' && mark != '-') return false;
  return blankFrom(text, position + runAt(text, position, mark));
}

bool atxHeadingAt(std::string_view text, std::size_t position) {
  const std::size_t length = runAt(text, position, '#');
  return length >= 1 && length <= 6 && (position + length == text.size() || text[position + length] == ' ');
}

struct ListMarker {
  std::size_t width = 0;
  bool interruptsParagraph = false;  // a bullet or "1." / "1)" with text after it
};

std::optional<ListMarker> listMarkerAt(std::string_view text, std::size_t position) {
  std::size_t width = 0;
  bool startsAtOne = true;
  const char first = text[position];
  if (first == '-' || first == '+' || first == '*') {
    width = 1;
  } else {
    std::size_t digits = 0;
    unsigned long number = 0;
    while (digits < 10 && position + digits < text.size() && text[position + digits] >= '0' &&
           text[position + digits] <= '9') {
      number = number * 10 + static_cast<unsigned long>(text[position + digits] - '0');
      ++digits;
    }
    if (digits == 0 || digits > 9 || position + digits >= text.size()) return std::nullopt;
    if (text[position + digits] != '.' && text[position + digits] != ')') return std::nullopt;
    width = digits + 1;
    startsAtOne = number == 1;
  }
  const std::size_t after = position + width;
  if (after < text.size() && text[after] != ' ') return std::nullopt;
  return ListMarker{width, startsAtOne && !blankFrom(text, after)};
}

// Whether a line whose text starts at `position` (after its indentation) begins a block even under an open
// paragraph; otherwise it continues the paragraph.
bool interruptsParagraph(std::string_view text, std::size_t position) {
  if (text[position] == '>' || fenceAt(text, position) || thematicBreakAt(text, position) ||
      atxHeadingAt(text, position)) {
    return true;
  }
  const std::optional<ListMarker> marker = listMarkerAt(text, position);
  return marker && marker->interruptsParagraph;
}

}  // namespace

void MarkdownCodeScanner::reset() {
  containers_.clear();
  leaf_ = Leaf::none;
}

std::optional<MarkdownCodeScanner::OpenFence> MarkdownCodeScanner::openFence() const {
  if (leaf_ != Leaf::fenced || !containers_.empty()) return std::nullopt;
  return OpenFence{fenceLine_, std::string(fenceLength_, fenceMark_)};
}

bool MarkdownCodeScanner::isCode(std::string_view line, std::size_t index) {
  const std::string text = expanded(line);
  std::size_t position = 0;
  std::size_t matched = 0;
  for (; matched < containers_.size(); ++matched) {
    const std::size_t spaces = spacesAt(text, position);
    if (containers_[matched].quote) {
      if (spaces > 3 || position + spaces >= text.size() || text[position + spaces] != '>') break;
      position += spaces + 1;
      if (position < text.size() && text[position] == ' ') ++position;
    } else if (position + spaces < text.size()) {
      // A blank line stays in a list item; a line with text stays when it is indented as far as the item's.
      if (spaces < containers_[matched].width) break;
      position += containers_[matched].width;
    }
  }

  if (matched < containers_.size()) {
    // A paragraph may go on in a line that does not continue its containers ("lazily"); code never does.
    const std::size_t spaces = spacesAt(text, position);
    const bool lazy = leaf_ == Leaf::paragraph && position + spaces < text.size() &&
                      (spaces >= kCodeIndent || !interruptsParagraph(text, position + spaces));
    if (lazy) return false;
    containers_.resize(matched);
    leaf_ = Leaf::none;
  }

  if (leaf_ == Leaf::fenced) {
    const std::size_t spaces = spacesAt(text, position);
    if (spaces <= 3) {
      const std::optional<Fence> closing = fenceAt(text, position + spaces);
      if (closing && closing->bare && closing->mark == fenceMark_ && closing->length >= fenceLength_) {
        leaf_ = Leaf::none;
      }
    }
    return true;
  }
  if (leaf_ == Leaf::indented) {
    if (blankFrom(text, position) || spacesAt(text, position) >= kCodeIndent) return true;
    leaf_ = Leaf::none;
  }
  return startBlocks(text, position, index);
}

bool MarkdownCodeScanner::startBlocks(std::string_view text, std::size_t position, std::size_t index) {
  while (true) {
    const std::size_t spaces = spacesAt(text, position);
    if (position + spaces >= text.size()) {
      if (leaf_ == Leaf::paragraph) leaf_ = Leaf::none;
      return false;
    }
    if (spaces >= kCodeIndent) {
      if (leaf_ == Leaf::paragraph) return false;  // indented code cannot interrupt a paragraph
      leaf_ = Leaf::indented;
      return true;
    }
    const std::size_t at = position + spaces;
    if (text[at] == '>') {
      containers_.push_back(Container{true, 0});
      leaf_ = Leaf::none;
      position = at + 1;
      if (position < text.size() && text[position] == ' ') ++position;
      continue;
    }
    if (const std::optional<Fence> fence = fenceAt(text, at)) {
      leaf_ = Leaf::fenced;
      fenceMark_ = fence->mark;
      fenceLength_ = fence->length;
      fenceLine_ = index;
      return true;
    }
    if (leaf_ == Leaf::paragraph && setextUnderlineAt(text, at)) {
      leaf_ = Leaf::none;
      return false;
    }
    if (thematicBreakAt(text, at)) {
      leaf_ = Leaf::none;
      return false;
    }
    if (const std::optional<ListMarker> marker = listMarkerAt(text, at)) {
      if (leaf_ != Leaf::paragraph || marker->interruptsParagraph) {
        const std::size_t after = at + marker->width;
        std::size_t gap = spacesAt(text, after);
        if (blankFrom(text, after) || gap > kMaxListGap) gap = 1;
        containers_.push_back(Container{false, spaces + marker->width + gap});
        leaf_ = Leaf::none;
        position = std::min(after + gap, text.size());
        continue;  // the item's first line may itself open code or a quote
      }
    }
    if (atxHeadingAt(text, at)) {
      leaf_ = Leaf::none;
      return false;
    }
    leaf_ = Leaf::paragraph;
    return false;
  }
}

}  // namespace lumarc
