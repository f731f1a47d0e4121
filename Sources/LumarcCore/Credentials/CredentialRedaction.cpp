#include "LumarcCore/Credentials/CredentialRedaction.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/Credentials/CommandStarts.hpp"
#include "LumarcCore/Credentials/CredentialForms.hpp"
#include "LumarcCore/Credentials/CredentialPrintedSecrets.hpp"
#include "LumarcCore/Credentials/CredentialRules.hpp"
#include "LumarcCore/Credentials/CredentialValues.hpp"
#include "LumarcCore/Credentials/ProgramPasswordOptions.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

constexpr std::string_view kSubstituteForHidden = "\xEF\xBF\xBD";  // U+FFFD

struct CodeDeleter {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// JSON values as subpatterns: a string, a list or object (nested), a scalar, and a member followed by a comma.
// Their groups come last in a pattern, so that the groups before them keep their numbers.
constexpr std::string_view kJsonDefinitions =
    R"re((?(DEFINE)(?<string>"(?:[^"\\\r\n]|\\.)*")(?<box>[\[{](?:[^\[\]{}"]|(?&string)|(?&box))*[\]}])(?<value>(?&string)|(?&box)|[^\s,\[\]{}"]+)(?<member>(?&string)\s*:\s*(?&value)\s*,\s*)))re";

// The rule's pattern with its slots written out: the programs' options and the JSON definitions.
std::string patternSource(std::string_view pattern) {
  std::string source(pattern);
  const std::pair<std::string_view, std::string> slots[] = {
      {"{{program}}", programOptionPattern(false)},
      {"{{user}}", programOptionPattern(true)},
      {"{{cmd}}", "(?:" + commandWordPattern() + ")"},
      {"{{json}}", std::string(kJsonDefinitions)},
  };
  for (const auto& [slot, text] : slots) {
    if (const std::size_t at = source.find(slot); at != std::string::npos) source.replace(at, slot.size(), text);
  }
  return source;
}

// Compiled once and only read afterwards. The patterns are fixed, so one that does not compile is a
// programming error; it is left null and every call then reports that the matcher gave up.
const std::array<Code, kRules.size()>& compiledRules() {
  static const std::array<Code, kRules.size()> rules = [] {
    std::array<Code, kRules.size()> compiled;
    for (std::size_t index = 0; index < kRules.size(); ++index) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      const std::string source = patternSource(kRules[index].pattern);
      compiled[index].reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                          PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr));
    }
    return compiled;
  }();
  return rules;
}

constexpr char kEscape = '\x1b';

// The length of the terminal escape sequence at `at` (which holds ESC): a control sequence ("ESC [ … final"),
// an operating-system command ("ESC ] … BEL" or "… ESC \\"), or a two-byte escape. A sequence cut off by the
// end of the text runs to that end.
std::size_t escapeLength(std::string_view text, std::size_t at) {
  std::size_t index = at + 1;
  if (index >= text.size()) return 1;
  const char kind = text[index++];
  if (kind == '[') {
    while (index < text.size() && text[index] >= 0x30 && text[index] <= 0x3f) ++index;  // parameters
    while (index < text.size() && text[index] >= 0x20 && text[index] <= 0x2f) ++index;  // intermediates
    if (index < text.size() && text[index] >= 0x40 && text[index] <= 0x7e) ++index;     // final byte
    return index - at;
  }
  if (kind == ']') {
    while (index < text.size()) {
      if (text[index] == '\a') return index + 1 - at;
      if (text[index] == kEscape && index + 1 < text.size() && text[index + 1] == '\\') return index + 2 - at;
      ++index;
    }
    return index - at;
  }
  return kind >= 0x40 && kind <= 0x5f ? 2 : 1;
}

