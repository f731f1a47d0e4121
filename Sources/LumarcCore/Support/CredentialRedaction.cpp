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

// The words that make a name a credential's name are token, secret, password and passwd; options, members
// and lines also take "api-key" and its spellings, an assignment any name with "key" in it.
constexpr std::array<Rule, 13> kRules = {{
    {R"re(-----BEGIN [A-Z0-9 ]{0,40}PRIVATE KEY-----(?s:.*?)(?:-----END [A-Z0-9 ]{0,40}PRIVATE KEY-----|\z))re",
     "\x01"},
    {R"re((?i)(authorization|proxy-authorization)\s*[:=]\s*[^\r\n]+)re", "$1: \x01"},
    {R"re((?i)(bearer\s+)[A-Za-z0-9._~+/=-]+)re", "$1\x01"},
    {R"re((?i)([?&](?:token|access_token|api_key|key|secret)=)[^&\s]+)re", "$1\x01"},
    {R"re((?i)\b([a-z][a-z0-9+.-]{0,31}://)[^/?#@\s"'<>]+@)re", "$1\x01@", true},
    {R"re((?i)\b((?:x-)?api-key|x-auth-token|x-access-token|private-token|(?:set-)?cookie)([ \t]*:[ \t]*)[^\r\n"']+)re",
     "$1$2\x01"},
    {R"re((?i)\b([A-Za-z0-9_]*(?:token|secret|password|passwd|key)[A-Za-z0-9_]*\s*=\s*)("[^"\r\n]*"?|'[^'\r\n]*'?|[^\s"'&]+))re",
     "$1\x01"},
    {R"re((?i)(?<![A-Za-z0-9_-])(--?[A-Za-z0-9_-]*(?:token|secret|password|passwd|api[-_]?key)[A-Za-z0-9_-]*)(=|[ \t]+)("[^"\r\n]*"?|'[^'\r\n]*'?|[^\s"'&]+))re",
     "$1$2\x01"},
    {R"re((?i)("--?[A-Za-z0-9_-]*(?:token|secret|password|passwd|api[-_]?key)[A-Za-z0-9_-]*"\s*,\s*)"(?:[^"\\\r\n]|\\.)*")re",
     "$1\"\x01\""},
    {R"re((?i)("[A-Za-z0-9_.-]*(?:token|secret|password|passwd|api[-_]?key|private[-_]?key)[A-Za-z0-9_.-]*"\s*:\s*)"(?:[^"\\\r\n]|\\.)*")re",
     "$1\"\x01\""},
    {R"re((?im)^((?:[ \t>*]|-[ \t])*[A-Za-z0-9_.-]*(?:token|secret|password|passwd|api[-_]?key|access[-_]?key|private[-_]?key)[A-Za-z0-9_.-]*[ \t]*:[ \t]*)(?=\S)[^\r\n]+)re",
     "$1\x01"},
    {R"re(\b(?:gh[pousr]_[A-Za-z0-9]{30,}|github_pat_[A-Za-z0-9_]{20,})\b)re", "\x01"},
    {R"re(\b(?:AKIA|ASIA)[A-Z0-9]{16}\b)re", "\x01"},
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

// Valid UTF-8 with no byte of our own marker left in it.
std::string prepared(std::string_view text) {
  std::string valid = text::isValidUtf8(text) ? std::string(text) : text::encode(text::decode(text));
  if (valid.find(kHidden) == std::string::npos) return valid;
  std::string cleaned;
  cleaned.reserve(valid.size() + 2);
  for (const char c : valid) {
    if (c == kHidden) {
      cleaned += kSubstituteForHidden;
    } else {
      cleaned += c;
    }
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
  for (const std::string_view word : {"token", "secret", "password", "passwd", "api-key", "api_key", "apikey"}) {
    if (name.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace lumarc::credentials
