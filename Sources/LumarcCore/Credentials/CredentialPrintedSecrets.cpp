#include "LumarcCore/Credentials/CredentialPrintedSecrets.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "LumarcCore/Credentials/CommandStarts.hpp"
#include "LumarcCore/Credentials/CredentialEvaluations.hpp"
#include "LumarcCore/Credentials/CredentialText.hpp"
#include "LumarcCore/Credentials/CredentialValues.hpp"
#include "LumarcCore/Credentials/ProgramPasswordOptions.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isAlnum(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::vector<std::string_view> wordsFrom(std::string_view line, std::size_t at) {
  return wordsOf(line.substr(std::min(at, line.size())));
}

std::string_view unquoted(std::string_view word) {
  while (!word.empty() && (word.front() == '"' || word.front() == '\'')) word.remove_prefix(1);
  while (!word.empty() && (word.back() == '"' || word.back() == '\'' || word.back() == ';'))
    word.remove_suffix(1);
  return word;
}

// A file whose name says it holds a secret: a private key ("*.key", "id_rsa", "id_ed25519"), cookies, or a
// name with a credential's word as one of its parts ("client_secret.json", ".git-credentials", "token",
// ".pgpass", ".netrc"). A public key, a certificate, and an example or template of such a file are none.
bool namesSecretFile(std::string_view path) {
  path = unquoted(path);
  const std::size_t slash = path.find_last_of("/\\");
  const std::string name =
      text::asciiLowercased(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (name.empty()) return false;
  // The system's list of accounts keeps no password (an "x" says it is in the shadow file); a VNC server's or
  // a daemon's "passwd" file elsewhere does.
  if (path == "/etc/passwd" || path.ends_with("/etc/passwd") || path.ends_with("/etc/passwd-")) return false;
  for (const std::string_view end : {".pub", ".crt", ".cer", ".csr", ".example", ".sample", ".template",
                                     ".dist", ".md", ".enc", ".gpg", ".asc", ".age"}) {
    if (name.ends_with(end)) return false;
  }
  // A program's source ("passwords.php", "auth.ts") and an app's texts in its languages ("locales/en/auth.json")
  // say what a form asks, not what was typed.
  for (const std::string_view source : {".php", ".py", ".rb", ".js", ".ts", ".tsx", ".jsx", ".go", ".java", ".kt",
                                        ".swift", ".cs", ".vue", ".svelte", ".html", ".erb", ".rs", ".c", ".h"}) {
    if (name.ends_with(source)) return false;
  }
  const std::string lowerPath = text::asciiLowercased(path);
  for (const std::string_view texts : {"locales/", "locale/", "lang/", "i18n/", "translations/", "l10n/"}) {
    if (lowerPath.find(texts) != std::string::npos) return false;
  }
  // ".auth" is a VPN client's file of its user and password ("auth-user-pass office.auth").
  if (name.ends_with(".key") || name.ends_with(".keytab") || name.ends_with(".psk") || name.ends_with(".auth") ||
      name.starts_with("id_"))
    return true;
  // A VPN's file of its user and password ("/etc/openvpn/auth.txt", "client/login.conf", "vpn-creds").
  const std::string folder =
      text::asciiLowercased(slash == std::string_view::npos ? "" : path.substr(0, slash));
  if (folder.find("vpn") != std::string::npos || name.find("vpn") != std::string::npos) {
    for (const std::string_view word : {"auth", "login", "pass", "creds", "userpass", "user-pass"}) {
      if (name.starts_with(word) || name.find("-" + std::string(word)) != std::string::npos ||
          name.find("_" + std::string(word)) != std::string::npos)
        return true;
    }
  }
  // A client's file of its users and passwords named for what it holds ("~/.config/deluge/auth",
  // "auth.json"), not a log of sign-ins ("/var/log/auth.log").
  for (const std::string_view file :
       {"auth", "auth.txt", "auth.json", "auth.conf", "auth.cfg", "auth.ini", "auth.yaml", "auth.yml"}) {
    if (name == file) return true;
  }
  if (name.ends_with(".pem") &&
      (name.find("key") != std::string::npos || name.find("priv") != std::string::npos))
    return true;
  std::size_t start = 0;
  std::string_view previous;
  for (std::size_t index = 0; index <= name.size(); ++index) {
    if (index < name.size() && isAlnum(name[index])) continue;
    const std::string_view part = std::string_view(name).substr(start, index - start);
    for (const std::string_view word :
         {"cookie", "cookies", "secret", "secrets", "credential", "credentials", "token", "tokens",
          "password", "passwords", "passwd", "htpasswd", "pgpass", "netrc", "passphrase", "psk", "apikey",
          "apikeys", "accesskey", "secretkey", "authkey"}) {
      if (part == word) return true;
    }
    // "api_key.txt", "API-KEY".
    if (previous == "api" && (part == "key" || part == "keys")) return true;
    // A password's short name last, or last before a plain file's extension ("vault_pass.txt", "backup.pw",
    // "db.pwd"): elsewhere the word means a pass of something ("pass_test.go", "first-pass.log").
    if ((part == "pass" || part == "pw" || part == "pwd") && start > 0) {
      const std::string_view rest = std::string_view(name).substr(std::min(index + 1, name.size()));
      if (index == name.size() || rest == "txt" || rest == "conf" || rest == "cfg" || rest == "secret")
        return true;
    }
    previous = part;
    start = index + 1;
  }
  return false;
}

bool isReader(std::string_view word) {
  // In capitals only cmd's own readers ("TYPE C:\keys\api.key"); "HEAD" and "GET|HEAD" are a route's methods.
  if (std::none_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return word == "TYPE" || word == "MORE";
  const std::string lower = text::asciiLowercased(word);
  for (const std::string_view reader : {"cat", "type", "get-content", "gc", "more", "less", "head", "tail",
                                        "bat", "batcat", "tac", "nl", "strings", "sudo cat"}) {
    if (lower == reader) return true;
  }
  return false;
}

// The name a command prints the value of: "printenv NAME", "echo $NAME", "echo \"${NAME}\"", "echo
// $env:NAME", "Write-Output $env:NAME", "$env:NAME", "echo %NAME%".
std::string_view printedName(const std::vector<std::string_view>& words) {
  if (words.empty()) return {};
  const std::string command = text::asciiLowercased(words[0]);
  std::string_view argument;
  if (words.size() == 1 && command.starts_with("$env:")) {
    argument = words[0];
  } else if (words.size() == 2 && (command == "printenv" || command == "echo" || command == "write-output" ||
                                   command == "write-host")) {
    argument = unquoted(words[1]);
    if (command == "printenv") return argument;
  } else {
    return {};
  }
  if (argument.size() > 5 && text::asciiLowercased(argument.substr(0, 5)) == "$env:")
    return argument.substr(5);
  if (argument.starts_with("${") && argument.ends_with('}')) return argument.substr(2, argument.size() - 3);
  if (argument.starts_with('$')) return argument.substr(1);
  if (argument.size() > 2 && argument.starts_with('%') && argument.ends_with('%'))
    return argument.substr(1, argument.size() - 2);
  return {};
}

// How strongly the member a JSON or YAML query prints names a credential ("jq -r '.auth.token' f.json",
// "yq '.zwave.securityKeys.S2' settings.json"): its own name, or the nearest name above it; a set of keys
// ("securityKeys") names each key under it.
NameStrength printedMemberStrength(const std::vector<std::string_view>& words) {
  const auto query = std::find_if(words.begin(), words.end(), [](std::string_view word) {
    const std::string_view program = word.substr(word.find_last_of('/') + 1);
    return program == "jq" || program == "yq";
  });
  if (query == words.end()) return NameStrength::none;
  const auto filter = std::find_if(query + 1, words.end(), [](std::string_view word) {
    return !word.starts_with('-');
  });
  if (filter == words.end()) return NameStrength::none;
  const std::string_view path = unquoted(*filter);
  // Several members (".auth, .externalDatabase") print a map each, whose members the rules judge by name.
  if (!path.starts_with('.') || path.find_first_of(" |(,") != std::string_view::npos) return NameStrength::none;
  std::vector<std::string_view> members;
  std::size_t start = 0;
  for (std::size_t index = 0; index <= path.size(); ++index) {
    if (index < path.size() && path[index] != '.' && path[index] != '[' && path[index] != ']' && path[index] != '"')
      continue;
    if (index > start) members.push_back(path.substr(start, index - start));
    start = index + 1;
  }
  for (auto member = members.rbegin(); member != members.rend(); ++member) {
    const NameStrength strength = nameStrength(*member);
    if (strength >= NameStrength::weak) return strength;
    const std::string lower = text::asciiLowercased(*member);
    if (lower.size() > 4 && lower.ends_with("keys")) return NameStrength::weak;
  }
  return NameStrength::none;
}

// A command's answer that is a map or a setting, not a value: its first member ("enabled: true", as YAML
// prints it), its opening brace, or a property and its value ("LoadCredential=name:/path", as a service
// manager shows one). The rules judge each member by its name.
bool opensMap(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && isBlank(line[at])) ++at;
  if (at < line.size() && line[at] == '{') return true;
  const std::size_t start = at;
  while (at < line.size() && (isAlnum(line[at]) || line[at] == '_' || line[at] == '-' || line[at] == '.')) ++at;
  if (at == start || at >= line.size()) return false;
  if (line[at] == '=') return at - start >= 3 && ascii::isLetter(line[start]);
  return line[at] == ':' && (at + 1 == line.size() || isBlank(line[at + 1]));
}

// The word that ends a here-document fed to a program that reads a password ("chpasswd <<EOF", "passwd
// alice <<'END'", "docker login --password-stdin <<EOF").
std::optional<std::string> passwordHereDocument(std::string_view line) {
  const std::size_t at = line.find("<<");
  if (at == std::string_view::npos || line.substr(at).starts_with("<<<")) return std::nullopt;
  const std::string lower = text::asciiLowercased(line.substr(0, at));
  const std::vector<std::string_view> before = wordsFrom(lower, 0);
  const bool reader =
      readsPasswordFromInput(lower) || std::any_of(before.begin(), before.end(), [](std::string_view word) {
        const std::string_view program = word.substr(word.find_last_of('/') + 1);
        return program == "passwd" || program == "chpasswd" || program == "smbpasswd";
      });
  if (!reader) return std::nullopt;
  std::string_view rest = line.substr(at + 2);
  if (rest.starts_with('-')) rest.remove_prefix(1);
  while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
  const std::vector<std::string_view> words = wordsFrom(rest, 0);
  if (words.empty()) return std::nullopt;
  const std::string_view word = unquoted(words[0]);
  return word.empty() ? std::nullopt : std::optional<std::string>(word);
}

// A heading that introduces recovery or backup codes ("Your recovery codes:", "Backup codes").
bool introducesCodes(std::string_view line) {
  if (line.size() > 100) return false;
  const std::string lower = text::asciiLowercased(line);
  const bool kind =
      lower.find("recovery") != std::string::npos || lower.find("backup") != std::string::npos ||
      lower.find("emergency") != std::string::npos || lower.find("scratch") != std::string::npos ||
      lower.find("one-time") != std::string::npos || lower.find("single-use") != std::string::npos;
  return kind && lower.find("code") != std::string::npos;
}

// Where a line's text starts after a list's mark ("- ", "* ", "1. ", "2) ") and blanks.
std::size_t afterListMark(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && isBlank(line[at])) ++at;
  if (at + 1 < line.size() && (line[at] == '-' || line[at] == '*') && isBlank(line[at + 1])) return at + 2;
  std::size_t digits = at;
  while (digits < line.size() && isDigit(line[digits])) ++digits;
  if (digits > at && digits - at <= 2 && digits + 1 < line.size() &&
      (line[digits] == '.' || line[digits] == ')') && isBlank(line[digits + 1]))
    return digits + 2;
  return at;
}

