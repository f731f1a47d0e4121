#include "LumarcCore/Credentials/CredentialRuleJudges.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "LumarcCore/Credentials/CredentialForms.hpp"
#include "LumarcCore/Credentials/CredentialPublicPlaces.hpp"
#include "LumarcCore/Credentials/CredentialText.hpp"
#include "LumarcCore/Credentials/CredentialValues.hpp"
#include "LumarcCore/Credentials/ProgramPasswordOptions.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

using ascii::isBlank;
using ascii::isSpace;
constexpr auto isAsciiLetter = ascii::isLetter;

// A bare "key" or "pass" read with the word before it, when one stands there: "cache key" names another kind
// of key, "api key" a credential. A shell's word before an assignment ("export key=…") is none.
std::string withWordBefore(std::string_view before, std::string_view name) {
  std::size_t end = before.size();
  if (end == 0 || !isBlank(before[end - 1])) return std::string(name);
  while (end > 0 && isBlank(before[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && isAsciiLetter(before[start - 1])) --start;
  if (start == end || (start > 0 && !isSpace(before[start - 1]))) return std::string(name);
  const std::string word = text::asciiLowercased(before.substr(start, end - start));
  for (const std::string_view shell : {"export", "set", "local", "declare", "readonly"}) {
    if (word == shell) return std::string(name);
  }
  return word + " " + std::string(name);
}

// "The bearer authentication scheme", "Bearer token is missing", "Bearer realm=…": a word of prose after the
// scheme's name, not a token.
bool isProseWord(std::string_view word) {
  if (word.empty() || word.size() > 20 || !std::all_of(word.begin(), word.end(), isAsciiLetter)) return false;
  const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  const std::string_view rest = word.substr(1);
  return std::all_of(rest.begin(), rest.end(), lower) || std::none_of(word.begin(), word.end(), lower);
}

// Whether the line that `before` ends in runs HTTPie ("http", "https", "xh"), after a prompt, "sudo" and
// variables set for it.
bool startsHttpieCommand(std::string_view before) {
  const std::size_t newline = before.find_last_of("\r\n");
  std::string_view line = newline == std::string_view::npos ? before : before.substr(newline + 1);
  while (true) {
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view word = line.substr(0, end);
    const bool skipped = word == "$" || word == "#" || word == ">" || word == "sudo" || word == "env" ||
                         (word.find('=') != std::string_view::npos && !word.starts_with('='));
    if (!skipped) {
      const std::string_view program = word.substr(word.find_last_of('/') + 1);
      return program == "http" || program == "https" || program == "xh";
    }
    line.remove_prefix(end);
  }
}

// The rest of a webhook's path is its secret when it holds more than words ("docs/getting-started" is a
// page): sixteen letters and digits or more, a digit or a capital among them.
bool isWebhookSecret(std::string_view rest) {
  std::size_t alnum = 0;
  bool more = false;
  for (const char c : rest) {
    const bool digit = c >= '0' && c <= '9';
    const bool capital = c >= 'A' && c <= 'Z';
    if (digit || capital || (c >= 'a' && c <= 'z')) ++alnum;
    more |= digit || capital;
  }
  return alnum >= 16 && more;
}

// A field's number in a schema, after the field's type ("string password = 2;", "bytes token = 4 [json_name
// = \"t\"];"): the wire's tag, not a value.
bool isFieldNumber(std::string_view before, std::string_view name, std::string_view value, std::string_view after) {
  if (value.empty() || value.size() > 5 || !std::all_of(value.begin(), value.end(), [](char c) {
        return c >= '0' && c <= '9';
      }))
    return false;
  std::size_t end = after.find_first_not_of(" \t");
  if (end == std::string_view::npos || (after[end] != ';' && after[end] != '[')) return false;
  // The type stands before the field's name, or starts the name where a rule read two words as one.
  // Only the words just before the name count: the line is read back a short way, never to its start, so
  // that a line of many settings ("export A=1;export A=1;…") costs its length, not its square. A word cut
  // by that reach is left out; it would be far longer than any type.
  constexpr std::size_t kReach = 256;
  std::string_view head = before.substr(before.size() - std::min(before.size(), kReach));
  head = head.substr(head.find_last_of('\n') + 1);
  if (head.size() < before.size() && before[before.size() - head.size() - 1] != '\n')
    head.remove_prefix(std::min(head.size(), head.find_first_of(" \t")));
  const std::string line = std::string(head) + std::string(name);
  const std::vector<std::string_view> words = wordsOf(line);
  if (words.size() < 2) return false;
  for (const std::string_view type : {"string", "bytes", "bool", "int32", "int64", "uint32", "uint64", "sint32",
                                      "sint64", "fixed32", "fixed64", "sfixed32", "sfixed64", "double", "float"}) {
    if (words[words.size() - 2] == type) return true;
  }
  return false;
}

// The name of the map a YAML member stands in: the nearest line above it, less indented, that names a key and
// nothing after it ("secrets:" over "  peertube: '…'").
std::string_view parentMapName(std::string_view before) {
  // A member stands near its line's start: the start is looked for a short way back, never across a whole
  // long line for each of its values.
  constexpr std::size_t kReach = 1024;
  const std::size_t reachStart = before.size() - std::min(before.size(), kReach);
  const std::size_t newline = before.substr(reachStart).find_last_of('\n');
  if (newline == std::string_view::npos && reachStart > 0) return {};
  const std::size_t lineStart = newline == std::string_view::npos ? 0 : reachStart + newline + 1;
  const std::string_view line = before.substr(lineStart);
  const std::size_t indent = line.find_first_not_of(" \t") == std::string_view::npos ? line.size()
                                                                                     : line.find_first_not_of(" \t");
  if (indent == 0 || lineStart == 0) return {};
  std::size_t end = lineStart - 1;
  for (int lines = 0; lines < 40 && end != std::string_view::npos; ++lines) {
    const std::size_t start = before.find_last_of('\n', end == 0 ? 0 : end - 1);
    const std::size_t from = start == std::string_view::npos || end == 0 ? 0 : start + 1;
    std::string_view above = before.substr(from, end - from);
    above = withoutTrailing(above, "\r \t");
    const std::size_t aboveIndent = above.find_first_not_of(" \t");
    if (aboveIndent != std::string_view::npos && above[aboveIndent] != '#' && aboveIndent < indent)
      return above.ends_with(':') ? above.substr(aboveIndent, above.size() - aboveIndent - 1) : std::string_view();
    if (from == 0) break;
    end = from - 1;
  }
  return {};
}

// Random groups, none of them a word, sixteen letters and digits or more with a digit or a capital among
// them; a UUID (8-4-4-4-12 hex digits) names a resource.
bool isPathKey(std::string_view value) {
  if (!isWebhookSecret(value)) return false;
  if (isUuid(value)) return false;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find_first_of("-_", start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view group = value.substr(start, end - start);
    if (group.size() >= 4 && std::none_of(group.begin(), group.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
        }))
      return false;
    start = end + 1;
  }
  return true;
}

// The text between a match's name and its value, both views into the same text; empty when the value does
// not come after the name.
std::string_view textBetween(std::string_view name, std::string_view value) {
  const char* nameEnd = name.data() + name.size();
  if (name.empty() || value.data() < nameEnd) return {};
  return {nameEnd, static_cast<std::size_t>(value.data() - nameEnd)};
}

// Words between a name and its value that say a route table's row: an HTTP method in capitals, or dots
// that lead to the handler.
bool listsRoute(std::string_view words) {
  // A leader of dots to the handler ("confirm-password ...... Auth\\ConfirmablePasswordController@store").
  if (words.find("....") != std::string_view::npos) return true;
  std::size_t start = 0;
  while ((start = words.find_first_not_of(" \t", start)) != std::string_view::npos) {
    const std::size_t end = std::min(words.find_first_of(" \t", start), words.size());
    const std::string_view word = words.substr(start, end - start);
    for (const std::string_view method : {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"}) {
      if (word == method || word.starts_with(std::string(method) + "|")) return true;
    }
    start = end;
  }
  return false;
}

// A path's folder named by a word ("…/models--org--name/snapshots/<commit>", as a model hub's cache keeps
// a model): its segments are names and ids, each judged alone.
bool isPathOfNames(std::string_view part) {
  std::size_t start = 0;
  while (start < part.size()) {
    const std::size_t end = std::min(part.find('/', start), part.size());
    const std::string_view segment = part.substr(start, end - start);
    if (segment.size() >= 4 && std::all_of(segment.begin(), segment.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
        segment.find_first_of("aeiouy") != std::string_view::npos && end < part.size())
      return true;
    start = end + 1;
  }
  return false;
}

bool joinedRunHoldsGenerated(std::string_view run) {
  std::size_t start = 0;
  while (start <= run.size()) {
    std::size_t end = run.find("--", start);
    if (end == std::string_view::npos) end = run.size();
    const std::string_view part = run.substr(start, end - start);
    if (isPathOfNames(part)) {
      for (std::size_t at = 0; at <= part.size();) {
        const std::size_t stop = std::min(part.find('/', at), part.size());
        if (looksGenerated(part.substr(at, stop - at))) return true;
        at = stop + 1;
      }
    } else if (looksGenerated(part) || isBase64Run(part)) {
      return true;
    }
    start = end + 2;
  }
  return false;
}

// A file a cache keeps under its content's hash ("…/downloads/d2a4…--wget--1.25.0.bottle.tar.gz"): a path
// whose last name ends in an extension of letters, which a signed value never has.
bool isCachedFile(std::string_view run) {
  const std::size_t slash = run.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  const std::string_view name = run.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 >= name.size() || name.size() - dot - 1 > 5) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }) &&
         name[dot + 1] >= 'a' && name[dot + 1] <= 'z';
}

