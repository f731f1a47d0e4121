#include "LumarcCore/Transactions/MarkdownCodeScanner.hpp"

#include <cmark.h>

#include <algorithm>
#include <cctype>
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

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t index = 0; index < prefix.size(); ++index) {
    if (std::tolower(static_cast<unsigned char>(text[index])) != prefix[index]) return false;
  }
  return true;
}

bool containsIgnoringCase(std::string_view text, std::string_view piece) {
  for (std::size_t at = 0; at + piece.size() <= text.size(); ++at) {
    if (startsWithIgnoringCase(text.substr(at), piece)) return true;
  }
  return false;
}

// The tags of an HTML block of type 1, whose end is any of their end tags.
constexpr std::string_view kRawTextTags[] = {"script", "pre", "style", "textarea"};

// The start (as written) and the end of an HTML block of types 1-5 whose first line is `line`; none for
// types 6 and 7, which a blank line ends.
std::optional<std::pair<std::string, std::string>> htmlBlockKind(std::string_view line) {
  line = withoutLineEnd(line);
  line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
  for (const std::string_view tag : kRawTextTags) {
    if (!line.starts_with('<') || !startsWithIgnoringCase(line.substr(1), tag)) continue;
    const std::string_view after = line.substr(1 + tag.size());
    if (after.empty() || after.front() == ' ' || after.front() == '\t' || after.front() == '>') {
      return std::pair{std::string(line.substr(0, 1 + tag.size())), "</" + std::string(tag) + ">"};
    }
  }
  if (line.starts_with("<!--")) return std::pair{std::string("<!--"), std::string("-->")};
  if (line.starts_with("<?")) return std::pair{std::string("<?"), std::string("?>")};
  if (line.starts_with("<![CDATA[")) return std::pair{std::string("<![CDATA["), std::string("]]>")};
  if (line.size() > 2 && line.starts_with("<!") && std::isalpha(static_cast<unsigned char>(line[2]))) {
    const std::size_t name = std::min(line.size(), line.find_first_not_of(
                                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 2));
    return std::pair{std::string(line.substr(0, name)), std::string(">")};
  }
  return std::nullopt;
}

// Whether `line` holds the end of an HTML block whose end is `closing`.
bool endsHtmlBlock(std::string_view line, std::string_view closing) {
  if (!closing.starts_with("</")) return line.find(closing) != std::string_view::npos;
  for (const std::string_view tag : kRawTextTags) {
    if (containsIgnoringCase(line, "</" + std::string(tag) + ">")) return true;
  }
  return false;
}

// The start of an HTML block of types 6-7 as written: "<" and the tag's name ("<div", "</span").
std::string tagStart(std::string_view line) {
  line = withoutLineEnd(line);
  line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
  std::size_t end = line.starts_with("</") ? 2 : 1;
  while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '-')) ++end;
  return std::string(line.substr(0, std::min(end, line.size())));
}

std::string_view lastLiteralLine(const char* literal) {
  std::string_view text = literal == nullptr ? std::string_view() : std::string_view(literal);
  if (text.ends_with('\n')) text.remove_suffix(1);
  const std::size_t newline = text.rfind('\n');
  return withoutLineEnd(newline == std::string_view::npos ? text : text.substr(newline + 1));
}

struct HtmlBlock {
  std::size_t first = 0;  // window line of its first line
  std::size_t lines = 0;
  bool topLevel = false;
  std::optional<std::pair<std::string, std::string>> kind;  // types 1-5: its start and end
  bool ended = false;  // its last line holds its end
};

}  // namespace

const std::vector<std::string>& MarkdownCodeScanner::htmlBlockClosings() {
  static const std::vector<std::string> closings = [] {
    std::vector<std::string> all;
    for (const std::string_view tag : kRawTextTags) all.push_back("</" + std::string(tag) + ">");
    all.insert(all.end(), {"-->", "?>", "]]>", ">"});
    return all;
  }();
  return closings;
}