// A line of codes: a few runs of letters, digits and dashes, four characters or more each, a digit among
// them.
bool isCodeLine(std::string_view line) {
  const std::vector<std::string_view> words = wordsFrom(line, afterListMark(line));
  if (words.empty() || words.size() > 8) return false;
  bool digit = false;
  for (const std::string_view word : words) {
    if (word.size() < 4 || word.size() > 24) return false;
    for (const char c : word) {
      if (!isAlnum(c) && c != '-') return false;
      digit |= isDigit(c);
    }
  }
  return digit;
}

std::size_t indentOf(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && isBlank(line[at])) ++at;
  return at;
}

// A heading alone on its line that names a credential ("Password:", "Admin password:", "Recovery key:"): the
// value it introduces is printed under it.
bool namesCredentialHeading(std::string_view line) {
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  if (!line.ends_with(':')) return false;
  const std::string_view label = line.substr(indentOf(line), line.size() - 1 - indentOf(line));
  if (label.empty() || label.size() > 40 || wordsFrom(label, 0).size() > 4 ||
      !std::all_of(label.begin(), label.end(),
                   [](char c) { return isAlnum(c) || isBlank(c) || c == '-' || c == '_'; }))
    return false;
  if (nameStrength(label) == NameStrength::strong) return true;
  const std::string lower = text::asciiLowercased(label);
  return lower.ends_with(" key") &&
         (lower.find("recovery") != std::string::npos || lower.find("backup") != std::string::npos ||
          lower.find("setup") != std::string::npos);
}

