#include "LumarcCore/Credentials/CommandStarts.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "LumarcCore/Credentials/CredentialForms.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::size_t skipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && isBlank(line[at])) ++at;
  return at;
}

std::size_t wordEnd(std::string_view line, std::size_t at) {
  while (at < line.size() && !isBlank(line[at])) ++at;
  return at;
}

// What follows a lead: a blank, or the end of the line.
bool endsLead(std::string_view line, std::size_t at) {
  return at >= line.size() || isBlank(line[at]);
}

// A time stamp's token: digits with the separators of dates and times ("2026-03-14T09:21:07.512Z",
// "09:21:07,120", "2026/03/14"), four digits at least and a "-" or ":" among them.
bool isStampToken(std::string_view token) {
  std::size_t digits = 0;
  bool separator = false;
  for (const char c : token) {
    if (isDigit(c)) {
      ++digits;
    } else if (c == '-' || c == ':') {
      separator = true;
    } else if (c != '.' && c != '/' && c != 'T' && c != 'Z' && c != '+' && c != ',') {
      return false;
    }
  }
  return digits >= 4 && separator;
}

bool isMonth(std::string_view word) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return std::find(kMonths.begin(), kMonths.end(), word) != kMonths.end();
}

bool isLevel(std::string_view word) {
  const std::string lower = text::asciiLowercased(word);
  for (const std::string_view level : {"trace", "debug", "info", "notice", "warn", "warning", "error", "err",
                                       "fatal", "critical", "crit", "severe", "fine", "verbose", "level"}) {
    if (lower == level) return true;
  }
  return false;
}

// The end of a log's time stamp at `at` ("2026-03-14 09:21:07,120", "[2026-03-14T09:21:07Z]", "Mar 14
// 09:21:07"), npos when none stands there.
std::size_t stampEnd(std::string_view line, std::size_t at) {
  if (at < line.size() && line[at] == '[') {
    const std::size_t close = line.find(']', at);
    if (close == npos || close - at > 40) return npos;
    std::size_t inner = at + 1;
    bool any = false;
    while (inner < close) {
      const std::size_t end = std::min(wordEnd(line, inner), close);
      if (!isStampToken(line.substr(inner, end - inner))) return npos;
      any = true;
      inner = skipBlanks(line, end);
    }
    return any && endsLead(line, close + 1) ? close + 1 : npos;
  }
  std::size_t end = wordEnd(line, at);
  if (isMonth(line.substr(at, end - at))) {
    const std::size_t day = skipBlanks(line, end);
    const std::size_t dayEnd = wordEnd(line, day);
    if (dayEnd == day || dayEnd - day > 2 || !std::all_of(line.begin() + day, line.begin() + dayEnd, isDigit))
      return npos;
    const std::size_t time = skipBlanks(line, dayEnd);
    const std::size_t timeEnd = wordEnd(line, time);
    return isStampToken(line.substr(time, timeEnd - time)) ? timeEnd : npos;
  }
  if (!isStampToken(line.substr(at, end - at))) return npos;
  // A date, then its time: "2026-03-14 09:21:07".
  const std::size_t next = skipBlanks(line, end);
  const std::size_t nextEnd = wordEnd(line, next);
  if (next > end && next - end == 1 && isStampToken(line.substr(next, nextEnd - next))) end = nextEnd;
  return end;
}

// The end of a level at `at` ("INFO", "[warn]", "ERROR:", "<error>"), npos when none stands there.
std::size_t levelEnd(std::string_view line, std::size_t at) {
  std::size_t end = wordEnd(line, at);
  std::string_view word = line.substr(at, end - at);
  if (word.size() > 2 &&
      ((word.front() == '[' && word.back() == ']') || (word.front() == '<' && word.back() == '>')))
    word = word.substr(1, word.size() - 2);
  else if (word.size() > 1 && word.back() == ':')
    word.remove_suffix(1);
  return isLevel(word) ? end : npos;
}