// Base32 in groups with a digit among them: an authenticator's key written to be typed.
bool isSpacedKey(std::string_view run) {
  std::size_t characters = 0;
  bool digit = false;
  // A few words of four small letters each hold a vowel ("have read that ext3"); chance leaves one out of
  // half the groups, and a key shown to be typed is longer or in capitals.
  bool everyGroupVowel = true;
  bool groupVowel = false;
  std::size_t groups = 1;
  for (const char c : run) {
    if (c == ' ') {
      everyGroupVowel &= groupVowel;
      groupVowel = false;
      ++groups;
      continue;
    }
    ++characters;
    digit |= c >= '2' && c <= '7';
    groupVowel |= std::string_view("aeiou").find(c) != std::string_view::npos;
  }
  everyGroupVowel &= groupVowel;
  return characters >= 16 && digit && !(everyGroupVowel && groups <= 5);
}

// A line of a Redis ACL: "ACL SETUSER name … >password …", or a "user name … >password" line of its file.
bool isRedisAclLine(std::string_view before) {
  const std::size_t newline = before.find_last_of('\n');
  std::string line =
      text::asciiLowercased(newline == std::string_view::npos ? before : before.substr(newline + 1));
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  line.erase(0, start);
  return line.find("acl setuser ") != std::string::npos || line.starts_with("user ");
}

