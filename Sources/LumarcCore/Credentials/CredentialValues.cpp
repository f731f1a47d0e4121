#include "LumarcCore/Credentials/CredentialValues.hpp"

#include <algorithm>
#include <cctype>
#include <array>
#include <string>
#include <vector>

#include "LumarcCore/Credentials/CredentialForms.hpp"
#include "LumarcCore/Credentials/CredentialNeutralValues.hpp"
#include "LumarcCore/Credentials/CredentialText.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

using ascii::isAlnum;
using ascii::isDigit;
using ascii::isLetter;
using ascii::isLower;
using ascii::isUpper;

// "X-Api-Key" → x, api, key; "apiKey" → api, key; "HTTPServerToken" → http, server, token; "KEYBOARD" →
// keyboard.
std::vector<std::string> nameParts(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  const auto finish = [&] {
    if (!part.empty()) parts.push_back(text::asciiLowercased(part));
    part.clear();
  };
  for (std::size_t index = 0; index < name.size(); ++index) {
    const char c = name[index];
    if (!isAlnum(c)) {
      finish();
      continue;
    }
    if (!part.empty() && isUpper(c)) {
      const char before = part.back();
      const bool nextLower = index + 1 < name.size() && isLower(name[index + 1]);
      if (isLower(before) || isDigit(before) || (isUpper(before) && nextLower)) finish();
    }
    part += c;
  }
  finish();
  return parts;
}

bool holdsStrongWord(std::string_view part) {
  while (!part.empty() && isDigit(part.back())) part.remove_suffix(1);
  // The word ends the part ("PGPASSWORD", "clientsecret", "authtoken", "sessioncookie"); a longer word that
  // only begins with it names something else ("secretary", "passwordless", "tokenizer", "tokens").
  for (const std::string_view word :
       {"secret", "password", "passwd", "passphrase", "credential", "token", "cookie"}) {
    if (part.ends_with(word)) return true;
  }
  // Short spellings of a password: "pw", "pwd", and a compound ending in "pw" ("bindpw", "rootpw").
  if (part == "pw" || part == "pwd" || (part.size() <= 8 && part.ends_with("pw"))) return true;
  // A key named in one word, curl's "--oauth2-bearer", the Kubernetes secret that holds registry logins, a
  // Wi-Fi network's pre-shared key, a bearer credential of gRPC services ("Grpc-Metadata-macaroon") and the
  // authentication token of an LDAP client's bind ("ldap_default_authtok").
  for (const std::string_view word : {"apikey", "privatekey", "accesskey", "secretkey", "authkey", "bearer",
                                      "dockerconfigjson", "psk", "macaroon", "authtok"}) {
    if (part == word) return true;
  }
  return false;
}

// The last two parts read as one word: "Pass-Phrase", "PassWord", "API_KEY", "--auth-key"; a disk's
// "recovery key", which unlocks it as its password would.
bool isStrongPair(std::string_view before, std::string_view last) {
  const std::string pair = std::string(before) + std::string(last);
  for (const std::string_view word : {"password", "passwd", "passphrase", "apikey", "privatekey", "accesskey",
                                      "secretkey", "authkey", "recoverykey"}) {
    if (pair == word) return true;
  }
  return false;
}

bool isWeakWord(std::string_view part) {
  // A signature beside its name is a signed value's, public; in an address it grants access (queryStrength).
  for (const std::string_view word : {"auth", "pat", "sid", "passcode"}) {
    if (part == word) return true;
  }
  // A compound that ends in one ("requirepass", "masterauth", "signingkey"), whose value's form decides.
  for (const std::string_view end : {"pass", "auth", "key"}) {
    if (part.size() > end.size() && part.ends_with(end)) return true;
  }
  return false;
}

// What stands before "key" in a compound ("signingkey" → "signing"); empty for any other part.
std::string_view keyKind(std::string_view part) {
  return part.size() > 3 && part.ends_with("key") ? part.substr(0, part.size() - 3) : std::string_view();
}