// The end of a prompt at `at`: a prompt's own mark alone ("$", "#", ">", "%", "❯"), or a word that ends in
// one and says where the shell is ("user@host:~$", "C:\Users\me>", "[me@box app]$"), or PowerShell's "PS
// path>"; npos when none stands there.
std::size_t promptEnd(std::string_view line, std::size_t at) {
  const auto isMark = [](char c) { return c == '$' || c == '#' || c == '>' || c == '%'; };
  if (line.substr(at).starts_with("\xE2\x9D\xAF") && endsLead(line, at + 3)) return at + 3;
  if (line.substr(at).starts_with("PS ")) {
    const std::size_t end = wordEnd(line, at + 3);
    if (end > at + 3 && line[end - 1] == '>' && endsLead(line, end)) return end;
  }
  if (line[at] == '[') {
    const std::size_t close = line.find(']', at);
    if (close != npos && close + 1 < line.size() && isMark(line[close + 1]) && endsLead(line, close + 2) &&
        line.substr(at, close - at).find('@') != npos) {
      return close + 2;
    }
  }
  const std::size_t end = wordEnd(line, at);
  const std::string_view word = line.substr(at, end - at);
  if (word.empty() || !isMark(word.back())) return npos;
  if (word.size() == 1) return end;
  const std::string_view place = word.substr(0, word.size() - 1);
  const bool saysWhere = place.find('@') != npos || place.find(":\\") != npos || place.find(":/") != npos ||
                         place.find(":~") != npos || place.ends_with('~');
  return saysWhere ? end : npos;
}

// The end of a list's mark at `at` ("- ", "* ", "1. ", "2) "), npos when none stands there.
std::size_t listMarkEnd(std::string_view line, std::size_t at) {
  if ((line[at] == '-' || line[at] == '*' || line[at] == '>') && at + 1 < line.size() &&
      isBlank(line[at + 1]))
    return at + 1;
  std::size_t end = at;
  while (end < line.size() && isDigit(line[end])) ++end;
  if (end == at || end - at > 3 || end >= line.size() || (line[end] != '.' && line[end] != ')')) return npos;
  return endsLead(line, end + 1) && end + 1 < line.size() ? end + 1 : npos;
}

// A program's log tag after a time stamp: "sshd[812]:", "web-3 sshd[812]:".
std::size_t tagEnd(std::string_view line, std::size_t at) {
  for (int words = 0; words < 2; ++words) {
    const std::size_t end = wordEnd(line, at);
    const std::string_view word = line.substr(at, end - at);
    if (word.size() > 3 && word.ends_with("]:") && word.find('[') != npos && isLetter(word.front()))
      return end;
    at = skipBlanks(line, end);
    if (at >= line.size()) break;
  }
  return npos;
}

// The ends of what stands before a command at the start of the line, one after another.
void addLeads(std::string_view line, std::vector<std::size_t>& starts) {
  std::size_t at = 0;
  bool stamped = false;
  for (int step = 0; step < 8 && at < line.size(); ++step) {
    // A diff's mark stands first on its line, without a blank after it: "+password: …", "-  token: …".
    if (at == 0 && (line[0] == '+' || line[0] == '-' || line[0] == ' ') && line.size() > 1 &&
        !isBlank(line[1])) {
      starts.push_back(1);
    }
    const std::size_t start = skipBlanks(line, at);
    if (start >= line.size()) break;
    std::size_t end = npos;
    if (line[start] == '+') {
      std::size_t marks = start;
      while (marks < line.size() && line[marks] == '+') ++marks;
      if (endsLead(line, marks)) end = marks;
    }
    if (end == npos && (end = stampEnd(line, start)) != npos) stamped = true;
    if (end == npos) end = levelEnd(line, start);
    if (end == npos) end = promptEnd(line, start);
    if (end == npos) end = listMarkEnd(line, start);
    if (end == npos && stamped) end = tagEnd(line, start);
    if (end == npos) break;
    at = end;
    const std::size_t next = skipBlanks(line, at);
    if (next < line.size()) starts.push_back(next);
  }
}

std::string lowered(std::string_view word) {
  const std::size_t slash = word.find_last_of("/\\");
  if (slash != npos) word = word.substr(slash + 1);
  return text::asciiLowercased(word);
}