// How far back a command's words are read. Every option of a line is judged with them, so a line of
// thousands of options ("--password=V --password=V …") read back to its start from each would cost the
// square of its length; no command a person types is longer.
constexpr std::size_t kMostCommandBytes = 4096;

// The words of the command that `before` ends in: after the line's start and the last operator ("|", ";",
// "&&"), within the last kMostCommandBytes (a word cut there is left out).
std::vector<std::string_view> commandWordsBefore(std::string_view before) {
  const std::size_t window = before.size() > kMostCommandBytes ? before.size() - kMostCommandBytes : 0;
  std::size_t start = std::string_view(before).substr(window).find_last_of("\n|;&");
  if (start != std::string_view::npos) {
    start += window + 1;
  } else if (window > 0) {
    start = std::min(before.find_first_of(" \t", window), before.size());
  } else {
    start = 0;
  }
  std::vector<std::string_view> words;
  std::size_t at = start;
  while (at < before.size()) {
    while (at < before.size() && isBlank(before[at])) ++at;
    const std::size_t end = std::min(before.find_first_of(" \t", at), before.size());
    if (end > at) words.push_back(before.substr(at, end - at));
    at = end;
  }
  return words;
}

// A user option with its value before: "-u NAME", "--user NAME", also joined by ":" ("-u:NAME", as winrs
// writes it).
bool givesUser(const std::vector<std::string_view>& words) {
  for (const std::string_view word : words) {
    const std::size_t colon = word.find(':');
    if (colon != std::string_view::npos && colon + 1 < word.size() && isUserOption(word.substr(0, colon)))
      return true;
  }
  for (std::size_t index = 0; index + 1 < words.size(); ++index) {
    if (isUserOption(words[index]) && !words[index + 1].starts_with('-') &&
        !words[index + 1].starts_with('/'))
      return true;
  }
  return false;
}

