#include "LumarcCore/Credentials/CredentialNeutralValues.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Credentials/CredentialForms.hpp"
#include "LumarcCore/Credentials/CredentialText.hpp"
#include "LumarcCore/Credentials/CredentialValues.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

using ascii::isAlnum;
using ascii::isDigit;
using ascii::isLetter;
using ascii::isLower;
using ascii::isUpper;

// Nothing stands there: an empty value in YAML or JSON, or the indicator of a YAML block whose lines follow.
bool isEmptyValue(std::string_view value) {
  for (const std::string_view empty : {"", "null", "~", "[]", "{}"}) {
    if (value == empty) return true;
  }
  if (!value.starts_with('|') && !value.starts_with('>')) return false;
  return std::all_of(value.begin() + 1, value.end(),
                     [](char c) { return c == '-' || c == '+' || isDigit(c); });
}

// "--verbose", "-v": the next option, where a value was left out.
bool isOption(std::string_view value) {
  if (value.starts_with("--")) return value.size() > 2 && isLetter(value[2]);
  // PowerShell's switches: "-AccountNeverExpires".
  if (value.size() > 3 && value[0] == '-' && isUpper(value[1]) &&
      std::all_of(value.begin() + 1, value.end(), isLetter))
    return true;
  return value.size() == 2 && value[0] == '-' && isLetter(value[1]);
}


// A piece of a path's folder or file name that reads as random text rather than a word: eight characters or
// more mixing classes at almost every step ("Xq8Lm3Zp7Vn2", "hR7vQ2mZ9x"), where words, versions and
// camel-case names change seldom ("sqlite3", "id_ed25519", "myProjectFiles").
bool isRandomPiece(std::string_view piece) {
  if (piece.size() < 8) return false;
  std::size_t changes = 0;
  int kinds = 0;
  bool lower = false, upper = false, digit = false;
  for (std::size_t index = 0; index < piece.size(); ++index) {
    const char c = piece[index];
    lower |= isLower(c);
    upper |= isUpper(c);
    digit |= isDigit(c);
    if (index == 0) continue;
    const char before = piece[index - 1];
    const auto kind = [](char x) { return isLower(x) ? 0 : isUpper(x) ? 1 : 2; };
    const bool wordStart = isUpper(before) && isLower(c);
    if (kind(before) != kind(c) && !wordStart) ++changes;
  }
  kinds = static_cast<int>(lower) + static_cast<int>(upper) + static_cast<int>(digit);
  return kinds >= 2 && static_cast<double>(changes) / static_cast<double>(piece.size() - 1) >= 0.4;
}

// Folders and a file name made of words, numbers and versions: no piece of random text, and no "+" or "="
// joining letters as base64 does.
bool namesFileByWords(std::string_view path) {
  for (std::size_t index = 0; index < path.size(); ++index) {
    const char c = path[index];
    if ((c == '+' || c == '=') && index > 0 && index + 1 < path.size() && isAlnum(path[index - 1]) &&
        isAlnum(path[index + 1])) {
      return false;
    }
  }
  if (path.ends_with('=')) return false;
  std::size_t start = 0;
  for (std::size_t index = 0; index <= path.size(); ++index) {
    if (index < path.size() && isAlnum(path[index])) continue;
    if (isRandomPiece(path.substr(start, index - start))) return false;
    start = index + 1;
  }
  return true;
}

// A path by its form: it names a file the way paths do, with folders and a file name of words ("~/",
// "./", "${HOME}" and the like may start it); base64 that starts with "/" ("/K7MDENG/bPxRfiCY…") or a
// random run behind "./" is none.
bool isPath(std::string_view value) {
  if (holdsGeneratedRun(value)) return false;
  for (const std::string_view start : {"/", "./", "../", "~/", "$HOME/", "${HOME}/", "%USERPROFILE%"}) {
    if (!value.starts_with(start)) continue;
    if (start == "/" && value.find_first_of(" \t") != std::string_view::npos) return false;
    return namesFileByWords(value.substr(start.size()));
  }
  if (value == "~" || value == "." || value == "..") return true;
  if (value.size() >= 3 && isLetter(value[0]) && value[1] == ':' && (value[2] == '\\' || value[2] == '/'))
    return namesFileByWords(value.substr(3));
  // A file name: letters, digits, "_" and "-", and a known extension.
  const std::size_t dot = value.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string extension = text::asciiLowercased(value.substr(dot + 1));
  static constexpr std::array<std::string_view, 22> kExtensions = {
      "json", "yaml", "yml", "toml", "txt", "md", "pem", "crt", "key", "env",  "ini",
      "conf", "cfg",  "xml", "log",  "csv", "sh", "py",  "js",  "ts",  "lock", "db"};
  if (std::find(kExtensions.begin(), kExtensions.end(), extension) == kExtensions.end()) return false;
  const std::string_view stem = value.substr(0, dot);
  return std::all_of(stem.begin(), stem.end(),
                     [](char c) { return isAlnum(c) || c == '_' || c == '-' || c == '.'; }) &&
         namesFileByWords(stem);
}

// The closing bracket that matches the one at `open`, quotes inside skipped; npos when the text ends first.
std::size_t closingBracket(std::string_view text, std::size_t open) {
  int depth = 0;
  char quote = 0;
  for (std::size_t index = open; index < text.size(); ++index) {
    const char c = text[index];
    if (quote != 0) {
      if (c == '\\')
        ++index;
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '"' || c == '\'' || c == '`')
      quote = c;
    else if (c == '(' || c == '[')
      ++depth;
    else if ((c == ')' || c == ']') && --depth == 0)
      return index;
  }
  return std::string_view::npos;
}

bool isIdentifierCharacter(char c) {
  return isAlnum(c) || c == '_' || c == '$';
}

// The code after a declared type: "String? = …", "Map<String, String> = …" (a capitalised type, as Kotlin,
// Swift and TypeScript write one after the name's colon).
std::optional<std::string_view> afterDeclaredType(std::string_view value) {
  if (value.empty() || !isUpper(value.front())) return std::nullopt;
  const std::size_t equals = value.find('=');
  if (equals == std::string_view::npos || equals + 1 >= value.size() || value[equals + 1] == '=')
    return std::nullopt;
  const std::string_view type = value.substr(0, equals);
  if (!std::all_of(type.begin(), type.end(), [](char c) {
        return isAlnum(c) || c == '_' || c == '?' || c == '<' || c == '>' || c == ',' || c == '.' || c == ' ';
      }))
    return std::nullopt;
  std::string_view code = value.substr(equals + 1);
  while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
  return code;
}

}  // namespace

