#include "LumarcCore/Credentials/ProgramPasswordOptions.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "LumarcCore/Credentials/CredentialText.hpp"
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

bool isLongOption(std::string_view option) {
  return option.starts_with("--");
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
  // An app-specific password as Apple makes them: four groups of four small letters ("abcd-efgh-ijkl-mnop").
  if (inner.size() == 19 && inner[4] == '-' && inner[9] == '-' && inner[14] == '-' &&
      std::all_of(inner.begin(), inner.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; }))
    return true;
  // A remark ("(its", "(keep-uid)"): prose opens a parenthesis, a password has one inside. Code in
  // backticks, a link's text ("Rustup](https://…)") and an address are none either.
  const std::string_view remark = withoutTrailing(inner, ".,;:", 1);
  if (remark.size() > 1 && remark.front() == '(' &&
      (remark.back() == ')' ||
       std::all_of(remark.begin() + 1, remark.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; })))
    return false;
  // A manual's page ("TEST(1)", "crontab(5)") and a usage's options ("[-LP]").
  if (inner.size() > 3 && inner.ends_with(')') && inner[inner.size() - 3] == '(' &&
      (inner[inner.size() - 2] >= '0' && inner[inner.size() - 2] <= '9'))
    return false;
  if (inner.starts_with("[-") && inner.ends_with(']')) return false;
  if (inner.starts_with('`') || inner.find("](") != std::string_view::npos ||
      inner.find("://") != std::string_view::npos)
    return false;
  // A word of prose that ends a sentence or a remark ("(1 users now present)").
  const std::string_view word = withoutTrailing(inner, ").,;]");
  if (!words && word.size() < inner.size() && !word.empty() &&
      std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return false;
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
  // A longer run of settings before a command is a start of its own (CommandStarts.hpp). A setting's bare
  // value ends where the shell ends it, at ";", "&" or "|": read on from every "&" of a query
  // ("?k0=v0&k1=v1&…"), it ran to the line's end each time.
  const std::string wrappers =
      "(?:(?:sudo" + option + "|env(?:[ \\t]+-[A-Za-z-]+)*|npx" + option +
      R"(|pnpx|bunx|uvx|nohup|time|exec|[A-Za-z_][A-Za-z0-9_]*=(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"';&|]*))" +
      "|docker[ \\t]+exec" + option + R"([ \t]+(?!-)[^\s]+)[ \t]+){0,4})";
  // A folder: a path's, or, inside the quote that opens the command, a path with blanks (PowerShell calls
  // "& 'C:\Program Files\7-Zip\7z.exe' a -p…"). A bare path holds no ":" but a drive's: every ":" is a start
  // of its own, and a path read across them from each one ("a:b:c:…", "user:pass@user:pass@…") cost the
  // square of the line.
  return start + wrappers + R"((?:(?<=["'])[^\r\n;&|"'=]*[/\\]|(?:[A-Za-z]:)?[^\s;&|"'=:]*[/\\])?)";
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

}  // namespace lumarc::credentials
