#include "LumarcCore/Credentials/ProgramPasswordOptions.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "LumarcCore/Credentials/CredentialValues.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

// How the value stands beside its option: joined ("-pX", "--user=X"), as the next argument, or either way.
enum class Attachment { joined, separate, either };

struct ProgramOption {
  std::string_view program;
  std::string_view subcommand;  // the argument right after the program, when the option belongs to it
  std::string_view option;
  Attachment attachment;
  bool userKept = false;  // the value is "user:password"
  // The value holds a password only after this prefix; after another ("env:X", "file:X") it names where the
  // password is kept.
  std::string_view passwordPrefix = {};
};

constexpr std::array<ProgramOption, 43> kOptions = {{
    {"mysql", "", "-p", Attachment::joined},
    {"mysqldump", "", "-p", Attachment::joined},
    {"mysqladmin", "", "-p", Attachment::joined},
    {"mariadb", "", "-p", Attachment::joined},
    {"sshpass", "", "-p", Attachment::either},
    {"mongosh", "", "-p", Attachment::either},
    {"mongo", "", "-p", Attachment::either},
    {"docker", "login", "-p", Attachment::either},
    {"redis-cli", "", "-a", Attachment::separate},
    {"http", "", "-a", Attachment::separate},
    {"https", "", "-a", Attachment::separate},
    {"curl", "", "-u", Attachment::either, true},
    {"curl", "", "--user", Attachment::either, true},
    {"curl", "", "--proxy-user", Attachment::either, true},
    {"ldapsearch", "", "-w", Attachment::either},
    {"ldapadd", "", "-w", Attachment::either},
    {"ldapmodify", "", "-w", Attachment::either},
    {"ldapdelete", "", "-w", Attachment::either},
    {"ldapwhoami", "", "-w", Attachment::either},
    {"ldappasswd", "", "-w", Attachment::either},
    {"ldappasswd", "", "-s", Attachment::either},
    {"ldappasswd", "", "-a", Attachment::either},
    {"psexec", "", "-p", Attachment::separate},
    {"psexec64", "", "-p", Attachment::separate},
    {"paexec", "", "-p", Attachment::separate},
    {"sqlcmd", "", "-P", Attachment::either},
    {"zip", "", "-P", Attachment::separate},
    {"unzip", "", "-P", Attachment::separate},
    {"ssh-keygen", "", "-N", Attachment::separate},
    {"ssh-keygen", "", "-P", Attachment::separate},
    {"snmpwalk", "", "-c", Attachment::either},
    {"snmpbulkwalk", "", "-c", Attachment::either},
    {"snmpget", "", "-c", Attachment::either},
    {"snmpset", "", "-c", Attachment::either},
    {"7z", "", "-p", Attachment::joined},
    {"keytool", "", "-storepass", Attachment::separate},
    {"keytool", "", "-keypass", Attachment::separate},
    {"openssl", "", "-passin", Attachment::separate, false, "pass:"},
    {"openssl", "", "-passout", Attachment::separate, false, "pass:"},
    {"openssl", "", "-pass", Attachment::separate, false, "pass:"},
    {"openssl", "", "-k", Attachment::separate},
    {"vercel", "", "-t", Attachment::separate},
    {"vc", "", "-t", Attachment::separate},
}};

// Programs that run the program named after them (and their options, and "NAME=value" for env).
bool isWrapper(std::string_view program) {
  for (const std::string_view wrapper : {"sudo", "doas", "env", "npx", "pnpx", "bunx", "uvx", "nohup", "time",
                                         "exec", "xargs", "nice", "stdbuf"}) {
    if (program == wrapper) return true;
  }
  return false;
}

