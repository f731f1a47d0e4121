#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <memory>
#include <optional>

#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

struct RedactionRule {
  std::string_view pattern;
  std::string_view replacement;  // "$1" is the first capture group
};

// Rules 1–4 are those every plugin journal has used; 5 and 6 catch the credentials programs print as
// environment assignments and JSON members.
constexpr std::array<RedactionRule, 6> kRules = {{
    {R"re((?i)(authorization|proxy-authorization)\s*[:=]\s*[^\r\n]+)re", "$1: <redacted>"},
    {R"re((?i)(bearer\s+)[A-Za-z0-9._~+/=-]+)re", "$1<redacted>"},
    {R"re((?i)([?&](?:token|access_token|api_key|key|secret)=)[^&\s]+)re", "$1<redacted>"},
    {R"re((https?://)[^/@\s:]+:[^/@\s]+@)re", "$1<redacted>@"},
    {R"re((?i)\b([A-Za-z0-9_]*(?:token|secret|password|api_key)[A-Za-z0-9_]*\s*=\s*)("[^"\r\n]*"?|'[^'\r\n]*'?|[^\s"'&]+))re",
     "$1<redacted>"},
    {R"re((?i)("[A-Za-z0-9_.-]*(?:token|secret|password|api_?key)[A-Za-z0-9_.-]*"\s*:\s*)"(?:[^"\\\r\n]|\\.)*")re",
     R"re($1"<redacted>")re"},
}};

struct CodeDeleter {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// Compiled once and only read afterwards; a pattern that does not compile is left out (null).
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

}  // namespace

std::string redactedCommandOutput(std::string_view text) {
  std::string current = text::isValidUtf8(text) ? std::string(text) : text::encode(text::decode(text));
  const auto& rules = compiledRules();
  for (std::size_t index = 0; index < kRules.size(); ++index) {
    if (!rules[index]) continue;
    std::optional<std::string> replaced =
        substituteAll(rules[index].get(), kRules[index].replacement, current);
    if (!replaced) return std::string(kUnredactableOutput);
    current = std::move(*replaced);
  }
  return current;
}

std::string sanitizedCommandOutput(std::string_view output) {
  const std::string valid =
      text::isValidUtf8(output) ? std::string(output) : text::encode(text::decode(output));
  return redactedCommandOutput(text::graphemePrefix(valid, kSanitizedOutputCharacters));
}

}  // namespace lumarc