// Code that computes a value rather than a value: a name followed by calls, subscripts and members
// ("os.environ[\"X\"]", "getenv(\"X\")", "req.headers.authorization?.split(\" \")[1];"), or the start of one
// that a rule's reading cut at its first bracket ("os.environ[").
namespace {

// A PowerShell command that computes the value ("Read-Host", "ConvertTo-SecureString", "Get-Secret").
bool isPowerShellCommand(std::string_view value) {
  if (const std::size_t dash = value.find('-'); dash != std::string_view::npos) {
    const std::string_view verb = value.substr(0, dash);
    const std::string_view noun = value.substr(dash + 1, value.find_first_of(" \t", dash) - dash - 1);
    for (const std::string_view known : {"Get", "Set", "New", "Read", "ConvertTo", "ConvertFrom", "Import",
                                         "Export", "Invoke", "Select", "Join", "Resolve"}) {
      if (verb == known && !noun.empty() && isUpper(noun.front()) &&
          std::all_of(noun.begin(), noun.end(), isLetter))
        return true;
    }
  }
  return false;
}

// A type's full name, as a program prints an object it does not show ("System.Security.SecureString"):
// three capitalised names or more, joined by dots. A name that ends in four digits ("Lake2019") is a word
// and a year, as people make a password of them; types end in a size at most ("Int32", "SHA256").
bool isTypeName(std::string_view value) {
  std::size_t names = 0;
  for (std::size_t at = 0; at <= value.size(); ++names) {
    const std::size_t end = std::min(value.find('.', at), value.size());
    const std::string_view name = value.substr(at, end - at);
    if (name.empty() || !isUpper(name.front()) ||
        !std::all_of(name.begin(), name.end(), isIdentifierCharacter))
      return false;
    if (name.size() > 4 && std::all_of(name.end() - 4, name.end(), isDigit)) return false;
    at = end + 1;
  }
  return names >= 3;
}

}  // namespace

bool isCode(std::string_view value) {
  // The first of a tuple's items, a variable ("auth=(user, …)", cut at the blank after its comma).
  if (value.size() > 2 && (value.front() == '(' || value.front() == '[') && value.back() == ',' &&
      isLetter(value[1]) && std::all_of(value.begin() + 1, value.end() - 1, isIdentifierCharacter))
    return true;
  while (!value.empty() &&
         (value.back() == ' ' || value.back() == '\t' || value.back() == ';' || value.back() == ','))
    value.remove_suffix(1);
  // A language's word before the expression that gives it ("try keychain.password(for: a)", "await
  // vault.read(p)", "new Secret(bytes)").
  // A function given as the value ("checkPassword = function (candidate) {", "lambda: os.environ[…]"), an
  // object literal with bare keys ("{ type: String, required: true }"), a block opened after a word
  // ("auth:bearer {").
  for (const std::string_view keyword : {"function ", "function(", "lambda:", "lambda ", "async ", "(function"}) {
    if (value.starts_with(keyword)) return true;
  }
  if (value == "function" || value == "lambda") return true;
  if (value.size() > 3 && value.front() == '{') {
    std::size_t at = value.find_first_not_of(" \t", 1);
    const std::size_t key = at;
    while (at < value.size() && isIdentifierCharacter(value[at])) ++at;
    if (at > key && at < value.size() && value[at] == ':' && isLetter(value[key])) return true;
  }
  if (value.size() > 2 && value.back() == '{' && isLetter(value.front())) return true;
  for (const std::string_view keyword : {"try ", "try! ", "try? ", "await ", "new "}) {
    if (!value.starts_with(keyword)) continue;
    const std::string_view rest = value.substr(keyword.size());
    std::size_t name = 0;
    while (name < rest.size() && (isIdentifierCharacter(rest[name]) || rest[name] == '.')) ++name;
    return name > 0 && isLetter(rest.front()) && name < rest.size() && rest[name] == '(' &&
           rest.ends_with(')');
  }
  // A subexpression that computes it ("(ConvertTo-SecureString -AsPlainText … -Force)").
  if (value.starts_with('(')) return isPowerShellCommand(value.substr(1));
  // A function's declaration that returns a pointer ("*authnone_create(void);").
  if (value.starts_with('*') && value.size() > 1) return isCode(value.substr(1));
  if (value.empty() || !(isLetter(value.front()) || value.front() == '_' || value.front() == '$'))
    return false;
  // A declaration's type before the code that gives the value ("String? = System.getenv(\"X\")").
  if (const std::optional<std::string_view> code = afterDeclaredType(value)) return isCode(*code);
  // A variable of the environment read by its program ("process.env.API_KEY").
  for (const std::string_view environment : {"process.env.", "import.meta.env."}) {
    if (value.starts_with(environment) && value.size() > environment.size() &&
        std::all_of(value.begin() + static_cast<std::ptrdiff_t>(environment.size()), value.end(),
                    isIdentifierCharacter)) {
      return true;
    }
  }
  if (isPowerShellCommand(value)) return true;
  std::size_t at = 0;
  bool bracket = false;
  bool member = false;  // "a.b", or a string inside brackets: what a password with brackets has not
  // A member that names a credential ("cfg.Token", "settings.DB_PASSWORD"): the value is read from where it
  // is kept, which a password of words and dots does not say.
  bool namedMember = false;
  while (at < value.size() && isIdentifierCharacter(value[at])) ++at;
  while (at < value.size()) {
    const char c = value[at];
    // A function named with "!" or "?" at its end ("System.fetch_env!(\"X\")", Elixir's and Ruby's).
    if ((c == '!' || c == '?') && at + 1 < value.size() && value[at + 1] == '(') {
      ++at;
      continue;
    }
    if (c == '(' || c == '[') {
      bracket = true;
      const std::size_t close = closingBracket(value, at);
      if (close == std::string_view::npos) return at + 1 == value.size();  // cut at its bracket
      member |= value.substr(at, close - at).find_first_of("\"'") != std::string_view::npos;
      at = close + 1;
    } else if (c == '.' || (c == '?' && at + 1 < value.size() && value[at + 1] == '.') ||
               (c == ':' && at + 1 < value.size() && value[at + 1] == ':')) {
      member = true;
      at += c == '.' ? 1 : 2;
      const std::size_t start = at;
      while (at < value.size() && isIdentifierCharacter(value[at])) ++at;
      if (at == start && (at >= value.size() || (value[at] != '(' && value[at] != '['))) return false;
      namedMember |= at > start && nameStrength(value.substr(start, at - start)) >= NameStrength::weak;
    } else {
      return false;
    }
  }
  return member && (bracket || namedMember || isTypeName(value));
}