// Options of those programs (and of "docker exec") that take the next argument as their value.
bool takesValue(std::string_view program, std::string_view option) {
  if (program == "ssh") {
    for (const std::string_view known : {"-p", "-i", "-l", "-o", "-F", "-J", "-L", "-R", "-D", "-b",
                                         "-c", "-e", "-m", "-S", "-W", "-w", "-E", "-I", "-O", "-Q"}) {
      if (option == known) return true;
    }
    return false;
  }
  for (const std::string_view known :
       {"-u", "-g", "-p", "-e", "-w", "-C", "-D", "--user", "--group", "--env", "--workdir", "--env-file",
        "--package", "--from", "--with", "-n", "-I", "-P", "-L"}) {
    if (option == known) return true;
  }
  return false;
}

bool isLongOption(std::string_view option) {
  return option.starts_with("--");
}

// What joins a value to its option: nothing after a short option, "=" after a long one.
std::string joinedForm(std::string_view option) {
  return std::string(option) + (isLongOption(option) ? "=" : "");
}

std::string escaped(std::string_view literal) {
  std::string pattern;
  for (const char c : literal) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

std::string gapPattern(const ProgramOption& entry) {
  const bool isLong = isLongOption(entry.option);
  switch (entry.attachment) {
    case Attachment::joined:
      return isLong ? "=" : "";
    case Attachment::separate:
      return "[ \\t]+";
    case Attachment::either:
      return isLong ? "(?:=|[ \\t]+)" : "[ \\t]*";
  }
  return "";
}

// The part of `value` that stays in view before its hidden password; nothing when it holds none.
std::optional<std::size_t> hiddenFrom(const ProgramOption& entry, std::string_view value) {
  std::size_t start = 0;
  if (!entry.passwordPrefix.empty() && !value.starts_with(entry.passwordPrefix)) return std::nullopt;
  if (entry.userKept) {
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos)
      return std::nullopt;  // a user name alone: curl asks for the password
    start = colon + 1;
  }
  if (!isCredentialValue(value.substr(start), NameStrength::strong)) return std::nullopt;
  return start;
}

}  // namespace

bool namesPasswordCommand(std::string_view word) {
  if (word.starts_with('-')) return false;
  const std::string lower = text::asciiLowercased(word);
  const std::size_t joint = lower.find_last_of("-_");
  if (joint == std::string::npos || joint == 0) return false;
  if (!std::all_of(lower.begin(), lower.end(),
                   [](char c) { return (c >= 'a' && c <= 'z') || c == '-' || c == '_'; }))
    return false;
  const std::string_view last = std::string_view(lower).substr(joint + 1);
  return last == "password" || last == "passwd" || last == "passphrase";
}

bool namesSecretStore(std::string_view word) {
  if (word.starts_with('-')) return false;
  const std::string lower = text::asciiLowercased(word);
  // Its parts, cut by anything but letters and digits: "put-secret-value", "secrets/db",
  // "add-generic-password".
  std::size_t start = 0;
  for (std::size_t index = 0; index <= lower.size(); ++index) {
    if (index < lower.size() &&
        ((lower[index] >= 'a' && lower[index] <= 'z') || (lower[index] >= '0' && lower[index] <= '9')))
      continue;
    const std::string_view part = std::string_view(lower).substr(start, index - start);
    for (const std::string_view store :
         {"secret", "secrets", "password", "passwords", "credential", "credentials", "vault", "kv",
          "keychain", "keyring", "keyvault", "secretsmanager"}) {
      if (part == store) return true;
    }
    start = index + 1;
  }
  return false;
}

bool namesUserAccount(std::string_view word) {
  if (word.starts_with('-')) return false;
  const std::string lower = text::asciiLowercased(word);
  std::size_t start = 0;
  for (std::size_t index = 0; index <= lower.size(); ++index) {
    if (index < lower.size() && lower[index] != '-' && lower[index] != '_') continue;
    const std::string_view part = std::string_view(lower).substr(start, index - start);
    if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return false;
    if (part == "users" || part == "useradd" || part.ends_with("user")) return true;
    start = index + 1;
  }
  return false;
}