// Valid UTF-8 with no byte of our own marker and no terminal escape sequence left in it: a program that
// colours its output ("\e[32mapi_key\e[0m: X") must not hide a credential's name from the rules.
std::string prepared(std::string_view text) {
  std::string valid = text::isValidUtf8(text) ? std::string(text) : text::encode(text::decode(text));
  if (valid.find(kHidden) == std::string::npos && valid.find(kEscape) == std::string::npos) return valid;
  std::string cleaned;
  cleaned.reserve(valid.size() + 2);
  for (std::size_t index = 0; index < valid.size();) {
    const char c = valid[index];
    if (c == kEscape) {
      index += escapeLength(valid, index);
      continue;
    }
    if (c == kHidden) {
      cleaned += kSubstituteForHidden;
    } else {
      cleaned += c;
    }
    ++index;
  }
  return cleaned;
}

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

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

// Inside a block that holds a public document ("-----BEGIN CERTIFICATE-----" … "-----END …"): its base64
// lines are no credential.
bool insidePublicBlock(std::string_view before) {
  const std::size_t begin = before.rfind("-----BEGIN ");
  return begin != std::string_view::npos && before.find("-----END ", begin) == std::string_view::npos;
}

// Base64 that "/" or "+" cuts into parts, none of which is a word of small letters (a path's folders are).
bool isBase64Run(std::string_view run) {
  if (run.find_first_of("/+") == std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= run.size()) {
    std::size_t end = run.find_first_of("/+=", start);
    if (end == std::string_view::npos) end = run.size();
    const std::string_view part = run.substr(start, end - start);
    if (part.size() >= 3 && std::all_of(part.begin(), part.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      return false;
    start = end + 1;
  }
  return looksGenerated(run);
}

bool isBlankOrQuote(char c) {
  return c == ' ' || c == '\t' || c == '"' || c == '\'';
}

// The run stands where its place says it is an identifier or content, not a credential: the value of a name
// that says so ("request_id": "…", "X-Amz-Cf-Id: …", nonce="…", "PublicKey = …"), the content of a data
// address ("data:image/png;base64,…"), or a document's id in an address, after a path segment that says
// what it is ("/file/d/…", "/documents/…").
bool introducedAsContent(std::string_view before) {
  std::size_t token = before.size();
  while (token > 0 && !isSpace(before[token - 1]) && before[token - 1] != '"' && before[token - 1] != '\'' &&
         before[token - 1] != '(') {
    --token;
  }
  const std::string_view word = before.substr(token);
  if (word.starts_with("data:") && word.find(";base64,") != std::string_view::npos) return true;
  if (word.ends_with('/') && word.find("://") != std::string_view::npos) {
    const std::string_view path = word.substr(0, word.size() - 1);
    const std::string_view segment = path.substr(path.rfind('/') + 1);
    if (!segment.empty() && segment.size() <= 12 &&
        std::all_of(segment.begin(), segment.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
        nameStrength(segment) == NameStrength::none && segment.find("hook") == std::string_view::npos) {
      return true;
    }
  }
  // A mail server's queue id: "… queued as 4Xb9Lq2m7TzN".
  if (text::asciiLowercased(before.substr(before.size() >= 10 ? before.size() - 10 : 0)) == "queued as ") return true;
  // The name the value is given to: quotes and blanks around ":" or "=".
  std::size_t end = before.size();
  while (end > 0 && isBlankOrQuote(before[end - 1])) --end;
  if (end == 0 || (before[end - 1] != ':' && before[end - 1] != '=')) return false;
  --end;
  // LDIF's "name:: base64" holds the attribute's content; only a credential's name makes it one.
  const bool ldif = before[end] == ':' && end > 0 && before[end - 1] == ':';
  if (ldif) --end;
  while (end > 0 && isBlankOrQuote(before[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 &&
         (isAsciiLetter(before[start - 1]) || (before[start - 1] >= '0' && before[start - 1] <= '9') ||
          before[start - 1] == '_' || before[start - 1] == '-' || before[start - 1] == '.')) {
    --start;
  }
  if (start == end) return false;
  const std::string_view name = before.substr(start, end - start);
  if (ldif && (start == 0 || before[start - 1] == '\n')) return nameStrength(name) == NameStrength::none;
  return namesIdentifier(name);
}

// The start of the whole value a run stands in: a run that "/" or "=" cuts from the rest of its value
// ("…7//8+AD…") is judged where the value starts, since a redaction replaces a whole value or nothing.
std::string_view beforeWholeValue(std::string_view before) {
  std::size_t start = before.size();
  while (start > 0 && !isSpace(before[start - 1]) && before[start - 1] != '"' && before[start - 1] != '\'' &&
         before[start - 1] != '(' && before[start - 1] != '<') {
    --start;
  }
  return before.substr(0, start);
}

// The line that `before` and `after` surround.
std::string lineAround(std::string_view before, std::string_view value, std::string_view after) {
  const std::size_t start = before.find_last_of('\n');
  const std::size_t end = std::min(after.find_first_of("\r\n"), after.size());
  return std::string(start == std::string_view::npos ? before : before.substr(start + 1)) + std::string(value) +
         std::string(after.substr(0, end));
}

bool isBase64Text(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
  });
}

// Ciphertext meant to be committed, alone on its line: a Rails "….yml.enc" file ("data--iv--tag", the
// initialisation vector 16 characters of base64, the tag 24).
bool isCommittedCiphertext(std::string_view line) {
  while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
  const std::size_t last = line.rfind("--");
  if (last == std::string_view::npos || last < 2) return false;
  const std::size_t middle = line.rfind("--", last - 1);
  if (middle == std::string_view::npos) return false;
  const std::string_view data = line.substr(0, middle);
  const std::string_view iv = line.substr(middle + 2, last - middle - 2);
  const std::string_view tag = line.substr(last + 2);
  return isBase64Text(data) && isBase64Text(iv) && isBase64Text(tag) && iv.size() == 16 && tag.size() == 24 &&
         tag.ends_with("==");
}

bool namesSignedHeader(std::string_view name) {
  const std::string lower = text::asciiLowercased(name);
  return lower == "dkim-signature" || lower == "arc-seal" || lower == "arc-message-signature" ||
         lower == "x-google-dkim-signature";
}

// A header that carries a public signature, and the lines folded under it: DKIM's and ARC's (their "b=" and
// "bh=" are signatures and hashes anyone may read), or a DKIM key record ("v=DKIM1; … p=…").
bool inSignedHeader(std::string_view before, std::string_view line) {
  if (text::asciiLowercased(line).find("v=dkim1") != std::string::npos) return true;
  const auto signedName = [](std::string_view header) {
    const std::size_t colon = header.find(':');
    return colon != std::string_view::npos && namesSignedHeader(header.substr(0, colon));
  };
  std::string_view header = line;
  std::size_t lineStart = before.find_last_of('\n');
  lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  // Up the lines folded under a header, to the header itself.
  for (int lines = 0; lines < 64 && !header.empty() && isBlank(header.front()) && lineStart > 0; ++lines) {
    const std::size_t end = lineStart - 1;
    const std::size_t previous = end == 0 ? std::string_view::npos : before.find_last_of('\n', end - 1);
    lineStart = previous == std::string_view::npos ? 0 : previous + 1;
    header = before.substr(lineStart, end - lineStart);
  }
  return signedName(header);
}

// Identifiers by their form: the hash of a store path ("/nix/store/<32 of Nix's base32>-name"), a mail's
// message id ("<local@host>", as Message-ID, In-Reply-To and References give it), a mail server's queue id
// in its reply ("250 2.0.0 OK  1734567890 <id> - gsmtp").
bool isIdentifierByForm(std::string_view before, std::string_view value, std::string_view after) {
  if (after.starts_with(" - gsmtp")) return true;
  static constexpr std::string_view kNixBase32 = "0123456789abcdfghijklmnpqrsvwxyz";
  if (before.ends_with("/store/") && value.size() > 33 && value[32] == '-' &&
      value.substr(0, 32).find_first_not_of(kNixBase32) == std::string_view::npos) {
    return true;
  }
  const std::string_view start = beforeWholeValue(before);
  if (start.empty() || start.back() != '<') return false;
  const std::size_t close = after.find_first_of(" \t\r\n>");
  if (close == std::string_view::npos || after[close] != '>') return false;
  const std::size_t at = after.substr(0, close).find('@');
  if (at == std::string_view::npos) return false;
  const std::string_view host = after.substr(at + 1, close - at - 1);
  return host.find('.') != std::string_view::npos && std::all_of(host.begin(), host.end(), [](char c) {
           return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
         });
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

// A run whose place says it is public or an identifier, though its form looks generated.
bool publicByPlace(std::string_view before, std::string_view value, std::string_view after) {
  const std::string line = lineAround(before, value, after);
  return introducesIdentifier(before) || insidePublicBlock(before) || introducedAsContent(before) ||
         introducedAsContent(beforeWholeValue(before)) || isIdentifierByForm(before, value, after) ||
         isCommittedCiphertext(line) || inSignedHeader(before, line);
}

bool joinedRunHoldsGenerated(std::string_view run) {
  std::size_t start = 0;
  while (start <= run.size()) {
    std::size_t end = run.find("--", start);
    if (end == std::string_view::npos) end = run.size();
    const std::string_view part = run.substr(start, end - start);
    if (looksGenerated(part) || isBase64Run(part)) return true;
    start = end + 2;
  }
  return false;
}

// Base32 in groups with a digit among them: an authenticator's key written to be typed.
bool isSpacedKey(std::string_view run) {
  std::size_t characters = 0;
  bool digit = false;
  for (const char c : run) {
    if (c == ' ') continue;
    ++characters;
    digit |= c >= '2' && c <= '7';
  }
  return characters >= 16 && digit;
}

// A line of a Redis ACL: "ACL SETUSER name … >password …", or a "user name … >password" line of its file.
bool isRedisAclLine(std::string_view before) {
  const std::size_t newline = before.find_last_of('\n');
  std::string line = text::asciiLowercased(newline == std::string_view::npos ? before : before.substr(newline + 1));
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  line.erase(0, start);
  return line.find("acl setuser ") != std::string::npos || line.starts_with("user ");
}

// A Windows option's value: "/p:", "/pass:", "/pw" and the like name a password ("/p:Name=Value" is a build
// property, and "/p VALUE" too short a name to tell); a longer name is judged as an option's, a value after a
// blank only beside a credential's name.
bool hidesAfterSlashOption(std::string_view name, bool joined, std::string_view value) {
  const std::string lower = text::asciiLowercased(name);
  const bool password = lower == "p" || lower == "pass" || lower == "pw" || lower == "pwd" || lower == "password" ||
                        lower == "passwd" || lower == "passphrase";
  if (lower == "p" && (!joined || value.find('=') != std::string_view::npos)) return false;
  const NameStrength strength = password ? NameStrength::strong : optionStrength(name);
  if (!joined && strength != NameStrength::strong) return false;
  return isCredentialValue(value, strength);
}

// Whether the match's value is hidden. A value already hidden by an earlier rule is left as it is. `before`
// is the text before the name (before the match, for rules without one).
bool hides(const Rule& rule, std::string_view name, std::string_view value, std::string_view before,
           std::string_view after) {
  if (value.find(kHidden) != std::string_view::npos) return false;
  switch (rule.judge) {
    case Judge::always:
      return true;
    case Judge::unlessReference:
      return !isReference(value) && !saysNothingWithRemark(value);
    case Judge::asStrongName:
      return isCredentialValue(value, NameStrength::strong);
    case Judge::byName: {
      // A header that carries a public signature ("DKIM-Signature: v=1; … b=…").
      if (namesSignedHeader(name)) return false;
      // A bare "token" of a language model's output names a piece of text.
      if (text::asciiLowercased(name) == "token" && isTextPiece(value)) return false;
      const NameStrength strength = nameStrength(name);
      return isCredentialValue(
          value, strength == NameStrength::bare ? nameStrength(withWordBefore(before, name)) : strength);
    }
    case Judge::byDirective:
      return isCredentialValue(value, std::min(nameStrength(name), NameStrength::weak));
    case Judge::bearer:
      return !isProseWord(value) && isCredentialValue(value, NameStrength::strong);
    case Judge::byOption:
      return isCredentialValue(value, optionStrength(name));
    case Judge::byQuery:
      return isCredentialValue(value, queryStrength(name));
    case Judge::generated:
      return looksGenerated(value) && !publicByPlace(before, value, after);
    case Judge::base64:
      return isBase64Run(value) && !publicByPlace(before, value, after);
    case Judge::joinedRun:
      return joinedRunHoldsGenerated(value) && !publicByPlace(before, value, after);
    case Judge::spacedKey:
      return isSpacedKey(value);
    case Judge::redisAcl:
      return isRedisAclLine(before) && isCredentialValue(value, NameStrength::strong);
    case Judge::slashOption:
      return hidesAfterSlashOption(name, name.data()[name.size()] == ':', value);
    case Judge::queryItem:
      return startsHttpieCommand(before) && isCredentialValue(value, queryStrength(name));
    case Judge::webhook:
      return isWebhookSecret(value);
  }
  return true;
}

// The replacement with "$N" taken from the match.
std::string expanded(std::string_view replacement, const std::string& subject, const PCRE2_SIZE* offsets,
                     int groups) {
  std::string output;
  for (std::size_t index = 0; index < replacement.size(); ++index) {
    const char c = replacement[index];
    if (c == '$' && index + 1 < replacement.size() && replacement[index + 1] >= '0' &&
        replacement[index + 1] <= '9') {
      const int group = replacement[++index] - '0';
      if (group < groups && offsets[2 * group] != PCRE2_UNSET)
        output.append(subject, offsets[2 * group], offsets[2 * group + 1] - offsets[2 * group]);
    } else {
      output += c;
    }
  }
  return output;
}

// Every match the rule hides replaced; nothing when the matcher gives up. A match whose value is not hidden is
// skipped, and the search goes on from the next character.
std::optional<std::string> applied(const pcre2_code* code, const Rule& rule, const std::string& subject,
                                   bool& hidSome) {
  const MatchData matchData(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!matchData) return std::nullopt;
  std::string output;
  std::size_t copied = 0;
  std::size_t start = 0;
  while (start <= subject.size()) {
    const int groups = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                                   PCRE2_NO_UTF_CHECK, matchData.get(), nullptr);
    if (groups == PCRE2_ERROR_NOMATCH) break;
    if (groups <= 0) return std::nullopt;
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(matchData.get());
    const auto group = [&](int number) -> std::string_view {
      if (number >= groups || offsets[2 * number] == PCRE2_UNSET) return {};
      return std::string_view(subject).substr(offsets[2 * number], offsets[2 * number + 1] - offsets[2 * number]);
    };
    const std::size_t matchStart = offsets[0];
    const std::size_t matchEnd = offsets[1];
    const std::string_view name = group(rule.nameGroup);
    const std::string_view before =
        std::string_view(subject).substr(0, name.empty() ? matchStart : name.data() - subject.data());
    if (matchEnd > matchStart &&
        hides(rule, name, group(rule.valueGroup), before, std::string_view(subject).substr(matchEnd))) {
      output.append(subject, copied, matchStart - copied);
      output += expanded(rule.replacement, subject, offsets, groups);
      copied = matchEnd;
      hidSome = true;
      start = matchEnd;
      continue;
    }
    start = matchStart + 1;
    while (start < subject.size() && isContinuationByte(subject[start])) ++start;
  }
  output.append(subject, copied);
  return output;
}

struct Outcome {
  std::string text;
  Findings findings;
};

// Every rule in order over the text, each on what the rules before it left.
bool applyRules(std::string& text, Findings& findings) {
  const auto& rules = compiledRules();
  for (std::size_t index = 0; index < kRules.size(); ++index) {
    if (!rules[index]) return false;
    bool hidSome = false;
    std::optional<std::string> replaced = applied(rules[index].get(), kRules[index], text, hidSome);
    if (!replaced) return false;
    text = std::move(*replaced);
    if (hidSome) (kRules[index].address ? findings.addressUserInformation : findings.credential) = true;
  }
  return true;
}

// Each line read again from every place inside it where a command may start (CommandStarts.hpp), as a line of
// its own, the rightmost first, before the whole text is read: a reading only hides, and what it hid stays
// hidden for the readings after it. The lines of a public document's block are left to the whole text, which
// knows them as such.
bool applyToCommandStarts(std::string& text, Findings& findings) {
  std::string output;
  output.reserve(text.size());
  bool publicBlock = false;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.starts_with("-----BEGIN ")) publicBlock = line.find("PRIVATE") == std::string::npos;
    if (line.starts_with("-----END ")) publicBlock = false;
    // A block's first line is read with the block, by the whole text.
    if (!publicBlock && line.find("-----BEGIN ") == std::string::npos && !inSignedHeader(output, line)) {
      std::size_t length = line.ends_with('\r') ? line.size() - 1 : line.size();
      const std::vector<std::size_t> starts = commandStarts(std::string_view(line).substr(0, length));
      for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
        // A command given to a shell in quotes ("bash -c '…'") is read up to its closing quote.
        std::size_t end = length;
        std::size_t open = *start;
        while (open > 0 && isBlank(line[open - 1])) --open;
        if (open > 0 && (line[open - 1] == '\'' || line[open - 1] == '"') && end > *start + 1 &&
            line[end - 1] == line[open - 1] && line.find(line[open - 1], *start) == end - 1)
          --end;
        std::string rest = line.substr(*start, end - *start);
        if (!applyRules(rest, findings)) return false;
        line.replace(*start, end - *start, rest);
        length = length - (end - *start) + rest.size();
      }
    }
    output += line;
    if (end < text.size()) output += '\n';
    at = end + 1;
  }
  text = std::move(output);
  return true;
}