namespace {

// A list of the services a name service switch asks ("passwd: files systemd", "shadow: files sss").
bool isNameServiceList(std::string_view value) {
  static constexpr std::array<std::string_view, 16> kSources = {
      "files",   "systemd", "sss",      "ldap",     "nis",   "nisplus", "compat",     "db",
      "winbind", "dns",     "altfiles", "usrfiles", "cache", "resolve", "mymachines", "myhostname"};
  bool any = false;
  for (const std::string_view word : wordsOf(value)) {
    const bool action =
        word.starts_with('[') && word.ends_with(']') && word.find('=') != std::string_view::npos;
    if (!action && std::find(kSources.begin(), kSources.end(), word) == kSources.end()) return false;
    any |= !action;
  }
  return any;
}

// A direction to where the secret is kept, in words ("see vault path secret/prod/deploy", "stored in the
// keychain"): a reader's word first, then the store among a few words. A password of words names no store.
bool pointsToSecretStore(std::string_view value) {
  // The reader's word first, looked at before the words are split: most values have none.
  const std::size_t blank = value.find(' ');
  if (blank == std::string_view::npos || blank < 2 || blank > 6) return false;
  const std::string first = text::asciiLowercased(value.substr(0, blank));
  static constexpr std::array<std::string_view, 10> kReaderWords = {"see", "in", "from", "stored", "kept",
                                                                    "use", "via", "ask", "check", "fetch"};
  if (std::find(kReaderWords.begin(), kReaderWords.end(), first) == kReaderWords.end()) return false;
  const std::vector<std::string_view> words = wordsOf(value);
  if (words.size() < 3 || words.size() > 8) return false;
  static constexpr std::array<std::string_view, 10> kStores = {
      "vault", "keychain", "keyring", "keyvault", "1password", "bitwarden", "keepass", "lastpass",
      "secretsmanager", "ssm"};
  return std::any_of(words.begin() + 1, words.end(), [](std::string_view word) {
    const std::string lower = text::asciiLowercased(word);
    return std::find(kStores.begin(), kStores.end(), lower) != kStores.end();
  });
}

// A mount of a secret kept elsewhere, named by its id and where it comes from ("id=pip,src=$HOME/.pip.conf",
// "id=aws,env=AWS_PROFILE"), as build tools take it, or by its name and where it goes ("db_key,type=env,
// target=DB_KEY"), as containers do.
bool isSecretMount(std::string_view value) {
  bool named = false;
  bool byName = false;
  std::size_t at = 0;
  while (at <= value.size()) {
    const std::size_t end = std::min(value.find(',', at), value.size());
    const std::string_view item = value.substr(at, end - at);
    const std::size_t equals = item.find('=');
    // A container's secret by its name first ("db_key,type=env,target=DB_KEY").
    if (equals == std::string_view::npos && at == 0 && end < value.size() && !item.empty() &&
        std::all_of(item.begin(), item.end(), isIdentifierCharacter)) {
      byName = true;
      at = end + 1;
      continue;
    }
    if (equals == std::string_view::npos) return false;
    const std::string key = text::asciiLowercased(item.substr(0, equals));
    static constexpr std::array<std::string_view, 10> kKeys = {"id",     "src", "source",   "env",  "type",
                                                               "target", "dst", "required", "mode", "uid"};
    if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) return false;
    named |= key == "id" || (key == "target" && byName);
    at = end + 1;
  }
  return named;
}

// A name and the path of the file that holds the secret, as a service manager loads one
// ("LoadCredential=db-pass:/etc/app/db.pass").
bool isNamedPath(std::string_view value) {
  const std::size_t colon = value.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= value.size() || value[colon + 1] != '/')
    return false;
  const std::string_view name = value.substr(0, colon);
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return isAlnum(c) || c == '_' || c == '-' || c == '.'; }) &&
         isPath(value.substr(colon + 1));
}

// Content encrypted to be kept in a repository: an Ansible vault ("!vault |", "$ANSIBLE_VAULT;1.1;AES256"), a
// value SOPS encrypted ("ENC[AES256_GCM,data:…,iv:…,tag:…,type:str]").
bool isEncryptedForCommit(std::string_view value) {
  if (value.starts_with("ENC[") && value.ends_with(']'))
    return value.find(",data:") != std::string_view::npos;
  // A CI's value encrypted for its repository ("ENCRYPTED[!…!]"), a device's stored password in its
  // encrypted form ("ENC SH2…").
  if (value.starts_with("ENCRYPTED[") && value.ends_with(']')) return true;
  if (value.starts_with("ENC ") && value.size() > 12 && value.find_first_of(" \t", 4) == std::string_view::npos)
    return true;
  return value.starts_with("!vault") || value.starts_with("$ANSIBLE_VAULT;");
}

// A Windows security identifier ("S-1-5-21-3808609379-…-1104"): it names an account to anyone who reads it.
bool isSecurityIdentifier(std::string_view value) {
  if (!value.starts_with("S-1-") || value.size() < 5) return false;
  return std::all_of(value.begin() + 4, value.end(), [](char c) { return isDigit(c) || c == '-'; }) &&
         isDigit(value.back());
}

// A program's message that speaks of a credential rather than holding one: a few words, one of them a
// credential's own word ("password updated successfully", "token refresh failed for client_id=web (401)").
// A passphrase of words ("correct horse battery staple") names none.
bool isMessageAboutCredential(std::string_view value) {
  const std::vector<std::string_view> words = wordsOf(value);
  bool credentialWord = false;
  for (const std::string_view written : words) {
    // A variable's name is its words ("DB_ROOT_PASSWORD is missing a value").
    std::vector<std::string> parts(1);
    for (const char c : written) {
      if (isLetter(c)) parts.back() += static_cast<char>(c | 0x20);
      if (c == '_') parts.emplace_back();
    }
    for (const std::string& word : parts) {
      for (const std::string_view known : {"password", "passwords", "passwd", "passphrase", "token", "tokens",
                                           "secret", "secrets", "credential", "credentials", "key", "keys"}) {
        credentialWord |= word == known;
      }
    }
  }
  return words.size() >= 3 && credentialWord;
}

}  // namespace

std::string_view unquoted(std::string_view value) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!value.empty() && space(value.front())) value.remove_prefix(1);
  while (!value.empty() && space(value.back())) value.remove_suffix(1);
  if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
    const char quote = value.front();
    value.remove_prefix(1);
    // The statement's end after the closing quote ("\"\";", "'x',") is no part of the value.
    if (value.size() >= 2 && value[value.size() - 2] == quote &&
        (value.back() == ';' || value.back() == ','))
      value.remove_suffix(1);
    if (value.ends_with(quote)) value.remove_suffix(1);
  }
  return value;
}

namespace {

bool isVariableName(std::string_view name) {
  return !name.empty() && (isLetter(name.front()) || name.front() == '_') &&
         std::all_of(name.begin(), name.end(), [](char c) { return isAlnum(c) || c == '_'; });
}

// "(none)", "<none>", "not set", "n/a": a tool saying that nothing is there.
bool isNone(std::string_view value) {
  const std::string lower = text::asciiLowercased(value);
  for (const std::string_view word :
       {"(none)",       "<none>",    "(null)",   "<null>",  "(unset)", "unset",
        "not set",      "(not set)", "n/a",      "-",       "--",      "\xE2\x80\x93",
        "\xE2\x80\x94", "undefined", "inherit",  "(empty)", "<empty>", "<not set>",
        "none set",     "required",  "optional", "prompt"}) {
    if (lower == word) return true;
  }
  return false;
}

// A value a tool already masked: "****", "••••", "xxxxxxxx", "<hidden>", "[REDACTED]", a key shown by its
// ends only ("sk-…abcd", "ghp_****wxyz", "****5678"), or a placeholder still to be filled in.
bool isMasked(std::string_view value);

}  // namespace

