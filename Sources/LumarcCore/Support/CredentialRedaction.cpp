#include "LumarcCore/Support/CredentialRedaction.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <memory>

#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

// While the rules run, every value already hidden is this one byte, so that a later rule that sees it again
// only puts it back; the caller's placeholder replaces it at the end. The byte is taken out of the input
// first.
constexpr char kHidden = '\x01';
constexpr std::string_view kHiddenText = "\x01";
constexpr std::string_view kSubstituteForHidden = "\xEF\xBF\xBD";  // U+FFFD

struct Rule {
  std::string_view pattern;
  std::string_view replacement;  // "$1", "$2" are capture groups; \x01 marks the hidden value
  bool address = false;          // the rule finds an address's user information
};

// The words that make a name a credential's name are token, secret, password, passwd, passphrase and
// credential; options, members and lines also take "api-key" and its spellings, an assignment any name with
// "key" or "pwd" in it. The short names "pass", "pwd", "auth" and "pat" count only as whole names.
constexpr std::array<Rule, 21> kRules = {{
    // Any private key block: PEM ("RSA PRIVATE KEY"), OpenSSH, PGP ("PGP PRIVATE KEY BLOCK").
    {R"re(-----BEGIN [A-Z0-9 ]{0,40}PRIVATE KEY[A-Z0-9 ]{0,20}-----(?s:.*?)(?:-----END [A-Z0-9 ]{0,40}PRIVATE KEY[A-Z0-9 ]{0,20}-----|\z))re",
     "\x01"},
    {R"re((?i)(authorization|proxy-authorization)\s*[:=]\s*[^\r\n]+)re", "$1: \x01"},
    {R"re((?i)(bearer\s+)[A-Za-z0-9._~+/=-]+)re", "$1\x01"},
    {R"re((?i)([?&](?:token|access_token|api_key|key|secret)=)[^&\s]+)re", "$1\x01"},
    {R"re((?i)\b([a-z][a-z0-9+.-]{0,31}://)[^/?#@\s"'<>]+@)re", "$1\x01@", true},
    // curl's "-u user:password" and its long forms: the password goes, the user name stays.
    {R"re((?<![A-Za-z0-9_-])(-u|--user|--proxy-user)([ \t]+|=)(["'])([^\s:"'\x01]*):(?=[^"'\x01])[^"'\r\n]+)re",
     "$1$2$3$4:\x01"},
    {R"re((?<![A-Za-z0-9_-])(-u|--user|--proxy-user)([ \t]+|=)([^\s:"'\x01]*):(?=[^\s"'\x01])[^\s"']+)re",
     "$1$2$3:\x01"},
    {R"re((?i)\b((?:x-)?api-key|x-auth-token|x-access-token|private-token|(?:set-)?cookie)([ \t]*:[ \t]*)[^\r\n"']+)re",
     "$1$2\x01"},
    {R"re((?i)\b((?:[A-Za-z0-9_]*(?:token|secret|password|passwd|passphrase|credential|pwd|key)[A-Za-z0-9_]*|pass)\s*=(?!>)\s*)("[^"\r\n]*"?|'[^'\r\n]*'?|[^\s"'&]+))re",
     "$1\x01"},
    {R"re((?i)(?<![A-Za-z0-9_-])(--?(?:[A-Za-z0-9_-]*(?:token|secret|password|passwd|passphrase|credential|api[-_]?key)[A-Za-z0-9_-]*|auth|pat|pass|pwd))(=|[ \t]+)("[^"\r\n]*"?|'[^'\r\n]*'?|[^\s"'&]+))re",
     "$1$2\x01"},
    {R"re((?i)("--?(?:[A-Za-z0-9_-]*(?:token|secret|password|passwd|passphrase|credential|api[-_]?key)[A-Za-z0-9_-]*|auth|pat|pass|pwd)"\s*,\s*)"(?:[^"\\\r\n]|\\.)*")re",
     "$1\"\x01\""},
    {R"re((?i)("(?:[A-Za-z0-9_.-]*(?:token|secret|password|passwd|passphrase|credential|api[-_]?key|private[-_]?key)[A-Za-z0-9_.-]*|key|pass|pwd)"\s*:\s*)"(?:[^"\\\r\n]|\\.)*")re",
     "$1\"\x01\""},
    // Single-quoted members and PHP or Ruby pairs: 'password' => 'X', 'api_key': 'X'.
    {R"re((?i)((['"])(?:[A-Za-z0-9_.-]*(?:token|secret|password|passwd|passphrase|credential|api[-_]?key|private[-_]?key)[A-Za-z0-9_.-]*|key|pass|pwd)\2\s*(?:=>|:)\s*)(?!["']\x01)('[^'\r\n]*'|"(?:[^"\\\r\n]|\\.)*"))re",
     "$1\x01"},
    // XML elements: <password>X</password>, <apiKey type="x">X</apiKey>.
    {R"re((?i)<([A-Za-z0-9_.:-]*(?:token|secret|password|passwd|passphrase|credential|api[-_]?key|private[-_]?key|access[-_]?key)[A-Za-z0-9_.:-]*)((?:\s[^<>]*)?)>[^<]+</\1>)re",
     "<$1$2>\x01</$1>"},
    {R"re((?im)^((?:[ \t>*]|-[ \t])*(?:[A-Za-z0-9_.-]*(?:token|secret|password|passwd|passphrase|credential|api[-_]?key|access[-_]?key|private[-_]?key)[A-Za-z0-9_.-]*|pass|pwd)[ \t]*:[ \t]*)(?=\S)[^\r\n]+)re",
     "$1\x01"},
    // A name, a space, the value ("secret s3cr3t-v4lue", "ANTHROPIC_AUTH_TOKEN abc123…"). Prose uses these
    // words too, so the value must look like one: eight characters or more, a digit among them.
    {R"re((?<![A-Za-z0-9_-])((?:[A-Z][A-Z0-9]*_)+(?:TOKEN|SECRET|PASSWORD|PASSWD|PWD|KEY|CREDENTIALS?)(?:_[A-Z0-9]+)*)([ \t]+)(?=[^\s"'\x01]*[0-9])[^\s"'\x01]{8,})re",
     "$1$2\x01"},
    {R"re((?i)(?<![A-Za-z0-9_-])(secret|token|password|passwd|passphrase|pwd|api[-_]?key)([ \t]+)(?=[^\s"'\x01]*[0-9])[^\s"'\x01]{8,})re",
     "$1$2\x01"},
    {R"re(\b(?:gh[pousr]_[A-Za-z0-9]{30,}|github_pat_[A-Za-z0-9_]{20,})\b)re", "\x01"},
    {R"re(\b(?:AKIA|ASIA)[A-Z0-9]{16}\b)re", "\x01"},
    // Provider keys that carry no name beside them: OpenAI and Anthropic, Slack, GitLab, npm, Google, Stripe.
    {R"re(\b(?:sk-(?:ant|proj|svcacct|admin)-[A-Za-z0-9_-]{16,}|sk-[A-Za-z0-9_-]{40,}|xox[abposr]-[A-Za-z0-9-]{10,}|glpat-[A-Za-z0-9_-]{20,}|npm_[A-Za-z0-9]{30,}|AIza[0-9A-Za-z_-]{30,}|[sr]k_(?:live|test)_[0-9A-Za-z]{16,}))re",
     "\x01"},
    // JSON web tokens: a header and a payload that are both JSON objects, and a signature.
    {R"re(\beyJ[A-Za-z0-9_-]{5,}\.eyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)re", "\x01"},
}};