// A key of a kind that is no secret: a signing key's or host's public identity, a key that finds a record or
// makes a request idempotent ("user.signingkey", "Idempotency-Key", "sort_key", "PRIMARY KEY").
bool isPublicKind(std::string_view kind) {
  // A public key, also in a compound ("pubkey", "pinnedpubkey").
  if (kind.ends_with("pub") || kind.ends_with("public")) return true;
  // An OpenPGP certificate's subkeys are listed by their fingerprints ("Subkey: 19C2…").
  for (const std::string_view word :
       {"signing", "public", "host",      "gpg",     "pgp",         "cache", "primary", "sub", "socket", "node", "disco",
        "foreign", "sort",   "partition", "routing", "idempotency", "dedup", "dedupe", "surrogate",
        "hash",    "lookup", "index",     "unique",  "composite",   "range", "shard"}) {
    if (kind == word) return true;
  }
  return false;
}

// A collection of credentials ("secrets: inherit", "credentials: …") rather than one.
bool isPlural(std::string_view part) {
  for (const std::string_view word : {"secrets", "passwords", "credentials", "passphrases"}) {
    if (part.ends_with(word)) return true;
  }
  return false;
}

// "TOKEN_FILE", "token_type", "bearer_token_env_var", "PuTTY-User-Key-File-3": the name of something about a
// credential (where it is, what kind it is), whose value is no credential.
bool isDescriptor(std::string_view part) {
  static constexpr std::array<std::string_view, 36> kDescriptors = {
      "file",   "path",   "dir",      "type",   "name",    "id",       "count",    "length", "size",
      "url",    "uri",    "endpoint", "format", "version", "expires",  "expiry",   "ttl",    "scope",
      "scopes", "usage",  "limit",    "mode",   "var",     "hint",     "helper",   "method", "policy",
      "ref",    "source", "command",  "cmd",    "store",   "provider", "required", "prompt", "algorithm"};
  return std::find(kDescriptors.begin(), kDescriptors.end(), part) != kDescriptors.end();
}

bool namesSession(const std::vector<std::string>& parts) {
  const std::string& last = parts.back();
  if (last.ends_with("sessionid") || last.ends_with("sessid")) return true;
  return parts.size() > 1 && last == "id" && parts[parts.size() - 2].ends_with("session");
}

// Words after the credential's own that still name it: its data or value ("client-key-data"), and in a label
// what was done with it ("Admin API access token created: …", "Access token was successfully created: …").
bool namesWhatComesBefore(std::string_view part, bool label) {
  // A Wi-Fi profile's "Key Content" too, and a mail client's "auth.raw" (the password as it is written).
  if (part == "data" || part == "value" || part == "content" || part == "raw") return true;
  static constexpr std::array<std::string_view, 12> kDone = {
      "created", "generated", "regenerated", "issued", "added", "saved",
      "rotated", "is",        "was",         "has",    "been",  "successfully"};
  return label && std::find(kDone.begin(), kDone.end(), part) != kDone.end();
}

// A part that names an account or the service it signs in to, so that a "pass" after it is that account's
// password ("user_pass", "ADMIN_PASS", "imap_pass", "smtp-pass"), where "first_pass" or "bypass" is none.
bool namesAccount(std::string_view part) {
  static constexpr std::array<std::string_view, 28> kAccounts = {
      "user", "admin", "root",  "db",   "mysql", "pg",    "postgres", "master",  "smtp",
      "imap", "pop",   "pop3",  "mail", "ftp",   "sftp",  "login",    "account", "bind",
      "ldap", "sql",   "redis", "rpc",  "vnc",   "proxy", "sasl",     "wifi",    "auth", "smb"};
  return std::find(kAccounts.begin(), kAccounts.end(), part) != kAccounts.end();
}

bool startsWithDigits(std::string_view value) {
  return !value.empty() && isDigit(value.front());
}

