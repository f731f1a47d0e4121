#include "LumarcCore/Credentials/CredentialCommentedLines.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "LumarcCore/Credentials/CommandStarts.hpp"
#include "LumarcCore/Credentials/CredentialText.hpp"
#include "LumarcCore/Credentials/CredentialValues.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

using ascii::isBlank;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The text after a comment's marks, however many stand before it ("# # …" behind a root prompt, "## …").
std::optional<std::string_view> commentAt(std::string_view text) {
  std::optional<std::string_view> comment;
  while (true) {
    text = trimmed(text);
    bool marked = false;
    for (const std::string_view mark : {"//", "#", ";"}) {
      if (!text.starts_with(mark)) continue;
      text.remove_prefix(mark.size());
      marked = true;
      break;
    }
    if (!marked) return comment;
    comment = trimmed(text);
  }
}

// A comment's text after its mark ("#", "//", ";"), also behind what real output puts before a line (a
// trace's or a diff's mark, a prompt); nothing for a line that is no comment.
std::optional<std::string_view> commentOf(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (const std::optional<std::string_view> comment = commentAt(line)) return comment;
  if (line.find_first_of("#/;") == std::string_view::npos) return std::nullopt;
  for (const std::size_t start : commandStarts(line)) {
    if (const std::optional<std::string_view> comment = commentAt(line.substr(start))) return comment;
  }
  return std::nullopt;
}

bool isNameCharacter(char c) {
  return ascii::isAlnum(c) || c == '_' || c == '$' || c == '.' || c == '-';
}

// The comment's tokens: runs of a name's characters, a trailing "." of a sentence left out.
std::vector<std::string_view> tokensOf(std::string_view comment) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < comment.size()) {
    while (at < comment.size() && !isNameCharacter(comment[at])) ++at;
    std::size_t end = at;
    while (end < comment.size() && isNameCharacter(comment[end])) ++end;
    const std::string_view token = withoutTrailing(comment.substr(at, end - at), ".");
    if (!token.empty()) tokens.push_back(token);
    at = end;
  }
  return tokens;
}

// The names a comment says hold a password: each name before the first strong credential's name in it
// ("Sets $USER3$ to the … password"). "The password of DB_USER is kept elsewhere" names none.
std::vector<std::string_view> namesSaidToHoldPassword(std::string_view comment) {
  std::vector<std::string_view> names;
  for (const std::string_view token : tokensOf(comment)) {
    if (nameStrength(token) == NameStrength::strong) return names;
    names.push_back(token);
  }
  return {};
}

// A comment that gives the fields of the lines below as "user SEP password": the separator.
std::optional<char> fieldSeparator(std::string_view comment) {
  const std::string lower = text::asciiLowercased(comment);
  for (const std::string_view user : {"username", "user name", "user", "login", "name"}) {
    if (!lower.starts_with(user)) continue;
    std::string_view rest = trimmed(std::string_view(lower).substr(user.size()));
    if (rest.empty() || (rest.front() != ':' && rest.front() != '=')) return std::nullopt;
    const char separator = rest.front();
    rest = trimmed(rest.substr(1));
    for (const std::string_view password : {"password", "passwd", "pass"}) {
      if (rest.starts_with(password) &&
          (rest.size() == password.size() || !isNameCharacter(rest[password.size()])))
        return separator;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

struct Place {
  std::size_t start = 0;  // in the line
  std::size_t end = 0;
};

// A comment that names the columns of the rows under it, one word each ("# type ip port [user pass]",
// "# client server secret IP addresses"): the index of the column that holds a password or secret. A
// sentence is none: it has words that name no column ("# the secret is set below").
std::optional<std::size_t> secretColumn(std::string_view comment) {
  std::vector<std::string_view> words = wordsOf(comment);
  if (words.size() < 3 || words.size() > 12) return std::nullopt;
  std::optional<std::size_t> column;
  for (std::size_t index = 0; index < words.size(); ++index) {
    std::string_view word = words[index];
    while (!word.empty() && (word.front() == '[' || word.front() == '<')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == ']' || word.back() == '>')) word.remove_suffix(1);
    if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) {
          return ascii::isAlnum(c) || c == '_' || c == '-';
        }))
      return std::nullopt;
    const std::string lower = text::asciiLowercased(word);
    for (const std::string_view sentence : {"the", "a", "an", "to", "and", "or", "is", "are", "of", "for", "in",
                                            "on", "with", "your", "this", "that", "here", "below", "above"})
      if (lower == sentence) return std::nullopt;
    for (const std::string_view secret : {"pass", "password", "passwd", "passphrase", "secret", "pwd", "psk"}) {
      if (lower != secret) continue;
      if (column) return std::nullopt;  // two such columns say no one place
      column = index;
    }
  }
  return column;
}

