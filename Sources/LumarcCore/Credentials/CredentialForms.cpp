#include "LumarcCore/Credentials/CredentialForms.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

#include "LumarcCore/Credentials/CredentialValues.hpp"

namespace lumarc::credentials {

namespace {

enum class CharClass { lower, upper, digit, other };

CharClass classOf(char c) {
  if (c >= 'a' && c <= 'z') return CharClass::lower;
  if (c >= 'A' && c <= 'Z') return CharClass::upper;
  if (c >= '0' && c <= '9') return CharClass::digit;
  return CharClass::other;
}

bool isAlnum(char c) {
  return classOf(c) != CharClass::other;
}
bool isLetter(char c) {
  return classOf(c) == CharClass::lower || classOf(c) == CharClass::upper;
}
bool isUpper(char c) {
  return classOf(c) == CharClass::upper;
}
bool isDigit(char c) {
  return classOf(c) == CharClass::digit;
}
bool isHexDigit(char c) {
  return classOf(c) == CharClass::digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters of a run, read for how random they are.
struct Mix {
  std::size_t length = 0;  // letters and digits
  std::size_t capitals = 0;
  bool lower = false;
  bool upper = false;
  bool digit = false;
  std::size_t distinct = 0;
  double changes = 0;  // how often the class changes from one character to the next, a capital starting a
                       // word aside (0 to 1)
  bool hexOnly = true;
};

Mix mixOf(std::string_view text) {
  Mix mix;
  std::bitset<256> seen;
  std::size_t changes = 0;
  CharClass previous = CharClass::other;
  CharClass beforePrevious = CharClass::other;
  for (const char c : text) {
    const CharClass kind = classOf(c);
    if (kind == CharClass::other) continue;
    ++mix.length;
    mix.lower |= kind == CharClass::lower;
    mix.upper |= kind == CharClass::upper;
    mix.capitals += kind == CharClass::upper ? 1 : 0;
    mix.digit |= kind == CharClass::digit;
    mix.hexOnly &= isHexDigit(c);
    seen.set(static_cast<unsigned char>(c));
    const bool wordStart =
        kind == CharClass::lower && previous == CharClass::upper && beforePrevious != CharClass::upper;
    if (previous != CharClass::other && kind != previous && !wordStart) ++changes;
    beforePrevious = previous;
    previous = kind;
  }
  mix.distinct = seen.count();
  mix.changes = mix.length > 1 ? static_cast<double>(changes) / static_cast<double>(mix.length - 1) : 0;
  return mix;
}

int classes(const Mix& mix) {
  return static_cast<int>(mix.lower) + static_cast<int>(mix.upper) + static_cast<int>(mix.digit);
}

bool isVowel(char c);

// A word of seven small letters or more between the digits, three in ten of them vowels and no five
// consonants in a row ("libqt6concurrent6", a library's package): chance draws base32's letters with few
// vowels. A library's package says "lib" first ("libqt6svgwidgets6").
bool holdsWrittenWord(std::string_view part) {
  std::size_t at = 0;
  while (at < part.size()) {
    const std::size_t start = at;
    std::size_t vowels = 0;
    std::size_t consonants = 0;
    bool cluster = false;
    while (at < part.size() && part[at] >= 'a' && part[at] <= 'z') {
      if (isVowel(part[at])) {
        ++vowels;
        consonants = 0;
      } else {
        cluster |= ++consonants >= 5;
      }
      ++at;
    }
    if (at - start >= 7 && vowels * 10 >= (at - start) * 3 && !cluster) return true;
    if (at == start) ++at;
  }
  return false;
}

// Base32 as keys of one-time passwords and recovery codes are written (RFC 4648: capitals and the digits 2 to
// 7), as long as the shortest of those keys.
bool isBase32Key(std::string_view part, const Mix& mix) {
  // Capitals, or small letters as some authenticators show the key, never both.
  const bool capitals = mix.upper && !mix.lower;
  return mix.length >= 16 && mix.distinct >= 10 && (capitals || (mix.lower && !mix.upper)) && mix.digit &&
         std::all_of(part.begin(), part.end(), [capitals](char c) {
           return (capitals ? (c >= 'A' && c <= 'Z') : (c >= 'a' && c <= 'z')) || (c >= '2' && c <= '7');
         }) &&
         (capitals || !(holdsWrittenWord(part) || part.starts_with("lib")));
}

// Capitals only, as chance draws them: many different letters and few vowels, where a word written in
// capitals ("AUTHENTICATIONREQUIRED") has vowels every few letters.
bool isRandomCapitals(std::string_view part, const Mix& mix) {
  if (mix.lower || mix.digit || !mix.upper || mix.distinct < 12) return false;
  std::size_t vowels = 0;
  for (const char c : part) vowels += (c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U') ? 1 : 0;
  return static_cast<double>(vowels) / static_cast<double>(mix.length) < 0.25;
}

bool isVowel(char c) {
  return std::string_view("aeiouy").find(c) != std::string_view::npos;
}

// Words written together, each a capital and small letters, with acronyms among them
// ("SimpleIMAPSSLRetriever", "XMLHttpRequestHandler"): an acronym's last capital starts the word after it.
// Nearly all small letters are in words of three or more that hold a vowel and no five consonants in a row,
// and a third of them are vowels, as in written words; letters drawn by chance rarely are.
bool isWrittenWords(std::string_view part) {
  std::size_t small = 0;
  std::size_t vowels = 0;
  std::size_t inWords = 0;
  std::size_t at = 0;
  while (at < part.size()) {
    std::size_t capitalsEnd = at;
    while (capitalsEnd < part.size() && classOf(part[capitalsEnd]) == CharClass::upper) ++capitalsEnd;
    std::size_t end = capitalsEnd;
    while (end < part.size() && classOf(part[end]) == CharClass::lower) ++end;
    if (end == at) return false;  // not letters
    const std::size_t start = capitalsEnd - at >= 2 && end > capitalsEnd ? capitalsEnd - 1 : at;
    const std::string_view word = part.substr(capitalsEnd, end - capitalsEnd);
    std::size_t wordVowels = 0;
    std::size_t consonants = 0;
    bool longConsonants = false;
    for (std::size_t index = start; index < end; ++index) {
      const char c = static_cast<char>(part[index] | 0x20);
      if (isVowel(c)) {
        consonants = 0;
        if (index >= capitalsEnd) ++wordVowels;
      } else {
        longConsonants |= ++consonants >= 5;
      }
    }
    small += word.size();
    vowels += wordVowels;
    if (word.size() >= 3 && wordVowels > 0 && !longConsonants) inWords += word.size();
    at = end;
  }
  return small * 2 >= part.size() && inWords * 20 >= small * 17 && vowels * 3 >= small;
}

// Letters only, both cases mixed as chance mixes them: capitals are a quarter to three quarters of the
// letters. Words written together ("AbstractSingletonProxyFactoryBean", "SimpleIMAPSSLRetriever") are none.
bool isRandomLetters(std::string_view part, const Mix& mix) {
  if (!mix.lower || !mix.upper || mix.digit) return false;
  const double capitals = static_cast<double>(mix.capitals) / static_cast<double>(mix.length);
  return mix.changes >= 0.35 || (capitals >= 0.25 && capitals <= 0.75 && !isWrittenWords(part));
}

// One part of a run, or a whole base64 run, read as random text.
bool randomPart(std::string_view part, bool prefixed) {
  const Mix mix = mixOf(part);
  if (!prefixed && isBase32Key(part, mix)) return true;
  if (mix.length < (prefixed ? 16u : 20u) || mix.distinct < 10) return false;
  if (isRandomCapitals(part, mix)) return true;
  const bool letters = mix.lower || mix.upper;
  // Hex digits after a prefix are a key from 20 on ("sk-" and 32); shorter ones name a resource
  // ("i-0abcd1234ef567890", "sg-0a1b2c3d4e5f67890").
  if (prefixed && mix.hexOnly) return mix.length >= 20;
  if (prefixed) return letters && (mix.digit || (mix.lower && mix.upper && mix.changes >= 0.3));
  if (mix.hexOnly) return false;
  if (mix.digit && letters) return mix.changes >= 0.25;
  return isRandomLetters(part, mix);
}

// A part of a name: words written together long enough that chance does not make them
// ("DevicesFlowUserSvc"), a word of small letters or one capitalised ("Contoso"), or a short number or
// extension ("x64", "2").
bool isNamePart(std::string_view part) {
  const Mix mix = mixOf(part);
  if (part.size() <= 4 && mix.length == part.size() && !mix.upper) return true;
  std::string_view rest = part;
  if (!rest.empty() && classOf(rest.front()) == CharClass::upper) rest.remove_prefix(1);
  if (rest.size() >= 2 && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return std::any_of(rest.begin(), rest.end(), isVowel);
  return part.size() >= 10 && isWrittenWords(part);
}

// A name and a short random suffix of small letters and digits after it ("DevicesFlowUserSvc_6f3a91", a
// service a system starts for each user; "Contoso.FieldNotes_8wekyb3d8bbwe", a package's publisher): the
// suffix is too short for a key, and every part before it is a name.
bool isNameWithSuffix(const std::vector<std::string_view>& parts) {
  if (parts.size() < 2) return false;
  const std::string_view suffix = parts.back();
  if (suffix.size() > 13 || std::any_of(suffix.begin(), suffix.end(), [](char c) { return classOf(c) == CharClass::upper; }))
    return false;
  return std::all_of(parts.begin(), parts.end() - 1, isNamePart);
}

bool isSeparator(char c) {
  return c == '-' || c == '_' || c == '/' || c == '+' || c == '=' || c == '.';
}

std::vector<std::string_view> partsOf(std::string_view run) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t index = 0; index <= run.size(); ++index) {
    if (index == run.size() || isSeparator(run[index])) {
      if (index > start) parts.push_back(run.substr(start, index - start));
      start = index + 1;
    }
  }
  return parts;
}

// The length of the issuer's prefix a run starts with: up to three short parts, each a letter, then letters
// or digits, then "-" or "_" ("sk-", "sk-ant-api03-", "github_pat_", "xyz_live_"); 0 without one.
std::size_t prefixLength(std::string_view run) {
  std::size_t at = 0;
  for (int part = 0; part < 3; ++part) {
    if (at >= run.size() || !isLetter(run[at])) break;
    // Letters of one case, then digits: "sk", "api03", "SG", "v1" — not a random run of mixed cases.
    const CharClass kind = classOf(run[at]);
    std::size_t end = at + 1;
    while (end < run.size() && classOf(run[end]) == kind) ++end;
    while (end < run.size() && classOf(run[end]) == CharClass::digit) ++end;
    if (end >= run.size() || (run[end] != '-' && run[end] != '_' && run[end] != '.') || end - at > 10) break;
    at = end + 1;
  }
  return at;
}

// A host's name: labels joined by dots, the last two of small letters ("….apps.example-usercontent.com"),
// however random its first label is (an OAuth client's id, a bucket's name).
bool isHostName(std::string_view run) {
  // A machine on the local network under its own name, as mDNS and home routers give it
  // ("BRW3C2AF4D91E7A.local", a printer named for its hardware address).
  // A service's instance as DNS-SD names it ("adb-37091FDJH00C4M-Xq9kzT._adb-tls-connect._tcp").
  if (run.ends_with("._tcp") || run.ends_with("._udp")) return true;
  if (run.find_first_of("/+=_") == std::string_view::npos) {
    const std::string_view suffix = run.substr(run.rfind('.') + 1);
    for (const std::string_view local : {"local", "lan", "localdomain", "internal", "home", "intranet"}) {
      if (suffix == local && run.size() > local.size() + 1) return true;
    }
  }
  if (std::count(run.begin(), run.end(), '.') < 2) return false;
  const std::size_t last = run.rfind('.');
  const std::size_t middle = run.rfind('.', last - 1);
  const auto word = [](std::string_view label) {
    return label.size() >= 2 && label.size() <= 63 &&
           std::all_of(label.begin(), label.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
  };
  return word(run.substr(last + 1)) && word(run.substr(middle + 1, last - middle - 1)) &&
         run.find_first_of("/+=") == std::string_view::npos;
}

bool startsWithAlgorithm(std::string_view run) {
  // "sha512-…", "sha1-…" (integrity), "md5-…".
  std::size_t at = 0;
  const auto lowered = [&](std::size_t index) { return static_cast<char>(run[index] | 0x20); };
  if (run.size() > 4 && lowered(0) == 's' && lowered(1) == 'h' && lowered(2) == 'a') {
    at = 3;
  } else if (run.size() > 4 && lowered(0) == 'm' && lowered(1) == 'd') {
    at = 2;
  } else {
    return false;
  }
  while (at < run.size() && classOf(run[at]) == CharClass::digit) ++at;
  // A backend named by the algorithm and a letter ("SHA256E-s4821337--…", a git-annex key).
  if (at > 2 && at + 1 < run.size() && (run[at] == 'E' || run[at] == 'e') && run[at + 1] == '-') ++at;
  // "sha256//…", as curl's pinned public key gives a key's hash, and "sha256/…" as other pins do.
  // "SHA1.…", as a realm named for a certificate's hash writes it; "sha256=…", as a wheel's record does.
  return at > 2 && at < run.size() &&
         (run[at] == '-' || run[at] == ':' || run[at] == '/' || run[at] == '.' || run[at] == '=');
}

// Bech32 as addresses and public keys of several systems are written: a readable part of small letters,
// "1", and 38 characters or more of bech32's alphabet, which leaves out "1", "b", "i" and "o" ("age1…" of a
// file's recipient, "bc1q…" of a chain's address, "npub1…"). A random run of small letters and digits that
// long almost always holds one of the four. A readable part that names a secret ("nsec", "…sec…", "…priv…")
// is none.
bool isBech32PublicString(std::string_view run) {
  const std::size_t one = run.rfind('1');
  if (one == std::string_view::npos || one < 2 || one > 16 || run.size() < one + 1 + 38) return false;
  const std::string_view readable = run.substr(0, one);
  if (!std::all_of(readable.begin(), readable.end(), [](char c) { return c >= 'a' && c <= 'z'; }) ||
      readable.find("sec") != std::string_view::npos || readable.find("priv") != std::string_view::npos ||
      readable.find("prv") != std::string_view::npos)
    return false;
  const std::string_view data = run.substr(one + 1);
  return std::all_of(data.begin(), data.end(), [](char c) {
    return std::string_view("qpzry9x8gf2tvdw0s3jn54khce6mua7l").find(c) != std::string_view::npos;
  });
}

}  // namespace

// A file encoded in base64, known by the first bytes of its format: an image, a document or an archive a
// service returns as content ("iVBORw0KGgo…" of a PNG, "/9j/…" of a JPEG), a certificate or public key
// ("LS0tLS1CRUdJTiBDRVJU…", as kubeconfig embeds one), or an OpenPGP signature ("iQIzBAAB…", as a package
// index carries one). What it holds is content, not a credential.
bool isEncodedFile(std::string_view run) {
  // A diff's mark glued before it ("+H4sI…") is no part of it.
  while (run.starts_with('+')) run.remove_prefix(1);
  for (const std::string_view signature :
       {"LS0tLS1CRUdJTiBDRVJUSUZJQ0FUR", "LS0tLS1CRUdJTiBQVUJMSUMgS0VZ", "iQEzBA", "iQIzBA", "iQGzBA", "iHUEA",
        "iVBORw0KGgo", "/9j/4", "R0lGODdh",
        "R0lGODlh", "JVBERi0", "UEsDBB", "H4sI", "UklGR", "PD94bWwg", "PHN2Zy", "d09GRg", "d09GMg",
        "AAABAA"}) {
    if (run.starts_with(signature)) return true;
  }
  return false;
}

bool isHexIdentifier(std::string_view run) {
  if (run.empty()) return false;
  return std::all_of(run.begin(), run.end(), [](char c) { return isHexDigit(c) || c == '-'; }) &&
         std::any_of(run.begin(), run.end(), isHexDigit);
}

bool isUuid(std::string_view run) {
  return run.size() == 36 && run[8] == '-' && run[13] == '-' && run[18] == '-' && run[23] == '-' &&
         isHexIdentifier(run);
}

namespace {

// Words before hex digits, one of them naming what an id is of ("job", "node", "cache"): a resource's id as
// its tool prints it ("script_job_2cea…_0", "node_4a13…", "node-cache-Linux-x64-npm-7385…"). Words alone
// ("acme_corp_…") are as often a vendor's key, and a word that names a key or where a key is used ("key",
// "api", "live", "client") makes one.
bool isNamedHexIdentifier(std::string_view run) {
  // A database's name for a constraint or an index ("PK_a08d…", "IDX_3c19…", as an ORM derives it from a
  // hash), and a balancer's trace id ("TID_f4a5…").
  if (const std::size_t underscore = run.find('_'); underscore != std::string_view::npos) {
    const std::string_view kind = run.substr(0, underscore);
    const std::string_view digits = run.substr(underscore + 1);
    for (const std::string_view known : {"PK", "FK", "IDX", "UQ", "REL", "CHK", "DF", "TID"}) {
      if (kind == known && digits.size() >= 16 && isHexIdentifier(digits)) return true;
    }
  }
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < run.size()) {
    const std::size_t end = std::min(run.find_first_of("-_", at), run.size());
    const std::string_view token = run.substr(at, end - at);
    if (token.size() >= 16 && isHexIdentifier(token) && std::any_of(token.begin(), token.end(), isDigit) &&
        !words.empty()) {
      // After the digits only a number ("_0", "_0000").
      const std::string_view rest = run.substr(end);
      if (!std::all_of(rest.begin(), rest.end(), [](char c) { return isDigit(c) || c == '_' || c == '-'; }))
        return false;
      static constexpr std::array<std::string_view, 41> kKinds = {
          "node",    "job",       "run",      "task",     "build",   "trace",      "span",     "query",
          "commit",  "snapshot",  "item",     "event",    "message", "blob",       "object",   "file",
          "image",   "layer",     "container", "device",  "crash",   "report",     "instance", "volume",
          "cluster", "step",      "stage",    "chunk",    "shard",   "segment",    "artifact", "bundle",
          "asset",   "record",    "revision", "deployment", "release", "request", "batch",    "worker",
          "cache"};
      return std::any_of(words.begin(), words.end(), [](std::string_view word) {
        std::string lower(word);
        for (char& c : lower) c = static_cast<char>(c | 0x20);
        return std::find(kKinds.begin(), kKinds.end(), lower) != kKinds.end();
      });
    }
    const bool word = token.size() >= 3 && std::all_of(token.begin(), token.end(), isLetter) &&
                      std::any_of(token.begin(), token.end(), [](char c) { return isVowel(static_cast<char>(c | 0x20)); });
    // A platform's, a version's or a tool's short name between the words ("node-cache-Linux-x64-npm-…").
    const bool shortName = !word && token.size() <= 6 && !words.empty() &&
                           std::all_of(token.begin(), token.end(), [](char c) { return isAlnum(c) || c == '.'; });
    if (shortName) {
      at = end + 1;
      continue;
    }
    if (!word || nameStrength(token) != NameStrength::none) return false;
    std::string lower(token);
    for (char& c : lower) c = static_cast<char>(c | 0x20);
    for (const std::string_view use : {"api", "app", "live", "test", "prod", "sandbox", "client", "service", "bot"}) {
      if (lower == use) return false;
    }
    words.push_back(token);
    at = end + 1;
  }
  return false;
}

}  // namespace

bool isSelfDescribingIdentifier(std::string_view run) {
  const auto all = [&](std::string_view text, auto predicate) {
    return std::all_of(text.begin(), text.end(), predicate);
  };
  if (isNamedHexIdentifier(run)) return true;
  // A cloud's unique id of a role, a user, a group or a policy ("AROA…", "AIDA…"); an access key's id
  // ("AKIA…") is none of these.
  if ((run.size() == 20 || run.size() == 21) && run[0] == 'A' && run[3] == 'A' &&
      (run.substr(1, 2) == "RO" || run.substr(1, 2) == "ID" || run.substr(1, 2) == "GP" || run.substr(1, 2) == "NP" ||
       run.substr(1, 2) == "IP") &&
      all(run, [](char c) { return isUpper(c) || isDigit(c); }))
    return true;
  // An object's id as a messaging service lists it: two capitals of its kind and 32 hex digits
  // ("SM2e93…" of a message, "AC…" of an account).
  if (run.size() == 34 && isUpper(run[0]) && isUpper(run[1]) &&
      all(run.substr(2), [](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }))
    return true;
  // An OpenPGP key's algorithm and id, as a key listing prints them ("rsa4096/8920F876B0C9F794",
  // "cv25519/DFFA6A590CB78DF7").
  if (const std::size_t slash = run.find('/'); slash != std::string_view::npos && slash >= 3) {
    const std::string_view algorithm = run.substr(0, slash);
    const std::string_view id = run.substr(slash + 1);
    const std::size_t letters = algorithm.find_first_of("0123456789");
    if (letters != std::string_view::npos && letters >= 2 &&
        all(algorithm.substr(0, letters), [](char c) { return c >= 'a' && c <= 'z'; }) &&
        all(algorithm.substr(letters), isDigit) && (id.size() == 8 || id.size() == 16 || id.size() == 40) &&
        all(id, [](char c) { return isDigit(c) || (c >= 'A' && c <= 'F'); }))
      return true;
  }
  // A SHA-256 in the base32 of Nix and Guix (no "e", "o", "t", "u"; "ssphzmpn…"): a random key of small
  // letters and digits that long almost always holds one of the four.
  if (run.size() == 52 && all(run, [](char c) {
        return std::string_view("0123456789abcdfghijklmnpqrsvwxyz").find(c) != std::string_view::npos;
      }) && std::any_of(run.begin(), run.end(), isDigit))
    return true;
  // A payment's object by its kind ("tx_0000AqZ3kP8vRmT5wLy2Xb", "cus_Q3x…", "pi_3P…"): what a statement or a
  // log lists; the kinds that are keys ("sk_", "rk_", "whsec_") are none of these.
  if (const std::size_t underscore = run.find('_'); underscore != std::string_view::npos && run.size() - underscore > 12) {
    const std::string_view kind = run.substr(0, underscore);
    for (const std::string_view object : {"tx", "txn", "ch", "cus", "pi", "pm", "py", "evt", "in", "ii", "sub", "si",
                                          "price", "prod", "seti", "src", "card", "ba", "acct", "re", "po", "tr",
                                          "ipi", "prc", "inv", "ord", "arr", "dp", "du", "fee", "file", "cn", "cst",
                                          "app", "msg", "ep", "atmpt"}) {
      if (kind == object && all(run.substr(underscore + 1), [](char c) { return isAlnum(c); })) return true;
    }
  }
  // A team's id before a bundle's reverse domain ("2BUA8C4S2C.com.1password").
  if (run.size() > 15 && run[10] == '.' && all(run.substr(0, 10), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); })) {
    for (const std::string_view domain : {"com.", "org.", "net.", "io.", "app.", "dev."}) {
      if (run.substr(11).starts_with(domain)) return true;
    }
  }
  // A ULID after the word that names its kind ("deployment-01JH032Z9C544GV7JEJMCSV27K").
  if (const std::size_t dash = run.find_first_of("-_"); dash != std::string_view::npos && run.size() - dash - 1 == 26 &&
      all(run.substr(0, dash), [](char c) { return c >= 'a' && c <= 'z'; }) && isSelfDescribingIdentifier(run.substr(dash + 1)))
    return true;
  // A name of words around a UUID ("MSIP_Label_9732b803-2250-4503-939c-612aac121cb9_SetDate").
  for (std::size_t at = 0; at + 36 <= run.size(); ++at) {
    if (!isUuid(run.substr(at, 36))) continue;
    const std::string rest = std::string(run.substr(0, at)) + "_" + std::string(run.substr(at + 36));
    if (at > 0 && all(rest, [](char c) { return isLetter(c) || c == '_' || c == '-' || c == '.'; })) return true;
    break;
  }
  // A ULID: 26 characters of Crockford's base32, a time first.
  if (run.size() == 26 && run.front() >= '0' && run.front() <= '7' && all(run, [](char c) {
        return (c >= '0' && c <= '9') ||
               (c >= 'A' && c <= 'Z' && c != 'I' && c != 'L' && c != 'O' && c != 'U');
      })) {
    return true;
  }
  // An IPFS content identifier: "Qm" and 44 characters of base58, or "baf…" in small base32.
  if (run.size() == 46 && run.starts_with("Qm") &&
      all(run, [](char c) { return isAlnum(c) && c != '0' && c != 'O' && c != 'I' && c != 'l'; })) {
    return true;
  }
  if (run.size() >= 50 && run.starts_with("baf") &&
      all(run, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '2' && c <= '7'); })) {
    return true;
  }
  // A number written in hex ("0x…"): a pointer of a trace, an account's address on a chain, a transaction's
  // or a block's hash. Like hex without its prefix it is an identifier by its form; a private key of the same
  // digits is hidden by the name beside it ("Private key: 0x…", "PRIVATE_KEY=0x…").
  if (run.size() > 2 && run.starts_with("0x") && all(run.substr(2), isHexDigit)) return true;
  if (isBech32PublicString(run)) return true;
  // An onion service's address: its public key in small base32, and ".onion".
  if (run.ends_with(".onion") && run.size() > 6 && all(run.substr(0, run.size() - 6), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '2' && c <= '7');
      })) {
    return true;
  }
  // Alpine's checksum of a package ("C:Q1…=" in an index): "Q1" and the base64 of a SHA-1.
  if (run.starts_with("Q1") && (run.size() == 29 || (run.size() == 30 && run.ends_with('='))) &&
      all(run.substr(2, 27), [](char c) { return isAlnum(c) || c == '+' || c == '/'; }))
    return true;
  // A nonce of a content security policy ("'nonce-…'") is sent to every reader of the page.
  return run.starts_with("nonce-");
}