bool isMaskedValue(std::string_view value) {
  return isMasked(value);
}

namespace {

bool isMasked(std::string_view value) {
  const std::string lower = text::asciiLowercased(value);
  for (const std::string_view word : {"redacted", "hidden", "masked", "sensitive"}) {
    if (lower == word) return true;
  }
  // A mask word in brackets of any kind: "<hidden>", "[secret]" (as `pulumi config` lists a secret),
  // "(protected)".
  std::string_view inner = lower;
  if (inner.size() > 2 &&
      ((inner.front() == '<' && inner.back() == '>') || (inner.front() == '[' && inner.back() == ']') ||
       (inner.front() == '(' && inner.back() == ')'))) {
    inner = inner.substr(1, inner.size() - 2);
    for (const std::string_view word : {"hidden", "redacted", "masked", "secret", "sensitive",
                                        "sensitive value", "protected", "filtered", "secure", "已隐藏"}) {
      if (inner == word) return true;
    }
    // A help text's optional value: "[<password>]".
    if (inner.size() > 2 && inner.front() == '<' && inner.back() == '>' &&
        std::all_of(inner.begin() + 1, inner.end() - 1,
                    [](char c) { return isAlnum(c) || c == '-' || c == '_' || c == ' '; }))
      return true;
  }
  if (value.size() >= 3 &&
      std::all_of(value.begin(), value.end(), [](char c) { return c == '*' || c == '#'; }))
    return true;
  // A placeholder to fill in: "<your-api-key>", "<TOKEN>", "YOUR_API_KEY", "your-token-here"; a help text's
  // choices and forms ("<data|filename>", "<user:password>").
  if (value.size() > 2 && value.starts_with('<') && value.ends_with('>') &&
      std::all_of(value.begin() + 1, value.end() - 1, [](char c) {
        return isAlnum(c) || c == '-' || c == '_' || c == ' ' || c == '.' || c == '|' || c == ':';
      })) {
    return true;
  }
  if (lower.starts_with("your_") || lower.starts_with("your-") || lower.ends_with("_here") ||
      lower.ends_with("-here")) {
    return true;
  }
  // A default that asks to be replaced ("django-insecure-change-me", "changeme_in_prod").
  if (std::none_of(value.begin(), value.end(), isDigit)) {
    for (const std::string_view ask : {"change-me", "change_me", "changeme", "replace-me", "replace_me", "replaceme"}) {
      const std::size_t at = lower.find(ask);
      if (at == std::string::npos) continue;
      const std::size_t after = at + ask.size();
      if ((at == 0 || !isLetter(lower[at - 1])) && (after == lower.size() || !isLetter(lower[after]))) return true;
    }
  }
  // A help text's name for the value an option takes ("--http-password VAL").
  for (const std::string_view meta : {"VAL", "VALUE", "ARG", "STR", "STRING", "TEXT"}) {
    if (value == meta) return true;
  }
  if (value.size() >= 4 &&
      std::all_of(value.begin(), value.end(), [](char c) { return c == 'x' || c == 'X'; }))
    return true;
  std::size_t visible = 0;
  for (const char c : value) visible += isAlnum(c) ? 1 : 0;
  for (const std::string_view mask :
       {"***", "\xE2\x80\xA2\xE2\x80\xA2", "\xE2\x97\x8F\xE2\x97\x8F", "...", "\xE2\x80\xA6"}) {
    if (value.find(mask) != std::string_view::npos && visible <= 12) return true;
  }
  return false;
}

// A size as a tool prints it in place of a value: "(2048 bit)", "4096 bits", "32 bytes", "256-bit".
bool isSize(std::string_view value) {
  if (value.starts_with('(') && value.ends_with(')')) {
    // "(2048 bit, 2 primes)": the size first, then what else the tool says about it.
    value = value.substr(1, value.size() - 2);
    value = value.substr(0, value.find(','));
  }
  std::size_t digits = 0;
  while (digits < value.size() && isDigit(value[digits])) ++digits;
  if (digits == 0) return false;
  std::string_view unit = value.substr(digits);
  if (unit.starts_with(' ') || unit.starts_with('-')) unit.remove_prefix(1);
  const std::string lower = text::asciiLowercased(unit);
  for (const std::string_view word : {"bit", "bits", "byte", "bytes", "b", "kb", "mb", "gb", "kib", "mib",
                                      "gib", "chars", "characters", "digits"}) {
    if (lower == word) return true;
  }
  return false;
}

// A digest labelled with its algorithm ("SHA=e0f4…", "MD5:9a0b…", "sha256=…"), as a tool lists a key's or a
// file's hash: the label says what the hex is.
bool isLabelledDigest(std::string_view value) {
  const std::size_t separator = value.find_first_of("=:");
  if (separator == std::string_view::npos || separator < 3 || value.size() - separator - 1 < 32) return false;
  const std::string algorithm = text::asciiLowercased(value.substr(0, separator));
  const bool named = algorithm == "sha" || algorithm == "md5" || algorithm == "sha1" || algorithm == "sha256" ||
                     algorithm == "sha384" || algorithm == "sha512";
  const std::string_view digest = value.substr(separator + 1);
  return named && std::all_of(digest.begin(), digest.end(), [](char c) {
           return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// A date, alone or with its time of day, as logs and listings print them ("2026-03-11", "2026-03-11T10:02:44Z",
// "2026-03-11 10:02:44.120+01:00"): a column beside a secret's name says when, not what.
bool isTimestamp(std::string_view value) {
  const auto digits = [&](std::size_t at, std::size_t count) {
    return at + count <= value.size() &&
           std::all_of(value.begin() + static_cast<std::ptrdiff_t>(at),
                       value.begin() + static_cast<std::ptrdiff_t>(at + count), isDigit);
  };
  if (!digits(0, 4) || value.size() < 10 || value[4] != '-' || !digits(5, 2) || value[7] != '-' || !digits(8, 2))
    return false;
  if (value.size() == 10) return true;
  if ((value[10] != 'T' && value[10] != ' ') || !digits(11, 2) || value.size() < 16 || value[13] != ':' ||
      !digits(14, 2))
    return false;
  std::size_t at = 16;
  if (at < value.size() && value[at] == ':' && digits(at + 1, 2)) at += 3;
  if (at < value.size() && (value[at] == '.' || value[at] == ',')) {
    ++at;
    while (at < value.size() && isDigit(value[at])) ++at;
  }
  if (at < value.size() && value[at] == 'Z') ++at;
  if (at < value.size() && (value[at] == '+' || value[at] == '-') && digits(at + 1, 2)) {
    at += 3;
    if (at < value.size() && value[at] == ':') ++at;
    while (at < value.size() && isDigit(value[at])) ++at;
  }
  return at == value.size();
}

}  // namespace

// A name that carries a hash of what it names: a built file ("main.0a206667faf4b9206a83.js"), a cache's
// key or a build's folder ("node_modules-5dc0…", "Stable-a634…"): words, then hex digits after "-" or ".",
// then perhaps a file's extension. A credential's word before them ("key-…", "token-…") makes none.
bool isHashedName(std::string_view value) {
  bool extension = false;
  if (const std::size_t dot = value.rfind('.'); dot != std::string_view::npos && dot + 1 < value.size()) {
    const std::string_view suffix = value.substr(dot + 1);
    if (suffix.size() <= 5 && suffix.front() >= 'a' && suffix.front() <= 'z' &&
        std::all_of(suffix.begin(), suffix.end(), [](char c) { return (c >= 'a' && c <= 'z') || isDigit(c); })) {
      value = value.substr(0, dot);
      extension = true;
    }
  }
  const std::size_t separator = value.find_last_of("-.");
  if (separator == std::string_view::npos || separator == 0) return false;
  const std::string_view hash = value.substr(separator + 1);
  const std::string_view name = value.substr(0, separator);
  if (hash.size() < (extension ? 8u : 32u) ||
      !std::all_of(hash.begin(), hash.end(), [](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }))
    return false;
  // Words: each part small letters and digits, or one capital before them; a token's random part mixes cases.
  std::size_t letters = 0;
  std::size_t longest = 0;
  for (std::size_t index = 0; index < name.size(); ++index) {
    const char c = name[index];
    if (!isAlnum(c) && c != '_' && c != '-' && c != '.') return false;
    const bool partStart = index == 0 || !isAlnum(name[index - 1]);
    if (c >= 'A' && c <= 'Z' && !partStart) return false;
    letters = isLetter(c) ? letters + 1 : 0;
    longest = std::max(longest, letters);
  }
  return longest >= 3 && nameStrength(name) == NameStrength::none;
}

bool isKeyword(std::string_view value) {
  const std::string lower = text::asciiLowercased(value);
  for (const std::string_view word :
       {"true", "false", "yes", "no", "none", "null", "nil", "enabled", "disabled", "on",
        "off",  "[]",    "{}",  "~",  "|",    "|-",   "|+",  ">",       ">-",       ">+"}) {
    if (lower == word) return true;
  }
  return false;
}

// Whether a generated run stands anywhere in the value.
bool holdsGeneratedRun(std::string_view value) {
  std::size_t start = 0;
  const auto runCharacter = [](char c) {
    return isAlnum(c) || c == '-' || c == '_' || c == '+' || c == '/' || c == '=' || c == '.';
  };
  while (start < value.size()) {
    while (start < value.size() && !runCharacter(value[start])) ++start;
    std::size_t end = start;
    while (end < value.size() && runCharacter(value[end])) ++end;
    if (end > start && !introducesIdentifier(value.substr(0, start)) &&
        looksGenerated(value.substr(start, end - start))) {
      return true;
    }
    start = end;
  }
  return false;
}

namespace {

// The length of the reference `value` starts with, 0 when it starts with none: "${NAME}" (also with a
// default,
// "${NAME:-x}"), "$NAME", "${{ secrets.NAME }}" and "{{ .Values.x }}" of templates, "%NAME%".
// Whether `inside` names a secret in a store by the store's scheme: "env:NAME", "vault://env/pg-password",
// "secrets.getValue(\"db\")", "file:/run/secrets/x". A map's member ("secret: x") has a blank after its
// colon, and is none.
bool namesStoredSecret(std::string_view inside) {
  while (!inside.empty() && (inside.front() == ' ' || inside.front() == '\t')) inside.remove_prefix(1);
  while (!inside.empty() && (inside.back() == ' ' || inside.back() == '\t')) inside.remove_suffix(1);
  if (inside.empty() || inside.find_first_of("\r\n") != std::string_view::npos) return false;
  const std::string lower = text::asciiLowercased(inside.substr(0, std::min<std::size_t>(inside.size(), 16)));
  for (const std::string_view store : {"env", "vault", "file", "secret", "secrets", "ssm", "awssm", "gcpsm",
                                       "azurekv", "keyvault", "keyring", "keychain", "sops", "op"}) {
    if (!lower.starts_with(store) || inside.size() <= store.size() + 1) continue;
    const std::string_view rest = inside.substr(store.size());
    if (rest.starts_with("://") && rest.size() > 3) return true;
    if (rest.front() == ':' && rest[1] != ' ' && rest[1] != '\t' && rest[1] != '/') return true;
    if (rest.front() == '.' && isLetter(rest[1]) && store != "file") return true;
  }
  return false;
}

// The length of a store's reference inside a tool's own brackets ("%{env:NAME}%", "{vault://env/x}",
// "<+secrets.getValue(\"x\")>", "#{env:NAME}"), or alone with its scheme ("vault://kv/db"); 0 for none.
std::size_t storeReferenceLength(std::string_view value) {
  static constexpr std::pair<std::string_view, std::string_view> kBrackets[] = {
      {"%{", "}%"}, {"<+", ">"}, {"#{", "}"}, {"${", "}"}, {"[[", "]]"}, {"{", "}"}};
  for (const auto& [open, close] : kBrackets) {
    if (!value.starts_with(open)) continue;
    const std::size_t end = value.rfind(close);
    if (end == std::string_view::npos || end <= open.size()) return 0;
    return namesStoredSecret(value.substr(open.size(), end - open.size())) ? end + close.size() : 0;
  }
  const std::size_t scheme = value.find("://");
  const bool bare = scheme != std::string_view::npos &&
                    value.find_first_of(" \t") == std::string_view::npos && namesStoredSecret(value);
  if (bare) return value.size();
  // A variable of the environment named by its scheme ("--registry-token=env:REGISTRY_TOKEN").
  if (value.size() > 4 && text::asciiLowercased(value.substr(0, 4)) == "env:" && isVariableName(value.substr(4)))
    return value.size();
  // A YAML tag that reads the value from elsewhere ("!secret mqtt_password", "!env_var DB_PASS").
  if (value.starts_with('!')) {
    const std::size_t blank = value.find(' ');
    const std::string_view tag = value.substr(1, blank == std::string_view::npos ? 0 : blank - 1);
    const std::string_view name = blank == std::string_view::npos ? std::string_view() : value.substr(blank + 1);
    if (!tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) { return isLetter(c) || c == '_'; }) &&
        tag != "vault" && !name.empty() &&
        std::all_of(name.begin(), name.end(), [](char c) { return isAlnum(c) || c == '_' || c == '.' || c == '-'; }) &&
        !holdsGeneratedRun(name))
      return value.size();
  }
  return 0;
}

std::size_t referenceLength(std::string_view value) {
  if (const std::size_t length = storeReferenceLength(value)) return length;
  // A template's expression that reads the environment ("<%= ENV[\"DB_PASSWORD\"] %>").
  if (value.starts_with("<%=")) {
    const std::size_t close = value.find("%>");
    if (close == std::string_view::npos) return 0;
    std::string_view inside = value.substr(3, close - 3);
    while (!inside.empty() && inside.front() == ' ') inside.remove_prefix(1);
    while (!inside.empty() && inside.back() == ' ') inside.remove_suffix(1);
    return inside.starts_with("ENV") || isCode(inside) ? close + 2 : 0;
  }
  const auto template_ = [&](std::string_view open, std::string_view close) -> std::size_t {
    if (!value.starts_with(open)) return 0;
    const std::size_t end = value.find(close, open.size());
    if (end == std::string_view::npos || end == open.size()) return 0;
    const std::string_view inside = value.substr(open.size(), end - open.size());
    return inside.find_first_of("\r\n") == std::string_view::npos ? end + close.size() : 0;
  };
  if (const std::size_t length = template_("${{", "}}")) return length;
  if (const std::size_t length = template_("{{", "}}")) return length;
  if (value.starts_with("${")) {
    const std::size_t close = value.find('}');
    if (close == std::string_view::npos) return 0;
    std::string_view inside = value.substr(2, close - 2);
    // HOCON's optional substitution: "${?NAME}".
    if (inside.starts_with('?')) inside.remove_prefix(1);
    const std::size_t name = std::min(inside.find(':'), inside.size());
    // A name may be read from a scope of the tool's own ("${env.DB_PASSWORD}", "${secrets.relay}").
    std::string_view scoped = inside.substr(0, name);
    for (std::size_t dot = scoped.find('.'); dot != std::string_view::npos; dot = scoped.find('.')) {
      if (!isVariableName(scoped.substr(0, dot))) return 0;
      scoped.remove_prefix(dot + 1);
    }
    return isVariableName(scoped) ? close + 1 : 0;
  }
  // A macro of a pipeline or a makefile: "$(REGISTRY_PASSWORD)".
  if (value.starts_with("$(")) {
    const std::size_t close = value.find(')');
    return close != std::string_view::npos && isVariableName(value.substr(2, close - 2)) ? close + 1 : 0;
  }
  // PowerShell's variable of the environment: "$env:NAME".
  if (value.size() > 5 && text::asciiLowercased(value.substr(0, 5)) == "$env:") {
    std::size_t end = 5;
    while (end < value.size() && (isAlnum(value[end]) || value[end] == '_')) ++end;
    return isVariableName(value.substr(5, end - 5)) ? end : 0;
  }
  if (value.starts_with('$')) {
    std::size_t end = 1;
    while (end < value.size() && (isAlnum(value[end]) || value[end] == '_')) ++end;
    return isVariableName(value.substr(1, end - 1)) ? end : 0;
  }
  if (value.starts_with('%')) {
    const std::size_t close = value.find('%', 1);
    return close != std::string_view::npos && isVariableName(value.substr(1, close - 1)) ? close + 1 : 0;
  }
  return 0;
}

}  // namespace

bool isReference(std::string_view value) {
  if (value.starts_with("Bearer ") || value.starts_with("bearer ")) value.remove_prefix(7);
  if (value.empty()) return false;
  while (!value.empty()) {
    const std::size_t length = referenceLength(value);
    if (length == 0) return false;
    value.remove_prefix(length);
  }
  return true;
}

bool saysNothingWithRemark(std::string_view value) {
  // A placeholder or a mask, then a sentence about where the value is kept ("\"...\" comes from the included
  // file", "**** (set by the installer)").
  const std::vector<std::string_view> words = wordsOf(value);
  if (words.size() >= 3 && isMasked(unquoted(words[0])) && words[1].size() >= 2 &&
      std::all_of(words[1].begin(), words[1].end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return true;
  if (words.size() >= 2 && isMasked(unquoted(words[0])) && words[1].starts_with('(') && value.ends_with(')'))
    return true;
  value = unquoted(value);
  // "none (anonymous access)": what the tool says, then a remark about it.
  if (const std::size_t open = value.find(" ("); open != std::string_view::npos && value.ends_with(')'))
    value = value.substr(0, open);
  return isKeyword(value) || isNone(value);
}

namespace {

// An operator of a language ("+=", ":=", "->"), where a line of code starts with a dash or a word that a
// reading takes for an option's name ("-credentials += …", as a diff removes a line).
bool isOperator(std::string_view value) {
  return !value.empty() && value.size() <= 3 && std::all_of(value.begin(), value.end(), [](char c) {
    return std::string_view("+-*/%=:<>!|&~^?").find(c) != std::string_view::npos;
  });
}

// The name of a hash, cipher or signature algorithm ("SHA256", "sha512", "md5", "hmac-sha256",
// "aes-256-gcm", "ed25519"): what a setting uses, not a secret of its own.
bool isAlgorithmName(std::string_view value) {
  const std::string lower = text::asciiLowercased(value);
  std::string_view rest = lower;
  if (rest.starts_with("hmac-") || rest.starts_with("hmac_")) rest.remove_prefix(5);
  bool family = false;
  for (const std::string_view name : {"sha", "md", "aes", "des", "3des", "rsa", "ecdsa", "ed", "blake", "crc",
                                      "chacha", "pbkdf", "scram-sha-", "sm"}) {
    if (rest.starts_with(name)) {
      rest.remove_prefix(name.size());
      family = true;
      break;
    }
  }
  if (!family || rest.empty() || (!(rest.front() >= '0' && rest.front() <= '9') && rest.front() != '-'))
    return false;
  for (const std::string_view mode : {"-gcm", "-cbc", "-ctr", "-poly1305", "b", "s"}) {
    if (rest.ends_with(mode)) {
      rest.remove_suffix(mode.size());
      break;
    }
  }
  return rest.size() <= 8 &&
         std::all_of(rest.begin(), rest.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '_'; }) &&
         std::any_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A schema's type where a value would stand ("password: String!", "password: string & =~\"^.{12,}$\"",
// "token: Option<String>"): a field declared, not given.
bool isSchemaType(std::string_view value) {
  const std::size_t end = std::min(value.find_first_of(" \t!?<[&|=(,;"), value.size());
  const std::string lower = text::asciiLowercased(value.substr(0, end));
  static constexpr std::array<std::string_view, 10> kTypes = {"string", "str",      "text",     "bytes",
                                                               "secretstr", "secret", "option", "optional",
                                                               "securestring", "secretstring"};
  if (std::find(kTypes.begin(), kTypes.end(), lower) == kTypes.end()) return false;
  // What may follow a type: a mark that it is required or optional, its parameter, a list's brackets, or a
  // constraint ("& =~…", "| *\"x\"", "= Field(...)").
  std::string_view rest = value.substr(end);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (lower == "secret" || lower == "option" || lower == "optional") return rest.starts_with('<');
  // A member declared in a list of them ends in its comma ("pub password: SecretString,").
  return rest.empty() || rest == "," || rest == ";" ||
         std::string_view("!?<[&|=(").find(rest.front()) != std::string_view::npos;
}

// The closing of the brackets around an empty setting ("[env: MEILI_MASTER_KEY=]").
// A file whose content is the value, as programs take one after "@" ("--token @token.txt", "-d
// @secrets/body.json").
bool isFileArgument(std::string_view value) {
  if (value.size() < 2 || value.front() != '@') return false;
  const std::string_view path = value.substr(1);
  return isPath(path) || (path.find('/') != std::string_view::npos && !holdsGeneratedRun(path) &&
                          std::all_of(path.begin(), path.end(),
                                      [](char c) {
                                        return isAlnum(c) ||
                                               std::string_view("/._-~").find(c) != std::string_view::npos;
                                      }) &&
                          namesFileByWords(path));
}

// A shell's command substitution that reads the value from where it is kept ("$(pass show db/prod)",
// "`vault read -field=password kv/db`"); one that only prints a literal ("$(echo X)") holds it.
// A variable's name where its value would stand ("--secret CARGO_REGISTRY_TOKEN", "password: DB_PASSWORD"):
// words of capitals joined by "_", as the environment names them. A generated run mixes cases.
bool isEnvironmentName(std::string_view value) {
  // A field's name where its value would stand ("secretKey: password", "property: token").
  for (const std::string_view field : {"password", "passwd", "token", "secret", "api_key", "apikey", "api-key"}) {
    if (value == field) return true;
  }
  if (value.size() < 4 || value.size() > 64 || value.find('_') == std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find('_', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view part = value.substr(start, end - start);
    if (part.size() < 2 || !isUpper(part.front()) ||
        !std::all_of(part.begin(), part.end(), [](char c) { return isUpper(c) || isDigit(c); }))
      return false;
    start = end + 1;
  }
  return true;
}

bool isCommandSubstitution(std::string_view value) {
  std::string_view inner;
  if (value.size() > 3 && value.starts_with("$(") && value.ends_with(')')) {
    inner = value.substr(2, value.size() - 3);
  } else if (value.size() > 2 && value.starts_with('`') && value.ends_with('`')) {
    inner = value.substr(1, value.size() - 2);
  } else {
    return false;
  }
  const std::vector<std::string_view> words = wordsOf(inner);
  if (words.size() < 2 || words[0] == "echo" || words[0] == "printf" || holdsGeneratedRun(inner)) return false;
  return std::all_of(words[0].begin(), words[0].end(),
                     [](char c) { return isAlnum(c) || c == '-' || c == '_' || c == '.' || c == '/'; });
}

// The address of an item a secret manager keeps ("op://Private/Vendor api/credential", "vault://kv/app"):
// a scheme that is no web's, and folders of words, blanks among them, up to the item. It says where the
// secret is, never what it is.
bool isItemAddress(std::string_view value) {
  const std::size_t scheme = value.find("://");
  if (scheme == std::string_view::npos || scheme < 2 || scheme > 16) return false;
  const std::string lower = text::asciiLowercased(value.substr(0, scheme));
  if (!std::all_of(lower.begin(), lower.end(), [](char c) { return c >= 'a' && c <= 'z'; }) ||
      lower == "http" || lower == "https" || lower == "ftp" || lower == "ftps")
    return false;
  const std::string_view rest = value.substr(scheme + 3);
  return rest.find('/') != std::string_view::npos && !rest.starts_with('/') && !holdsGeneratedRun(rest) &&
         std::all_of(rest.begin(), rest.end(), [](char c) {
           return isAlnum(c) || std::string_view("/._- ").find(c) != std::string_view::npos;
         });
}

// Brackets alone: the end of a value above, or the opening of a block whose settings follow on the next lines
// ("credentials {", "secrets = [").
// Brackets with nothing in them but blanks or a form's underscores ("[]", "[            ]", "(____)").
bool isBracketsOnly(std::string_view value) {
  if (value.empty()) return false;
  if (std::all_of(value.begin(), value.end(),
                  [](char c) { return std::string_view("[](){}").find(c) != std::string_view::npos; }))
    return true;
  return std::string_view("[({").find(value.front()) != std::string_view::npos &&
         std::string_view("])}").find(value.back()) != std::string_view::npos &&
         std::all_of(value.begin() + 1, value.end() - 1,
                     [](char c) { return c == ' ' || c == '\t' || c == '_'; });
}

// A prompt's remark before its colon ("Password (again):"), where the program waits for what is typed.
// A remark in brackets where a tool keeps a value concealed ("[use 'op item get … --reveal' to reveal]",
// "[hidden]", "[concealed]").
// A package's version as a distribution writes it ("1:4.13+dfsg1-1+deb12u1", "2.40.1-1ubuntu1.2"): an epoch,
// numbers joined by dots, then a revision of small letters, digits, "+", "~", "-" and ".".
bool isPackageVersion(std::string_view value) {
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < value.size() && isDigit(value[at])) ++at;
    return at > start;
  };
  if (!digits()) return false;
  if (at < value.size() && value[at] == ':') {
    ++at;
    if (!digits()) return false;
  }
  int numbers = 1;
  while (at + 1 < value.size() && value[at] == '.' && isDigit(value[at + 1])) {
    ++at;
    digits();
    ++numbers;
  }
  if (numbers < 2 || at == value.size()) return false;
  if (value[at] != '-' && value[at] != '+' && value[at] != '~') return false;
  return std::all_of(value.begin() + static_cast<std::ptrdiff_t>(at), value.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || isDigit(c) || c == '+' || c == '~' || c == '-' || c == '.';
  });
}

// A sentence: six words or more with a comma between them or a full stop at the end ("a twelfth set,
// written by another hand before any tuning, measured on its own"), or ten words or more; a passphrase of
// words has neither.
bool isSentence(std::string_view value) {
  const std::vector<std::string_view> words = wordsOf(value);
  if (words.size() < 6) return false;
  const bool punctuated = value.ends_with('.') || std::any_of(words.begin(), words.end() - 1, [](std::string_view word) {
                            return word.ends_with(',') || word.ends_with(';');
                          });
  const std::size_t small = static_cast<std::size_t>(std::count_if(words.begin(), words.end(), [](std::string_view word) {
    return std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == ',' || c == '.' || c == '\'' || c == '-'; });
  }));
  return (punctuated || words.size() >= 10) && small * 3 >= words.size() * 2;
}