// The field at `column` of a row of fields between blanks.
std::optional<Place> columnValue(std::string_view line, std::size_t column) {
  const std::vector<std::string_view> fields = wordsOf(trimmed(line));
  if (fields.size() <= column || fields[0].starts_with('#')) return std::nullopt;
  const std::size_t start = static_cast<std::size_t>(fields[column].data() - line.data());
  return Place{start, start + fields[column].size()};
}

// "NAME = value", "NAME: value" at the start of a line: where the value stands, when NAME is the name.
std::optional<Place> valueOfName(std::string_view line, const std::vector<std::string_view>& names) {
  std::size_t at = 0;
  while (at < line.size() && isBlank(line[at])) ++at;
  const std::size_t start = at;
  while (at < line.size() && isNameCharacter(line[at])) ++at;
  const std::string_view name = line.substr(start, at - start);
  if (name.empty() || std::find(names.begin(), names.end(), name) == names.end()) return std::nullopt;
  while (at < line.size() && isBlank(line[at])) ++at;
  if (at >= line.size() || (line[at] != '=' && line[at] != ':')) return std::nullopt;
  ++at;
  while (at < line.size() && isBlank(line[at])) ++at;
  std::size_t end = line.size();
  while (end > at && (isBlank(line[end - 1]) || line[end - 1] == '\r')) --end;
  if (end == at) return std::nullopt;
  return Place{at, end};
}

// "NAME SEP value[,more]": where the value stands, the field after the separator up to its ",".
std::optional<Place> fieldValue(std::string_view line, char separator) {
  const std::size_t at = line.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view name = trimmed(line.substr(0, at));
  if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  std::size_t start = at + 1;
  while (start < line.size() && isBlank(line[start])) ++start;
  std::size_t end = std::min(line.find(',', start), line.size());
  while (end > start && (isBlank(line[end - 1]) || line[end - 1] == '\r')) --end;
  if (end == start) return std::nullopt;
  return Place{start, end};
}

}  // namespace

bool hideCommentedCredentials(std::string& text, char hidden) {
  std::string output;
  bool hid = false;
  std::vector<std::string_view> named;  // from the comment on the line before
  char separator = 0;                   // of the fields a comment above gave, until a blank line; 0 for none
  // Of a secret among the columns a comment above named, until a blank line; npos for none.
  std::size_t column = std::string_view::npos;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = std::string_view(text).substr(at, end - at);
    std::optional<Place> place;
    if (const std::optional<std::string_view> comment = commentOf(line)) {
      named = namesSaidToHoldPassword(*comment);
      if (const std::optional<char> fields = fieldSeparator(*comment)) separator = *fields;
      if (const std::optional<std::size_t> secret = secretColumn(*comment)) column = *secret;
    } else {
      if (trimmed(line).empty()) {
        separator = 0;
        column = std::string_view::npos;
      }
      if (!named.empty()) place = valueOfName(line, named);
      if (!place && separator != 0) place = fieldValue(line, separator);
      if (!place && column != std::string_view::npos) place = columnValue(line, column);
      named.clear();
    }
    std::string kept(line);
    if (place) {
      const std::string_view value = line.substr(place->start, place->end - place->start);
      if (value.find(hidden) == std::string_view::npos && isCredentialValue(value, NameStrength::strong)) {
        kept.replace(place->start, place->end - place->start, 1, hidden);
        hid = true;
      }
    }
    output += kept;
    if (end < text.size()) output += '\n';
    at = end + 1;
  }
  if (hid) text = std::move(output);
  return hid;
}

}  // namespace lumarc::credentials