MarkdownCodeScanner::MarkdownCodeScanner(const std::vector<std::string>& lines) : lines_(lines) {
  std::uint64_t bytes = 0;
  for (const std::string& line : lines_) bytes += line.size() + 1;
  if (bytes > kTextByteLimit) throw PlatformError("parse Markdown", "", EFBIG);
}

void MarkdownCodeScanner::reset(std::size_t from) {
  from_ = from;
  readUntil_ = from;
  code_.clear();
  topLevel_.clear();
  openBlock_.reset();
  htmlBlocks_.clear();
}

bool MarkdownCodeScanner::isCode(std::size_t index) {
  if (index < from_ || index >= lines_.size()) return false;
  if (index >= readUntil_) {
    const std::size_t known = readUntil_ - from_;
    read(std::max({index + 1, from_ + kFirstWindowLines, from_ + 2 * known}));
  }
  return code_[index - from_];
}

bool MarkdownCodeScanner::beginsTopLevelBlock(std::size_t index) {
  if (index < from_ || index >= lines_.size()) return false;
  isCode(index);  // reads the window that holds the line
  return topLevel_[index - from_];
}

std::optional<MarkdownCodeScanner::OpenBlock> MarkdownCodeScanner::htmlBlockHolding(std::size_t index) {
  if (!isCode(index)) return std::nullopt;
  for (const HtmlSpan& span : htmlBlocks_) {
    if (span.block.line < index && index < span.end) return span.block;
  }
  return std::nullopt;
}

std::optional<MarkdownCodeScanner::OpenBlock> MarkdownCodeScanner::openBlock() {
  if (readUntil_ < lines_.size()) read(lines_.size());
  return openBlock_;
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
  std::vector<HtmlBlock> htmlBlocks;
  std::vector<bool> topLevel(count, false);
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
    const bool topLevelNode = cmark_node_parent(node) == document.get();
    if (topLevelNode) topLevel[first] = true;
    const cmark_node_type type = cmark_node_get_type(node);
    if (type == CMARK_NODE_CODE_BLOCK) {
      const int column = cmark_node_get_start_column(node);
      const std::size_t byte = column < 1 ? 0 : static_cast<std::size_t>(column) - 1;
      codeBlocks.push_back(CodeBlock{first, literalLines(cmark_node_get_literal(node)),
                                     fenceOf(node, lines_[from_ + first], byte), topLevelNode});
    } else if (type == CMARK_NODE_HTML_BLOCK) {
      const char* literal = cmark_node_get_literal(node);
      HtmlBlock block{first, literalLines(literal), topLevelNode, htmlBlockKind(lines_[from_ + first]), false};
      if (block.kind) block.ended = endsHtmlBlock(lastLiteralLine(literal), block.kind->second);
      htmlBlocks.push_back(std::move(block));
    }
  }

  code_.assign(count, false);
  const auto mark = [&](std::size_t first, std::size_t end) {
    for (std::size_t line = first; line < std::min(end, count); ++line) code_[line] = true;
  };
  openBlock_.reset();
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
      openBlock_ = OpenBlock{from_ + block.first, false, *block.fence, *block.fence};
    }
  }
  // The lines of an HTML block after its first: a marker line there is the user's raw HTML. One of types 1-5
  // that the document holds runs to the end of the text unless its last line ends it.
  htmlBlocks_.clear();
  for (const HtmlBlock& block : htmlBlocks) {
    mark(block.first + 1, block.first + block.lines);
    const std::string& first = lines_[from_ + block.first];
    htmlBlocks_.push_back({from_ + block.first + block.lines,
                           block.kind ? OpenBlock{from_ + block.first, true, block.kind->first, block.kind->second}
                                      : OpenBlock{from_ + block.first, true, tagStart(first), {}}});
    if (block.topLevel && block.kind && !block.ended)
      openBlock_ = OpenBlock{from_ + block.first, true, block.kind->first, block.kind->second};
  }
  topLevel_ = std::move(topLevel);
  readUntil_ = to;
}

}  // namespace lumarc