// A link's or a reference's text in Markdown ("handling][36527]", "Rustup](https://…)"), and a word a page
// breaks at its line's end ("nota‐", with the hyphen U+2010 a formatter puts there).
bool isMarkupFragment(std::string_view value) {
  return value.find("][") != std::string_view::npos || value.find("](") != std::string_view::npos ||
         value.ends_with("\u2010");
}

// A validator's verdict in place of a value ("[ 'Required' ]", "(required)"), as a settings check lists
// what is missing.
bool isValidationRemark(std::string_view value) {
  std::string word;
  for (const char c : value) {
    if (ascii::isLetter(c) || c == ' ') word += static_cast<char>(c | 0x20);
  }
  while (!word.empty() && word.front() == ' ') word.erase(word.begin());
  while (!word.empty() && word.back() == ' ') word.pop_back();
  if (word.size() == value.size()) return false;  // a bare word is judged as a value
  for (const std::string_view verdict : {"required", "missing", "invalid", "not set", "undefined", "unset"}) {
    if (word == verdict) return true;
  }
  return false;
}

// Punctuation alone where a value would stand ("HandlePowerKey=, HandleRebootKey=,", a manual's list of
// settings), and the word "value" a manual writes for one ("token = value").
bool isNoValue(std::string_view value) {
  const std::string_view word = withoutTrailing(value, ",.;:)");
  return word.empty() || word == "value" || word == "values";
}