// A command that signs in ("conan remote login REMOTE NAME -p X", "registry login"): its "-p" is the
// password, not a port.
bool signsIn(const std::vector<std::string_view>& words) {
  return std::any_of(words.begin(), words.end(), [](std::string_view word) {
    const std::string lower = text::asciiLowercased(word);
    return lower == "login" || lower == "signin" || lower == "sign-in" || lower == "log-in";
  });
}

// A directory's bind name ("-D cn=admin,dc=example,dc=net") or a principal ("-p admin/admin"): what the
// password of "-w" belongs to, as LDAP's tools and Kerberos' kadmin take it. Elsewhere "-w" is a width, a
// wait or a format.
bool bindsIdentity(const std::vector<std::string_view>& words) {
  for (std::size_t index = 0; index + 1 < words.size(); ++index) {
    const std::string_view identity = words[index + 1];
    if (words[index] == "-D" && !identity.starts_with('-')) return true;
    if (words[index] == "-p" && identity.find_first_of("/@") != std::string_view::npos) return true;
  }
  return false;
}

// A setting command's flag that says the setting is secret ("config set --secret NAME X"): it stands
// before the setting's name, which is no secret; its value is one.
bool isSecretFlag(std::string_view word) {
  return word == "--secret" || word == "--secure" || word == "--sensitive";
}
bool isSettingCommand(const std::vector<std::string_view>& words) {
  const auto has = [&](std::string_view wanted) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text::asciiLowercased(word) == wanted; });
  };
  return has("config") && has("set");
}
// An object a message names in quotes, as a cluster reports what it looked for or did ("secret
// \"invoicer-smtp\" not found", "secret \"db\" already exists").
bool namesObjectInMessage(std::string_view value, std::string_view after) {
  if (value.size() < 3 || value.front() != '"' || value.back() != '"') return false;
  for (const std::string_view outcome : {" not found", " is not found", " was not found", " does not exist",
                                         " already exists", " is forbidden"}) {
    if (after.starts_with(outcome)) return true;
  }
  return false;
}

// A setting a manual names in a sentence, "=" glued to its name and a blank after it ("The LoadCredential=
// setting takes …", "PrivateKey= is ignored"): a file sets "Name=value" or "Name = value".
bool namesSettingInProse(std::string_view name, std::string_view value) {
  return textBetween(name, value) == "= " && !value.empty() && value.front() >= 'a' && value.front() <= 'z' &&
         std::all_of(value.begin(), value.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == ',' || c == '.'; });
}

// A word that goes on a sentence about an option rather than giving it a value ("--cookie is only used as
// input", "--edit-key menu, the assigned"): a word of grammar, or small letters ended by punctuation; only
// after a blank, since "--password=X" gives one.
bool continuesProse(std::string_view value) {
  static constexpr std::array<std::string_view, 34> kGrammar = {
      "is",   "are",  "was",  "were", "and",  "or",   "but",    "also",    "can",   "may",    "must",   "should",
      "will", "to",   "be",   "has",  "have", "with", "in",     "on",      "of",    "for",    "from",   "the",
      "an",   "only", "not",  "if",   "when", "then", "option", "options", "which", "that"};
  if (std::find(kGrammar.begin(), kGrammar.end(), value) != kGrammar.end()) return true;
  // Not ";": a shell's separator ends a command's password as well.
  const std::string_view word = withoutTrailing(value, ",.)");
  if (value.size() < 2 || word.size() == value.size()) return false;
  return word.size() >= 3 && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// A help text's placeholder for an option's value, a word in capitals: in a usage's brackets ("[--token
// TOKEN]"), or in a list of options ("  -p, --password=HACKAGE PASSWORD   …"); there also a word of small
// letters that ends its line or its column ("  --passwd user-id").
bool isHelpPlaceholder(std::string_view before, std::string_view value, std::string_view after) {
  const std::string_view helpLine = before.substr(before.find_last_of('\n') + 1);
  const std::size_t optionAt = helpLine.find_first_not_of(" \t");
  // An option, not a list's mark ("- --admin-password=…" in a manifest's arguments).
  const bool listsOptions = optionAt != std::string_view::npos && helpLine[optionAt] == '-' &&
                            optionAt + 1 < helpLine.size() && helpLine[optionAt + 1] != ' ';
  if (listsOptions && value.size() >= 2 &&
      std::all_of(value.begin(), value.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; }) &&
      (after.empty() || after.front() == '\n' || after.front() == '\r' || after.starts_with("  ") ||
       after.front() == '\t'))
    return true;
  // A setting's form in a usage ("--match-token NAME=value]").
  if (const std::size_t equals = value.find('='); equals != std::string_view::npos && equals >= 3 &&
      std::all_of(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(equals), [](char c) { return c >= 'A' && c <= 'Z'; }))
    return true;
  const std::string_view word = withoutTrailing(value, "]).,");
  const bool bracketed = value.substr(word.size()).find_first_of("])") != std::string_view::npos;
  if (word.size() < 3 || !(word.front() >= 'A' && word.front() <= 'Z') ||
      !std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'A' && c <= 'Z') || c == '_' || c == '-'; }) ||
      word.find_first_of("AEIOU") == std::string_view::npos)
    return false;
  const std::string_view line = before.substr(before.find_last_of('\n') + 1);
  const std::size_t first = line.find_first_not_of(" \t");
  // A reading from a place inside the line may start at the option itself.
  return bracketed || (first != std::string_view::npos && line[first] == '-' && first + 1 < line.size() &&
                       line[first + 1] != ' ') ||
         text::asciiLowercased(line).find("usage:") != std::string::npos;
}

