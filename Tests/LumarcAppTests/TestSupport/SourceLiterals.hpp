#pragma once

// The string literals of a C++ source text, as the compiler sees them: comments and character literals are
// skipped, the common escapes are decoded, raw strings are read whole, and literals separated only by white
// space or comments are joined into one (a long text split over several lines is one key). Prefixes (u8, u,
// U, L, R) do not matter. Preprocessor lines are read like code, so an #include's name is a literal too.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumarc::testing {

struct SourceLiteral {
  std::string text;  // UTF-8
  int line = 0;      // where the literal (the first of a joined run) begins

  bool operator==(const SourceLiteral&) const = default;
};

std::vector<SourceLiteral> stringLiterals(std::string_view source);
std::vector<SourceLiteral> stringLiteralsOfFile(const std::filesystem::path& file);

// True when the text holds a CJK ideograph or CJK / full-width punctuation: a text the window would show in
// Chinese.
bool containsChinese(std::string_view utf8);

}  // namespace lumarc::testing