// The value under such a heading: one word, no label, on a line indented deeper (words under a heading are a
// remark: "expires in 3600 seconds"), or on the heading's own indentation when it is no word of letters and
// the heading ends in its colon (a prompt leaves a blank after it, and the program's answer follows:
// "Password: ⏎Login incorrect").
bool isValueUnderHeading(std::string_view line, std::size_t headingIndent, bool closedHeading) {
  if (indentOf(line) < headingIndent) return false;
  const std::vector<std::string_view> words = wordsFrom(line, 0);
  if (words.size() != 1 || words[0].ends_with(':')) return false;
  if (indentOf(line) > headingIndent) return true;
  return closedHeading && !std::all_of(words[0].begin(), words[0].end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

// A verb that gets a value to print it: "get", "show", "read", "reveal", "print", "config:get",
// "find-…-password".
bool isGettingVerb(std::string_view word) {
  const std::string lower = text::asciiLowercased(word);
  for (const std::string_view verb : {"get", "show", "read", "reveal", "print", "view"}) {
    if (lower == verb) return true;
  }
  return lower.ends_with(":get") || (lower.starts_with("find-") && lower.ends_with("-password"));
}

// A command that gets a credential's value and prints it ("vault kv get -field=password …", "bw get password
// …", "heroku config:get DB_PASSWORD", "kubectl get secret … -o jsonpath='{.data.token}'"): a getting verb,
// and after it a word (or a piece of one after "=" or ":") that is a credential's name. A secret store's own
// name
// ("secret", "secrets") says what holds the value, not which value.
bool getsCredential(const std::vector<std::string_view>& words) {
  const auto verb = std::find_if(words.begin(), words.end(), isGettingVerb);
  if (verb == words.end()) return false;
  if (verb->find("password") != std::string_view::npos) return true;
  return std::any_of(verb + 1, words.end(), [](std::string_view word) {
    if (word.starts_with('|') || word.starts_with('>')) return false;
    std::size_t start = 0;
    while (start <= word.size()) {
      std::size_t end = std::min(word.find_first_of("=:", start), word.size());
      std::string_view piece = word.substr(start, end - start);
      while (!piece.empty() && !isAlnum(piece.front())) piece.remove_prefix(1);
      while (!piece.empty() && !isAlnum(piece.back())) piece.remove_suffix(1);
      const std::string lower = text::asciiLowercased(piece);
      if (lower != "secret" && lower != "secrets" && nameStrength(piece) == NameStrength::strong) return true;
      start = end + 1;
    }
    return false;
  });
}

// A command that makes a credential and prints it bare ("headscale preauthkeys create --user NAME",
// "vault token create -field=token"): a making verb, and a word that names a key, a token, a secret or a
// password.
bool createsCredential(const std::vector<std::string_view>& words) {
  // A sentence that asks for one ("Create a GitHub personal access token:") is no command.
  if (words.empty() || words.back().ends_with(':') || words.back().ends_with('.')) return false;
  bool verb = false;
  bool credential = false;
  for (const std::string_view word : words) {
    if (word.starts_with('|') || word.starts_with('>')) return false;
    if (word.starts_with('-')) continue;
    const std::string lower = text::asciiLowercased(word);
    for (const std::string_view making : {"create", "generate", "issue", "mint", "rotate", "regenerate"}) {
      verb |= word == making;
    }
    // A public key's file or kind ("key.pub", "public-key") makes nothing to hide.
    if (lower.ends_with(".pub") || lower.find("public") != std::string::npos) continue;
    for (const std::string_view kind : {"key", "token", "secret", "password", "passwd"}) {
      credential |= lower.find(kind) != std::string::npos;
    }
  }
  return verb && credential;
}

// The standard Unix password store and its compatible successor print an entry with its password as the
// whole first line ("pass show mail/work", "gopass show -o web/forum", "pass mail/work"); copying it to the
// clipboard prints a message instead.
bool showsStoredPassword(const std::vector<std::string_view>& words) {
  if (words.size() < 2) return false;
  // Inside a substitution ("imap_pass = \"`pass show mail/x`\""), what it prints is the setting's value.
  if (std::any_of(words.begin(), words.end(), [](std::string_view word) {
        return word.find('`') != std::string_view::npos || word.ends_with(')') || word.ends_with(")\"");
      }))
    return false;
  // The programs' names are small letters: a test runner's " PASS  src/auth/password.test.ts" is a result.
  const std::string_view program = words[0].substr(words[0].find_last_of('/') + 1);
  if (program != "pass" && program != "gopass") return false;
  // Without "show" only an entry's path: a single word is as often a command of the store ("pass ls").
  if (text::asciiLowercased(words[1]) != "show")
    return words.size() == 2 && words[1].find('/') != std::string_view::npos;
  for (std::size_t at = 2; at < words.size(); ++at) {
    if (words[at].starts_with("-c") || words[at].starts_with("--clip")) return false;
    if (words[at].starts_with('|') || words[at].starts_with('>')) return false;
    if (!words[at].starts_with('-')) return at + 1 == words.size();
  }
  return false;
}

// A command whose own words name a secret store and that prints a stored secret's value bare: it accesses a
// version of it ("gcloud secrets versions access latest --secret=NAME"), or gets or shows it with an output
// of values alone ("az keyvault secret show … --query value -o tsv", "security find-generic-password -w",
// "… --raw", "… -field=…").
bool printsStoredSecret(const std::vector<std::string_view>& words) {
  if (std::none_of(words.begin(), words.end(), namesSecretStore)) return false;
  // A sentence is no command ("Password needed to access the web interface.").
  if (words.back().ends_with('.') ||
      (words[0].front() >= 'A' && words[0].front() <= 'Z' && namesSecretStore(words[0])))
    return false;
  bool verb = false;
  bool bare = false;
  for (std::size_t at = 0; at < words.size(); ++at) {
    const std::string lower = text::asciiLowercased(words[at]);
    if (lower.starts_with('|') || lower.starts_with('>')) return false;
    if (lower == "access" || lower == "get" || lower == "show" || lower == "read" || lower == "reveal" ||
        lower.starts_with("get-") || lower.starts_with("find-"))
      verb = true;
    if (lower == "access" || lower == "-w" || lower == "--raw" || lower == "--plaintext" ||
        lower.starts_with("-field=") || lower.starts_with("--field=") || lower == "--output=tsv" ||
        lower == "-o=tsv" ||
        ((lower == "-o" || lower == "--output") && at + 1 < words.size() &&
         (words[at + 1] == "tsv" || words[at + 1] == "raw")))
      bare = true;
  }
  return verb && bare;
}

// An expect script's wait for a prompt that asks for a password ("expect \"Password:\"", "expect -re
// \"passphrase.*\""): the "send" after it answers with the password.
bool expectsPasswordPrompt(const std::vector<std::string_view>& words) {
  if (words.size() < 2 || words[0] != "expect") return false;
  const std::string prompt = text::asciiLowercased(words.back());
  for (const std::string_view word : {"password", "passphrase", "passwd"}) {
    if (prompt.find(word) != std::string::npos) return true;
  }
  // A PIN only as a word of its own ("Enter PIN:", not "Spinning").
  for (std::size_t at = prompt.find("pin"); at != std::string::npos; at = prompt.find("pin", at + 1)) {
    const bool alone =
        (at == 0 || !isAlnum(prompt[at - 1])) && (at + 3 >= prompt.size() || !isAlnum(prompt[at + 3]));
    if (alone) return true;
  }
  return false;
}

// Where the string of an expect script's "send" starts and ends in `line` ("send \"X\\r\"", "send -- {X}").
std::optional<std::pair<std::size_t, std::size_t>> sentString(std::string_view line) {
  const std::vector<std::string_view> words = wordsFrom(line, 0);
  if (words.size() < 2 || words[0] != "send") return std::nullopt;
  std::size_t at = static_cast<std::size_t>(words[0].data() - line.data()) + 4;
  const auto skipBlanks = [&] {
    while (at < line.size() && isBlank(line[at])) ++at;
  };
  skipBlanks();
  if (line.substr(at).starts_with("-- ")) {
    at += 3;
    skipBlanks();
  }
  if (at >= line.size()) return std::nullopt;
  const char open = line[at];
  const char close = open == '{' ? '}' : open;
  if (open != '"' && open != '{') return std::pair{at, line.size()};
  std::size_t end = line.rfind(close);
  if (end == std::string_view::npos || end <= at) return std::nullopt;
  // The carriage return that ends the answer stays.
  if (line.substr(at + 1, end - at - 1).ends_with("\\r")) end -= 2;
  return std::pair{at + 1, end};
}

enum class Reading {
  none,
  file,
  value,
  codes,
  hereDocument,
  heading,
  gotValue,
  storedPassword,
  sentPassword,
  evaluated
};

struct State {
  Reading reading = Reading::none;
  NameStrength strength = NameStrength::none;  // of the value's name
  std::string end;                             // a here-document's last line
  bool blankSeen = false;
  std::size_t indent = 0;      // a heading's
  bool closedHeading = false;  // the heading ends in its colon, no blank after it
  std::size_t linesLeft = 0;   // of an evaluation's value
};

// The most lines an interpreter prints for one value ("▿ Optional<String>", "  - some : \"…\"").
constexpr std::size_t kEvaluatedLines = 3;

// What the command on `line` prints on the lines after it, if it reads a secret. Each place a command may
// start is read as far as its command goes (readingEnd), and a lead only as the place after it: a line of
// thousands of places ("$ $ $ … cat key") costs its length, not its square.
State commandReading(std::string_view line) {
  std::vector<std::size_t> starts = commandStarts(line);
  starts.insert(starts.begin(), 0);
  for (std::size_t index = 0; index < starts.size(); ++index) {
    if (isLeadOnly(line, starts, index)) continue;
    const std::size_t start = starts[index];
    const std::size_t end = readingEnd(line, starts, index);
    const std::vector<std::string_view> words = wordsOf(line.substr(start, end - start));
    if (words.empty()) continue;
    // A sentence that starts with a reader's word ("Type the passphrase for the network.", as a prompt
    // asks for one) reads no file: its last word ends in its full stop.
    if (isReader(words[0]) && !words.back().ends_with('.')) {
      const bool redirected = std::any_of(words.begin(), words.end(), [](std::string_view word) {
        return word.starts_with('|') || word.starts_with('>');
      });
      if (!redirected && std::any_of(words.begin() + 1, words.end(), [](std::string_view word) {
            return !word.starts_with('-') && namesSecretFile(word);
          })) {
        return {Reading::file, NameStrength::none, {}, false};
      }
    }
    const std::string_view name = printedName(words);
    if (!name.empty() && nameStrength(name) >= NameStrength::weak)
      return {Reading::value, nameStrength(name), {}, false};
    if (const NameStrength member = printedMemberStrength(words); member >= NameStrength::weak)
      return {Reading::value, member, {}, false};
    if (getsCredential(words) || createsCredential(words)) return {Reading::gotValue, NameStrength::strong, {}, false};
    if (showsStoredPassword(words) || printsStoredSecret(words))
      return {Reading::storedPassword, NameStrength::strong, {}, false};
    if (expectsPasswordPrompt(words)) return {Reading::sentPassword, NameStrength::strong, {}, false};
  }
  // An interpreter's prompt, also behind what real output puts before it ("+ (Pdb) p …").
  if (std::any_of(starts.begin(), starts.end(),
                  [&](std::size_t start) { return evaluatesCredential(line.substr(start)); })) {
    State evaluated{Reading::evaluated, NameStrength::strong, {}, false};
    evaluated.linesLeft = kEvaluatedLines;
    return evaluated;
  }
  if (const std::optional<std::string> end = passwordHereDocument(line))
    return {Reading::hereDocument, NameStrength::none, *end, false};
  if (introducesCodes(line)) return {Reading::codes, NameStrength::none, {}, false};
  if (namesCredentialHeading(line))
    return {Reading::heading, NameStrength::strong, {}, false, indentOf(line), line.ends_with(':')};
  return {};
}

// `line` hidden from `from` on, its line end kept.
bool hideLine(std::string& line, std::size_t from, char hidden) {
  std::size_t end = line.size();
  if (end > 0 && line[end - 1] == '\r') --end;
  while (from < end && isBlank(line[from])) ++from;
  if (from >= end || (end - from == 1 && line[from] == hidden)) return false;
  line.replace(from, end - from, 1, hidden);
  return true;
}

bool isBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return isBlank(c) || c == '\r'; });
}

}  // namespace

