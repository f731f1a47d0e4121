/*
 * Turns a typed repository address into the one spelling used to identify and clone it, and checks
 * a requested branch, tag or commit. An scp-like or shorthand address is first rewritten as a full
 * URL; uriparser then splits it, each part is checked, and the canonical form is rebuilt from
 * those parts. The path is decoded before its checks and encoded again afterwards, so different
 * escapes of one path end in the same text. Neither entry point keeps state between calls, and
 * both refuse input by throwing SourcePreviewError.
 */
#include "LumarcCore/SkillSources/SourceAddress.hpp"

#include <uriparser/Uri.h>
#include <utf8proc.h>

#include <vector>

#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/Support/Concat.hpp"
#include "LumarcCore/Support/PercentDecoding.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

namespace lumarc {
namespace {

// Owns the parsed form of one address.
class ParsedUri {
 public:
  // The parsed ranges point into the text passed here instead of holding copies, so that string
  // must outlive this object and stay unchanged.
  explicit ParsedUri(const std::string& text) {
    const char* errorPosition = nullptr;
    ok_ = uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(), &errorPosition) == URI_SUCCESS;
  }
  ~ParsedUri() { uriFreeUriMembersA(&uri_); }
  // A copy would share the memory uriparser allocated, and both destructors would free it.
  ParsedUri(const ParsedUri&) = delete;
  ParsedUri& operator=(const ParsedUri&) = delete;

  bool ok() const { return ok_; }
  const UriUriA& uri() const { return uri_; }

 private:
  UriUriA uri_{};
  bool ok_ = false;
};

bool present(const UriTextRangeA& range) {
  return range.first != nullptr;
}
std::string textOf(const UriTextRangeA& range) {
  if (range.first == nullptr || range.afterLast == nullptr) return {};
  return std::string(range.first, range.afterLast);
}

// A path segment's characters that may stay as they are: unreserved, sub-delims, ":" and "@".
bool allowedInSegment(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
      return true;
    default:
      return false;
  }
}

// Works byte by byte, so a character outside ASCII becomes one escape for each of its UTF-8 bytes:
// "é" (C3 A9) gives "%C3%A9".
std::string percentEncodedSegment(std::string_view segment) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char raw : segment) {
    // Plain char may be signed, and a negative value shifted right would index outside the digits.
    auto c = static_cast<unsigned char>(raw);
    if (allowedInSegment(c)) {
      out.push_back(raw);
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 0xF]);
    }
  }
  return out;
}

// Only the first slash is skipped in the loop, so a second one fails the name check: "a/b"
// matches, "a/b/c" does not.
bool matchesShorthand(std::string_view text) {
  auto isNameCharacter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
  };
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == slash) continue;
    if (!isNameCharacter(text[i])) return false;
  }
  return true;
}

bool isRefusedInRef(char32_t scalar) {
  if (scalar >= 0x0A && scalar <= 0x0D) return true;
  if (scalar == 0x85) return true;
  switch (scalar) {
    case U'~':
    case U'^':
    case U':':
    case U'?':
    case U'*':
    case U'[':
    case U'\\':
      return true;
    default:
      break;
  }
  // The general category catches what the lists above do not name, such as the plain space (ZS) or
  // the invisible zero-width joiner U+200D (CF).
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(scalar))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Starting a dash only when the last output was not one collapses runs as they are written, so
// "My__Repo.v2" gives "my-repo-v2". A component without a letter or number gives an empty slug.
std::string SourceAddress::slugComponent(std::string_view component) {
  std::u32string out;
  bool lastWasDash = false;
  for (char32_t scalar : text::decode(text::lowercased(component))) {
    if (text::isLetterOrDigit(scalar)) {
      out.push_back(scalar);
      lastWasDash = false;
    } else if (!lastWasDash) {
      out.push_back(U'-');
      lastWasDash = true;
    }
  }
  std::size_t first = out.find_first_not_of(U'-');
  if (first == std::u32string::npos) return {};
  std::size_t last = out.find_last_not_of(U'-');
  return text::encode(std::u32string_view(out).substr(first, last - first + 1));
}

