#include "LumarcCore/Credentials/CredentialRedaction.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/Credentials/CommandStarts.hpp"
#include "LumarcCore/Credentials/CredentialAnnouncedSecrets.hpp"
#include "LumarcCore/Credentials/CredentialRecoveryPhrases.hpp"
#include "LumarcCore/Credentials/CredentialForms.hpp"
#include "LumarcCore/Credentials/CredentialKeyBlocks.hpp"
#include "LumarcCore/Credentials/CredentialLineMarks.hpp"
#include "LumarcCore/Credentials/CredentialCommentedLines.hpp"
#include "LumarcCore/Credentials/CredentialTableColumns.hpp"
#include "LumarcCore/Credentials/CredentialPrintedSecrets.hpp"
#include "LumarcCore/Credentials/CredentialPublicPlaces.hpp"
#include "LumarcCore/Credentials/CredentialRuleJudges.hpp"
#include "LumarcCore/Credentials/CredentialRules.hpp"
#include "LumarcCore/Credentials/CredentialText.hpp"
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
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const noexcept { pcre2_match_context_free(context); }
};
struct JitStackDeleter {
  void operator()(pcre2_jit_stack* stack) const noexcept { pcre2_jit_stack_free(stack); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// The compiled matcher's stack for one redaction. Its default 32 KB runs out on a long line that a rule with
// a repeated group reads through (a logfmt line of 2,000 "key=value" pairs), and the interpreter that then
// takes over is many times slower; a stack that may grow to 1 MB keeps lines of 100 KB in the compiled
// matcher. The results are the same either way.
class MatchStack {
 public:
  MatchStack()
      : context_(pcre2_match_context_create(nullptr)),
        stack_(pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr)) {
    if (context_ && stack_) pcre2_jit_stack_assign(context_.get(), nullptr, stack_.get());
  }
  // Null when it could not be made: matching then uses the default stack.
  pcre2_match_context* context() const { return context_.get(); }

 private:
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context_;
  std::unique_ptr<pcre2_jit_stack, JitStackDeleter> stack_;
};

// JSON values as subpatterns: a string, a list or object (nested), a scalar, and a member followed by a
// comma. Their groups come last in a pattern, so that the groups before them keep their numbers.
constexpr std::string_view kJsonDefinitions =
    R"re((?(DEFINE)(?<string>"(?:[^"\\\r\n]|\\.)*")(?<box>[\[{](?:[^\[\]{}"]|(?&string)|(?&box))*[\]}])(?<value>(?&string)|(?&box)|[^\s,\[\]{}"]+)(?<member>(?&string)\s*:\s*(?&value)\s*,\s*)))re";

// A call's argument: a string, or a word with the arguments of a call of its own.
constexpr std::string_view kArgument =
    R"re((?:"(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*'|[^\s,()"']+(?:\([^()\r\n]*\))?))re";
// An argument that gives a user: a string, or a variable named for one ("$user", "dbUser", "$this->login").
constexpr std::string_view kUserArgument =
    R"re((?:"(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*'|[$@]?(?:[A-Za-z_][A-Za-z0-9_.>$-]*?)?(?i:user|login|uid)[A-Za-z0-9_]*(?![A-Za-z0-9_.(])))re";
// An argument that gives an address: a string with a dot, a colon or a slash in it, or a variable named for
// one ("url", "$dsn", "host").
constexpr std::string_view kAddressArgument =
    R"re((?:"[^"\r\n]*[.:/][^"\r\n]*"|'[^'\r\n]*[.:/][^'\r\n]*'|[$@]?(?:[A-Za-z_][A-Za-z0-9_.>$-]*?)?(?i:url|uri|host|dsn|address|addr|server|endpoint)[A-Za-z0-9_]*(?![A-Za-z0-9_.(])))re";
// A word that says a command stores or prints a secret.
constexpr std::string_view kStoreWord =
    "(?i:secrets?|passwords?|credentials?|vault|kv|keychain|keyring|keyvault|secretsmanager)";

// The rule's pattern with its slots written out: the programs' options, the JSON definitions and the pieces
// above, each wherever it stands.
std::string patternSource(std::string_view pattern) {
  std::string source(pattern);
  const std::pair<std::string_view, std::string> slots[] = {
      {"{{program}}", programOptionPattern(false)},    {"{{user}}", programOptionPattern(true)},
      {"{{cmd}}", "(?:" + commandWordPattern() + ")"}, {"{{json}}", std::string(kJsonDefinitions)},
      {"{{argument}}", std::string(kArgument)},        {"{{user_argument}}", std::string(kUserArgument)},
      {"{{address_argument}}", std::string(kAddressArgument)},
      {"{{store}}", std::string(kStoreWord)},
  };
  for (const auto& [slot, text] : slots) {
    for (std::size_t at = source.find(slot); at != std::string::npos;
         at = source.find(slot, at + text.size()))
      source.replace(at, slot.size(), text);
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
      // Where the machine has no JIT, matching falls back to the interpreter with the same results.
      if (compiled[index]) pcre2_jit_compile(compiled[index].get(), PCRE2_JIT_COMPLETE);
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
  if (valid.find(kHidden) == std::string::npos && valid.find(kWithheld) == std::string::npos &&
      valid.find(kEscape) == std::string::npos)
    return valid;
  std::string cleaned;
  cleaned.reserve(valid.size() + 2);
  for (std::size_t index = 0; index < valid.size();) {
    const char c = valid[index];
    if (c == kEscape) {
      index += escapeLength(valid, index);
      continue;
    }
    if (c == kHidden || c == kWithheld) {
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

// Every match the rule hides replaced; nothing when the matcher gives up. A match whose value is not hidden
// is skipped, and the search goes on from the next character.
std::optional<std::string> applied(const pcre2_code* code, const Rule& rule, const std::string& subject,
                                   bool& hidSome, const MatchStack& stack) {
  const MatchData matchData(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!matchData) return std::nullopt;
  LineCommandStarts lines;
  std::string output;
  std::size_t copied = 0;
  std::size_t start = 0;
  while (start <= subject.size()) {
    int groups = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                             PCRE2_NO_UTF_CHECK, matchData.get(), stack.context());
    // The compiled matcher has a smaller stack than the interpreter: a match it cannot finish (a deeply
    // nested JSON value) is tried again by the interpreter, so that the outcome never depends on the JIT.
    if (groups < 0 && groups != PCRE2_ERROR_NOMATCH)
      groups = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                           PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT, matchData.get(), nullptr);
    if (groups == PCRE2_ERROR_NOMATCH) break;
    if (groups <= 0) return std::nullopt;
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(matchData.get());
    const auto group = [&](int number) -> std::string_view {
      if (number >= groups || offsets[2 * number] == PCRE2_UNSET) return {};
      return std::string_view(subject).substr(offsets[2 * number],
                                              offsets[2 * number + 1] - offsets[2 * number]);
    };
    const std::size_t matchStart = offsets[0];
    const std::size_t matchEnd = offsets[1];
    const std::string_view name = group(rule.nameGroup);
    const std::string_view before =
        std::string_view(subject).substr(0, name.empty() ? matchStart : name.data() - subject.data());
    if (matchEnd > matchStart && hides(rule, name, group(rule.valueGroup), before,
                                       std::string_view(subject).substr(matchEnd), lines)) {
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

using Clock = std::chrono::steady_clock;

// How long the readings of one line may take. The judgement is linear in a line's length, so an ordinary line
// takes a small part of it; a line that still takes longer is withheld alone, its place marked, rather than
// holding up the journal for seconds or costing the lines around it.
constexpr Clock::duration kLineBudget = std::chrono::milliseconds(500);

// Every rule in order over the text, each on what the rules before it left; false when the matcher gave up
// or the time ran out.
bool applyRules(std::string& text, Findings& findings, const MatchStack& stack,
                Clock::time_point deadline = Clock::time_point::max()) {
  const auto& rules = compiledRules();
  for (std::size_t index = 0; index < kRules.size(); ++index) {
    if (!rules[index] || Clock::now() > deadline) return false;
    bool hidSome = false;
    std::optional<std::string> replaced = applied(rules[index].get(), kRules[index], text, hidSome, stack);
    if (!replaced) return false;
    text = std::move(*replaced);
    if (hidSome) (kRules[index].address ? findings.addressUserInformation : findings.credential) = true;
  }
  return true;
}

// The line in place of one whose reading did not finish: only its mark, its line end kept.
void withhold(std::string& line, Findings& findings) {
  line.assign(1, kWithheld);
  findings.credential = true;
  findings.withheldLine = true;
}

// Each line read again from every place inside it where a command may start (CommandStarts.hpp), as a line of
// its own, the rightmost first, before the whole text is read: a reading only hides, and what it hid stays
// hidden for the readings after it. A reading ends where its command does, and a lead is read only as the
// place after it (readingEnd, isLeadOnly): a line of thousands of places ("$ $ $ … cmd", "export A=1;
// export A=1; …") is read about once, not once per place. A line whose readings run past the budget is
// withheld alone. The lines of a public document's block are left to the whole text, which knows them as
// such.
// Whether the word at `start`, after a "|", could name no program: a run of sixteen letters and digits or
// more (base64's "+/=" among them) with a generated form, or a table's cell, whose row ends in a bar
// ("sudo |Password Authentication|yes|", also in a shell's quotes). A record's line ("host:port:db:user:…")
// is read as usual.
bool namesNoProgram(std::string_view line, std::size_t start) {
  std::size_t pipe = start;
  while (pipe > 0 && (line[pipe - 1] == ' ' || line[pipe - 1] == '\t')) --pipe;
  if (pipe == 0 || line[pipe - 1] != '|') return false;
  const std::size_t rowEnd = line.find_last_not_of(" \t\r'\"");
  if (rowEnd != std::string_view::npos && rowEnd > start && line[rowEnd] == '|') return true;
  std::string_view word = line.substr(start);
  while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
  word = word.substr(0, std::min(word.find_first_of(" \t\r\"'"), word.size()));
  return word.size() >= 16 &&
         std::all_of(word.begin(), word.end(),
                     [](char c) { return ascii::isAlnum(c) || c == '+' || c == '/' || c == '='; }) &&
         (looksGenerated(word) || isBase64Run(word));
}

// Which of a line's places are read: all of them, all but the place after the line's mark, or only that
// one.
enum class MarkPlace { read, skip, only };

void readFromCommandStarts(std::string& line, Findings& findings, const MatchStack& stack, MarkPlace markPlace,
                           std::size_t markEnd) {
  std::size_t length = line.ends_with('\r') ? line.size() - 1 : line.size();
  const std::vector<std::size_t> starts = commandStarts(std::string_view(line).substr(0, length));
  const std::size_t afterMark = std::min(line.find_first_not_of(" \t", markEnd), line.size());
  const Clock::time_point deadline = Clock::now() + kLineBudget;
  for (std::size_t index = starts.size(); index-- > 0;) {
    if (isLeadOnly(line, starts, index)) continue;
    const std::size_t start = starts[index];
    // Inside the mark only leads stand ("web-3 sshd[81]: " after a time stamp): its run reads what follows.
    if (markPlace == MarkPlace::skip && start <= afterMark) continue;
    if (markPlace == MarkPlace::only && start != afterMark) continue;
    // The word an identifier's option names ("npx --client-id X") is that identifier, no program; so is
    // a hash or a key after a table's "|" ("SHA256 : … | …"): the whole text judges it with its row.
    if (afterIdentifierOption(std::string_view(line).substr(0, start)) || namesNoProgram(line, start))
      continue;
    std::size_t end = std::min(readingEnd(line, starts, index), length);
    if (end == length) {
      // A command given to a shell in quotes ("bash -c '…'", also behind a prompt inside them) is read
      // up to its closing quote.
      const std::size_t open = line.find_last_of("'\"", start - 1);
      if (open != std::string::npos && end > start + 1 && line[end - 1] == line[open] &&
          line.find(line[open], open + 1) == end - 1)
        --end;
    }
    std::string rest = line.substr(start, end - start);
    if (!applyRules(rest, findings, stack, deadline)) {
      withhold(line, findings);
      break;
    }
    line.replace(start, end - start, rest);
    length = length - (end - start) + rest.size();
  }
}

// The lines `first` to `last` (each behind a mark, one after another) read together with their marks taken
// off, as the text they quote, change or log, so that each is read with the lines around it (a listing's
// header over an id) as it is alone; each mark given back. Should that not finish in time, or change the
// count of lines, each line is read alone from its mark.
void readMarkedRun(std::vector<std::string>& lines, const UnmarkedLines& unmarked, std::size_t first,
                   std::size_t last, Findings& findings, const MatchStack& stack) {
  std::string run;
  bool marksKept = true;
  for (std::size_t index = first; index < last; ++index) {
    marksKept &= lines[index].starts_with(unmarked.marks[index]);
    if (index > first) run += '\n';
    run.append(lines[index], std::min(unmarked.marks[index].size(), lines[index].size()));
  }
  Findings found = findings;
  if (marksKept && applyRules(run, found, stack, Clock::now() + 2 * kLineBudget) &&
      static_cast<std::size_t>(std::count(run.begin(), run.end(), '\n')) == last - first - 1) {
    std::size_t at = 0;
    for (std::size_t index = first; index < last; ++index) {
      const std::size_t end = std::min(run.find('\n', at), run.size());
      lines[index] = unmarked.marks[index] + run.substr(at, end - at);
      at = end + 1;
    }
    findings = found;
    return;
  }
  for (std::size_t index = first; index < last; ++index)
    readFromCommandStarts(lines[index], findings, stack, MarkPlace::only, unmarked.marks[index].size());
}

void applyToCommandStarts(std::string& text, Findings& findings, const MatchStack& stack) {
  // Lines behind marks, one after another (a quoted block, a diff's hunk, a time-stamped log), are read
  // from their marks together; a lone mark is read as a place of its line.
  const std::optional<UnmarkedLines> unmarked = withoutLineMarks(text);
  const auto marked = [&](std::size_t index) {
    return unmarked && index < unmarked->marks.size() && !unmarked->marks[index].empty();
  };
  std::vector<std::string> lines;
  std::vector<bool> inRun;
  bool publicBlock = false;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    const std::size_t index = lines.size();
    bool run = false;
    // A block may open after a header's name ("gpgsig -----BEGIN SSH SIGNATURE-----", as git shows a
    // signed commit) and its lines be indented under it. It holds only its own lines: a BEGIN alone makes
    // nothing after it public.
    if (line.find("-----BEGIN ") != std::string::npos) {
      publicBlock = opensPublicBlock(line);
    } else if (publicBlock && !isBlockLine(line) && line.find("-----END ") == std::string::npos) {
      publicBlock = false;
    }
    if (line.find("-----END ") != std::string::npos) publicBlock = false;
    // A block's first line is read with the block, by the whole text.
    const std::string_view above = std::string_view(text).substr(0, at);
    if (!publicBlock && line.find("-----BEGIN ") == std::string::npos && !inSignedHeader(above, line)) {
      run = marked(index) && ((index > 0 && marked(index - 1)) || marked(index + 1));
      readFromCommandStarts(line, findings, stack, run ? MarkPlace::skip : MarkPlace::read,
                            run ? unmarked->marks[index].size() : 0);
    }
    lines.push_back(std::move(line));
    inRun.push_back(run);
    at = end + 1;
  }
  for (std::size_t first = 0; first < lines.size();) {
    if (!inRun[first]) {
      ++first;
      continue;
    }
    std::size_t last = first;
    while (last < lines.size() && inRun[last]) ++last;
    readMarkedRun(lines, *unmarked, first, last, findings, stack);
    first = last;
  }
  std::string output;
  output.reserve(text.size());
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) output += '\n';
    output += lines[index];
  }
  text = std::move(output);
}

// The lines of `text` (its line ends kept) each read alone within the budget, those that do not finish
// withheld. Where the whole text's reading ran out of time, this finds the lines that cost it; `keep` keeps
// each line's reading, where the whole text cannot be read together at all.
void readLinesAlone(std::string& text, Findings& findings, const MatchStack& stack, bool keep) {
  std::string output;
  output.reserve(text.size());
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    Findings found = findings;
    std::string reading = line;
    if (!applyRules(reading, found, stack, Clock::now() + kLineBudget)) {
      withhold(line, findings);
    } else if (keep) {
      line = std::move(reading);
      findings = found;
    }
    output += line;
    if (end < text.size()) output += '\n';
    at = end + 1;
  }
  text = std::move(output);
}

// The whole text read by every rule, so that a value a format continues on the next line is found. Should
// that run out of time, the lines that cost it are withheld alone and the rest is read again; should that
// still not finish, each line is read alone, so that no line costs the others.
void applyToWholeText(std::string& text, Findings& findings, const MatchStack& stack) {
  std::string whole = text;
  Findings found = findings;
  if (applyRules(whole, found, stack, Clock::now() + 2 * kLineBudget)) {
    text = std::move(whole);
    findings = found;
    return;
  }
  readLinesAlone(text, findings, stack, false);
  whole = text;
  found = findings;
  if (applyRules(whole, found, stack, Clock::now() + 2 * kLineBudget)) {
    text = std::move(whole);
    findings = found;
    return;
  }
  readLinesAlone(text, findings, stack, true);
}

// The readings of the text as a whole, for what a format spreads over lines (a table and its header, a
// comment that names the columns of the rows under it, a label and the line after it).
bool hideSpreadForms(std::string& text) {
  bool hid = hidePrintedSecrets(text, kHidden);
  hid |= hideCredentialColumns(text, kHidden);
  hid |= hideCommentedCredentials(text, kHidden);
  hid |= hideAnnouncedSecrets(text, kHidden);
  hid |= hideRecoveryPhrases(text, kHidden);
  return hid;
}

void applyToLinesTogether(std::string& text, Findings& findings, const MatchStack& stack) {
  applyToWholeText(text, findings, stack);
  // A file quoted, changed or logged line by line is read as the file itself: each marked line gets what
  // the readings make of it with every line's mark taken off, its mark given back.
  const std::optional<UnmarkedLines> unmarked = withoutLineMarks(text);
  if (!unmarked) {
    if (hideSpreadForms(text)) findings.credential = true;
    return;
  }
  const auto hiddenCount = [](std::string_view read) { return std::count(read.begin(), read.end(), kHidden); };
  const auto before = hiddenCount(text);
  std::string judged = text;
  std::string bare = unmarked->text;
  hideSpreadForms(judged);
  hideSpreadForms(bare);
  if (std::optional<std::string> marked = withLineMarks(bare, *unmarked, judged)) {
    text = std::move(*marked);
  } else {
    text = std::move(judged);
  }
  if (hiddenCount(text) > before) findings.credential = true;
}

std::optional<Outcome> run(std::string_view text) {
  Outcome outcome{prepared(text), {}};
  // A private key's block first, whole, before any line of it is read as a line of its own.
  if (hideKeyBlocks(outcome.text, kHidden)) outcome.findings.credential = true;
  const MatchStack stack;
  applyToCommandStarts(outcome.text, outcome.findings, stack);
  applyToLinesTogether(outcome.text, outcome.findings, stack);
  return outcome;
}

}  // namespace

std::optional<std::string> redacted(std::string_view text, std::string_view placeholder,
                                    std::string_view withheldLine) {
  const std::optional<Outcome> outcome = run(text);
  if (!outcome) return std::nullopt;
  std::string output;
  output.reserve(outcome->text.size());
  for (const char c : outcome->text) {
    if (c == kHidden) {
      output += placeholder;
    } else if (c == kWithheld) {
      output += withheldLine.empty() ? placeholder : withheldLine;
    } else {
      output += c;
    }
  }
  return output;
}

Findings find(std::string_view text) {
  const std::optional<Outcome> outcome = run(text);
  if (!outcome) return Findings{false, false, false, true};
  return outcome->findings;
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