bool takesValue(std::string_view program, std::string_view option) {
  const auto in = [&](std::initializer_list<std::string_view> options) {
    return std::find(options.begin(), options.end(), option) != options.end();
  };
  if (program == "ssh")
    return in({"-b", "-c", "-D", "-E", "-e", "-F", "-I", "-i", "-J", "-L",
               "-l", "-m", "-O", "-o", "-p", "-Q", "-R", "-S", "-W", "-w"});
  if (program == "sudo" || program == "doas")
    return in({"-u", "-g", "-h", "-p", "-C", "-D", "-r", "-t", "-U", "-T"});
  if (program == "env") return in({"-u", "-C", "--unset", "--chdir"});
  if (program == "docker" || program == "podman")
    return in({"-e", "-u", "-w", "--env", "--user", "--workdir", "--env-file", "--detach-keys"});
  return in({"-n", "-I", "-P", "-L", "-s", "-d", "-E", "-k", "-s", "--signal", "--kill-after", "-c"});
}

bool isAssignment(std::string_view word) {
  const std::size_t equals = word.find('=');
  if (equals == npos || equals == 0) return false;
  return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(equals),
                     [](char c) { return isLetter(c) || isDigit(c) || c == '_'; }) &&
         !isDigit(word.front());
}

// A program given by its path after settings for it, behind whatever a log or a job list puts before
// them ("a:b:c MYSQL_HOST=db1 /usr/bin/mysql -p…"): the path starts a command. Only settings named as the
// environment names them (capitals) and a path after them: a logfmt line's "k0=v0 k1=v1" gives none.
void addPathsAfterSettings(std::string_view line, std::vector<std::size_t>& starts) {
  const auto isSetting = [](std::string_view word) {
    return isAssignment(word) && std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(word.find('=')),
                                             [](char c) { return (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_'; });
  };
  // Most lines have no "=" before a " /": they are passed over without reading their words.
  const std::size_t equals = line.find('=');
  if (equals == npos || line.find(" /", equals) == npos) return;
  std::size_t at = wordEnd(line, skipBlanks(line, 0));
  while (at < line.size()) {
    at = skipBlanks(line, at);
    std::size_t next = at;
    int settings = 0;
    while (next < line.size() && settings < 4) {
      const std::size_t end = wordEnd(line, next);
      if (!isSetting(line.substr(next, end - next))) break;
      ++settings;
      next = skipBlanks(line, end);
    }
    if (settings > 0 && next < line.size() && line[next] == '/') starts.push_back(next);
    at = settings > 0 ? next : wordEnd(line, at);
  }
}

// The ends of the programs at `at` that run another one, with their options and arguments, one after another.
void addWrappers(std::string_view line, std::size_t at, std::vector<std::size_t>& starts) {
  for (int step = 0; step < 6; ++step) {
    at = skipBlanks(line, at);
    if (at >= line.size()) return;
    std::size_t end = wordEnd(line, at);
    const std::string_view raw = line.substr(at, end - at);
    const std::string program = lowered(raw);
    const auto skipOptions = [&](std::string_view owner, std::size_t from) {
      std::size_t next = skipBlanks(line, from);
      while (next < line.size() &&
             (line[next] == '-' ||
              (owner == "env" && isAssignment(line.substr(next, wordEnd(line, next) - next))))) {
        const std::size_t optionEnd = wordEnd(line, next);
        const std::string_view option = line.substr(next, optionEnd - next);
        if (option == "--") return skipBlanks(line, optionEnd);
        next = skipBlanks(line, optionEnd);
        // Where an option's value is not known, both readings: the value as the command, and after it.
        if (takesValue(owner, option) || owner == "xargs" || owner == "nice" || owner == "timeout") {
          if (next < line.size()) starts.push_back(next);
          next = skipBlanks(line, wordEnd(line, next));
        }
      }
      return next;
    };
    std::size_t next = npos;
    if (isAssignment(raw)) {
      // A run of assignments ("A=1 B=2 cmd", every logfmt line) puts one command after the run: a start
      // after each would read the rest of the line again once per pair.
      next = end;
      std::string_view last = raw;
      for (std::size_t word = skipBlanks(line, next); word < line.size(); word = skipBlanks(line, next)) {
        const std::size_t wordStop = wordEnd(line, word);
        if (!isAssignment(line.substr(word, wordStop - word))) break;
        last = line.substr(word, wordStop - word);
        next = wordStop;
      }
      // A public key's algorithm as the value ("PUBLIC_KEY=ssh-ed25519 AAAA… me@host"): the key goes on in
      // the words after it, no command.
      if (isPublicKey(last.substr(last.find('=') + 1))) return;
    } else if (program == "sudo" || program == "doas" || program == "env" || program == "time" ||
               program == "nohup" || program == "exec" || program == "command" || program == "builtin" ||
               program == "xargs" || program == "nice" || program == "ionice" || program == "stdbuf" ||
               program == "unbuffer" || program == "npx" || program == "uvx") {
      next = skipOptions(program, end);
    } else if (program == "timeout" || program == "watch") {
      next = skipOptions(program, end);
      if (next < line.size()) starts.push_back(next);
      next = wordEnd(line, next);
    } else if (program == "ssh") {
      next = skipOptions(program, end);
      next = wordEnd(line, next);  // the host
    } else if ((program == "docker" || program == "podman") &&
               line.substr(skipBlanks(line, end)).starts_with("exec ")) {
      next = skipOptions(program, skipBlanks(line, end) + 4);
      next = wordEnd(line, next);  // the container
    } else if (program == "bash" || program == "sh" || program == "zsh" || program == "dash" ||
               program == "ksh" || program == "fish" || program == "powershell" || program == "pwsh" ||
               program == "cmd" || program == "powershell.exe" || program == "cmd.exe") {
      std::size_t option = skipBlanks(line, end);
      while (option < line.size()) {
        const std::size_t optionEnd = wordEnd(line, option);
        const std::string lower = text::asciiLowercased(line.substr(option, optionEnd - option));
        if (lower == "-c" || lower == "-command" || lower == "/c" || lower == "/k") {
          next = skipBlanks(line, optionEnd);
          if (next < line.size() && (line[next] == '\'' || line[next] == '"')) ++next;
          break;
        }
        if (lower.empty() || (lower[0] != '-' && lower[0] != '/')) break;
        option = skipBlanks(line, optionEnd);
      }
    }
    if (next == npos || next >= line.size()) return;
    next = skipBlanks(line, next);
    if (next >= line.size()) return;
    starts.push_back(next);
    at = next;
  }
}

}  // namespace

std::vector<std::size_t> commandStarts(std::string_view line) {
  if (line.empty()) return {};
  std::vector<std::size_t> starts;
  addLeads(line, starts);
  // After an operator: "|", "||", "&&", ";", "$(", a back-quote; and after " -- " of the programs that run
  // the command after it ("kubectl exec pod -- …").
  // A line whose text starts with "|" is a table's row or a hashed known host ("|1|salt|hash …"), no
  // pipeline.
  const bool tableRow =
      line.substr(skipBlanks(line, 0)).starts_with('|') ||
      std::any_of(starts.begin(), starts.end(), [&](std::size_t at) { return line[at] == '|'; });
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '|' && tableRow) continue;
    // A hashed known host's "|1|salt|hash" is one word.
    if (c == '|' && (at == 0 || !(isLetter(line[at - 1]) || isDigit(line[at - 1]))) &&
        line.substr(at).starts_with("|1|")) {
      at = wordEnd(line, at);
      continue;
    }
    std::size_t after = npos;
    // A ";" ends a command before a blank; without one it stands inside a value ("image/png;base64,…").
    if (c == '|' || c == '`' || (c == ';' && at + 1 < line.size() && isBlank(line[at + 1]))) {
      after = at + 1;
    } else if (c == '&' && at + 1 < line.size() && line[at + 1] == '&') {
      after = at + 2;
    } else if (c == '$' && at + 1 < line.size() && line[at + 1] == '(') {
      after = at + 2;
    } else if (c == '-' && at > 0 && isBlank(line[at - 1]) && line.substr(at).starts_with("-- ")) {
      after = at + 3;
    }
    if (after == npos) continue;
    // "||" and "&&" are one operator; after "--" or "$(" a "|" is no part of one.
    if (c == '|' || c == '&')
      while (after < line.size() && (line[after] == '|' || line[after] == '&')) ++after;
    after = skipBlanks(line, after);
    if (after < line.size()) starts.push_back(after);
  }
  // From every place found, the programs that run another one, and a prompt where a command was to start
  // ("ssh host C:\> setx …"); each place these give is read the same way ("+$ sudo tail …", a diff of a
  // session). A line holds few places, so the list stays short.
  addWrappers(line, 0, starts);
  addPathsAfterSettings(line, starts);
  // Each place is read once, however often it is found: a line of many operators finds some many times.
  std::vector<bool> read(line.size() + 1, false);
  for (std::size_t index = 0; index < starts.size(); ++index) {
    const std::size_t at = starts[index];
    if (read[at]) continue;
    read[at] = true;
    addWrappers(line, at, starts);
    const std::size_t end = promptEnd(line, at);
    if (end != npos && skipBlanks(line, end) < line.size()) starts.push_back(skipBlanks(line, end));
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  starts.erase(std::remove(starts.begin(), starts.end(), std::size_t{0}), starts.end());
  return starts;
}