bool isValueOption(std::string_view option) {
  while (option.starts_with('-')) option.remove_prefix(1);
  const std::string lower = text::asciiLowercased(option);
  return lower == "value" || lower.ends_with("-value") || lower.ends_with("-string") || lower == "body" ||
         lower == "payload" || lower == "plaintext";
}

// Windows tools pair "/U" with "/P" and a task's "/RU" with "/RP" ("schtasks /Create … /RU NAME /RP X").
bool isUserOption(std::string_view option) {
  const std::string lower = text::asciiLowercased(option);
  return lower == "-u" || option == "--user" || option == "--username" || lower == "/u" || lower == "/ru";
}

bool takesPasswordAfterUser(std::string_view option) {
  const std::string lower = text::asciiLowercased(option);
  return option == "-p" || option == "-P" || option == "-A" || option == "-X" || lower == "/p" ||
         lower == "/rp";
}

bool isUserPasswordOption(std::string_view option) {
  if (!option.starts_with("--")) return false;
  const std::string lower = text::asciiLowercased(option.substr(2));
  return lower == "user" || lower == "username" || lower == "creds" || lower.ends_with("-creds");
}

bool readsPasswordFromInput(std::string_view text) {
  for (std::size_t at = text.find("--"); at != std::string_view::npos; at = text.find("--", at + 2)) {
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
    const std::string option = text::asciiLowercased(text.substr(at + 2, end - at - 2));
    if (option.ends_with("stdin") &&
        (option.find("pass") != std::string::npos || option.find("pw") != std::string::npos))
      return true;
  }
  return false;
}

bool isPasswordByForm(std::string_view value) {
  // A port or a port's mapping ("8080:80", "53:53/udp").
  const std::size_t slash = value.find('/');
  const std::string_view protocol =
      slash == std::string_view::npos ? std::string_view() : value.substr(slash + 1);
  const std::string_view port = value.substr(0, slash);
  if (!port.empty() && (protocol.empty() || protocol == "tcp" || protocol == "udp" || protocol == "sctp") &&
      std::all_of(port.begin(), port.end(),
                  [](char c) { return (c >= '0' && c <= '9') || c == ':' || c == '.'; }))
    return false;
  const std::string_view inner =
      value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()
          ? value.substr(1, value.size() - 2)
          : value;
  const bool words = inner.find_first_of(" \t") != std::string_view::npos;
  return isCredentialValue(value, words ? NameStrength::strong : NameStrength::weak);
}

std::string commandWordPattern() {
  // Where a command starts: a line, a shell's operator, a quote or "$(", a setting's "=" or ":" (not a
  // container's "--name="); then a prompt, the programs that run another one, and a folder.
  const std::string start =
      R"((?:(?<![^\r\n])|(?<=[;&|(`"':])|(?<=\$\()|(?<==)(?<!name=))[ \t]*(?:[$#>%][ \t]+)?)";
  const std::string option = R"((?:[ \t]+-[A-Za-z-]+(?:[ \t]+(?!-)[^\s]+)??)*)";
  // A few of them at most: every place after a quote or an "=" is such a start, and a run of settings
  // ("k0=\"v 0\" k1=\"v 1\" …", a logfmt line) read to its end from each would cost the square of the line.
  // A longer run of settings before a command is a start of its own (CommandStarts.hpp).
  const std::string wrappers =
      "(?:(?:sudo" + option + "|env(?:[ \\t]+-[A-Za-z-]+)*|npx" + option +
      R"(|pnpx|bunx|uvx|nohup|time|exec|[A-Za-z_][A-Za-z0-9_]*=(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"']*))" +
      "|docker[ \\t]+exec" + option + R"([ \t]+(?!-)[^\s]+)[ \t]+){0,4})";
  // A folder: a path's, or, inside the quote that opens the command, a path with blanks (PowerShell calls
  // "& 'C:\Program Files\7-Zip\7z.exe' a -p…").
  return start + wrappers + R"((?:(?<=["'])[^\r\n;&|"'=]*[/\\]|[^\s;&|"'=]*[/\\])?)";
}