bool flagsSecretSetting(std::string_view before, std::string_view name) {
  return isSecretFlag("--" + std::string(name)) && isSettingCommand(commandWordsBefore(before));
}
bool marksSecretSetting(std::string_view before) {
  // The flag first, read back from the name: most names have none, and the command's words are the whole
  // line before.
  std::size_t end = before.size();
  while (end > 0 && (isBlank(before[end - 1]) || before[end - 1] == '"' || before[end - 1] == '\'')) --end;
  // A flag is a short word: the word is read back no further than the longest, so that a long word before
  // each of many names ("?k0=v0&k1=v1&…") is not read again for every one of them.
  constexpr std::size_t kLongestFlag = 16;
  std::size_t start = end;
  while (start > 0 && end - start <= kLongestFlag && !isSpace(before[start - 1])) --start;
  return isSecretFlag(before.substr(start, end - start)) && isSettingCommand(commandWordsBefore(before));
}

// A variable named for the credential it holds, given as the value in code ("o.Password = smtpPassword;",
// "Password: db_password,"): small letters first, then a capital or "_" between its parts, and a statement's
// end after it or a member's name before it. The value is read from where it is kept, not written here.
bool readsNamedVariable(std::string_view before, std::string_view value, std::string_view after) {
  // A value read to its line's end holds the statement's end.
  const bool ended = value.ends_with(';') || value.ends_with(',');
  if (ended) value.remove_suffix(1);
  if (value.empty() || !(value.front() >= 'a' && value.front() <= 'z') ||
      !std::all_of(value.begin(), value.end(), [](char c) { return ascii::isAlnum(c) || c == '_'; }) ||
      std::none_of(value.begin(), value.end(), [](char c) { return c == '_' || ascii::isUpper(c); }) ||
      nameStrength(value) < NameStrength::weak)
    return false;
  std::size_t at = 0;
  while (at < after.size() && isBlank(after[at])) ++at;
  const bool statementEnd =
      ended || (at < after.size() && (after[at] == ';' || after[at] == ',' || after[at] == ')'));
  return statementEnd || before.ends_with('.');
}

// A word of a language that starts the expression giving the value ("password = try keychain.password(…)",
// "token = await vault.read(…)", "secret = new String(…)"): code, not a literal.
bool startsExpression(std::string_view value, std::string_view after) {
  bool keyword = false;
  for (const std::string_view word : {"try", "try!", "try?", "await", "new", "yield", "typeof", "async"}) {
    keyword |= value == word;
  }
  if (!keyword || after.empty() || !isBlank(after.front())) return false;
  std::size_t at = 0;
  while (at < after.size() && isBlank(after[at])) ++at;
  std::size_t end = at;
  while (end < after.size() && (ascii::isAlnum(after[end]) || after[end] == '_' || after[end] == '.')) ++end;
  return end > at && end < after.size() && (after[end] == '(' || after[end] == '[' || after[end] == '.');
}