// A usage's or a manual's notation in place of a value: a state in parentheses ("(On)"), options in
// brackets ("[-LP]"), an optional part closed by its bracket ("[pat=rep]" read from "pat=").
bool isUsageNotation(std::string_view value) {
  const auto letters = [](std::string_view text) {
    return !text.empty() && text.size() <= 12 && std::all_of(text.begin(), text.end(), ascii::isLetter);
  };
  if (value.size() > 2 && value.front() == '(' && value.back() == ')' && letters(value.substr(1, value.size() - 2)))
    return true;
  if (value.size() > 2 && value.starts_with("[-")) return true;
  // A usage's argument in brackets ("[options]", "[cookie]").
  if (value.size() > 2 && value.front() == '[' && value.back() == ']' &&
      std::all_of(value.begin() + 1, value.end() - 1, [](char c) { return (c >= 'a' && c <= 'z') || c == '-' || c == '_' || c == ' '; }))
    return true;
  return value.size() > 1 && value.back() == ']' && value.find('[') == std::string_view::npos &&
         std::all_of(value.begin(), value.end() - 1, [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

// A change log's verdict on a name ("gnutls_session_get_master_secret: REMOVED", "…: Added"), and a label's
// word that introduces what follows ("callback:").
bool isChangeOrLabelWord(std::string_view value) {
  std::string first(value.substr(0, std::min(value.find_first_of(" ,.;"), value.size())));
  for (char& c : first) c = static_cast<char>(c | 0x20);
  for (const std::string_view verdict : {"added", "removed", "deprecated", "renamed"}) {
    if (first == verdict && (value.size() == first.size() || !ascii::isAlnum(value[first.size()]))) return true;
  }
  return value.size() > 2 && value.back() == ':' &&
         std::all_of(value.begin(), value.end() - 1, [](char c) { return c >= 'a' && c <= 'z'; });
}

// A comment where the value would stand ("auth:  # Filtered", as a registry prints a field it withholds):
// the setting is empty.
bool isCommentInPlace(std::string_view value) {
  return value == "#" || value.starts_with("# ");
}

// What a plan prints in place of a value it does not show ("(sensitive value)", "(known after apply)"), also
// cut at its first blank.
bool isPlanRemark(std::string_view value) {
  for (const std::string_view remark : {"(sensitive value)", "(sensitive)", "(known after apply)"}) {
    if (value == remark) return true;
  }
  return value == "(sensitive" || value == "(known";
}

bool isConcealedRemark(std::string_view value) {
  value = withoutTrailing(value, "'\"");
  if (value.size() < 3 || value.front() != '[' || value.back() != ']') return false;
  const std::string lower = text::asciiLowercased(value);
  for (const std::string_view word : {"reveal", "concealed", "hidden", "redacted"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// An object's key in a bucket, a path that ends in a file's name ("gtfs/2026-12-16/feed.zip").
bool isObjectPath(std::string_view value) {
  return value.find('/') != std::string_view::npos && value.find_first_of(" \t") == std::string_view::npos &&
         hasDocumentExtension(value) && !holdsGeneratedRun(value);
}

// A value read from the environment in code, whatever is done with it after ("process.env.SESSION_SECRETS!.split(\",\")").
bool readsEnvironmentInCode(std::string_view value) {
  for (const std::string_view start : {"process.env.", "process.env[", "import.meta.env.", "os.environ", "os.getenv(",
                                       "System.getenv(", "Deno.env.get(", "env::var(", "ENV.fetch("}) {
    if (value.starts_with(start)) return true;
  }
  return false;
}

// A version or a range of them, as an audit lists the affected ones ("<=8.5.1", ">=2.0.0 <2.3.1", "^4.17").
bool isVersionRange(std::string_view value) {
  bool digit = false;
  for (const char c : value) {
    if (isDigit(c)) {
      digit = true;
    } else if (std::string_view("<>=~^. -|xX*").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return digit && std::string_view("<>=~^").find(value.front()) != std::string_view::npos;
}

// A cookie being cleared ("__Host-session=; Path=/; Expires=Thu, 01 Jan 1970 …"): the name with no value.
bool isClearedCookie(std::string_view value) {
  const std::size_t equals = value.find('=');
  return equals != std::string_view::npos && equals > 0 && equals + 1 < value.size() && value[equals + 1] == ';' &&
         value.substr(0, equals).find_first_of(" \t;") == std::string_view::npos;
}

// A count of its total ("auth=0/1", "commands=2/3", as a mail server sums a session up).
bool isFraction(std::string_view value) {
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == value.size() || slash > 6 ||
      value.size() - slash > 7)
    return false;
  return std::all_of(value.begin(), value.end(), [](char c) { return isDigit(c) || c == '/'; }) &&
         value.find('/', slash + 1) == std::string_view::npos;
}

bool isPromptRemark(std::string_view value) {
  return value.size() > 3 && value.front() == '(' && value.ends_with("):") &&
         value.find_first_of("()", 1) == value.size() - 2;
}

}  // namespace

bool saysNothingSecret(std::string_view value) {
  if (isCode(value) || isOperator(value)) return true;
  value = unquoted(value);
  return isSchemaType(value) || isPromptRemark(value) || isBracketsOnly(value) || isEmptyValue(value) ||
         isReference(value) || pointsToSecretStore(value) || isOption(value) || isKeyword(value) || isNone(value) || isMasked(value) ||
         isSize(value) || isPath(value) || isPublicKey(value) || saysNothingWithRemark(value) ||
         isNameServiceList(value) || isSecretMount(value) || isNamedPath(value) ||
         isEncryptedForCommit(value) || isSecurityIdentifier(value) || isMessageAboutCredential(value) ||
         isFileArgument(value) || isItemAddress(value) || isCommandSubstitution(value) || isAlgorithmName(value) ||
         isEnvironmentName(value) || isTimestamp(value) ||
         isLabelledDigest(value) || isConcealedRemark(value) || isPlanRemark(value) || isCommentInPlace(value) ||
         isPackageVersion(value) || isSentence(value) || isMarkupFragment(value) || isValidationRemark(value) || isUsageNotation(value) || isNoValue(value) || isChangeOrLabelWord(value) || isFraction(value) ||
         isObjectPath(value) || readsEnvironmentInCode(value) || isVersionRange(value) || isClearedCookie(value);
}

}  // namespace lumarc::credentials