std::string programOptionPattern(bool userKept) {
  // The command's word is found once, then each program's options looked up after it: the word's pattern
  // repeated inside every program's alternative made the rule many times larger and slower.
  std::string programs;
  std::string_view program;
  std::string options;
  const auto close = [&] {
    if (program.empty()) return;
    if (!programs.empty()) programs += '|';
    // The program as the command's word, also at the end of a path; never a later argument that happens to
    // be named like it ("docker run --name mongosh -p 8081:8081").
    programs += "(?i:" + escaped(program) + ")(?i:\\.exe)?[\"']?(?=[ \\t])(?:" + options + ")";
    options.clear();
  };
  for (const ProgramOption& entry : kOptions) {
    if (entry.userKept != userKept) continue;
    if (entry.program != program) {
      close();
      program = entry.program;
    }
    if (!options.empty()) options += '|';
    if (!entry.subcommand.empty()) options += "[ \\t]+" + escaped(entry.subcommand) + "(?=[ \\t])";
    options += "[^\\r\\n]*?[ \\t]" + escaped(entry.option) + gapPattern(entry);
    if (!entry.passwordPrefix.empty()) options += "(?=[\"']?" + escaped(entry.passwordPrefix) + ")";
  }
  close();
  return "(?:(?:" + commandWordPattern() + ")(?:" + programs + "))";
}

ProgramOptionScan::ProgramOptionScan(std::string_view program) {
  setProgram(program);
}

void ProgramOptionScan::setProgram(std::string_view program) {
  const std::size_t slash = program.find_last_of("/\\");
  program_ = text::asciiLowercased(slash == std::string_view::npos ? program : program.substr(slash + 1));
  if (program_.ends_with(".exe")) program_.resize(program_.size() - 4);
  // A package run by npx or uvx names its version after "@" ("mysql-mcp@1.2").
  if (const std::size_t at = program_.find('@', 1); at != std::string::npos) program_.resize(at);
  read_ = 0;
  subcommand_.clear();
  pending_ = -1;
  positionals_.clear();
  previous_.clear();
  place_ = {};
  userGiven_ = false;
  passwordCommand_ = false;
  accountStep_ = namesUserAccount(program_) ? AccountStep::word : AccountStep::none;
  programNext_ = isWrapper(program_);
  // "ssh [options] HOST command …": the host comes first, as a container after "docker exec".
  containerNext_ = program_ == "ssh";
}

bool ProgramOptionScan::unwrapped(std::string_view argument) {
  if (wrapperValueNext_) {
    wrapperValueNext_ = false;
    return true;
  }
  if (containerNext_ || programNext_) {
    if (argument.starts_with('-')) {
      wrapperValueNext_ = takesValue(program_, argument);
      return true;
    }
    if (program_ == "env" && argument.find('=') != std::string_view::npos) return true;
    if (containerNext_) {
      containerNext_ = false;
      programNext_ = true;
      return true;
    }
    setProgram(argument);
    return true;
  }
  if ((program_ == "docker" || program_ == "podman") && read_ == 0 && argument == "exec") {
    containerNext_ = true;
    return true;
  }
  // "kubectl exec POD -- command …": the command after "--".
  if ((program_ == "kubectl" || program_ == "oc") && read_ > 0 && subcommand_ == "exec" && argument == "--") {
    programNext_ = true;
    return true;
  }
  return false;
}