ParsedSource SourceAddress::parse(std::string_view input, const std::set<std::string>& allowedHosts) {
  auto invalid = [&] { return SourcePreviewError::invalidURL(std::string(input)); };
  const std::string trimmed = text::trimWhitespaceAndNewlines(input);

  std::string address;
  const bool hasSchemeSeparator = trimmed.find("://") != std::string::npos;
  if (trimmed.starts_with("git@") && !hasSchemeSeparator && trimmed.find(':') != std::string::npos) {
    std::size_t colon = trimmed.find(':');
    address = "ssh://" + trimmed.substr(0, colon) + "/" + trimmed.substr(colon + 1);
  } else if (!hasSchemeSeparator && matchesShorthand(trimmed)) {
    address = "https://" + std::string(defaultHost) + "/" + trimmed;
  } else {
    address = trimmed;
  }

  // The parsed ranges refer to address, which therefore must not change from here on.
  ParsedUri parsed(address);
  if (!parsed.ok()) throw invalid();
  const UriUriA& uri = parsed.uri();

  const std::string scheme = text::asciiLowercased(textOf(uri.scheme));
  if (!present(uri.scheme) || (scheme != "https" && scheme != "ssh")) throw invalid();

  const std::string hostText = textOf(uri.hostText);
  if (!present(uri.hostText) || hostText.empty()) throw invalid();
  const std::string host = text::asciiLowercased(hostText);
  // git passes the host to ssh as an argument; one that reads as an option must never get there.
  if (host.front() == '-' || host.find('%') != std::string::npos) throw invalid();

  // Even an empty query or fragment is refused, since presence is tested and not length.
  if (present(uri.query) || present(uri.fragment)) throw invalid();

  const bool hasUserInfo = present(uri.userInfo);
  const std::string userInfo = textOf(uri.userInfo);
  if (hasUserInfo && userInfo.find(':') != std::string::npos) throw SourcePreviewError::credentialsInURL();
  // Over https any user is refused, "git" included; over ssh the user may be "git" or left out.
  if (hasUserInfo && !(scheme == "ssh" && userInfo == "git")) throw SourcePreviewError::credentialsInURL();

  // The host is already lower-case here, so an entry of allowedHosts written with capitals never
  // matches.
  if (!allowedHosts.empty() && !allowedHosts.contains(host)) throw SourcePreviewError::unsupportedHost(host);

  std::string rawPath;
  for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr; segment = segment->next) {
    rawPath += "/";
    rawPath += textOf(segment->text);
  }
  // Decoding comes before splitting and checking, so "%2e%2e" is seen as ".." and "%2F" separates
  // components like a typed slash.
  const std::string decodedPath = text::percentDecoded(rawPath);
  if (!text::isValidUtf8(decodedPath) || decodedPath.find('\0') != std::string::npos) throw invalid();
  std::vector<std::string> components = text::splitDroppingEmpty(decodedPath, '/');
  if (components.size() < 2) throw invalid();
  auto isDotComponent = [](const std::string& c) { return c == "." || c == ".."; };
  for (const std::string& component : components) {
    if (isDotComponent(component) || component.find('\\') != std::string::npos) throw invalid();
  }
  if (host == defaultHost && components.size() != 2) throw invalid();

  std::string& last = components.back();
  // Just one suffix goes, so "repo.git.git" keeps "repo.git". The check that follows is needed
  // because the removal can leave nothing (".git"), "." ("..git") or ".." ("...git").
  if (last.ends_with(".git")) last.erase(last.size() - 4);
  if (last.empty() || isDotComponent(last)) throw invalid();

  std::string canonical = scheme + "://";
  if (hasUserInfo) canonical.append(userInfo).append("@");
  // uriparser gives an IP literal without its brackets; they must come back, or the colons of
  // "::1" would run into a port.
  const bool ipLiteral = uri.hostData.ip6 != nullptr || present(uri.hostData.ipFuture);
  canonical += ipLiteral ? concat("[", host, "]") : host;
  if (present(uri.portText) && uri.portText.first != uri.portText.afterLast) {
    canonical.append(":").append(textOf(uri.portText));
  }
  for (const std::string& component : components)
    canonical.append("/").append(percentEncodedSegment(component));

  std::string namespaceText;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) namespaceText += "-";
    namespaceText += slugComponent(components[i]);
  }

  ParsedSource result;
  result.canonicalURL = canonical;
  result.cloneURL = canonical + ".git";
  result.namespace_ = namespaceText;
  return result;
}

std::optional<std::string> SourceAddress::validateRef(const std::optional<std::string>& ref) {
  if (!ref) return std::nullopt;
  const std::string trimmed = text::trimWhitespaceAndNewlines(*ref);
  if (trimmed.empty()) return std::nullopt;
  auto invalid = [&] { return SourcePreviewError::invalidRef(*ref); };
  // git could take a leading dash for an option. The empty case has returned above, so front() has
  // a character to read.
  if (trimmed.front() == '-') throw invalid();
  if (!text::isValidUtf8(trimmed)) throw invalid();
  for (char32_t scalar : text::decode(trimmed)) {
    if (isRefusedInRef(scalar)) throw invalid();
  }
  // In git's revision syntax ".." makes a range and "@{" opens a reflog or upstream lookup, so
  // neither can belong to a plain name.
  if (trimmed.find("..") != std::string::npos) throw invalid();
  if (trimmed.find("@{") != std::string::npos) throw invalid();
  return trimmed;
}

}  // namespace lumarc
