#pragma once

// A project's rules file that is not UTF-8 (saved as UTF-16, say). Neither host reads it as it is: Codex and
// Claude Code both take its bytes for UTF-8 and give the model the garbled text (measured with Codex 0.169.0
// and Claude Code 2.1.328). The program never edits such a file: a plan that would write into it is refused
// with RulesFileEncodingError, and a plan that leaves it as it is says so where a host reads it.

#include <string>
#include <string_view>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

namespace rulesfileencodingtext {

// "%@" for the file.
inline constexpr const char* notUtf8Text =
    "%@ 不是 UTF-8 文本（例如以 UTF-16 保存）：Codex 和 Claude Code 都不按原样读取它，而是把其中的字节当作 "
    "UTF-8，读到的是"
    "乱码；鸾匣不会改写它。请把它另存为 UTF-8 后重新生成计划。";

}  // namespace rulesfileencodingtext

// "<file>" + this: a rules file the plan leaves as it is, which a host reads.
inline constexpr std::string_view kRulesFileNotUtf8Note =
    "：不是 UTF-8 文本（例如以 UTF-16 保存），Codex 和 Claude Code "
    "都不按原样读取它，读到的是乱码；请把它另存为 "
    "UTF-8。";

class RulesFileEncodingError : public LumarcCodedError {
 public:
  static constexpr std::string_view kCode = "RULES_FILE_NOT_UTF8";

  // `file`: the file as the user knows it (its path).
  explicit RulesFileEncodingError(std::string file);

  const std::string& file() const noexcept { return file_; }

 private:
  std::string file_;
};

}  // namespace lumarc