std::optional<std::size_t> ProgramOptionScan::next(std::string_view argument) {
  if (unwrapped(argument)) return std::nullopt;
  const std::size_t index = read_++;
  if (index == 0) subcommand_ = argument;
  const std::string previous = std::move(previous_);
  previous_ = std::string(argument);
  if (pending_ >= 0) {
    const ProgramOption& option = kOptions[static_cast<std::size_t>(pending_)];
    pending_ = -1;
    if (std::optional<std::size_t> kept = hiddenFrom(option, argument)) return kept;
  }
  if (std::optional<std::size_t> kept = commandPlace(previous, argument)) return kept;
  for (std::size_t entry = 0; entry < kOptions.size(); ++entry) {
    const ProgramOption& option = kOptions[entry];
    if (option.program != program_) continue;
    if (!option.subcommand.empty() && (index == 0 || subcommand_ != option.subcommand)) continue;
    if (argument == option.option) {
      if (option.attachment != Attachment::joined) pending_ = static_cast<int>(entry);
      return std::nullopt;
    }
    const std::string joined = joinedForm(option.option);
    if (option.attachment != Attachment::separate && argument.size() > joined.size() &&
        argument.starts_with(joined)) {
      if (std::optional<std::size_t> kept = hiddenFrom(option, argument.substr(joined.size())))
        return joined.size() + *kept;
    }
  }
  return std::nullopt;
}

// The places no program's table names: "-U user%X", "--user user:X", "-u NAME -p X", and the options of a
// command whose words name a password.
std::optional<std::size_t> ProgramOptionScan::placeOfAnyProgram(std::string_view previous,
                                                                std::string_view argument) {
  std::optional<std::size_t> found;
  const std::size_t percent = argument.find('%');
  const std::size_t colon = argument.find(':');
  if (!argument.starts_with('-')) {
    if ((previous == "-U" || previous == "--user" || previous == "--username") &&
        percent != std::string_view::npos && percent > 0) {
      if (isCredentialValue(argument.substr(percent + 1), NameStrength::strong)) found = percent + 1;
    } else if (isUserPasswordOption(previous) && colon != std::string_view::npos && colon > 0) {
      if (isPasswordByForm(argument.substr(colon + 1))) found = colon + 1;
    } else if ((userGiven_ && takesPasswordAfterUser(previous)) ||
               (passwordCommand_ && previous.starts_with('-') &&
                previous.find('=') == std::string_view::npos)) {
      if (isPasswordByForm(argument)) found = std::size_t{0};
    }
  }
  // Options joined to their value by ":" ("-u:NAME", "-p:X", as winrs takes them).
  if (const std::size_t joined = argument.find(':');
      joined != std::string_view::npos && joined + 1 < argument.size()) {
    if (userGiven_ && takesPasswordAfterUser(argument.substr(0, joined)) &&
        isPasswordByForm(argument.substr(joined + 1)))
      found = joined + 1;
    userGiven_ |= isUserOption(argument.substr(0, joined));
  }
  userGiven_ |= isUserOption(previous) && !argument.starts_with('-') && !argument.starts_with('/');
  passwordCommand_ |= namesPasswordCommand(argument);
  if (!found) found = accountPassword(argument);
  return found;
}

