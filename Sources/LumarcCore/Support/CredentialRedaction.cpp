#include "LumarcCore/Support/CredentialRedaction.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "LumarcCore/Support/CredentialValues.hpp"
#include "LumarcCore/Support/ProgramPasswordOptions.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

// While the rules run, every value already hidden is this one byte, so that a later rule that sees it again
// only puts it back; the caller's placeholder replaces it at the end. The byte is taken out of the input
// first.
constexpr char kHidden = '\x01';
constexpr std::string_view kSubstituteForHidden = "\xEF\xBF\xBD";  // U+FFFD

// Whether a match hides its value: always, unless the value is only a reference to a variable, or when the
// name beside it is a credential's name and the value is not plainly something else (CredentialValues.hpp).
enum class Judge { always, unlessReference, byName, byOption, byQuery, asStrongName, bearer };

struct Rule {
  std::string_view pattern;
  std::string_view replacement;  // "$1", "$2" are capture groups; \x01 marks the hidden value
  Judge judge = Judge::always;
  int nameGroup = 0;
  int valueGroup = 0;
  bool address = false;  // the rule finds the password of an address
};

// Names are read by the rules with any spelling and judged afterwards: a credential's name is one by its
// parts, and its value must not be plainly something else.
constexpr std::array<Rule, 32> kRules = {{
    // Any private key block: PEM ("RSA PRIVATE KEY"), OpenSSH, PGP ("PGP PRIVATE KEY BLOCK").
    {R"re(-----BEGIN [A-Z0-9 ]{0,40}PRIVATE KEY[A-Z0-9 ]{0,20}-----(?s:.*?)(?:-----END [A-Z0-9 ]{0,40}PRIVATE KEY[A-Z0-9 ]{0,20}-----|\z))re",
     "\x01"},
    // The end of a private key whose beginning is not in the text (output cut at its start): the lines of the
    // key before its END line go with it. (*SKIP) lets a run of such lines without an END line be read once.
    {R"re((?m)^(?:[ \t]*[A-Za-z0-9+/=]+[ \t]*\r?\n(*SKIP))*[ \t]*-----END [A-Z0-9 ]{0,40}PRIVATE KEY[A-Z0-9 ]{0,20}-----)re",
     "\x01"},
    // A PuTTY private key file: the private lines after their count, and the checksum that would confirm a guess.
    {R"re((?m)^(Private-Lines:[ \t]*[0-9]+[ \t]*\r?\n)[A-Za-z0-9+/=]+(?=\r?\n|\z)(?:\r?\n[A-Za-z0-9+/=]+(?=\r?\n|\z))*)re",
     "$1\x01"},
    {R"re((?m)^(Private-(?:MAC|Hash):[ \t]*)[0-9A-Fa-f]+)re", "$1\x01"},
    // The rest of the line, or the next line when the scheme ends this one ("Authorization: Basic⏎ dXNl…").
    {R"re((?i)(authorization|proxy-authorization)[ \t]*[:=][ \t]*((?:(?:basic|bearer|digest|negotiate|ntlm|token)[ \t]*)?\r?\n[ \t]*[^\r\n]*[^\s\x01][^\r\n]*|[^\r\n]*[^\s\x01][^\r\n]*))re",
     "$1: \x01", Judge::unlessReference, 0, 2},
    {R"re((?i)(bearer\s+)([A-Za-z0-9._~+/=-]+))re", "$1\x01", Judge::bearer, 1, 2},
    {R"re((?i)([?&]([A-Za-z0-9_.-]+)=)([^&\s#"'<>]+))re", "$1\x01", Judge::byQuery, 2, 3},
    // An address keeps its user name: only the password goes.
    {R"re((?i)\b([a-z][a-z0-9+.-]{0,31}://)([^/?#@\s"'<>:]*):([^/?#@\s"'<>]+)@)re", "$1$2:\x01@",
     Judge::unlessReference, 0, 3, true},
    // curl's "-u user:password" and its long forms: the password goes, the user name stays. {{user}} and
    // {{program}} stand for the programs and options of ProgramPasswordOptions.hpp.
    {R"re(({{user}})(["'])([^\s:"'\x01]*):((?=[^"'\x01])[^"'\r\n]+))re", "$1$2$3:\x01", Judge::asStrongName, 0,
     4},
    {R"re(({{user}})([^\s:"'\x01]*):((?=[^\s"'\x01])[^\s"']+))re", "$1$2:\x01", Judge::asStrongName, 0, 3},
    // Passwords after an option that takes one only after its program: "mysql -pX", "sshpass -p X",
    // "docker login -p X", "redis-cli -a X".
    {R"re(({{program}})((?=[^\s\x01])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"']+)))re", "$1\x01", Judge::asStrongName, 0, 2},
    // Oracle's JDBC address "jdbc:oracle:thin:user/password@host": the user name stays.
    {R"re((?i)\b(jdbc:oracle:[a-z0-9]+:)([^/\s:@"'()\x01]+)/([^@\s"'\x01]+)@)re", "$1$2/\x01@", Judge::asStrongName,
     0, 3, true},
    {R"re((?i)\b((?:x-)?api-key|x-auth-token|x-access-token|private-token|(?:set-)?cookie)([ \t]*:[ \t]*)([^\r\n"']+))re",
     "$1$2\x01", Judge::asStrongName, 0, 3},
    // Any other header named "…-Key" ("Ocp-Apim-Subscription-Key: …"), also inside a quoted argument.
    {R"re((?i)\b([A-Za-z0-9]+(?:-[A-Za-z0-9]+)*-(?:key|token|secret))([ \t]*:[ \t]*)([^\r\n"']+))re", "$1$2\x01",
     Judge::byName, 1, 3},
    // A YAML block scalar ("password: |" and the lines indented under it).
    {R"re((?m)^([ \t]*)([A-Za-z0-9_.-]+)([ \t]*:[ \t]*[|>][-+0-9]*[ \t]*)((?:\r?\n\1[ \t]+[^\r\n]*\S[^\r\n]*)+))re",
     "$1$2$3\n$1  \x01", Judge::byName, 2, 4},
    // Assignments: GH_TOKEN=…, export API_KEY='…', .npmrc's _auth=…, sid=….
    {R"re((?<![A-Za-z0-9_.\-])([A-Za-z_][A-Za-z0-9_.\-]*)([ \t]*=(?![=>])[ \t]*)("[^"\r\n]*"?|'[^'\r\n]*'?|[^\s"'&;]+))re",
     "$1$2\x01", Judge::byName, 1, 3},
    // Options: "--token=X", "--token X", "-k X".
    {R"re((?<![A-Za-z0-9_-])(--?([A-Za-z0-9][A-Za-z0-9_-]*))(=|[ \t]+)("[^"\r\n]*"?|'[^'\r\n]*'?|[^\s"'&]+))re",
     "$1$3\x01", Judge::byOption, 2, 4},
    // An option and its value in a quoted list: "--token", "X".
    {R"re(("(--?[A-Za-z0-9][A-Za-z0-9_-]*)"\s*,\s*)"((?:[^"\\\r\n]|\\.)*)")re", "$1\"\x01\"", Judge::byOption, 2,
     3},
    // Terraform's output of a value it keeps secret ("sensitive": true beside its "value", either first),
    // whatever the value is: a string, a number, a list or an object ({{json}} defines them).
    {R"re(("sensitive"\s*:\s*true\s*,\s*(?&member)*?"value"\s*:\s*)((?&value)){{json}})re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(("value"\s*:\s*)((?&value))(?=\s*,\s*(?&member)*?"sensitive"\s*:\s*true\b){{json}})re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // JSON members: "api_key": "X", "auth": "X", "pat": "X".
    {R"re(("([A-Za-z0-9_.\-]+)"\s*:\s*)"((?:[^"\\\r\n]|\\.)*)")re", "$1\"\x01\"", Judge::byName, 2, 3},
    // Single-quoted members and PHP or Ruby pairs: 'password' => 'X', 'api_key': 'X'.
    {R"re(((['"])([A-Za-z0-9_.\-]+)\2\s*(?:=>|:)\s*)(?!["']\x01)('[^'\r\n]*'|"(?:[^"\\\r\n]|\\.)*"))re", "$1\x01",
     Judge::byName, 3, 4},
    // XML elements: <password>X</password>, <apiKey type="x">X</apiKey>.
    {R"re(<([A-Za-z0-9_.:-]+)((?:\s[^<>]*)?)>([^<]+)</\1>)re", "<$1$2>\x01</$1>", Judge::byName, 1, 3},
    // A line "name: value" ("api_key: …", "client-key-data: …", "X-Custom-Key: …"), also under a label of a
    // few words ("Auth Token: …", "Internal Integration Secret: …"): the rest of the line.
    {R"re((?m)^((?:[ \t>*]|-[ \t])*([A-Za-z0-9_.\-]+(?:[ \t][A-Za-z0-9_.\-]+){0,4})[ \t]*:[ \t]*)(?=\S)([^\r\n]+))re",
     "$1\x01", Judge::byName, 2, 3},
    // A name, a space, the value ("secret s3cr3t-v4lue", "ANTHROPIC_AUTH_TOKEN abc123…"). Prose uses these
    // words too, so the value must look like one: eight characters or more, a digit among them.
    {R"re((?<![A-Za-z0-9_-])((?:[A-Z][A-Z0-9]*_)+(?:TOKEN|SECRET|PASSWORD|PASSWD|PWD|KEY|CREDENTIALS?)(?:_[A-Z0-9]+)*)([ \t]+)((?=[^\s"'\x01]*[0-9])[^\s"'\x01]{8,}))re",
     "$1$2\x01", Judge::byName, 1, 3},
    // A parser's "Unexpected token 7f3e…" names a piece of its input.
    {R"re((?i)(?<![A-Za-z0-9_-])(?<!expected[ \t])(secret|token|password|passwd|passphrase|pwd|api[-_]?key)([ \t]+)((?=[^\s"'\x01]*[0-9])[^\s"'\x01]{8,}))re",
     "$1$2\x01", Judge::byName, 1, 3},
    {R"re(\b(?:gh[pousr]_[A-Za-z0-9]{30,}|github_pat_[A-Za-z0-9_]{20,})\b)re", "\x01"},
    {R"re(\b(?:AKIA|ASIA)[A-Z0-9]{16}\b)re", "\x01"},
    // Provider keys that carry no name beside them: OpenAI and Anthropic, Slack, GitLab (personal and runner),
    // npm, Google (API keys, OAuth access tokens and client secrets), Stripe, Stripe and Svix webhook secrets,
    // Hugging Face, SendGrid, PyPI, DigitalOcean, Linear, Shopify, Airtable, Doppler, age, Tailscale.
    {R"re(\b(?:sk-(?:ant|proj|svcacct|admin)-[A-Za-z0-9_-]{16,}|sk-[A-Za-z0-9_-]{40,}|xox[abposre]-[A-Za-z0-9-]{10,}|xapp-[A-Za-z0-9-]{10,}|gl(?:pat|rt)-[A-Za-z0-9_-]{20,}|npm_[A-Za-z0-9]{30,}|AIza[0-9A-Za-z_-]{30,}|ya29\.[0-9A-Za-z_-]{20,}|GOCSPX-[0-9A-Za-z_-]{20,}|[sr]k_(?:live|test)_[0-9A-Za-z]{16,}|whsec_[0-9A-Za-z+/=]{20,}|hf_[A-Za-z0-9]{30,}|SG\.[A-Za-z0-9_-]{16,}\.[A-Za-z0-9_-]{16,}|pypi-AgEI[A-Za-z0-9_-]{20,}|do[opr]_v1_[A-Za-z0-9]{32,}|lin_api_[A-Za-z0-9]{30,}|shp(?:at|ss)_[A-Za-z0-9]{20,}|pat[A-Za-z0-9]{14,}\.[A-Za-z0-9]{32,}|dp\.st\.(?:[A-Za-z0-9_-]{1,64}\.)?[A-Za-z0-9]{30,}|AGE-SECRET-KEY-1[0-9A-Z]{50,}|tskey-[A-Za-z0-9-]{20,}))re",
     "\x01"},
    // Webhook addresses whose path is the secret: the host stays, so the review still says where it posts.
    {R"re((?i)(https?://(?:hooks\.slack\.com/(?:services|workflows|triggers)/|(?:(?:ptb|canary)\.)?discord(?:app)?\.com/api/(?:v[0-9]+/)?webhooks/))[A-Za-z0-9/_-]+)re",
     "$1\x01"},
    // Telegram bot tokens, alone or in a bot API address (".../bot123456789:AA…/sendMessage").
    {R"re((?:(?<=bot)|(?<![A-Za-z0-9_-]))[0-9]{8,10}:[A-Za-z0-9_-]{35}(?![A-Za-z0-9_-]))re", "\x01"},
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