struct CodeDeleter {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// Compiled once and only read afterwards. The patterns are fixed, so one that does not compile is a
// programming error; it is left null and every call then reports that the matcher gave up.
const std::array<Code, kRules.size()>& compiledRules() {
  static const std::array<Code, kRules.size()> rules = [] {
    std::array<Code, kRules.size()> compiled;
    for (std::size_t index = 0; index < kRules.size(); ++index) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      compiled[index].reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kRules[index].pattern.data()),
                                          kRules[index].pattern.size(), PCRE2_UTF | PCRE2_UCP, &error,
                                          &offset, nullptr));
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

// Every match replaced; nothing when the matcher gives up.
std::optional<std::string> substituteAll(const pcre2_code* code, std::string_view replacement,
                                         const std::string& subject) {
  const MatchData matchData(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!matchData) return std::nullopt;
  std::string output(subject.size() + 256, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE length = output.size();
    const int result =
        pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                         PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_NO_UTF_CHECK,
                         matchData.get(), nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()),
                         replacement.size(), reinterpret_cast<PCRE2_UCHAR*>(output.data()), &length);
    if (result >= 0) {
      output.resize(length);
      return output;
    }
    if (result != PCRE2_ERROR_NOMEMORY) return std::nullopt;
    output.assign(length, '\0');  // `length` now says how much the result needs
  }
  return std::nullopt;
}

// 1 when the pattern matches, 0 when it does not, -1 when the matcher gives up.
int matches(const pcre2_code* code, const std::string& subject) {
  const MatchData matchData(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!matchData) return -1;
  const int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                 PCRE2_NO_UTF_CHECK, matchData.get(), nullptr);
  if (result >= 0) return 1;
  return result == PCRE2_ERROR_NOMATCH ? 0 : -1;
}

bool isOptionNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::optional<std::string> redacted(std::string_view text, std::string_view placeholder) {
  std::string current = prepared(text);
  const auto& rules = compiledRules();
  for (std::size_t index = 0; index < kRules.size(); ++index) {
    if (!rules[index]) return std::nullopt;
    std::optional<std::string> replaced = substituteAll(rules[index].get(), kRules[index].replacement, current);
    if (!replaced) return std::nullopt;
    current = std::move(*replaced);
  }
  std::string output;
  output.reserve(current.size());
  for (const char c : current) {
    if (c == kHidden) {
      output += placeholder;
    } else {
      output += c;
    }
  }
  return output;
}

Findings find(std::string_view text) {
  Findings findings;
  const std::string subject = prepared(text);
  const auto& rules = compiledRules();
  for (std::size_t index = 0; index < kRules.size(); ++index) {
    const int found = rules[index] ? matches(rules[index].get(), subject) : -1;
    if (found < 0) findings.matcherGaveUp = true;
    if (found <= 0) continue;
    (kRules[index].address ? findings.addressUserInformation : findings.credential) = true;
  }
  return findings;
}

bool takesCredentialValue(std::string_view argument) {
  std::size_t dashes = 0;
  while (dashes < argument.size() && dashes < 2 && argument[dashes] == '-') ++dashes;
  if (dashes == 0 || dashes == argument.size()) return false;
  const std::string name = text::asciiLowercased(argument.substr(dashes));
  for (const char c : name) {
    if (!isOptionNameCharacter(c)) return false;
  }
  for (const std::string_view word :
       {"token", "secret", "password", "passwd", "passphrase", "credential", "api-key", "api_key", "apikey"}) {
    if (name.find(word) != std::string::npos) return true;
  }
  // Short names that mean a credential only as a whole name: "-k" (a key, as many servers' command lines
  // take it), "--auth", "--pat", "--pass", "--pwd".
  for (const std::string_view whole : {"k", "auth", "pat", "pass", "pwd"}) {
    if (name == whole) return true;
  }
  return false;
}

}  // namespace lumarc::credentials