// "… ACCOUNT-WORD [--setpw] NAME X": the word, an option that names a password, the user, the password.
std::optional<std::size_t> ProgramOptionScan::accountPassword(std::string_view argument) {
  const bool option = argument.starts_with('-');
  switch (accountStep_) {
    case AccountStep::word:
      if (option) {
        const std::string lower = text::asciiLowercased(argument);
        accountStep_ = lower.find("pw") != std::string::npos || lower.find("pass") != std::string::npos
                           ? AccountStep::word
                           : AccountStep::none;
      } else {
        accountStep_ = AccountStep::user;
      }
      return std::nullopt;
    case AccountStep::user:
      accountStep_ = AccountStep::none;
      if (option || argument.starts_with('/') || !isPasswordByForm(argument)) return std::nullopt;
      return std::size_t{0};
    case AccountStep::none:
      if (namesUserAccount(argument)) accountStep_ = AccountStep::word;
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::size_t> ProgramOptionScan::commandPlace(std::string_view previous,
                                                           std::string_view argument) {
  std::optional<std::size_t> found = placeOfAnyProgram(previous, argument);
  if (!found) found = programPlace(previous, argument);
  const bool optionValue = previous.starts_with("--") && previous.find('=') == std::string_view::npos;
  if (!argument.starts_with('-') && !optionValue) positionals_.emplace_back(argument);
  if (found) previous_.clear();
  return found;
}

std::optional<std::size_t> ProgramOptionScan::programPlace(std::string_view previous,
                                                           std::string_view argument) {
  const auto hidden = [&](std::size_t from) -> std::optional<std::size_t> {
    if (!isCredentialValue(argument.substr(from), NameStrength::strong)) return std::nullopt;
    return from;
  };
  const auto positional = [&](std::initializer_list<std::string_view> words, std::size_t at) {
    if (positionals_.size() != at || at < words.size()) return false;
    std::size_t index = 0;
    for (const std::string_view word : words) {
      if (positionals_[index++] != word) return false;
    }
    return true;
  };
  std::optional<std::size_t> found;
  if (program_ == "nmcli") {
    // "… wifi connect SSID password X", "… wifi-sec.psk X".
    const std::string word = text::asciiLowercased(previous);
    if (word == "password" || word.ends_with(".psk") || word.ends_with(".password")) found = hidden(0);
  } else if (program_ == "gh") {
    if ((previous == "--body" || previous == "-b") && positional({"secret", "set"}, positionals_.size()))
      found = hidden(0);
    if (argument.starts_with("--body=") && positional({"secret", "set"}, positionals_.size()))
      found = hidden(7);
  } else if (program_ == "aws") {
    if (previous == "--type") place_.plainParameter = argument == "String" || argument == "StringList";
    if (previous == "--value" && !place_.plainParameter &&
        positional({"ssm", "put-parameter"}, positionals_.size()))
      found = hidden(0);
  } else if (program_ == "rabbitmqctl") {
    if (positional({"add_user"}, 2) || positional({"change_password"}, 2))
      found = argument.starts_with('-') ? std::nullopt : hidden(0);
  } else if (program_ == "mc") {
    if (positional({"alias", "set"}, 5) || positional({"config", "host", "add"}, 6))
      found = argument.starts_with('-') ? std::nullopt : hidden(0);
  } else if (program_ == "htpasswd" || program_ == "mosquitto_passwd") {
    if (argument.starts_with('-') && !argument.starts_with("--") &&
        argument.find('b') != std::string_view::npos)
      place_.batch = true;
    if (place_.batch && positionals_.size() == 2 && !argument.starts_with('-')) found = hidden(0);
  } else if (program_ == "net") {
    // "net user NAME PASSWORD", "net use [X:] \\host\share PASSWORD /user:NAME"; "*" asks for it.
    const bool share = !positionals_.empty() && positionals_.back().starts_with("\\\\");
    const bool user = positional({"user"}, 2);
    const bool use = positionals_.size() >= 2 && text::asciiLowercased(positionals_[0]) == "use" && share;
    if ((user || use) && !argument.starts_with('/') && argument != "*") found = hidden(0);
  } else if (program_ == "setx") {
    // "setx NAME VALUE": the value by the variable's name.
    if (positionals_.size() == 1 && !argument.starts_with('/') &&
        isCredentialValue(argument, nameStrength(positionals_[0])))
      found = std::size_t{0};
  } else if (program_ == "lftp") {
    const std::size_t comma = argument.find(',');
    if ((previous == "-u" || previous == "--user") && comma != std::string_view::npos)
      found = hidden(comma + 1);
  } else if (program_ == "http" || program_ == "https" || program_ == "xh") {
    // HTTPie's query items: "api_key==X".
    const std::size_t equals = argument.find("==");
    if (equals != std::string_view::npos && equals > 0 &&
        isCredentialValue(argument.substr(equals + 2), queryStrength(argument.substr(0, equals)))) {
      found = equals + 2;
    }
  }
  return found;
}

}  // namespace lumarc::credentials