std::size_t readingEnd(std::string_view line, const std::vector<std::size_t>& starts, std::size_t index) {
  if (index + 1 >= starts.size()) return line.size();
  const std::size_t next = starts[index + 1];
  std::size_t before = next;
  while (before > starts[index] && isBlank(line[before - 1])) --before;
  if (before == starts[index]) return line.size();
  // Only ";" and "&&" surely end it: a "|" also stands inside a value ("{{ keyring … | quote }}"), "$(" and a
  // back-quote open a command inside this one, and "--" ends the options of one that runs the rest.
  const char c = line[before - 1];
  const bool ended = c == ';' || (c == '&' && before >= 2 && line[before - 2] == '&');
  return ended ? next : line.size();
}

bool isLeadOnly(std::string_view line, const std::vector<std::size_t>& starts, std::size_t index) {
  if (index + 1 >= starts.size()) return false;
  const std::size_t at = starts[index];
  if (at >= line.size()) return false;
  std::size_t end = npos;
  if (line[at] == '+') {
    std::size_t marks = at;
    while (marks < line.size() && line[marks] == '+') ++marks;
    if (endsLead(line, marks)) end = marks;
  }
  if (end == npos) end = stampEnd(line, at);
  if (end == npos) end = levelEnd(line, at);
  if (end == npos) end = promptEnd(line, at);
  if (end == npos) end = listMarkEnd(line, at);
  return end != npos && skipBlanks(line, end) == starts[index + 1];
}

