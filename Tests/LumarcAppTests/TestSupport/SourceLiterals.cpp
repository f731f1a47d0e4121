/*
 * Walks C++ source once, character by character, and collects its string literals decoded to UTF-8
 * with the line each begins on. Both entry points end in one Scanner, whose main loop tries
 * comments, then string literals, then character literals, and otherwise steps one character on.
 * The cursor and line count are shared by all its helpers, so each helper must leave the cursor
 * just past what it consumed. The check for Chinese text is separate and works on raw UTF-8 bytes.
 */
#include "LumarcAppTests/TestSupport/SourceLiterals.hpp"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lumarc::testing {

namespace {

// Good for one pass: nothing rewinds the cursor, so a second literals() call on the same object
// would find it at the end.
class Scanner {
 public:
  explicit Scanner(std::string_view source) : source_(source) {}

  std::vector<SourceLiteral> literals() {
    std::vector<SourceLiteral> found;
    while (!atEnd()) {
      // Comments go first so that a quote inside one opens no literal. The reverse case, "//"
      // inside a string, never gets here because readLiteral consumes the whole string.
      if (skipComment()) continue;
      if (startsLiteral()) {
        std::string text = readLiteral();
        // The line is copied before the joining loop, since each further readLiteral overwrites
        // literalLine_.
        SourceLiteral literal{std::move(text), literalLine_};
        // Adjacent literals are one literal.
        for (;;) {
          const std::size_t saved = position_;
          const int savedLine = line_;
          skipSpaceAndComments();
          if (atEnd() || !startsLiteral()) {
            // No literal follows, so the lookahead is undone. Position and line go back together;
            // otherwise the newlines just skipped would be counted twice.
            position_ = saved;
            line_ = savedLine;
            break;
          }
          literal.text += readLiteral();
        }
        found.push_back(std::move(literal));
        continue;
      }
      // Without this step the quote in '"' would open a string and swallow the code after it.
      if (peek() == '\'' && !previousIsIdentifierCharacter()) {
        skipCharacterLiteral();
        continue;
      }
      advance();
    }
    return found;
  }

 private:
  bool atEnd() const { return position_ >= source_.size(); }
  char peek(std::size_t ahead = 0) const {
    return position_ + ahead < source_.size() ? source_[position_ + ahead] : '\0';
  }
  void advance() {
    if (source_[position_] == '\n') ++line_;
    ++position_;
  }
  bool previousIsIdentifierCharacter() const {
    if (position_ == 0) return false;
    const char previous = source_[position_ - 1];
    // A digit separator (1'000) or the end of a prefix such as u8'x' is not the start of a literal we want.
    return std::isalnum(static_cast<unsigned char>(previous)) != 0 || previous == '_';
  }

  bool skipComment() {
    if (peek() == '/' && peek(1) == '/') {
      while (!atEnd() && peek() != '\n') advance();
      return true;
    }
    if (peek() == '/' && peek(1) == '*') {
      advance();
      advance();
      while (!atEnd() && !(peek() == '*' && peek(1) == '/')) advance();
      if (!atEnd()) {
        advance();
        advance();
      }
      return true;
    }
    return false;
  }

  void skipSpaceAndComments() {
    while (!atEnd()) {
      if (skipComment()) continue;
      if (std::isspace(static_cast<unsigned char>(peek())) == 0) return;
      advance();
    }
  }

  // The length of a string-literal prefix at the current position (0 for a plain literal), or npos.
  std::size_t prefixLength() const {
    if (position_ > 0) {
      const char previous = source_[position_ - 1];
      if (std::isalnum(static_cast<unsigned char>(previous)) != 0 || previous == '_')
        return std::string_view::npos;
    }
    for (const std::string_view prefix : {"u8R", "uR", "UR", "LR", "R", "u8", "u", "U", "L", ""}) {
      // The quote must follow the prefix directly, so u8 cannot match u8R"..." and the order of
      // the list does not matter. L"x" gives 1, "x" gives 0.
      if (source_.substr(position_).starts_with(prefix) && peek(prefix.size()) == '"') return prefix.size();
    }
    return std::string_view::npos;
  }

  bool startsLiteral() const { return prefixLength() != std::string_view::npos; }