// A file's name by its extension, of the kinds a tool writes or exports ("export-0xd4fd….csv").
bool hasDocumentExtension(std::string_view value) {
  const std::size_t dot = value.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = value.substr(dot + 1);
  for (const std::string_view known : {"csv", "tsv", "json", "jsonl", "txt", "log", "pdf", "png", "jpg", "jpeg",
                                       "gif", "webp", "svg", "zip", "gz", "tgz", "xz", "zst", "tar", "xml", "yaml",
                                       "yml", "html", "md", "parquet", "xlsx", "docx", "mp4", "mov", "wav", "mp3",
                                       "js", "mjs", "cjs", "css", "map", "wasm", "webm", "m3u8", "ico", "woff2",
                                       "msi", "msix", "appx", "exe", "dll", "deb", "rpm", "apk", "aab", "ipa", "dmg",
                                       "pkg", "jar", "whl", "nupkg", "iso", "p7s", "sig", "asc", "cc",
                                       "cpp", "hpp", "cxx", "py", "rs", "go", "java", "kt", "swift", "rb", "ts",
                                       "tsx", "jsx", "php", "cs", "sh", "toml", "lock", "ini", "cfg", "conf"}) {
    if (extension == known) return true;
  }
  return false;
}

namespace {

// A version and the commit it was built from ("v0.140.1-6a7c0b3e…+extended", "1.4.2+git.20261210.4f2a9c1"):
// after the version, only a commit's hex, numbers and words.
bool isVersionWithCommit(std::string_view run) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t at = run.starts_with('v') ? 1 : 0;
  int numbers = 0;
  while (at < run.size() && isDigit(run[at])) {
    while (at < run.size() && isDigit(run[at])) ++at;
    ++numbers;
    if (at < run.size() && run[at] == '.' && at + 1 < run.size() && isDigit(run[at + 1])) ++at;
  }
  if (numbers < 2 || at >= run.size() || (run[at] != '-' && run[at] != '+')) return false;
  bool commit = false;
  std::size_t start = at + 1;
  while (start <= run.size()) {
    std::size_t end = run.find_first_of("-+.", start);
    if (end == std::string_view::npos) end = run.size();
    const std::string_view part = run.substr(start, end - start);
    const bool digits = std::all_of(part.begin(), part.end(), isDigit);
    const bool word = std::all_of(part.begin(), part.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const bool hex = part.size() >= 7 && std::all_of(part.begin(), part.end(), [&](char c) {
                       return isDigit(c) || (c >= 'a' && c <= 'f');
                     });
    if (part.empty() || !(digits || word || hex)) return false;
    commit |= hex && !digits && !word;
    start = end + 1;
  }
  return commit;
}

// A dotted name of a module and what is in it ("django.contrib.auth.hashers.Argon2PasswordHasher"): the parts
// before the last are words of small letters.
bool isDottedName(std::string_view run) {
  if (std::count(run.begin(), run.end(), '.') < 2) return false;
  const std::size_t last = run.rfind('.');
  std::size_t start = 0;
  while (start < last) {
    const std::size_t end = run.find('.', start);
    const std::string_view part = run.substr(start, end - start);
    if (part.empty() || part.size() > 20 || !(part.front() >= 'a' && part.front() <= 'z') ||
        !std::all_of(part.begin(), part.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9'); }) ||
        part.find_first_of("aeiouy") == std::string_view::npos)
      return false;
    start = end + 1;
  }
  const std::string_view name = run.substr(last + 1);
  return !name.empty() && ((name.front() >= 'A' && name.front() <= 'Z') || (name.front() >= 'a' && name.front() <= 'z')) &&
         std::all_of(name.begin(), name.end(), [](char c) { return isAlnum(c) || c == '_'; });
}

// A library's file with its version ("libQt6EglFsKmsGbmSupport.so.6.4.2", "libssl.3.dylib").
bool isLibraryFile(std::string_view run) {
  while (!run.empty() && (isDigit(run.back()) || run.back() == '.')) run.remove_suffix(1);
  for (const std::string_view extension : {".so", ".dylib", ".dll"}) {
    if (run.ends_with(extension) && run.size() > extension.size()) return true;
  }
  return run.starts_with("lib") && run.ends_with(".a");
}

}  // namespace

bool looksGenerated(std::string_view run) {
  if (isEncodedFile(run) || isLibraryFile(run)) return false;
  while (!run.empty() && (run.back() == '=' || isSeparator(run.back()))) run.remove_suffix(1);
  while (!run.empty() && isSeparator(run.front())) run.remove_prefix(1);
  if (run.empty() || startsWithAlgorithm(run) || isSelfDescribingIdentifier(run) || isHostName(run) ||
      isVersionWithCommit(run) || isDottedName(run))
    return false;
  const std::size_t prefix = prefixLength(run);
  const std::string_view body = run.substr(prefix);
  const bool prefixed = prefix > 0;
  if (!prefixed && isHexIdentifier(body)) return false;
  const std::vector<std::string_view> parts = partsOf(body);
  if (std::any_of(parts.begin(), parts.end(),
                  [&](std::string_view part) { return randomPart(part, prefixed); }))
    return true;
  // Parts cut by "/", "+", "-" or "_" out of one random text (base64, base64url): read as a whole, with all
  // three classes ("node-modules-linux-x64-3f2a1b" has two).
  if (parts.size() > 1) {
    // A name's parts and a short random suffix ("DevicesFlowUserSvc_6f3a91", a service a system starts for
    // each user; "Contoso.Board_x7t3hq1n9vb0e", a package's publisher) are no cut random text: what is not
    // a name is too short for a key.
    if (isNameWithSuffix(parts)) return false;
    const Mix mix = mixOf(body);
    return classes(mix) == 3 && randomPart(body, false);
  }
  return false;
}

bool introducesIdentifier(std::string_view before) {
  // The run may go on a token that "/" or "+" cut ("sha512-Xl6o…+N7dg/5Zl1…"): the token's start decides.
  std::size_t start = before.size();
  while (start > 0 && (isAlnum(before[start - 1]) || isSeparator(before[start - 1]))) --start;
  if (startsWithAlgorithm(before.substr(start))) return true;
  before = before.substr(0, start);
  // A hash's name and its separator: "SHA256:", "sha512-", "h1:", "md5:".
  if (!before.empty() && (before.back() == ':' || before.back() == '-')) {
    std::string_view name = before.substr(0, before.size() - 1);
    std::size_t start = name.size();
    while (start > 0 && isAlnum(name[start - 1])) --start;
    name = name.substr(start);
    if (name == "h1" || startsWithAlgorithm(std::string(name) + "-x")) return true;
  }
  // A public key's algorithm and one space: "ssh-ed25519 AAAA…".
  if (!before.empty() && before.back() == ' ') {
    std::string_view word = before.substr(0, before.size() - 1);
    const std::size_t start = word.find_last_of(" \t\r\n\"'=:");
    word = start == std::string_view::npos ? word : word.substr(start + 1);
    return isPublicKey(word);
  }
  return false;
}

bool isPublicKey(std::string_view value) {
  const std::size_t space = value.find(' ');
  const std::string_view algorithm = value.substr(0, space);
  const bool known =
      algorithm.starts_with("ssh-") || algorithm.starts_with("ecdsa-sha2-") ||
      (algorithm.starts_with("sk-") && algorithm.find("@openssh.com") != std::string_view::npos);
  if (!known || algorithm.size() > 48) return false;
  if (space == std::string_view::npos) return true;
  const std::string_view key = value.substr(space + 1);
  return key.starts_with("AAAA");
}

}  // namespace lumarc::credentials