// An option in a program's help, the first on its line (after its short form: "-p, --password"), its
// description after a column of blanks: right after the option ("  --prompt-for-password     Ask for the
// password first") or after the name of its value ("  --token TOKEN    Token for the registry"). The words
// there describe the option; they are no value. `line` is the line up to the value judged.
bool describesOption(std::string_view line, std::string_view after, bool valueNamed) {
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    const std::size_t from = at;
    while (at < line.size() && isBlank(line[at])) ++at;
    return line.substr(from, at - from);
  };
  const auto skipOption = [&] {
    const std::size_t from = at;
    if (at >= line.size() || line[at] != '-') return false;
    while (at < line.size() && line[at] == '-') ++at;
    while (at < line.size() &&
           (ascii::isAlnum(line[at]) || line[at] == '-' || line[at] == '_' || line[at] == '.'))
      ++at;
    return at > from + 1 && ascii::isAlnum(line[at - 1]);
  };
  const auto isColumn = [](std::string_view blanks) {
    return blanks.size() >= 2 || blanks.find('\t') != std::string_view::npos;
  };
  // What a log or a trace puts before a line of output: a time stamp, its level, a mark ("+ ", "> ").
  for (bool stamp = false;;) {
    skipBlanks();
    if (at >= line.size()) return false;
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    const std::string_view word = line.substr(at, end - at);
    const bool mark = word.size() == 1 && std::string_view("+->$#|").find(word[0]) != std::string_view::npos;
    const bool level = stamp && word.size() <= 5 && std::all_of(word.begin(), word.end(), ascii::isUpper);
    if (!mark && !level && !ascii::isDigit(word[0]) && word[0] != '[') break;
    stamp = !mark;
    at = end;
  }
  if (!skipOption()) return false;
  if (at < line.size() && line[at] == ',') {
    ++at;
    skipBlanks();
    if (!skipOption()) return false;
  }
  const std::string_view gap = skipBlanks();
  if (gap.empty() || at != line.size()) return false;
  std::size_t blanks = 0;
  while (blanks < after.size() && isBlank(after[blanks])) ++blanks;
  if (blanks == 0 || blanks >= after.size() || !isAsciiLetter(after[blanks])) return false;
  return valueNamed ? gap.size() == 1 && isColumn(after.substr(0, blanks)) : isColumn(gap);
}

// How far back from a value a help line's start is looked for: an option and its value's name are short, and
// a long line must not be read back to its start for every value on it.
constexpr std::size_t kMostHelpLead = 160;

bool describesOptionsValue(std::string_view before, std::string_view value, std::string_view after) {
  if (value.empty() || value.data() < before.data()) return false;
  std::string_view line(before.data(), static_cast<std::size_t>(value.data() - before.data()));
  const std::size_t window = line.size() > kMostHelpLead ? line.size() - kMostHelpLead : 0;
  const std::size_t newline = line.substr(window).find_last_of('\n');
  if (newline != std::string_view::npos) {
    line.remove_prefix(window + newline + 1);
  } else if (window > 0) {
    return false;
  }
  return describesOption(line, after, false) || describesOption(line, after, true);
}