  std::string readLiteral() {
    literalLine_ = line_;
    const std::size_t prefix = prefixLength();
    const bool raw = prefix > 0 && source_[position_ + prefix - 1] == 'R';
    for (std::size_t index = 0; index <= prefix; ++index) advance();  // prefix and opening quote
    return raw ? readRawBody() : readEscapedBody();
  }

  std::string readRawBody() {
    std::string delimiter;
    while (!atEnd() && peek() != '(') {
      delimiter += peek();
      advance();
    }
    advance();
    // For R"x(a)b)x" the delimiter is x and the closing text is )x", so the inner parenthesis
    // stays in the body.
    const std::string closing = ")" + delimiter + "\"";
    std::string text;
    while (!atEnd() && !source_.substr(position_).starts_with(closing)) {
      text += peek();
      advance();
    }
    for (std::size_t index = 0; index < closing.size() && !atEnd(); ++index) advance();
    return text;
  }

  std::string readEscapedBody() {
    std::string text;
    while (!atEnd() && peek() != '"') {
      // Handled before the quote can be tested, so an escaped quote does not end the literal.
      if (peek() == '\\') {
        advance();
        text += decodeEscape();
        continue;
      }
      text += peek();
      advance();
    }
    if (!atEnd()) advance();  // closing quote
    return text;
  }

  std::string decodeEscape() {
    const char escaped = peek();
    advance();
    switch (escaped) {
      case 'n':
        return "\n";
      case 't':
        return "\t";
      case 'r':
        return "\r";
      case '0':
        return std::string(1, '\0');
      case 'u':
      case 'U':
        return decodeUniversalName(escaped == 'u' ? 4 : 8);
      default:
        return std::string(1, escaped);  // \" \\ \' and anything rarer kept as its character
    }
  }

  std::string decodeUniversalName(int digits) {
    char32_t scalar = 0;
    for (int index = 0; index < digits && !atEnd(); ++index) {
      scalar = scalar * 16 + static_cast<char32_t>(std::stoi(std::string(1, peek()), nullptr, 16));
      advance();
    }
    std::string encoded;
    if (scalar < 0x80) {
      encoded += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
      encoded += static_cast<char>(0xC0 | (scalar >> 6));
      encoded += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
      encoded += static_cast<char>(0xE0 | (scalar >> 12));
      encoded += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
      encoded += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
      encoded += static_cast<char>(0xF0 | (scalar >> 18));
      encoded += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
      encoded += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
      encoded += static_cast<char>(0x80 | (scalar & 0x3F));
    }
    return encoded;
  }

  void skipCharacterLiteral() {
    advance();
    // Stopping at a newline limits a stray apostrophe, as in an #error text, to its own line.
    while (!atEnd() && peek() != '\'' && peek() != '\n') {
      if (peek() == '\\') advance();
      advance();
    }
    if (!atEnd() && peek() == '\'') advance();
  }

  // A view, not a copy: the source text must outlive the scanner. The literals found own their
  // strings.
  std::string_view source_;
  std::size_t position_ = 0;
  int line_ = 1;
  int literalLine_ = 1;
};

}  // namespace

std::vector<SourceLiteral> stringLiterals(std::string_view source) {
  return Scanner(source).literals();
}

std::vector<SourceLiteral> stringLiteralsOfFile(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  // Throws, because an empty result would look like a file without literals.
  if (!stream) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream content;
  content << stream.rdbuf();
  return stringLiterals(content.str());
}

bool containsChinese(std::string_view utf8) {
  // Decoding only the three-byte forms is enough: every range below lies in U+3000–U+FFEF.
  for (std::size_t index = 0; index + 2 < utf8.size(); ++index) {
    const auto lead = static_cast<unsigned char>(utf8[index]);
    // Continuation bytes have the form 10xxxxxx and never pass this test, so stepping one byte at
    // a time cannot start in mid-character.
    if ((lead & 0xF0) != 0xE0) continue;
    const char32_t scalar = ((lead & 0x0Fu) << 12) |
                            ((static_cast<unsigned char>(utf8[index + 1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(utf8[index + 2]) & 0x3Fu);
    const bool ideograph = (scalar >= 0x3400 && scalar <= 0x4DBF) || (scalar >= 0x4E00 && scalar <= 0x9FFF);
    const bool punctuation = (scalar >= 0x3000 && scalar <= 0x303F) || (scalar >= 0xFF00 && scalar <= 0xFFEF);
    if (ideograph || punctuation) return true;
  }
  return false;
}

}  // namespace lumarc::testing
