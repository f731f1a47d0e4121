/*
 * Recognises an expression typed at an interactive interpreter's or debugger's prompt whose last
 * name is a strong credential name, and finds where the value begins in a line of output. The
 * first check peels the line from the outside in: prompt, trailing marks, printing command, then
 * the shape of the access and its last name, and it fails at the first step that does not fit. The
 * second function is independent of it. Both read a single line and keep no state between calls.
 */
#include "LumarcCore/Credentials/CredentialEvaluations.hpp"

#include <algorithm>
#include <array>

#include "LumarcCore/Credentials/CredentialText.hpp"
#include "LumarcCore/Credentials/CredentialValues.hpp"

namespace lumarc::credentials {

namespace {

using ascii::isBlank;
using ascii::isDigit;
using ascii::isLetter;

// Leaves out ".", "-" and "$", unlike the function of this name in CredentialCommentedLines.cpp,
// so that lastName stops at the operators of an access.
bool isNameCharacter(char c) {
  return isLetter(c) || isDigit(c) || c == '_';
}

// Gives an offset, which is line.size() when only blanks remain, so the result can go straight to
// substr.
std::size_t skipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && isBlank(line[at])) ++at;
  return at;
}

// The length of the prompt `line` starts with, its blank included; nothing when it starts with none.
std::optional<std::size_t> promptLength(std::string_view line) {
  const std::size_t start = skipBlanks(line, 0);
  const std::string_view rest = line.substr(start);
  const auto endingAt = [&](std::size_t length) -> std::optional<std::size_t> {
    // A blank must follow the mark: ">>>x" has no prompt, nor has a line that ends right after the
    // mark. The size test also guards the read of rest[length].
    if (length >= rest.size() || !isBlank(rest[length])) return std::nullopt;
    // Counted from the start of `line`, leading blanks included, since the caller cuts `line` and
    // not `rest`.
    return skipBlanks(line, start + length);
  };
  // IPython's "In [4]: ".
  if (rest.starts_with("In [")) {
    std::size_t at = 4;
    while (at < rest.size() && isDigit(rest[at])) ++at;
    if (at > 4 && rest.substr(at).starts_with("]:")) return endingAt(at + 2);
    return std::nullopt;
  }
  // A debugger's name in brackets: "(Pdb) ", "(lldb) ", "(byebug) ", "(rdb:1) ".
  if (rest.starts_with('(')) {
    std::size_t at = 1;
    while (at < rest.size() && (isNameCharacter(rest[at]) || rest[at] == ':')) ++at;
    // The first character must be a letter, so a numbered item such as "(1) " is no prompt.
    if (at > 1 && at < rest.size() && rest[at] == ')' && isLetter(rest[1])) return endingAt(at + 1);
    return std::nullopt;
  }
  // ">>> ", ">> ", "> ".
  if (rest.starts_with('>')) {
    std::size_t at = 0;
    while (at < rest.size() && at < 3 && rest[at] == '>') ++at;
    // With four or more ">" the count stops at 3, the next character is no blank, and there is no
    // prompt.
    return endingAt(at);
  }
  // Pry's "[1] pry(main)> ".
  std::size_t at = 0;
  if (rest.starts_with('[')) {
    at = 1;
    while (at < rest.size() && isDigit(rest[at])) ++at;
    if (at == 1 || at + 1 >= rest.size() || rest[at] != ']' || !isBlank(rest[at + 1])) return std::nullopt;
    at += 2;
  }
  // A name or a number before ">": "jshell> ", "iex(1)> ", "irb(main):001:0> ", "groovy:000> ", "1> ".
  const std::size_t nameStart = at;
  while (at < rest.size() && (isNameCharacter(rest[at]) || rest[at] == ':' || rest[at] == '(' ||
                              rest[at] == ')' || rest[at] == '.' || rest[at] == '-'))
    ++at;
  // For "[1] pry(main)> x" the name starts at 4, the ">" stands at 13, and the expression begins
  // at 15.
  if (at == nameStart || at >= rest.size() || rest[at] != '>') return std::nullopt;
  return endingAt(at + 1);
}

