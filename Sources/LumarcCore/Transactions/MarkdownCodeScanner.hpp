#pragma once

// Which lines of a Markdown text a marker line is never read in, as the CommonMark reference parser (cmark)
// reads them, so that the managed-block parser never takes a line the user shows as an example for a live
// marker.
//
// Such a line is code - a fenced code block with its fence lines (closed or not: an unclosed fence runs to the
// end of the text, or to the end of the list item or block quote that holds it) or an indented code block -
// or a line of an HTML block after the line that began it (an HTML block of types 1-5 ends on the line that
// holds its end condition, one of types 6-7 before a blank line; neither holds fences or indented code). The
// first line of an HTML block is not such a line: a marker line is itself a one-line HTML block.
//
// A block that no container holds may run to the end of the text: a fenced code block without its closing
// fence, or an HTML block of types 1-5 (`<pre`, `<script`, `<style`, `<textarea`, `<!--`, `<?`, `<!X`,
// `<![CDATA[`) without the line that ends it. Every line after its first is then the user's text.
//
// CommonMark decides a line's block by the lines before it and the line itself, never by later lines, so the
// text is read from a reading point in windows that grow as the caller asks for later lines; reset() moves the
// reading point, after which the text is read afresh, as after lines the caller reads on its own terms (the
// program's marker lines and the block between them). Lines are split at "\n"; a final "\r" is the line end,
// any other carriage return is read as a space so that the parser's lines stay the caller's lines.
//
// A text larger than kTextByteLimit is refused with PlatformError (EFBIG) rather than parsed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumarc {

class MarkdownCodeScanner {
 public:
  // Twice the largest rules file the planners read.
  static constexpr std::uint64_t kTextByteLimit = 16u << 20;

  // A fenced code block or an HTML block of types 1-5 that no container holds and that is still open at the
  // end of the lines.
  struct OpenBlock {
    std::size_t line = 0;  // the index of its opening line
    bool html = false;
    std::string opening;  // the fence (the opening run of backticks or tildes), or the HTML block's start as
                          // written ("<pre", "<!--", "<?", "<!DOCTYPE", "<![CDATA[")
    std::string closing;  // a line that closes it: the fence, or the HTML block's end ("</pre>", "-->", "?>",
                          // ">", "]]>")
  };

  // Every end of an HTML block of types 1-5 that OpenBlock::closing can be ("</pre>", "-->", ">" last, so that
  // a longer end is tried before the one it starts with).
  static const std::vector<std::string>& htmlBlockClosings();

  // Reads `lines` (which must outlive the scanner) from line 0.
  explicit MarkdownCodeScanner(const std::vector<std::string>& lines);

  // Whether line `index` (at or after the reading point) is code or a later line of an HTML block.
  bool isCode(std::size_t index);
  // Whether a block that the document itself holds (no list item, no block quote) begins on line `index` (at
  // or after the reading point).
  bool beginsTopLevelBlock(std::size_t index);
  // Reads afresh from line `from` on.
  void reset(std::size_t from);
  // The block open at the end of the lines, read from the reading point.
  std::optional<OpenBlock> openBlock();
  // The HTML block that holds line `index` (at or after the reading point) as one of its lines after the first:
  // its first line, its start as written ("<!--", "<!DOCTYPE", "<div") and the text that ends it ("-->", ">";
  // empty for one that a blank line ends, types 6-7). None for any other line.
  std::optional<OpenBlock> htmlBlockHolding(std::size_t index);

 private:
  void read(std::size_t until);

  const std::vector<std::string>& lines_;
  std::size_t from_ = 0;
  std::size_t readUntil_ = 0;  // one past the last line whose reading is known
  std::vector<bool> code_;     // per line from the reading point
  std::vector<bool> topLevel_;  // per line from the reading point: a block of the document begins there
  std::optional<OpenBlock> openBlock_;
  struct HtmlSpan {
    std::size_t end = 0;  // one past its last line
    OpenBlock block;
  };
  std::vector<HtmlSpan> htmlBlocks_;  // from the reading point, in text order
};

}  // namespace lumarc