// "The bearer authentication scheme", "a bearer token": the scheme's name in prose, all in small letters.
bool isProse(std::string_view bearer, std::string_view word) {
  const auto small = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  };
  return small(bearer.substr(0, 6)) && !word.empty() && small(word);
}

// Whether the match's value is hidden. A value already hidden by an earlier rule is left as it is. `before`
// is the text before the name.
bool hides(const Rule& rule, std::string_view name, std::string_view value, std::string_view before) {
  if (value.find(kHidden) != std::string_view::npos) return false;
  switch (rule.judge) {
    case Judge::always:
      return true;
    case Judge::unlessReference:
      return !isReference(value);
    case Judge::asStrongName:
      return isCredentialValue(value, NameStrength::strong);
    case Judge::byName: {
      const NameStrength strength = nameStrength(name);
      return isCredentialValue(
          value, strength == NameStrength::bare ? nameStrength(withWordBefore(before, name)) : strength);
    }
    case Judge::bearer:
      return !isProse(name, value) && isCredentialValue(value, NameStrength::strong);
    case Judge::byOption:
      return isCredentialValue(value, optionStrength(name));
    case Judge::byQuery:
      return isCredentialValue(value, queryStrength(name));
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
    if (matchEnd > matchStart && hides(rule, name, group(rule.valueGroup), before)) {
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
std::optional<Outcome> run(std::string_view text) {
  Outcome outcome{prepared(text), {}};
  const auto& rules = compiledRules();
  for (std::size_t index = 0; index < kRules.size(); ++index) {
    if (!rules[index]) return std::nullopt;
    bool hidSome = false;
    std::optional<std::string> replaced = applied(rules[index].get(), kRules[index], outcome.text, hidSome);
    if (!replaced) return std::nullopt;
    outcome.text = std::move(*replaced);
    if (hidSome) (kRules[index].address ? outcome.findings.addressUserInformation : outcome.findings.credential) = true;
  }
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
  if (!option.starts_with('-') || option.find('=') != std::string_view::npos) return false;
  if (!std::all_of(option.begin(), option.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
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
