#pragma once

// A rules-file edit whose result would not read back as the blocks the program meant to write: the new text
// is never staged. The message is the sentence the user sees, in the Chinese of the texts below, naming the
// file and, where one is to blame, the code block or HTML block the user left open.

#include <cstddef>
#include <string>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

namespace managedblocktext {

// "%@" for the file, the line the code block opens on (from 1) and its fence, in that order.
inline constexpr const char* unclosedFenceText =
    "%@ 第 %@ 行的代码块 %@ 没有结束，写在它之后的规则会被读成代码；请在代码块末尾补上结束行后重新生成计划。";
// "%@" for the file, the line the HTML block opens on (from 1), its start ("<pre", "<!--") and the text that
// ends it ("</pre>", "-->"), in that order.
inline constexpr const char* unclosedHtmlText =
    "%@ 第 %@ 行的 HTML 块 %@ 没有结束，写在它之后的规则会被读成 HTML；请在 HTML 块末尾补上 %@ 后重新生成计划。";
// "%@" for the file, the line the HTML block opens on (from 1) and its start ("<div", "<span"), in that order:
// an HTML block that only a blank line ends, right above the rules.
inline constexpr const char* htmlUntilBlankLineText =
    "%@ 第 %@ 行的 HTML 块 %@ 要到空行才结束，紧接在它下面的规则会被读成 HTML；请在它和规则之间空出一行后重新生成计划。";
// "%@" for the file.
inline constexpr const char* unreadableText =
    "%@ 改动后的规则块无法按写入的样子读回，计划未生成；请检查规则块前后的代码块和缩进后重试。";

}  // namespace managedblocktext

class ManagedBlockReadBackError : public LumarcCodedError {
 public:
  static ManagedBlockReadBackError unclosedFence(std::string file, std::size_t line, std::string fence);
  static ManagedBlockReadBackError unclosedHtml(std::string file, std::size_t line, std::string opening,
                                                std::string closing);
  // An HTML block of types 6-7 (`<div>`, `<span>`) that runs into the rules below it: only a blank line ends it.
  static ManagedBlockReadBackError htmlUntilBlankLine(std::string file, std::size_t line, std::string opening);
  static ManagedBlockReadBackError unreadable(std::string file);

  const std::string& file() const noexcept { return file_; }
  // The line of the open code block or HTML block (from 1) and its fence or start; 0 and "" when no open block
  // is to blame.
  std::size_t line() const noexcept { return line_; }
  const std::string& fence() const noexcept { return fence_; }
  // An open HTML block is to blame, which `closing` ends (empty when a blank line ends it).
  bool isHtml() const noexcept { return !closing_.empty() || untilBlankLine_; }
  bool endsAtBlankLine() const noexcept { return untilBlankLine_; }
  const std::string& closing() const noexcept { return closing_; }

 private:
  ManagedBlockReadBackError(std::string file, std::size_t line, std::string fence, std::string closing,
                            bool untilBlankLine = false);

  std::string file_;
  std::size_t line_;
  std::string fence_;
  std::string closing_;
  bool untilBlankLine_;
};

}  // namespace lumarc
