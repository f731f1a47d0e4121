#include "LumarcCore/Transactions/MarkdownCodeScanner.hpp"

#include <cmark.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {
namespace {

// The first window read from a reading point; each further one is twice as long.
constexpr std::size_t kFirstWindowLines = 256;

struct NodeFree {
  void operator()(cmark_node* node) const noexcept { cmark_node_free(node); }
};
struct IterFree {
  void operator()(cmark_iter* iter) const noexcept { cmark_iter_free(iter); }
};
using Document = std::unique_ptr<cmark_node, NodeFree>;
using Iterator = std::unique_ptr<cmark_iter, IterFree>;

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

std::string_view withoutLineEnd(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The lines joined as the parser must see them: every carriage return but a line's last is read as a space,
// so that the parser ends lines where the caller does.
std::string parserText(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t index = from; index < to; ++index) {
    if (index > from) text.push_back('\n');
    const std::string& line = lines[index];
    const std::size_t start = text.size();
    text.append(line);
    const std::size_t last = line.empty() ? 0 : line.size() - 1;
    for (std::size_t at = 0; at < last; ++at) {
      if (text[start + at] == '\r') text[start + at] = ' ';
    }
  }
  return text;
}

std::size_t literalLines(const char* literal) {
  const std::string_view text = literal == nullptr ? std::string_view() : std::string_view(literal);
  std::size_t count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (!text.empty() && !text.ends_with('\n')) ++count;
  return count;
}

std::string_view firstLiteralLine(const char* literal) {
  const std::string_view text = literal == nullptr ? std::string_view() : std::string_view(literal);
  return withoutLineEnd(text.substr(0, text.find('\n')));
}

// A run of at least three backticks or tildes with nothing but white space after it.
std::optional<std::string> bareFence(std::string_view text) {
  if (text.empty() || (text.front() != '`' && text.front() != '~')) return std::nullopt;
  const std::size_t length = text.find_first_not_of(text.front());
  const std::string_view run = text.substr(0, length);
  if (run.size() < 3 || !isBlank(text.substr(run.size()))) return std::nullopt;
  return std::string(run);
}

struct CodeBlock {
  std::size_t first = 0;  // window line of its first line (the opening fence of a fenced block)
  std::size_t lines = 0;  // its content lines
  std::optional<std::string> fence;  // the opening run of a fenced block
  bool topLevel = false;
};

// The fence of a code block whose first line is `line` and that starts at byte `column`; none for indented
// code. The parser does not say which kind a block is: a block with an info string is fenced, and so is one
// whose first line is a bare fence that its content does not begin with (indented code begins with its
// first line).
std::optional<std::string> fenceOf(cmark_node* node, std::string_view line, std::size_t column) {
  const std::string_view from = column < line.size() ? withoutLineEnd(line.substr(column)) : std::string_view();
  const std::size_t length =
      from.empty() || (from.front() != '`' && from.front() != '~') ? 0 : from.find_first_not_of(from.front());
  const std::string run(from.substr(0, std::min(length, from.size())));
  if (run.size() < 3) return std::nullopt;
  const char* info = cmark_node_get_fence_info(node);
  if (info != nullptr && *info != '\0') return run;
  if (!bareFence(from)) return std::nullopt;
  if (firstLiteralLine(cmark_node_get_literal(node)) == from) return std::nullopt;
  return run;
}

}  // namespace

MarkdownCodeScanner::MarkdownCodeScanner(const std::vector<std::string>& lines) : lines_(lines) {
  std::uint64_t bytes = 0;
  for (const std::string& line : lines_) bytes += line.size() + 1;
  if (bytes > kTextByteLimit) throw PlatformError("parse Markdown", "", EFBIG);
}

void MarkdownCodeScanner::reset(std::size_t from) {
  from_ = from;
  readUntil_ = from;
  code_.clear();
  openFence_.reset();
}

bool MarkdownCodeScanner::isCode(std::size_t index) {
  if (index < from_ || index >= lines_.size()) return false;
  if (index >= readUntil_) {
    const std::size_t known = readUntil_ - from_;
    read(std::max({index + 1, from_ + kFirstWindowLines, from_ + 2 * known}));
  }
  return code_[index - from_];
}

std::optional<MarkdownCodeScanner::OpenFence> MarkdownCodeScanner::openFence() {
  if (readUntil_ < lines_.size()) read(lines_.size());
  return openFence_;
}

void MarkdownCodeScanner::read(std::size_t until) {
  const std::size_t to = std::min(until, lines_.size());
  const std::size_t count = to - from_;
  const std::string text = parserText(lines_, from_, to);
  const Document document(cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT));
  if (!document) throw std::bad_alloc();

  // Every line a block begins on, and the code and HTML blocks.
  std::vector<bool> starts(count + 1, false);
  std::vector<CodeBlock> codeBlocks;
  std::vector<std::pair<std::size_t, std::size_t>> htmlBlocks;  // first window line, line count
  const Iterator iterator(cmark_iter_new(document.get()));
  if (!iterator) throw std::bad_alloc();
  for (cmark_event_type event = cmark_iter_next(iterator.get()); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iterator.get())) {
    if (event != CMARK_EVENT_ENTER) continue;
    cmark_node* node = cmark_iter_get_node(iterator.get());
    const int startLine = cmark_node_get_start_line(node);
    if (node == document.get() || startLine < 1 || static_cast<std::size_t>(startLine) > count) continue;
    const std::size_t first = static_cast<std::size_t>(startLine) - 1;
    starts[first] = true;
    const cmark_node_type type = cmark_node_get_type(node);
    if (type == CMARK_NODE_CODE_BLOCK) {
      const int column = cmark_node_get_start_column(node);
      const std::size_t byte = column < 1 ? 0 : static_cast<std::size_t>(column) - 1;
      codeBlocks.push_back(CodeBlock{first, literalLines(cmark_node_get_literal(node)),
                                     fenceOf(node, lines_[from_ + first], byte),
                                     cmark_node_parent(node) == document.get()});
    } else if (type == CMARK_NODE_HTML_BLOCK) {
      htmlBlocks.emplace_back(first, literalLines(cmark_node_get_literal(node)));
    }
  }

  code_.assign(count, false);
  const auto mark = [&](std::size_t first, std::size_t end) {
    for (std::size_t line = first; line < std::min(end, count); ++line) code_[line] = true;
  };
  openFence_.reset();
  for (const CodeBlock& block : codeBlocks) {
    if (!block.fence) {
      mark(block.first, block.first + block.lines);
      continue;
    }
    mark(block.first, block.first + 1 + block.lines);
    // The line after the content closes the block when it is its closing fence: a line with text that no
    // other block begins on (the parser's end positions of fenced code are not to be relied on).
    const std::size_t after = block.first + 1 + block.lines;
    const bool closed = after < count && !starts[after] && !isBlank(lines_[from_ + after]);
    if (closed) {
      mark(after, after + 1);
    } else if (block.topLevel) {
      openFence_ = OpenFence{from_ + block.first, *block.fence};
    }
  }
  // The lines of an HTML block after its first: a marker line there is the user's raw HTML.
  for (const auto& [first, lines] : htmlBlocks) mark(first + 1, first + lines);
  readUntil_ = to;
}

}  // namespace lumarc