const std::vector<std::size_t>& LineCommandStarts::of(std::string_view line) {
  const auto found = lines_.find({line.data(), line.size()});
  if (found != lines_.end()) return found->second;
  return lines_.emplace(std::pair{line.data(), line.size()}, commandStarts(line)).first->second;
}

std::size_t outputMarkEnd(std::string_view line, bool diff) {
  std::size_t at = 0;
  if (diff && !line.empty() && (line[0] == '+' || line[0] == '-' || line[0] == ' ')) at = 1;
  bool stamped = false;
  for (int step = 0; step < 6 && at < line.size(); ++step) {
    std::size_t end = npos;
    if (line[at] == '+' || line[at] == '>') {
      std::size_t marks = at;
      while (marks < line.size() && line[marks] == line[at]) ++marks;
      end = marks;
    } else if ((end = stampEnd(line, at)) != npos) {
      stamped = true;
    } else if (stamped) {
      end = levelEnd(line, at);
      if (end == npos) end = tagEnd(line, at);
    }
    if (end == npos || end >= line.size() || line[end] != ' ') break;
    at = end + 1;
  }
  return at;
}

bool startsWithPrompt(std::string_view line) {
  const std::size_t start = skipBlanks(line, 0);
  if (start >= line.size()) return false;
  if (line[start] == '+') {
    std::size_t marks = start;
    while (marks < line.size() && line[marks] == '+') ++marks;
    if (marks < line.size() && isBlank(line[marks])) return true;
  }
  // A lone "#" or ">" also starts a comment or a quote, as the files such commands print have them.
  if ((line[start] == '#' || line[start] == '>') && start + 1 < line.size() && isBlank(line[start + 1]))
    return false;
  const std::size_t end = promptEnd(line, start);
  return end != npos && end < line.size();
}

}  // namespace lumarc::credentials