bool hidePrintedSecrets(std::string& text, char hidden) {
  std::string output;
  output.reserve(text.size());
  State state;
  bool hid = false;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    const std::string_view trimmed =
        std::string_view(line).substr(0, line.ends_with('\r') ? line.size() - 1 : line.size());
    bool consumed = false;
    switch (state.reading) {
      case Reading::file:
        if (startsWithPrompt(trimmed)) break;
        hid |= hideLine(line, 0, hidden);
        consumed = true;
        break;
      case Reading::value:
        if (isBlankLine(trimmed) || startsWithPrompt(trimmed)) break;
        if (!opensMap(trimmed) && isCredentialValue(trimmed, state.strength)) hid |= hideLine(line, 0, hidden);
        consumed = true;
        state = {};
        break;
      case Reading::codes:
        if (isBlankLine(trimmed) && !state.blankSeen) {
          state.blankSeen = true;
          consumed = true;
        } else if (isCodeLine(trimmed)) {
          hid |= hideLine(line, afterListMark(trimmed), hidden);
          state.blankSeen = true;
          consumed = true;
        }
        break;
      case Reading::hereDocument: {
        std::string_view word = trimmed;
        while (!word.empty() && isBlank(word.front())) word.remove_prefix(1);
        if (word == state.end) {
          state = {};
        } else {
          hid |= hideLine(line, 0, hidden);
        }
        consumed = true;
        break;
      }
      case Reading::gotValue:
        if (isBlankLine(trimmed)) break;
        if (wordsFrom(trimmed, 0).size() == 1 && !opensMap(trimmed) &&
            isCredentialValue(trimmed, NameStrength::strong))
          hid |= hideLine(line, 0, hidden);
        consumed = true;
        state = {};
        break;
      case Reading::storedPassword:
        if (!text::asciiLowercased(trimmed.substr(0, 6)).starts_with("error") &&
            isCredentialValue(trimmed, NameStrength::strong))
          hid |= hideLine(line, 0, hidden);
        consumed = true;
        state = {};
        break;
      case Reading::sentPassword:
        if (isBlankLine(trimmed)) break;
        if (const auto sent = sentString(trimmed); sent && sent->second > sent->first) {
          const std::string_view answer =
              std::string_view(line).substr(sent->first, sent->second - sent->first);
          if (answer.find(hidden) == std::string_view::npos &&
              isCredentialValue(answer, NameStrength::strong)) {
            line.replace(sent->first, sent->second - sent->first, 1, hidden);
            hid = true;
          }
        }
        consumed = true;
        state = {};
        break;
      case Reading::heading:
        if (isValueUnderHeading(trimmed, state.indent, state.closedHeading)) {
          if (isCredentialValue(trimmed, NameStrength::strong)) hid |= hideLine(line, 0, hidden);
          consumed = true;
          state = {};
        }
        break;
      case Reading::evaluated: {
        if (isBlankLine(trimmed) || startsWithPrompt(trimmed) || evaluatesCredential(trimmed)) break;
        const std::size_t start = evaluatedValueStart(trimmed);
        if (isCredentialValue(trimmed.substr(start), NameStrength::strong))
          hid |= hideLine(line, start, hidden);
        consumed = true;
        if (--state.linesLeft == 0) state = {};
        break;
      }
      case Reading::none:
        break;
    }
    if (!consumed) state = commandReading(trimmed);
    output += line;
    if (end < text.size()) output += '\n';
    at = end + 1;
  }
  text = std::move(output);
  return hid;
}

}  // namespace lumarc::credentials
