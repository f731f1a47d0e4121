#pragma once

// Which lines of a Markdown text are code, read line by line the way a CommonMark reader reads them, so that
// the managed-block parser never takes a line the user shows as an example for a live marker.
//
// Code is a fenced code block (``` or ~~~, at most three spaces in, its fence lines included; it ends at a
// bare fence of the same mark at least as long, or with the list item or block quote that holds it, and
// otherwise runs to the end of the text) or an indented code block (four columns in, a tab counting to the
// next multiple of four; it cannot interrupt a paragraph). List items and block quotes are followed as far as
// they decide where such code starts and ends: a line that does not continue them closes them and the code in
// them, a paragraph line may continue lazily. HTML blocks are read as paragraphs, which can only make more
// lines count as code, never fewer.
//
// The scanner keeps the open blocks between lines; reset() forgets them, as after a line that the caller
// reads on its own terms (the program's marker lines and the block between them).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumarc {

class MarkdownCodeScanner {
 public:
  // A fenced code block that no container holds and that is still open after the lines read so far.
  struct OpenFence {
    std::size_t line = 0;  // the index the caller gave with its opening line
    std::string fence;     // the opening run of backticks or tildes, which is also a line that closes it
  };

  // Reads the next line (split at "\n"; a final "\r" is its line end) and tells whether it is code.
  bool isCode(std::string_view line, std::size_t index);
  void reset();
  std::optional<OpenFence> openFence() const;

 private:
  enum class Leaf { none, paragraph, fenced, indented };
  struct Container {
    bool quote = false;
    std::size_t width = 0;  // a list item: the columns its content lines are indented by
  };

  bool startBlocks(std::string_view line, std::size_t position, std::size_t index);

  std::vector<Container> containers_;
  Leaf leaf_ = Leaf::none;
  char fenceMark_ = '`';
  std::size_t fenceLength_ = 0;
  std::size_t fenceLine_ = 0;
};

}  // namespace lumarc