std::optional<Outcome> run(std::string_view text) {
  Outcome outcome{prepared(text), {}};
  if (!applyToCommandStarts(outcome.text, outcome.findings)) return std::nullopt;
  if (!applyRules(outcome.text, outcome.findings)) return std::nullopt;
  if (hidePrintedSecrets(outcome.text, kHidden)) outcome.findings.credential = true;
  return outcome;
}

}  // namespace

std::optional<std::string> redacted(std::string_view text, std::string_view placeholder) {
  const std::optional<Outcome> outcome = run(text);
  if (!outcome) return std::nullopt;
  std::string output;
  output.reserve(outcome->text.size());
  for (const char c : outcome->text) {
    if (c == kHidden) {
      output += placeholder;
    } else {
      output += c;
    }
  }
  return output;
}

Findings find(std::string_view text) {
  const std::optional<Outcome> outcome = run(text);
  if (!outcome) return Findings{false, false, true};
  return outcome->findings;
}

bool hidesValueAfter(std::string_view option, std::string_view value) {
  // A Windows option ("/password", "/pw") and its value as the next argument.
  if (option.size() > 1 && option.starts_with('/') &&
      std::all_of(option.begin() + 1, option.end(), [](char c) { return isAsciiLetter(c) || c == '-' || c == '_'; }))
    return hidesAfterSlashOption(option.substr(1), false, value);
  if (!option.starts_with('-') || option.find('=') != std::string_view::npos) return false;
  if (!std::all_of(option.begin(), option.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
      })) {
    return false;
  }
  return isCredentialValue(value, optionStrength(option));
}

bool isCredentialSetting(std::string_view name, std::string_view value) {
  if (isReference(value)) return false;
  const Findings findings = find(value);
  if (findings.credential || findings.addressUserInformation || findings.matcherGaveUp) return true;
  const std::string lower = text::asciiLowercased(name);
  if (lower == "authorization" || lower == "proxy-authorization" || lower == "cookie")
    return isCredentialValue(value, NameStrength::strong);
  return isCredentialValue(value, nameStrength(name));
}

}  // namespace lumarc::credentials
