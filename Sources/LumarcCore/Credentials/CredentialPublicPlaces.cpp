#include "LumarcCore/Credentials/CredentialPublicPlaces.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Credentials/CommandStarts.hpp"
#include "LumarcCore/Credentials/CredentialForms.hpp"
#include "LumarcCore/Credentials/CredentialKeyBlocks.hpp"
#include "LumarcCore/Credentials/CredentialText.hpp"
#include "LumarcCore/Credentials/CredentialValues.hpp"
#include "LumarcCore/Support/Base64.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

using ascii::isBlank;
using ascii::isSpace;
constexpr auto isAsciiLetter = ascii::isLetter;

}  // namespace

// The value of an option that names an identifier, after a blank ("--client-id X", "--kid X"); after "=" the
// name is read as any setting's (introducedAsContent).
bool afterIdentifierOption(std::string_view before) {
  std::size_t end = before.size();
  if (end == 0 || !isBlank(before[end - 1])) return false;
  while (end > 0 && isBlank(before[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !isSpace(before[start - 1])) --start;
  std::string_view name = before.substr(start, end - start);
  if (!name.starts_with('-')) return false;
  while (name.starts_with('-')) name.remove_prefix(1);
  return !name.empty() && namesIdentifier(name);
}

// Base64 that "/" or "+" cuts into parts, none of which is a word of small letters (a path's folders are),
// with a generated form. A long run is one value however it falls: random base64 of a few hundred parts
// holds some that read as words by chance, a path holds them as most of its parts.
bool isBase64Run(std::string_view run) {
  if (run.find_first_of("/+") == std::string_view::npos) return false;
  std::size_t parts = 0;
  std::size_t words = 0;
  std::size_t start = 0;
  while (start <= run.size()) {
    std::size_t end = run.find_first_of("/+=", start);
    if (end == std::string_view::npos) end = run.size();
    const std::string_view part = run.substr(start, end - start);
    ++parts;
    if (part.size() >= 3 &&
        std::all_of(part.begin(), part.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      ++words;
    start = end + 1;
  }
  if (words > 0 && words * kBase64PartsPerWord >= parts) return false;
  return looksGenerated(run);
}

bool standsInBase64Run(std::string_view before, std::string_view value, std::string_view after) {
  const auto inRun = [](char c) { return ascii::isAlnum(c) || c == '+' || c == '/'; };
  // The base64 rule's bounds: no run goes on past a "_" or "-" (base64url, a name) nor starts inside a host's
  // name, and none starts with an address's "//".
  const auto bounds = [](char c) { return c != '_' && c != '-' && c != '.'; };
  const std::size_t leftLimit = before.size() > kBase64Window ? before.size() - kBase64Window : 0;
  std::size_t left = before.size();
  while (left > leftLimit && inRun(before[left - 1])) --left;
  if (left > leftLimit && !bounds(before[left - 1])) return false;
  const std::size_t rightLimit = std::min(after.size(), kBase64Window);
  std::size_t right = 0;
  while (right < rightLimit && inRun(after[right])) ++right;
  while (right < rightLimit && after[right] == '=') ++right;
  if (right < rightLimit && (!bounds(after[right]) || after[right] == '/')) return false;
  if (left == before.size() && right == 0) return false;
  if (before.substr(left).starts_with("//")) return false;
  const std::string run =
      std::string(before.substr(left)) + std::string(value) + std::string(after.substr(0, right));
  // A file's base64 is kept whole: none of its pieces is judged alone.
  return run.size() >= 20 && (isBase64Run(run) || isEncodedFile(run));
}

namespace {

// A word before the run, after a blank, that says what the run identifies: "job 7Hq2…", "upload id okr…",
// "task 7Hq2… started", as a log names what it works on.
bool namedByWordBefore(std::string_view before) {
  std::size_t end = before.size();
  if (end == 0 || !isBlank(before[end - 1])) return false;
  while (end > 0 && isBlank(before[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && isAsciiLetter(before[start - 1])) --start;
  // "hash is …", "revision was …": the noun before the verb.
  if (const std::string verb = text::asciiLowercased(before.substr(start, end - start));
      (verb == "is" || verb == "was") && start > 1 && isBlank(before[start - 1]))
    return namedByWordBefore(before.substr(0, start));
  // A diff's or a quote's mark at the line's start may stand right before the word ("+tx 0x…"),
  const bool marked = start > 0 &&
                      std::string_view("+->").find(before[start - 1]) != std::string_view::npos &&
                      (start == 1 || before[start - 2] == '\n');
  // Or the quote that opens a command given to a shell ("bash -c 'tx 0x…'").
  if (start == end || (start > 0 && !marked && !isSpace(before[start - 1]) &&
                       std::string_view("(['\"").find(before[start - 1]) == std::string_view::npos))
    return false;
  const std::string word = text::asciiLowercased(before.substr(start, end - start));
  if (namesIdentifier(word)) return true;
  // Nouns only: a verb before a run ("upload pypi-…", "run …") says nothing of what it is.
  for (const std::string_view thing :
       {"job", "task", "event", "request", "span", "deployment", "pipeline", "workflow", "container",
        "ticket", "incident", "instance", "snapshot", "volume", "tx", "transaction", "block",
        // What follows a word that says it is stored encrypted or hashed ("set password ENC SH2…").
        "enc", "encrypted", "hashed",
        // A version control's change ("Change MZ3XKQ…", "commit 5f2c…").
        "change", "commit", "revision"}) {
    if (word == thing) return true;
  }
  return false;
}

bool isBlankOrQuote(char c) {
  return c == ' ' || c == '\t' || c == '"' || c == '\'';
}

// The run stands where its place says it is an identifier or content, not a credential: the value of a name
// that says so ("request_id": "…", "X-Amz-Cf-Id: …", nonce="…", "PublicKey = …"), the content of a data
// address ("data:image/png;base64,…"), or a document's id in an address, after a path segment that says
// what it is ("/file/d/…", "/documents/…").
bool introducedAsContent(std::string_view before) {
  std::size_t token = before.size();
  while (token > 0 && !isSpace(before[token - 1]) && before[token - 1] != '"' && before[token - 1] != '\'' &&
         before[token - 1] != '(') {
    --token;
  }
  const std::string_view word = before.substr(token);
  if (word.starts_with("data:") && word.find(";base64,") != std::string_view::npos) return true;
  if (word.ends_with('/') && word.find("://") != std::string_view::npos) {
    const std::string_view path = word.substr(0, word.size() - 1);
    const std::string_view segment = path.substr(path.rfind('/') + 1);
    if (!segment.empty() && segment.size() <= 12 &&
        std::all_of(segment.begin(), segment.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
        nameStrength(segment) == NameStrength::none && segment.find("hook") == std::string_view::npos) {
      return true;
    }
  }
  // A mail server's queue id: "… queued as 4Xb9Lq2m7TzN".
  if (text::asciiLowercased(before.substr(before.size() >= 10 ? before.size() - 10 : 0)) == "queued as ")
    return true;
  if (namedByWordBefore(before) || afterIdentifierOption(before)) return true;
  // The name the value is given to: quotes and blanks around ":" or "=".
  std::size_t end = before.size();
  while (end > 0 && isBlankOrQuote(before[end - 1])) --end;
  // The content of an element named for an identifier ("<UserSecretsId>aspnet-…").
  if (end > 0 && before[end - 1] == '>') {
    const std::size_t open = before.find_last_of("<\n", end - 1);
    if (open != std::string_view::npos && before[open] == '<' && open + 1 < end - 1 && before[open + 1] != '/') {
      const std::string_view element = before.substr(open + 1, end - 1 - open - 1);
      const std::string_view name = element.substr(0, element.find_first_of(" \t"));
      return !name.empty() && namesIdentifier(name);
    }
  }
  // A weak entity tag's mark ("etag: W/\"…\"").
  if (end >= 2 && before.substr(end - 2, 2) == "W/") {
    end -= 2;
    while (end > 0 && isBlankOrQuote(before[end - 1])) --end;
  }
  // The column after "|" of a row that sets an old value beside the new one ("SHA256 : … | …"): the row's
  // name names both.
  if (end > 0 && before[end - 1] == '|') {
    std::size_t column = end - 1;
    while (column > 0 && isBlank(before[column - 1])) --column;
    while (column > 0 && !isSpace(before[column - 1])) --column;
    const std::string_view row = before.substr(0, column);
    if (row.size() < before.size() && row.find_last_of('\n') == before.find_last_of('\n'))
      return introducedAsContent(row);
  }
  if (end == 0 || (before[end - 1] != ':' && before[end - 1] != '=')) return false;
  --end;
  // A pair of members that name a value ("{\"name\":\"x-amz-cf-id\",\"value\":\"…\"}", as an archive of
  // requests lists headers): the pair's name names it.
  if (before.substr(0, end).ends_with("\"value\"")) {
    const std::size_t object = before.find_last_of("{\n", end);
    const std::size_t member = before.find("\"name\":", object == std::string_view::npos ? 0 : object);
    if (member != std::string_view::npos && member < end) {
      std::size_t start = member + 7;
      while (start < end && isBlankOrQuote(before[start])) ++start;
      const std::size_t stop = before.find('"', start);
      if (stop != std::string_view::npos && stop < end && namesIdentifier(before.substr(start, stop - start)))
        return true;
    }
  }
  // LDIF's "name:: base64" holds the attribute's content; only a credential's name makes it one.
  const bool ldif = before[end] == ':' && end > 0 && before[end - 1] == ':';
  if (ldif) --end;
  while (end > 0 && isBlankOrQuote(before[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 &&
         (isAsciiLetter(before[start - 1]) || (before[start - 1] >= '0' && before[start - 1] <= '9') ||
          before[start - 1] == '_' || before[start - 1] == '-' || before[start - 1] == '.')) {
    --start;
  }
  if (start == end) return false;
  const std::string_view name = before.substr(start, end - start);
  if (ldif && (start == 0 || before[start - 1] == '\n')) return nameStrength(name) == NameStrength::none;
  if (namesIdentifier(name)) return true;
  // A label of a few words names it last: "# recipient public key: age1…".
  std::size_t labelStart = start;
  for (int words = 0; words < 3; ++words) {
    std::size_t blank = labelStart;
    while (blank > 0 && isBlank(before[blank - 1])) --blank;
    std::size_t wordStart = blank;
    while (wordStart > 0 && isAsciiLetter(before[wordStart - 1])) --wordStart;
    if (blank == labelStart || wordStart == blank) break;
    labelStart = wordStart;
    if (namesIdentifier(before.substr(labelStart, end - labelStart))) return true;
  }
  return false;
}

// The start of the whole value a run stands in: a run that "/" or "=" cuts from the rest of its value
// ("…7//8+AD…") is judged where the value starts, since a redaction replaces a whole value or nothing.
std::string_view beforeWholeValue(std::string_view before) {
  std::size_t start = before.size();
  while (start > 0 && !isSpace(before[start - 1]) && before[start - 1] != '"' && before[start - 1] != '\'' &&
         before[start - 1] != '(' && before[start - 1] != '<') {
    --start;
  }
  return before.substr(0, start);
}

// The line that `before` and `after` surround, a view into the text the three follow one another in.
std::string_view lineAround(std::string_view before, std::string_view value, std::string_view after) {
  const std::size_t start = before.find_last_of('\n') + 1;
  const std::size_t end = std::min(after.find_first_of("\r\n"), after.size());
  return {before.data() + start, before.size() - start + value.size() + end};
}

bool isBase64Text(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
  });
}

// Ciphertext meant to be committed, alone on its line: a Rails "….yml.enc" file ("data--iv--tag", the
// initialisation vector 16 characters of base64, the tag 24).
bool isCommittedCiphertext(std::string_view line) {
  while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
  const std::size_t last = line.rfind("--");
  if (last == std::string_view::npos || last < 2) return false;
  const std::size_t middle = line.rfind("--", last - 1);
  if (middle == std::string_view::npos) return false;
  const std::string_view data = line.substr(0, middle);
  const std::string_view iv = line.substr(middle + 2, last - middle - 2);
  const std::string_view tag = line.substr(last + 2);
  return isBase64Text(data) && isBase64Text(iv) && isBase64Text(tag) && iv.size() == 16 && tag.size() == 24 &&
         tag.ends_with("==");
}

// How far a YAML line is indented, a diff's, a quote's or a list's mark counted as indentation.
std::size_t indentationOf(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() &&
         (line[at] == ' ' || line[at] == '\t' || line[at] == '-' || line[at] == '+' || line[at] == '>'))
    ++at;
  return at;
}

// Whether the YAML member whose line `before` ends in stands under "encryptedData:" (a SealedSecret's), read
// back over its siblings and their children, at most 64 lines.
bool underEncryptedData(std::string_view before) {
  std::size_t end = before.find_last_of('\n');
  const std::size_t indentation = indentationOf(before.substr(end == std::string_view::npos ? 0 : end + 1));
  for (int read = 0; read < 64 && end != std::string_view::npos; ++read) {
    const std::size_t newline = end == 0 ? std::string_view::npos : before.find_last_of('\n', end - 1);
    const std::size_t from = newline == std::string_view::npos ? 0 : newline + 1;
    std::string_view line = before.substr(from, end - from);
    end = newline;
    while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
    if (line.empty()) continue;
    // The parent is known by its key, whatever a mark or a prompt before it does to its indentation.
    constexpr std::string_view kParent = "encryptedData:";
    if (line.ends_with(kParent) &&
        (line.size() == kParent.size() || isSpace(line[line.size() - kParent.size() - 1])))
      return true;
    if (indentationOf(line) < indentation) return false;
  }
  return false;
}

}  // namespace

bool isCommittedCiphertextMember(std::string_view before, std::string_view name, std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (value.size() < 64 || !isBase64Text(value)) return false;
  return name == "secure" || underEncryptedData(before);
}

bool namesSignedHeader(std::string_view name) {
  // The header's name is the last word, behind whatever marks or words a line puts before it ("+
  // DKIM-Signature", "sudo DKIM-Signature").
  if (const std::size_t blank = name.find_last_of(" \t"); blank != std::string_view::npos)
    name.remove_prefix(blank + 1);
  while (!name.empty() && !isAsciiLetter(name.front())) name.remove_prefix(1);
  const std::string lower = text::asciiLowercased(name);
  return lower == "dkim-signature" || lower == "arc-seal" || lower == "arc-message-signature" ||
         lower == "x-google-dkim-signature";
}

// A header that carries a public signature, and the lines folded under it: DKIM's and ARC's (their "b=" and
// "bh=" are signatures and hashes anyone may read), or a DKIM key record ("v=DKIM1; … p=…").
bool inSignedHeader(std::string_view before, std::string_view line) {
  if (text::asciiLowercased(line).find("v=dkim1") != std::string::npos) return true;
  // The header's name before one of the first colons: a prompt or a time stamp before it holds some.
  const auto signedName = [](std::string_view header) {
    std::size_t colon = header.find(':');
    for (int tried = 0; tried < 4 && colon != std::string_view::npos;
         ++tried, colon = header.find(':', colon + 1)) {
      if (namesSignedHeader(header.substr(0, colon))) return true;
    }
    return false;
  };
  std::string_view header = line;
  std::size_t lineStart = before.find_last_of('\n');
  lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  // Up the lines folded under a header, to the header itself.
  for (int lines = 0; lines < 64 && !header.empty() && isBlank(header.front()) && lineStart > 0; ++lines) {
    const std::size_t end = lineStart - 1;
    const std::size_t previous = end == 0 ? std::string_view::npos : before.find_last_of('\n', end - 1);
    lineStart = previous == std::string_view::npos ? 0 : previous + 1;
    header = before.substr(lineStart, end - lineStart);
  }
  return signedName(header);
}

namespace {

// Identifiers by their form: the hash of a store path ("/nix/store/<32 of Nix's base32>-name"), a mail's
// message id ("<local@host>", as Message-ID, In-Reply-To and References give it), a mail server's queue id
// in its reply ("250 2.0.0 OK  1734567890 <id> - gsmtp"), the salt and hash of a hashed known host
// ("|1|salt|hash ssh-ed25519 …"), an id in the first column of a listing ("x7k2…   name   2 days ago   2 days
// ago", small letters and digits as a swarm's ids are), a part of a cloud resource's name ("arn:…",
// "ocid1.…").
namespace {

// A public key or an id in multibase's base58: "z" and base58, which has no 0, O, I or l; the first
// letters of a key give its kind ("did:key:z6Mk…", a node's "z6Mk…"), and an id stands right after its
// scheme ("rad:zNKb…").
bool hasFileExtension(std::string_view value) {
  const std::size_t dot = value.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || value.size() - dot - 1 < 2 || value.size() - dot - 1 > 4)
    return false;
  return std::all_of(value.begin() + static_cast<std::ptrdiff_t>(dot) + 1, value.end(),
                     [](char c) { return c >= 'a' && c <= 'z'; });
}

// A line of a long listing ("lrwxrwxrwx 1 root root 9 Dec 17 08:02 wwn-0x5000… -> ../../sdb"): the names on
// it are files' and links'.
bool isListingLine(std::string_view line) {
  const auto modeAt = [&](std::size_t at) {
    if (line.size() < at + 12 || std::string_view("-dlcbps").find(line[at]) == std::string_view::npos) return false;
    for (std::size_t index = at + 1; index < at + 10; ++index) {
      if (std::string_view("rwxsStT-").find(line[index]) == std::string_view::npos) return false;
    }
    std::size_t after = at + 10;
    if (line[after] == '.' || line[after] == '+' || line[after] == '@') ++after;
    while (after < line.size() && (line[after] == ' ' || line[after] == '\t')) ++after;
    return after > at + 10 && after < line.size() && ascii::isDigit(line[after]);
  };
  // Also behind whatever real output puts before a line (a prompt, a trace's "+", a log's time stamp): a
  // mode and a count of links read as nothing else. Only the line's start is read, so that a long line's
  // values do not each read all of it.
  const std::size_t reach = std::min<std::size_t>(line.size(), 160);
  for (std::size_t at = 0; at + 12 <= reach; ++at) {
    if ((at == 0 || !ascii::isAlnum(line[at - 1])) && modeAt(at)) return true;
  }
  return false;
}

// A public key's encoding: the start of an X.509 SubjectPublicKeyInfo in base64 (RSA, EC, Ed25519), or the
// end of an RSA public key, its exponent 65537 ("…IDAQAB"), where a record splits the key in two.
bool encodesPublicKey(std::string_view value) {
  for (const std::string_view prefix : {"MIIBIjANBgkqhkiG9w0BAQEFAAOC", "MIICIjANBgkqhkiG9w0BAQEFAAOC",
                                        "MIGfMA0GCSqGSIb3DQEBAQUAA4GN", "MFkwEwYHKoZIzj0CAQYI", "MHYwEAYHKoZIzj0CAQYF",
                                        "MCowBQYDK2Vw"}) {
    if (value.starts_with(prefix)) return true;
  }
  // An ECDSA signature in DER ("MEUCIQ…", "MEQCI…"), as signing tools print beside what they signed.
  if (value.starts_with("MEUCI") || value.starts_with("MEQCI") || value.starts_with("MEYCI")) return true;
  return value.size() >= 40 && value.ends_with("IDAQAB");
}

bool isMultibaseIdentifier(std::string_view word, std::string_view value) {
  // A content id in base32 ("bafybei…"), as IPFS names a file by its hash.
  if (value.size() >= 50 && (value.starts_with("bafy") || value.starts_with("bafk")) &&
      std::all_of(value.begin(), value.end(), [](char c) { return (c >= 'a' && c <= 'z') || ascii::isDigit(c); }))
    return true;
  if (value.size() < 24 || value.front() != 'z' ||
      !std::all_of(value.begin(), value.end(), [](char c) {
        return ascii::isAlnum(c) && c != '0' && c != 'O' && c != 'I' && c != 'l';
      }))
    return false;
  for (const std::string_view kind : {"z6Mk", "z6LS", "zQ3s", "zDn"}) {
    if (value.size() >= 40 && value.starts_with(kind)) return true;
  }
  return word.size() >= 3 && word.size() <= 9 && word.back() == ':' &&
         std::all_of(word.begin(), word.end() - 1, [](char c) { return c >= 'a' && c <= 'z'; });
}


}  // namespace

bool isIdentifierByForm(std::string_view before, std::string_view value, std::string_view after,
                        LineCommandStarts& lines) {
  if (after.starts_with(" - gsmtp")) return true;
  // A digest a sentence names in quotes ("with computed SHA-384 integrity '…'", "checksum \"…\"").
  if (!before.empty() && (before.back() == '\'' || before.back() == '"')) {
    std::size_t end = before.size() - 1;
    while (end > 0 && before[end - 1] == ' ') --end;
    std::size_t start = end;
    while (start > 0 && (ascii::isAlnum(before[start - 1]) || before[start - 1] == '-' || before[start - 1] == '_')) --start;
    if (end > start && end < before.size() - 1 && namesIdentifier(before.substr(start, end - start))) return true;
  }
  // A part of a cloud resource's name ("arn:aws:lambda:…:function:thumbnailer-x7Kq…").
  std::size_t wordStart = before.find_last_of(" \t\n\"'=(") + 1;
  while (wordStart < before.size() && (before[wordStart] == '+' || before[wordStart] == '-')) ++wordStart;
  if (before.substr(wordStart).starts_with("arn:")) return true;
  // The folders a system names at random for an app or a user ("/data/app/~~Xq3hT7bK…==/…",
  // "/var/folders/qk/7w3hn2_x5gl…/T/"), and a team's id before a bundle's reverse domain
  // ("2BUA8C4S2C.com.1password").
  const std::string_view word = before.substr(before.find_last_of(" \t\n\"'(") + 1);
  if (word.find("/data/app/") != std::string_view::npos || word.find("/var/folders/") != std::string_view::npos)
    return true;
  for (const std::string_view domain : {".com.", ".org.", ".net.", ".io.", ".app."}) {
    if (after.starts_with(domain)) return true;
  }
  // A file's name before its extension ("~/Downloads/ef19ab5b….json"), and a media's id before the file
  // made of it ("image.mux.com/<id>/thumbnail.webp").
  if (after.starts_with('.') &&
      hasDocumentExtension("file" + std::string(after.substr(0, after.find_first_of(" \t\r\n\"'?#)")))))
    return true;
  if (after.starts_with('/')) {
    const std::string_view next = after.substr(1, after.find_first_of(" \t\r\n\"'?#)") - 1);
    if (next.find('/') == std::string_view::npos && hasDocumentExtension(next)) return true;
  }
  // A query's value under a name of its own that names no credential ("gtm=45je5190…", "gclid=Cj0K…"): what a
  // page counts. A short name ("t=", "s=") says too little, and is judged by the value's form.
  {
    std::size_t nameEnd = before.size();
    if (nameEnd > 0 && before[nameEnd - 1] == '=') {
      std::size_t nameStart = nameEnd - 1;
      while (nameStart > 0 && (ascii::isAlnum(before[nameStart - 1]) || before[nameStart - 1] == '_' || before[nameStart - 1] == '-'))
        --nameStart;
      const std::string_view name = before.substr(nameStart, nameEnd - 1 - nameStart);
      if (nameStart > 0 && (before[nameStart - 1] == '?' || before[nameStart - 1] == '&') && name.size() >= 3 &&
          queryStrength(name) == NameStrength::none)
        return true;
    }
  }
  // A compiled symbol's mangled name, whose hash tells builds apart ("_ZN4core3ptr…17hc0f5d1da7b2c3784E").
  if (before.substr(wordStart).starts_with("_ZN") || before.substr(wordStart).starts_with("__ZN") ||
      before.substr(wordStart).starts_with("_R"))
    return true;
  // A SIP request's branch id, which starts with its fixed cookie ("branch=z9hG4bK…").
  const std::string_view token = before.substr(before.find_last_of(" \t\n\"'=(;") + 1);
  if ((token.empty() ? value.substr(value.rfind('=') + 1) : token).starts_with("z9hG4bK")) return true;
  // A cloud resource's id that names its kind and region before its unique part ("ocid1.instance.oc1.…").
  if (before.substr(wordStart).starts_with("ocid1.") ||
      (wordStart == before.size() && value.starts_with("ocid1.")))
    return true;
  if (isMultibaseIdentifier(before.substr(wordStart), value) || isHashedName(value)) return true;
  if (hasDocumentExtension(value) || encodesPublicKey(value) || isListingLine(lineAround(before, value, after)))
    return true;
  // A file's name in a path ("2026/12/20261216_091407_8C3E1A7F.jpg"): an extension of small letters ends it.
  if (!before.empty() && before.back() == '/' && hasFileExtension(value)) return true;
  // Where the line's text starts, also behind a prompt's or a trace's marks.
  const std::size_t lineStart = before.find_last_of('\n') + 1;
  const std::size_t column = before.size() - lineStart;
  std::string_view lineBefore = before.substr(lineStart);
  for (const std::size_t start : lines.of(lineAround(before, value, after))) {
    if (start <= column) lineBefore = before.substr(lineStart + start);
  }
  // The second column of a table whose first names an identifier ("lease_id    database/creds/ro/…",
  // "request_id   …"), as a store prints a key and its value.
  {
    // Read back from the value, so that a long line is not read again for each of its values.
    const std::string_view head = beforeWholeValue(lineBefore);
    std::size_t labelEnd = head.size();
    while (labelEnd > 0 && isBlank(head[labelEnd - 1])) --labelEnd;
    std::size_t labelStart = labelEnd;
    while (labelStart > 0 && !isSpace(head[labelStart - 1])) --labelStart;
    std::size_t indent = labelStart;
    while (indent > 0 && isBlank(head[indent - 1])) --indent;
    if (indent == 0 && head.size() - labelEnd >= 2 && labelStart < labelEnd &&
        namesIdentifier(head.substr(labelStart, labelEnd - labelStart)))
      return true;
  }
  // Looked for on the value's line only, not over the whole text before it.
  std::size_t hashed = before.substr(lineStart).rfind("|1|");
  if (hashed != std::string_view::npos) hashed += lineStart;
  if (hashed != std::string_view::npos && hashed >= lineStart &&
      (hashed == 0 ||
       !(isAsciiLetter(before[hashed - 1]) || (before[hashed - 1] >= '0' && before[hashed - 1] <= '9'))) &&
      before.find_first_of(" \t", hashed) == std::string_view::npos)
    return true;
  if (lineBefore.empty() && after.starts_with("  ") &&
      std::none_of(value.begin(), value.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    const std::string_view line = after.substr(0, std::min(after.find('\n'), after.size()));
    std::size_t columns = 0;
    for (std::size_t gap = line.find("  "); gap != std::string_view::npos; gap = line.find("  ", gap)) {
      const std::size_t next = line.find_first_not_of(' ', gap);
      if (next == std::string_view::npos) break;
      ++columns;
      gap = line.find(' ', next);
    }
    if (columns >= 2) return true;
  }
  static constexpr std::string_view kNixBase32 = "0123456789abcdfghijklmnpqrsvwxyz";
  if (before.ends_with("/store/") && value.size() > 33 && value[32] == '-' &&
      value.substr(0, 32).find_first_not_of(kNixBase32) == std::string_view::npos) {
    return true;
  }
  const std::string_view start = beforeWholeValue(before);
  if (start.empty() || start.back() != '<') return false;
  const std::size_t close = after.find_first_of(" \t\r\n>");
  if (close == std::string_view::npos || after[close] != '>') return false;
  const std::size_t at = after.substr(0, close).find('@');
  if (at == std::string_view::npos) return false;
  const std::string_view host = after.substr(at + 1, close - at - 1);
  return host.find('.') != std::string_view::npos && std::all_of(host.begin(), host.end(), [](char c) {
           return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
         });
}

}  // namespace

namespace {

// The value's own token names what it is before the run: "BuildID=Xz2…/ZCco…" (Go's build id, whose parts "/"
// cuts), a value SOPS encrypted ("ENC[AES256_GCM,data:…").
bool namedInsideToken(std::string_view before) {
  const std::string_view token = before.substr(beforeWholeValue(before).size());
  if (token.starts_with("ENC[")) return true;
  const std::size_t separator = token.find_last_of("=:");
  if (separator == std::string_view::npos || separator == 0) return false;
  std::size_t start = separator;
  while (start > 0 &&
         (isAsciiLetter(token[start - 1]) || (token[start - 1] >= '0' && token[start - 1] <= '9') ||
          token[start - 1] == '_' || token[start - 1] == '-')) {
    --start;
  }
  return start < separator && namesIdentifier(token.substr(start, separator - start));
}

// Base64 of ordinary text ("… | base64" of a sentence): it decodes to printable words, nothing random.
bool encodesText(std::string_view value) {
  std::string run(value);
  while (!run.empty() && run.back() == '=') run.pop_back();
  if (run.size() < 8) return false;
  for (char& c : run) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (run.size() % 4 != 0) run += '=';
  const std::optional<std::string> decoded = base64::decode(run);
  if (!decoded) return false;
  // A page's cursor of a word and a place ("arrayconnection:1", as a GraphQL server hands them out); not a
  // user and a PIN ("admin:1234").
  if (const std::size_t colon = decoded->find(':'); colon != std::string::npos && colon >= 4 &&
      colon + 1 < decoded->size() &&
      std::all_of(decoded->begin(), decoded->begin() + static_cast<std::ptrdiff_t>(colon),
                  [](char c) { return c >= 'a' && c <= 'z'; }) &&
      (decoded->find("connection") < colon || decoded->find("cursor") < colon || decoded->find("offset") < colon) &&
      std::all_of(decoded->begin() + static_cast<std::ptrdiff_t>(colon) + 1, decoded->end(), ascii::isDigit))
    return true;
  if (decoded->find(' ') == std::string::npos) return false;
  // Text of any language: letters beyond ASCII are a few of its bytes, where random bytes are half.
  const std::size_t printable = static_cast<std::size_t>(std::count_if(decoded->begin(), decoded->end(), [](char c) {
    return (c >= 0x20 && c <= 0x7e) || c == '\t' || c == '\n';
  }));
  const std::size_t beyond = static_cast<std::size_t>(
      std::count_if(decoded->begin(), decoded->end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  return printable + beyond == decoded->size() && beyond * 10 <= decoded->size() && !holdsGeneratedRun(*decoded);
}

// A member of a public JSON web key (an object that gives its "kty"), as a key set publishes it: the key's
// id, its modulus and exponent, its curve's point, its certificates. A private or shared key's members ("d",
// "p", "q", "k") are none of these.
bool inPublicWebKey(std::string_view before, std::string_view after) {
  std::size_t end = before.size();
  while (end > 0 && (isBlank(before[end - 1]) || before[end - 1] == '"' || before[end - 1] == '[')) --end;
  if (end == 0 || before[end - 1] != ':') return false;
  --end;
  while (end > 0 && isBlank(before[end - 1])) --end;
  if (end < 2 || before[end - 1] != '"') return false;
  const std::size_t open = before.rfind('"', end - 2);
  if (open == std::string_view::npos) return false;
  const std::string_view name = before.substr(open + 1, end - 2 - open);
  static constexpr std::array<std::string_view, 9> kPublicMembers = {"kid", "n",   "e",   "x",       "y",
                                                                     "crv", "x5c", "x5t", "x5t#S256"};
  if (std::find(kPublicMembers.begin(), kPublicMembers.end(), name) == kPublicMembers.end()) return false;
  const std::size_t objectStart = before.rfind('{');
  const std::size_t objectEnd = after.find('}');
  if (objectStart == std::string_view::npos || objectEnd == std::string_view::npos) return false;
  return before.substr(objectStart).find("\"kty\"") != std::string_view::npos ||
         after.substr(0, objectEnd).find("\"kty\"") != std::string_view::npos;
}

// A command that prints public material: it reads a public key's or a certificate's file ("cat
// ~/.ssh/id_ed25519.pub", "cat /etc/signify/base.pub"), or its words ask for an address or a public key
// ("solana address", "wg pubkey").
bool printsPublicMaterial(std::string_view command) {
  const std::vector<std::string_view> words = wordsOf(command);
  // A tunnel's fields that list its peers by their public keys ("wg show all latest-handshakes"); not
  // "dump", "private-key" or "preshared-keys".
  if (const auto wg = std::find(words.begin(), words.end(), "wg");
      wg != words.end() && std::find(wg, words.end(), "show") != words.end()) {
    for (const std::string_view field :
         {"peers", "endpoints", "allowed-ips", "latest-handshakes", "transfer", "persistent-keepalive", "public-key"}) {
      if (words.back() == field) return true;
    }
  }
  for (const std::string_view written : words) {
    std::string word = text::asciiLowercased(written);
    while (!word.empty() && (word.back() == '"' || word.back() == '\'' || word.back() == ';'))
      word.pop_back();
    for (const std::string_view file : {".pub", ".crt", ".cer"}) {
      if (word.ends_with(file)) return true;
    }
    for (const std::string_view ask :
         {"address", "pubkey", "public-key", "publickey", "--pubkey", "--public-key"}) {
      if (word == ask) return true;
    }
  }
  return false;
}

// The run starts the line right under a label or comment that names a public key ("Public key:",
// "untrusted comment: minisign public key 5B3C…", "# public key"), as tools print a key they made under its
// name; a label that also names a private or secret one says nothing.
bool underPublicKeyLabel(std::string_view before) {
  std::size_t end = before.size();
  while (end > 0 && ascii::isBlank(before[end - 1])) --end;
  if (end == 0 || before[end - 1] != '\n') return false;
  --end;
  if (end > 0 && before[end - 1] == '\r') --end;
  const std::size_t start = end == 0 ? std::string_view::npos : before.find_last_of('\n', end - 1);
  const std::string label =
      text::asciiLowercased(before.substr(start == std::string_view::npos ? 0 : start + 1,
                                          end - (start == std::string_view::npos ? 0 : start + 1)));
  if (label.size() > 160 || label.find("private") != std::string::npos || label.find("secret") != std::string::npos)
    return false;
  return label.find("public key") != std::string::npos || label.find("publickey") != std::string::npos ||
         label.find("pubkey") != std::string::npos;
}

// A line that gives a command: a prompt starts it, also behind a diff's or a quote's mark ("+$ …", "> $ …").
bool startsWithCommand(std::string_view line, LineCommandStarts& lines) {
  if (startsWithPrompt(line)) return true;
  const std::vector<std::size_t>& starts = lines.of(line);
  return std::any_of(starts.begin(), starts.end(),
                     [&](std::size_t at) { return startsWithPrompt(line.substr(at)); });
}

// The run stands in what such a command printed: the last line before it that gives a command is that one.
bool printedByPublicCommand(std::string_view before, LineCommandStarts& lines) {
  std::size_t end = before.find_last_of('\n');
  for (int read = 0; end != std::string_view::npos && read < 64; ++read) {
    const std::size_t start = end == 0 ? std::string_view::npos : before.find_last_of('\n', end - 1);
    const std::string_view line = before.substr(start == std::string_view::npos ? 0 : start + 1,
                                                end - (start == std::string_view::npos ? 0 : start + 1));
    if (startsWithCommand(line, lines)) return printsPublicMaterial(line);
    end = start;
  }
  return false;
}

// A DNS record's data ("_acme-challenge.example.net. 60 IN TXT \"…\"", "example.net. 3600 IN DNSKEY 257 3
// 13 …", as a zone file and dig print them) is published for anyone to read: its owner's name (ending in
// ".") or its time to live, the class "IN", a type in capitals, then the data.
bool inPublishedRecord(std::string_view line, std::size_t valueAt) {
  const std::string_view head = line.substr(0, valueAt);
  const std::vector<std::string_view> words = wordsOf(head);
  // A key record's data alone, as "dig +short DNSKEY" prints it: its flags, protocol 3, its algorithm, then
  // the key's base64 in blank-separated pieces ("257 3 13 mdss… KkxL…==").
  const auto isNumber = [](std::string_view word, std::size_t most) {
    return !word.empty() && word.size() <= most && std::all_of(word.begin(), word.end(), ascii::isDigit);
  };
  // dig cuts the key at every 56 characters, so a piece of a long key may hold no "+" or "/".
  const auto isKeyPiece = [](std::string_view word) {
    while (word.ends_with('=')) word.remove_suffix(1);
    return word.size() >= 4 && std::all_of(word.begin(), word.end(), [](char c) {
             return ascii::isAlnum(c) || c == '+' || c == '/';
           });
  };
  for (std::size_t index = 0; index + 2 < words.size(); ++index) {
    // A diff's mark or a shell's quote may be glued to the flags ("+257 3 13 …", "'257 3 13 …").
    std::string_view flags = words[index];
    if (!flags.empty() && (flags.front() == '\'' || flags.front() == '"' ||
                           (index == 0 && (flags.front() == '+' || flags.front() == '-'))))
      flags.remove_prefix(1);
    if (isNumber(flags, 5) && words[index + 1] == "3" && isNumber(words[index + 2], 3) &&
        std::all_of(words.begin() + static_cast<std::ptrdiff_t>(index) + 3, words.end(), isKeyPiece))
      return true;
  }
  for (std::size_t index = 1; index < words.size(); ++index) {
    const std::string_view type = words[index];
    // The value is the record's data, not the type's own word.
    if (text::asciiLowercased(words[index - 1]) != "in" || type.data() + type.size() >= head.data() + head.size())
      continue;
    if (text::asciiLowercased(type) == "txt") return true;
    const std::string_view owner = index >= 2 ? words[index - 2] : std::string_view();
    const bool ownerOrTtl = owner.ends_with('.') || owner == "@" ||
                            (!owner.empty() && std::all_of(owner.begin(), owner.end(), ascii::isDigit));
    const bool recordType = type.size() <= 10 && std::all_of(type.begin(), type.end(), [](char c) {
                              return (c >= 'A' && c <= 'Z') || ascii::isDigit(c);
                            });
    if (ownerOrTtl && recordType) return true;
  }
  return false;
}

// The data of such a record continued in parentheses over the next lines ("… IN RRSIG A 13 3 300 (⏎ … ⏎
// <signature> )", as dig's multi-line answer and zone files write a key or a signature).
bool inPublishedRecordLines(std::string_view before) {
  // Only the last few kilobytes are looked at: a record's lines are short, and each value of a long text
  // must not read all the text before it.
  constexpr std::size_t kReach = 4096;
  const std::size_t from = before.size() > kReach ? before.size() - kReach : 0;
  const std::size_t found = before.substr(from).rfind('(');
  if (found == std::string_view::npos) return false;
  const std::size_t open = from + found;
  if (before.find(')', open) != std::string_view::npos ||
      std::count(before.begin() + static_cast<std::ptrdiff_t>(open), before.end(), '\n') > 12)
    return false;
  const std::size_t lineStart = before.find_last_of('\n', open) + 1;
  const std::size_t lineEnd = std::min(before.find('\n', open), before.size());
  return inPublishedRecord(before.substr(lineStart, lineEnd - lineStart), open - lineStart);
}

}  // namespace

namespace {

// The name of the YAML member whose value starts after `before` on its line ("secure" of "- secure: \"").
std::string_view memberNameBefore(std::string_view before) {
  std::size_t end = before.size();
  while (end > 0 && (isBlankOrQuote(before[end - 1]))) --end;
  if (end == 0 || before[end - 1] != ':') return {};
  --end;
  std::size_t start = end;
  while (start > 0 && (isAsciiLetter(before[start - 1]) || before[start - 1] == '_')) --start;
  return before.substr(start, end - start);
}

// A run that "/" cuts out of a member's value is judged with the whole value and the member's name.
bool inCommittedCiphertextMember(std::string_view before, std::string_view value, std::string_view after) {
  const std::string_view whole = beforeWholeValue(before);
  std::size_t tail = 0;
  while (tail < after.size() && !isSpace(after[tail]) && !isBlankOrQuote(after[tail])) ++tail;
  const std::string_view wholeValue(before.data() + whole.size(),
                                    before.size() - whole.size() + value.size() + tail);
  return isCommittedCiphertextMember(whole, memberNameBefore(whole), wholeValue);
}

}  // namespace

namespace {

// The table's line above `end` (the index of the line end before it), and where that line starts.
std::pair<std::string_view, std::size_t> lineAbove(std::string_view text, std::size_t end) {
  const std::size_t start = end == 0 ? 0 : text.rfind('\n', end - 1) + 1;
  return {text.substr(start, end - start), start};
}

bool isRuleLine(std::string_view line) {
  return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) {
           return c == '+' || c == '-' || c == '=' || c == '|' || c == ':' || isBlank(c) || c == '\r';
         });
}

// The cell of `line` between its `index`-th "|" and the next, without blanks.
std::string_view cellAfterBar(std::string_view line, std::size_t index) {
  std::size_t at = 0;
  for (std::size_t bar = 0; bar < index; ++bar) {
    at = line.find('|', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  const std::string_view cell = line.substr(at, line.find('|', at) - at);
  const std::size_t first = cell.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return cell.substr(first, cell.find_last_not_of(" \t\r") - first + 1);
}

// The word of `line` that starts at `column` after a blank, as a header's label above an aligned cell.
std::string_view wordAtColumn(std::string_view line, std::size_t column) {
  if (column >= line.size() || isBlank(line[column]) || (column > 0 && !isBlank(line[column - 1]))) return {};
  std::size_t end = column;
  // A label of a few words ("TASK ID") ends at two blanks.
  while (end < line.size() && !(isBlank(line[end]) && (end + 1 >= line.size() || isBlank(line[end + 1]))) &&
         line[end] != '\r')
    ++end;
  return line.substr(column, end - column);
}

// A cell of a table under a header that names an identifier ("| ID | NAME |" over "| fhm4l2… | etl-1 |",
// "TASK ID    STATE" over aligned rows): the rows between are the table's own, as far up as a dozen lines.
bool underIdentifierHeader(std::string_view before, std::string_view after) {
  const std::size_t lineStart = before.find_last_of('\n');
  if (lineStart == std::string_view::npos) return false;
  const std::string_view head = before.substr(lineStart + 1);
  const std::string_view tail = after.substr(0, after.find('\n'));
  const std::size_t bars = static_cast<std::size_t>(std::count(head.begin(), head.end(), '|'));
  // A header has the row's columns, no more and no fewer.
  const std::size_t rowBars = bars + static_cast<std::size_t>(std::count(tail.begin(), tail.end(), '|'));
  // An aligned label stands over the cell once each line's mark is taken off (" ID  STATE" in a diff's
  // context over a row the diff did not mark).
  const std::size_t rowMark = std::min(outputMarkEnd(head, true), head.size());
  const auto labelAt = [&](std::string_view line) {
    const std::string_view label = wordAtColumn(line, head.size());
    if (!label.empty()) return label;
    const std::size_t mark = outputMarkEnd(line, true);
    return mark == 0 || mark == rowMark ? label : wordAtColumn(line, head.size() - rowMark + mark);
  };
  std::string_view header;
  std::size_t end = lineStart;
  for (int up = 0; up < 12; ++up) {
    const auto [line, start] = lineAbove(before, end);
    if (!isRuleLine(line)) {
      if (bars > 0 ? static_cast<std::size_t>(std::count(line.begin(), line.end(), '|')) != rowBars
                   : labelAt(line).empty())
        break;
      header = line;
    }
    if (start == 0) break;
    end = start - 1;
  }
  if (header.empty()) return false;
  const std::string_view label = bars > 0 ? cellAfterBar(header, bars) : labelAt(header);
  return !label.empty() && label.size() <= 32 && namesIdentifier(label);
}

}  // namespace

bool publicByPlace(std::string_view before, std::string_view value, std::string_view after,
                   LineCommandStarts& lines) {
  const std::string_view line = lineAround(before, value, after);
  const std::size_t lineStart = before.find_last_of('\n');
  const std::size_t valueAt = before.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
  return introducesIdentifier(before) || insidePublicBlock(before, after) || introducedAsContent(before) ||
         inPublicWebKey(before, after) || inPublishedRecord(line, valueAt) || inPublishedRecordLines(before) ||
         underIdentifierHeader(before, after) ||
         printedByPublicCommand(before, lines) || underPublicKeyLabel(before) ||
         introducedAsContent(beforeWholeValue(before)) ||
         namedInsideToken(before) || isIdentifierByForm(before, value, after, lines) ||
         isCommittedCiphertext(line) || inSignedHeader(before, line) || encodesText(value) ||
         inCommittedCiphertextMember(before, value, after);
}

}  // namespace lumarc::credentials