bool isNumber(std::string_view value) {
  // A small number written in hex ("0x1c1", a session's or a handle's number as a system prints it).
  if (value.size() > 2 && value.size() <= 10 && value.starts_with("0x") &&
      std::all_of(value.begin() + 2, value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
    return true;
  if (value.starts_with('+') || value.starts_with('-')) value.remove_prefix(1);
  if (value.ends_with('%')) value.remove_suffix(1);
  if (!startsWithDigits(value)) return false;
  bool separatorBefore = false;
  for (const char c : value) {
    const bool separator = c == '.' || c == ',' || c == '_' || c == ':';
    if (!isDigit(c) && !separator) return false;
    if (separator && separatorBefore) return false;
    separatorBefore = separator;
  }
  return !separatorBefore;
}

// A number with a unit or a sort key's letters after it: "10ms", "512MB", "2,3n".
bool isMeasure(std::string_view value) {
  std::size_t letters = 0;
  while (letters < value.size() && letters < 3 && isLetter(value[value.size() - 1 - letters])) ++letters;
  return letters > 0 && isNumber(value.substr(0, value.size() - letters));
}

// "ctrl+k", "Cmd+Shift+P", "C-x", "alt-enter".
bool isKeyChord(std::string_view value) {
  const std::string lower = text::asciiLowercased(value);
  std::size_t at = 0;
  int modifiers = 0;
  while (true) {
    const std::size_t end = lower.find_first_of("+-", at);
    if (end == std::string::npos) break;
    const std::string_view modifier = std::string_view(lower).substr(at, end - at);
    static constexpr std::array<std::string_view, 13> kModifiers = {
        "ctrl",  "control", "cmd",   "command", "alt", "option", "opt",
        "shift", "meta",    "super", "win",     "mod", "hyper"};
    // Emacs spells Control and Meta as one capital and a hyphen ("C-x", "M-x"); "s-4" is no chord.
    const bool emacs = end - at == 1 && (value[at] == 'C' || value[at] == 'M') && value[end] == '-';
    if (!emacs && std::find(kModifiers.begin(), kModifiers.end(), modifier) == kModifiers.end()) return false;
    ++modifiers;
    at = end + 1;
  }
  const std::string_view key = std::string_view(lower).substr(at);
  if (modifiers == 0) return false;
  if (key.size() == 1) return true;
  if (key.size() <= 3 && key.front() == 'f' && std::all_of(key.begin() + 1, key.end(), isDigit)) return true;
  return std::all_of(key.begin(), key.end(), isLower) && key.size() <= 9;  // enter, tab, escape, backspace …
}

bool isAddress(std::string_view value) {
  const std::size_t scheme = value.find("://");
  if (scheme != std::string_view::npos && scheme > 0 && isLetter(value.front()) &&
      std::all_of(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(scheme),
                  [](char c) { return isAlnum(c) || c == '+' || c == '.' || c == '-'; })) {
    return true;
  }
  // user@host.example, git@github.com:org/repo
  const std::size_t at = value.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view host = value.substr(at + 1, value.find(':', at) - (at + 1));
  const std::size_t dot = host.rfind('.');
  return dot != std::string_view::npos && dot > 0 && host.size() - dot >= 3 &&
         std::all_of(host.begin(), host.end(), [](char c) { return isAlnum(c) || c == '.' || c == '-'; }) &&
         std::all_of(host.begin() + static_cast<std::ptrdiff_t>(dot) + 1, host.end(), isLetter);
}

// A word such as "basic", "us", "NONE", "Bearer": letters only, one case or capitalised. A random string
// of letters mixes cases.
bool isShortWord(std::string_view value) {
  if (value.empty() || value.size() > 10 || !std::all_of(value.begin(), value.end(), isLetter)) return false;
  const std::string_view rest = value.substr(1);
  return std::all_of(rest.begin(), rest.end(), isLower) || std::all_of(value.begin(), value.end(), isUpper);
}

// Words of letters, not a generated run: "osxkeychain", "registry-credentials", "see the docs".
bool isWords(std::string_view value) {
  if (value.empty() || value.size() > 64) return false;
  std::size_t letters = 0;
  for (const char c : value) {
    if (isLetter(c)) {
      ++letters;
    } else if (c != ' ' && c != '-' && c != '_' && c != '.') {
      return false;
    }
  }
  if (letters == 0) return false;
  // One word of letters mixing cases at random ("kAbCdEfGh") is no word.
  std::size_t start = 0;
  while (start < value.size()) {
    std::size_t end = value.find_first_of(" -_.", start);
    if (end == std::string_view::npos) end = value.size();
    if (end > start && !isShortWord(value.substr(start, end - start)) &&
        !std::all_of(value.begin() + static_cast<std::ptrdiff_t>(start),
                     value.begin() + static_cast<std::ptrdiff_t>(end), isLower)) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// A message that goes on after a word only as a name ("AUTH: Received control message: AUTH_FAILED", a log's
// channel): three words of prose first, a punctuation mark at most ending the third.
bool startsWithProse(std::string_view value) {
  std::size_t at = 0;
  for (int word = 0; word < 3; ++word) {
    const std::size_t end = std::min(value.find(' ', at), value.size());
    std::string_view token = value.substr(at, end - at);
    if (word == 2 && !token.empty() && (token.back() == ':' || token.back() == ',' || token.back() == '.'))
      token.remove_suffix(1);
    if (token.size() < 2 || !isShortWord(token) || (word < 2 && end == value.size())) return false;
    at = end + 1;
  }
  return true;
}

// A first word that makes the name count something ("MAX_TOKEN", "num_tokens"), or the name of a secret kept
// elsewhere ("existingSecret").
bool namesNoCredential(const std::vector<std::string>& parts) {
  // A token that marks a place in a listing or a stream ("NextToken", "NEXTTOKEN", "next_page_token",
  // "receive_resume_token", "continuationToken"): it is handed back to get more, not to sign in.
  if (!parts.empty() && parts.back().ends_with("token")) {
    for (const std::string& part : parts) {
      for (const std::string_view place : {"next", "page", "continuation", "resume", "pagination"}) {
        if (part == place || (part.starts_with(place) && part == std::string(place) + "token")) return true;
      }
    }
  }
  if (parts.size() < 2) return false;
  // A switch that turns it off ("-NoPassword", "no_auth_token").
  for (const std::string_view word : {"max", "min", "num", "total", "count", "no"}) {
    if (parts.front() == word) return true;
  }
  if (parts.front() == "existing" && (parts.back() == "secret" || parts.back() == "secrets")) return true;
  // A hash of a secret kept to recognise it again ("hashed_secret", as a scanner's baseline keeps it), and an
  // assembly's public key's token ("PublicKeyToken=30ad4fe6b2a6aeed").
  if (parts.front() == "hashed" || parts.front() == "public") return true;
  // A text shown beside a field ("prompt_password", "action_forgot_password", "passwordLabel" is named last).
  for (const std::string_view word : {"prompt", "label", "hint", "title", "placeholder", "message", "msg", "error",
                                      "action", "caption", "tooltip", "button", "btn", "check", "verify", "validate",
                                      "forgot"}) {
    if (parts.front() == word) return true;
  }
  // Where a value comes from ("from_secret: deploy_token", as pipelines name a secret kept elsewhere).
  return parts.front() == "from";
}

// A label that reports a failure ("Failed to look up token: …", "Unable to read password: …") is followed by
// the failure's message.
bool reportsFailure(const std::vector<std::string>& parts) {
  // "Invalid password: …" may print what was tried, so only a failure to do something counts.
  for (const std::string_view word : {"failed", "unable", "cannot", "could"}) {
    if (parts.front() == word) return true;
  }
  return false;
}

// The parts after a credential's word spell a host, as variables keyed by a host name do ("TF_TOKEN_app_
// terraform_io"): two parts or more, the last one a top-level domain.
bool spellsHost(const std::vector<std::string>& parts, std::size_t from) {
  if (parts.size() < from + 2) return false;
  for (const std::string_view domain :
       {"io", "com", "org", "net", "dev", "app", "cloud", "co", "ai", "internal", "local", "lan", "corp"}) {
    if (parts.back() == domain) return true;
  }
  return false;
}

}  // namespace

NameStrength nameStrength(std::string_view name) {
  std::vector<std::string> parts = nameParts(name);
  while (!parts.empty() && std::all_of(parts.back().begin(), parts.back().end(), isDigit)) parts.pop_back();
  if (parts.empty()) return NameStrength::none;
  // A session's id is what a signed-in browser presents ("session_id=…", "JSESSIONID", "PHPSESSID"): its
  // form decides, as beside "sid".
  if (namesSession(parts)) return NameStrength::weak;
  // A secret's id ("SecretID", "secret_id") is the secret itself where it is a generated number, and a
  // secret's name where it is words ("--secret-id prod/db").
  if (parts.size() > 1 && parts.back() == "id" && parts[parts.size() - 2].ends_with("secret"))
    return NameStrength::mentioned;
  if (parts.size() > 1 && isDescriptor(parts.back())) return NameStrength::none;
  if (namesNoCredential(parts)) return NameStrength::none;
  for (std::size_t index = 0; index + 1 < parts.size(); ++index) {
    if ((holdsStrongWord(parts[index]) || parts[index] == "token") && spellsHost(parts, index + 1))
      return NameStrength::strong;
  }
  // A label ("Auth Token", "cache key") names its subject last; an identifier ("SECRET_KEY_BASE") may carry
  // it before its last part.
  const bool label = name.find_first_of(" \t") != std::string_view::npos;
  if (label && reportsFailure(parts)) return NameStrength::none;
  while (parts.size() > 1 && namesWhatComesBefore(parts.back(), label)) parts.pop_back();
  const std::string& last = parts.back();
  if (isPlural(last)) return label ? NameStrength::none : NameStrength::weak;
  if (holdsStrongWord(last)) return NameStrength::strong;
  if (parts.size() > 1 && isStrongPair(parts[parts.size() - 2], last)) return NameStrength::strong;
  if (isPublicKind(parts.size() > 1 && last == "key" ? parts[parts.size() - 2] : keyKind(last)))
    return NameStrength::none;
  if (last == "key" || last == "pass") {
    if (parts.size() == 1) return NameStrength::bare;
    if (last == "pass" && !label && namesAccount(parts[parts.size() - 2])) return NameStrength::strong;
    return label ? NameStrength::none : NameStrength::weak;
  }
  if (isWeakWord(last)) return NameStrength::weak;
  if (label) return NameStrength::none;
  // The account a password is for, named after it ("passwordAdmin", "PASSWORD_ROOT"), as before it.
  for (std::size_t index = 0; index + 1 < parts.size(); ++index) {
    if (holdsStrongWord(parts[index]) &&
        std::all_of(parts.begin() + static_cast<std::ptrdiff_t>(index) + 1, parts.end(),
                    [](const std::string& part) { return namesAccount(part); }))
      return NameStrength::strong;
  }
  const bool strongBefore = std::any_of(parts.begin(), parts.end() - 1,
                                        [](const std::string& part) { return holdsStrongWord(part); });
  return strongBefore ? NameStrength::mentioned : NameStrength::none;
}

bool namesIdentifier(std::string_view name) {
  // Mail headers that carry a server's own opaque data: a conversation's index, a filter's verdicts, a
  // signature's chain ("Thread-Index", "X-Microsoft-Antispam-Message-Info", "ARC-Seal", "X-Gm-Message-State").
  const std::string lowerName = text::asciiLowercased(name);
  for (const std::string_view header : {"thread-index", "x-microsoft-", "x-ms-exchange-", "x-forefront-", "arc-",
                                        "x-gm-", "x-google-"}) {
    if (lowerName.starts_with(header)) return true;
  }
  std::vector<std::string> parts = nameParts(name);
  while (!parts.empty() && std::all_of(parts.back().begin(), parts.back().end(), isDigit)) parts.pop_back();
  if (parts.empty() || nameStrength(name) != NameStrength::none) return false;
  // A key of a public kind names a record or an entry of a cache ("public key", "Cache key: …").
  if (parts.size() > 1 && (parts.back() == "key" || parts.back() == "keys") && isPublicKind(parts[parts.size() - 2]))
    return true;
  // A request's state and a PKCE challenge travel in the open; a pin names a public key's hash.
  // "kid" is a key's id, as a JSON web key and a token's header name it.
  // A page's cursor ("endCursor", "next_cursor") marks a place in a listing.
  static constexpr std::array<std::string_view, 42> kWords = {
      "id",          "ids",     "identifier",  "identifiers", "uid",       "guid",     "uuid",
      "ulid",        "ref",     "nonce",       "etag",        "digest",    "checksum", "integrity",
      "fingerprint", "content", "contents",    "thumbnail",   "image",     "icon",     "avatar",
      "cid",         "oid",     "traceparent", "ray",         "publickey", "peer",     "state",
      "challenge",   "sha1",    "sha256",      "sha384",      "sha512",    "md5",      "hash",
      "pin",         "kid",     "sum",         "sums",       "verification", "accept", "cursor"};
  if (std::find(kWords.begin(), kWords.end(), parts.back()) != kWords.end()) return true;
  // A short name of an id ("jid", "pid", "rid"); a session's "sid" is judged by its form.
  if (parts.size() == 1 && parts.back().size() <= 4 && parts.back().ends_with("id") && parts.back() != "sid")
    return true;
  // A hash named by its algorithm ("snap-sha3-384", "blake2b", "crc32c", "xxh64").
  const std::string& last = parts.back();
  for (const std::string_view family : {"sha", "md", "blake", "crc", "xxh", "xxhash"}) {
    if (!last.starts_with(family) || last.size() == family.size()) continue;
    std::string_view rest = std::string_view(last).substr(family.size());
    if (rest.back() == 'b' || rest.back() == 's' || rest.back() == 'c') rest.remove_suffix(1);
    if (!rest.empty() && std::all_of(rest.begin(), rest.end(), isDigit)) return true;
  }
  return false;
}

NameStrength optionStrength(std::string_view option) {
  while (option.starts_with('-')) option.remove_prefix(1);
  if (option == "k") return NameStrength::weak;
  return nameStrength(option);
}

NameStrength queryStrength(std::string_view name) {
  const std::string lower = text::asciiLowercased(name);
  if (lower == "code" || lower == "key" || lower == "sig" || lower.ends_with("signature")) return NameStrength::strong;
  return nameStrength(name);
}

bool isTextPiece(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (value.empty() || value.size() > 16) return false;
  // " world", ",", "Hello": a word after its space, punctuation, or a capitalised word.
  if (value.front() == ' ') {
    value.remove_prefix(1);
    return !value.empty() && std::all_of(value.begin(), value.end(), isLetter);
  }
  if (value.size() <= 3 && std::none_of(value.begin(), value.end(), isAlnum)) return true;
  return value.size() >= 2 && isUpper(value.front()) && std::all_of(value.begin() + 1, value.end(), isLower);
}

bool isCredentialValue(std::string_view value, NameStrength strength) {
  if (strength == NameStrength::none || isCode(value)) return false;
  value = unquoted(value);
  if (saysNothingSecret(value)) return false;
  if (strength == NameStrength::strong) return true;
  // A prompt's text after a directive's word ("password incorrect--reenter: ", as unzip asks again).
  if (isHashedName(value) || value.ends_with(':')) return false;
  if (holdsGeneratedRun(value)) return true;
  if (strength == NameStrength::mentioned) return isHexIdentifier(value) && value.size() >= 16;
  if (isNumber(value) || isMeasure(value) || isKeyChord(value) || isAddress(value) || isWords(value) ||
      startsWithProse(value))
    return false;
  return strength == NameStrength::weak || std::any_of(value.begin(), value.end(), isDigit);
}

}  // namespace lumarc::credentials