// A variable's name that is itself the argument of the option before it, the value after it a word of its own
// ("docker run -e VENDOR_API_TOKEN registry.example.io/mcp/vendor:0.6": "-e NAME" passes the variable on,
// and the image follows). Only a name and a value apart by blanks read that way.
bool isOptionsArgument(std::string_view before, std::string_view name, std::string_view value) {
  if (name.empty() || value.empty() ||
      !std::all_of(name.begin(), name.end(),
                   [](char c) { return ascii::isUpper(c) || ascii::isDigit(c) || c == '_'; }))
    return false;
  const std::string_view gap = textBetween(name, value);
  if (gap.empty() || !std::all_of(gap.begin(), gap.end(), isBlank)) return false;
  std::size_t end = before.size();
  if (end == 0 || !isBlank(before[end - 1])) return false;
  while (end > 0 && isBlank(before[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !isSpace(before[start - 1])) --start;
  const std::string_view option = before.substr(start, end - start);
  return option.size() >= 2 && option.front() == '-' &&
         std::all_of(option.begin(), option.end(), [](char c) { return isAsciiLetter(c) || c == '-'; });
}

}  // namespace

// A Windows option's value: "/p:", "/pass:", "/pw" and the like name a password ("/p:Name=Value" is a build
// property, and "/p VALUE" too short a name to tell); a longer name is judged as an option's, a value after a
// blank only beside a credential's name.
bool hidesAfterSlashOption(std::string_view name, bool joined, std::string_view value) {
  const std::string lower = text::asciiLowercased(name);
  // netdom's "/passwordd:" and "/passwordo:" give the domain's and the object's password.
  const bool password = lower == "p" || lower == "pass" || lower == "pw" || lower == "pwd" ||
                        lower == "password" || lower == "passwd" || lower == "passphrase" ||
                        lower == "passwordd" || lower == "passwordo";
  if (lower == "p" && (!joined || value.find('=') != std::string_view::npos)) return false;
  const NameStrength strength = password ? NameStrength::strong : optionStrength(name);
  if (!joined && strength != NameStrength::strong) return false;
  return isCredentialValue(value, strength);
}

// Whether the match's value is hidden. A value already hidden by an earlier rule is left as it is. `before`
// is the text before the name (before the match, for rules without one).
bool hides(const Rule& rule, std::string_view name, std::string_view value, std::string_view before,
           std::string_view after, LineCommandStarts& lines) {
  if (value.find(kHidden) != std::string_view::npos || value.find(kWithheld) != std::string_view::npos)
    return false;
  if (rule.judge != Judge::always && describesOptionsValue(before, value, after)) return false;
  switch (rule.judge) {
    case Judge::always:
      return true;
    case Judge::unlessReference:
      // A header given in quotes ends before its closing quote ("'Authorization: Bearer ${TOKEN}'").
      if (!before.empty() && (before.back() == '"' || before.back() == '\'')) {
        value = withoutTrailing(value, "\"'", 1);
      }
      return !isReference(value) && !saysNothingWithRemark(value) && !isMaskedValue(unquoted(value));
    case Judge::asStrongName:
      return isCredentialValue(value, NameStrength::strong);
    case Judge::labelInLine: {
      const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
      const std::string_view prefix = before.substr(lineStart);
      const std::vector<std::size_t> starts = commandStarts(std::string(prefix) + std::string(name));
      if (prefix.find_first_not_of(" \t") == std::string_view::npos ||
          std::find(starts.begin(), starts.end(), prefix.size()) != starts.end())
        return false;
      Rule byName = rule;
      byName.judge = Judge::byName;
      return hides(byName, name, value, before, after, lines);
    }
    case Judge::byName: {
      // A header that carries a public signature ("DKIM-Signature: v=1; … b=…").
      if (namesSignedHeader(name)) return false;
      if (namesObjectInMessage(value, after) || namesSettingInProse(name, value)) return false;
      // A bare "token" of a language model's output names a piece of text.
      if (text::asciiLowercased(name) == "token" && isTextPiece(value)) return false;
      if (isCommittedCiphertextMember(before, name, value) || isFieldNumber(before, name, value, after)) return false;
      if (marksSecretSetting(before)) return isCredentialValue(value, NameStrength::strong);
      if (readsNamedVariable(before, value, after) || isOptionsArgument(before, name, value) ||
          startsExpression(value, after))
        return false;
      // PagerDuty's routing key is its integration's secret, where a message queue's is a dotted word.
      if (unquoted(value).size() == 32 && isHexIdentifier(unquoted(value))) {
        const std::string lowerName = text::asciiLowercased(name);
        if (lowerName == "routing_key" || lowerName == "routingkey" || lowerName == "routing-key") return true;
      }
      NameStrength strength = nameStrength(name);
      // A member of a map of secrets ("secrets:⏎  peertube: '…'") is one by its form.
      if (strength < NameStrength::weak && !namesIdentifier(name)) {
        const std::string_view parent = parentMapName(before);
        const std::string lowerParent = text::asciiLowercased(parent);
        if (lowerParent == "secrets" || lowerParent == "credentials" || lowerParent == "passwords" ||
            lowerParent == "tokens" || lowerParent == "api_keys" || lowerParent == "apikeys")
          strength = NameStrength::weak;
      }
      return isCredentialValue(
          value, strength == NameStrength::bare ? nameStrength(withWordBefore(before, name)) : strength);
    }
    case Judge::byDirective:
      return isCredentialValue(value, std::min(nameStrength(name), NameStrength::weak));
    case Judge::bearer:
      return !isProseWord(value) && isCredentialValue(value, NameStrength::strong);
    case Judge::byOption:
      if (flagsSecretSetting(before, name) || isHelpPlaceholder(before, value, after) ||
          (textBetween(name, value).find('=') == std::string_view::npos && continuesProse(value)))
        return false;
      return isCredentialValue(value, optionStrength(name));
    case Judge::byQuery:
      return isCredentialValue(value, queryStrength(name));
    case Judge::generated:
      return looksGenerated(value) && !standsInBase64Run(before, value, after) &&
             !publicByPlace(before, value, after, lines);
    case Judge::base64:
      return isBase64Run(value) && !publicByPlace(before, value, after, lines);
    case Judge::joinedRun:
      return joinedRunHoldsGenerated(value) && !isCachedFile(value) &&
             !publicByPlace(before, value, after, lines);
    case Judge::spacedKey:
      return isSpacedKey(value);
    case Judge::redisAcl:
      return isRedisAclLine(before) && isCredentialValue(value, NameStrength::strong);
    case Judge::slashOption:
      if (takesPasswordAfterUser("/" + std::string(name)) && givesUser(commandWordsBefore(before)))
        return isPasswordByForm(value);
      return hidesAfterSlashOption(name, name.data()[name.size()] == ':', value);
    case Judge::queryItem:
      return startsHttpieCommand(before) && isCredentialValue(value, queryStrength(name));
    case Judge::webhook:
      return isWebhookSecret(value);
    case Judge::userPassword:
      return isPasswordByForm(value);
    case Judge::afterUser: {
      const std::vector<std::string_view> words = commandWordsBefore(before);
      const bool given =
          name == "-w" ? bindsIdentity(words) : givesUser(words) || (name == "-p" && signsIn(words));
      return given && isPasswordByForm(value);
    }
    case Judge::passwordCommand: {
      const std::vector<std::string_view> words = commandWordsBefore(before);
      if (isValueOption(name) && std::any_of(words.begin(), words.end(), namesSecretStore))
        return isCredentialValue(value, NameStrength::strong);
      // A command that looks a password up ("find-generic-password -a ACCOUNT") is given names, not one.
      if (std::any_of(words.begin(), words.end(), [](std::string_view word) {
            const std::string lower = text::asciiLowercased(word);
            for (const std::string_view lookup : {"find-", "get-", "show-", "read-", "delete-", "dump-", "list-"}) {
              if (lower.starts_with(lookup)) return true;
            }
            return false;
          }))
        return false;
      return std::any_of(words.begin(), words.end(), namesPasswordCommand) && isPasswordByForm(value);
    }
    case Judge::accountPassword: {
      // A setting ("user-agent = \"…\"") is judged by its name elsewhere.
      const std::string_view between = textBetween(name, value);
      if (between.find(" = ") != std::string_view::npos || between.find(" : ") != std::string_view::npos)
        return false;
      // A title or a heading ("User Commands", "USER COMMANDS") and a sentence's words go on prose.
      if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) ||
          between.find(',') != std::string_view::npos || value.ends_with(',') || value.ends_with(';') ||
          value.ends_with('.'))
        return false;
      return namesUserAccount(name) && isPasswordByForm(value);
    }
    case Judge::passwordName: {
      // A bare word ("password for kim", "pass show work/mail") is prose or a store's command, and a name in
      // capitals a variable ("${DB_PASSWORD:?set DB_PASSWORD in .env}"), not a command.
      if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return false;
      const std::string lower = text::asciiLowercased(name);
      for (const std::string_view bare : {"pass", "pw", "password", "passwd", "passphrase"}) {
        if (lower == bare) return false;
      }
      // A route table's row ("user_password  PATCH  /users/password(.:format)  devise/passwords#update")
      // names a route, its method and its path: the last column is a handler, not a password.
      if (name.front() != '-' && listsRoute(textBetween(name, value)))
        return false;
      return isPasswordByForm(value);
    }
    case Judge::pathKey:
      return isPathKey(value);
    case Judge::randomUser:
      return std::any_of(value.begin(), value.end(), ascii::isDigit) &&
             std::any_of(value.begin(), value.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
             std::any_of(value.begin(), value.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  }
  return true;
}

}  // namespace lumarc::credentials