// The expression without the command that prints it ("p x", "po x", "print(x)", "console.log(x)").
std::string_view withoutPrinting(std::string_view expression) {
  static constexpr std::array<std::string_view, 14> kCommands = {
      "p",       "pp",   "po",       "print",       "puts",    "display", "expr",
      "inspect", "dump", "var_dump", "console.log", "println", "pprint",  "echo"};
  for (const std::string_view command : kCommands) {
    // A shorter command does not hide a longer one: "print(x)" also starts with "p", but "rint(x)"
    // begins with neither a bracket nor a blank, so the search goes on.
    if (!expression.starts_with(command) || expression.size() == command.size()) continue;
    std::string_view rest = expression.substr(command.size());
    if (rest.front() == '(' && rest.ends_with(')')) return rest.substr(1, rest.size() - 2);
    if (isBlank(rest.front())) return rest.substr(skipBlanks(rest, 0));
  }
  return expression;
}

// The name an access ends in: "self.smtp_password", "app.config[\"MAIL_PASSWORD\"]", "$this->password",
// "credential.password", "ENV['API_TOKEN']".
std::string_view lastName(std::string_view expression) {
  while (!expression.empty() &&
         (expression.back() == ']' || expression.back() == '"' || expression.back() == '\'' ||
          expression.back() == ')' || expression.back() == '(' || expression.back() == '!' ||
          expression.back() == '?'))
    expression.remove_suffix(1);
  std::size_t start = expression.size();
  while (start > 0 && isNameCharacter(expression[start - 1])) --start;
  return expression.substr(start);
}

bool isAccess(std::string_view expression) {
  // Empty call brackets may only stand at the very end: "user.password()" passes,
  // "password().length" does not (8 < 15). For a single character the subtraction wraps round to
  // npos, and npos is not below itself.
  if (expression.empty() || expression.find("()") < expression.size() - 2) return false;
  return std::all_of(expression.begin(), expression.end(),
                     [](char c) {
                       return isNameCharacter(c) ||
                              std::string_view(".[]\"':$@->?!()").find(c) != std::string_view::npos;
                     }) &&
         expression.find('=') == std::string_view::npos;
}

}  // namespace

bool evaluatesCredential(std::string_view line) {
  const std::optional<std::size_t> prompt = promptLength(line);
  if (!prompt) return false;
  std::string_view expression = line.substr(*prompt);
  // Must come before withoutPrinting, which takes "print(x)" apart only when the closing bracket
  // is the last character.
  while (!expression.empty() &&
         (isBlank(expression.back()) || expression.back() == ';' || expression.back() == '\r'))
    expression.remove_suffix(1);
  expression = withoutPrinting(expression);
  if (!isAccess(expression)) return false;
  const std::string_view name = lastName(expression);
  return !name.empty() && nameStrength(name) == NameStrength::strong;
}

std::size_t evaluatedValueStart(std::string_view line) {
  const std::size_t start = skipBlanks(line, 0);
  const std::string_view rest = line.substr(start);
  if (rest.starts_with("Out[")) {
    const std::size_t close = rest.find("]:");
    if (close != std::string_view::npos) return skipBlanks(line, start + close + 2);
  }
  // A string is the value, whatever stands before it ("$1 = \"…\"", "- some : \"…\"").
  if (const std::size_t quote = rest.find_first_of("\"'"); quote != std::string_view::npos)
    return start + quote;
  // The order of this list decides, not the place in the line: "a = b => c" gives the offset of
  // "c". "$1 = 42" gives 5.
  for (const std::string_view mark : {"===> ", "==> ", "=> ", " = ", " : "}) {
    if (const std::size_t at = rest.find(mark); at != std::string_view::npos)
      return skipBlanks(line, start + at + mark.size());
  }
  return start;
}

}  // namespace lumarc::credentials
