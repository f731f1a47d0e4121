#pragma once

// The checks a remote source passes before anything is fetched: the repository address the user typed is
// brought into one canonical form (which identifies the source everywhere else), and the requested branch,
// tag or commit is checked. Both are pure: they touch no file and start no process. Local folders ("/",
// "~/", "file://") never come here; the preview flow sends them to the local preview first.
//
// Accepted addresses: "https://HOST/…" and "ssh://[git@]HOST[:PORT]/…" (scheme and host in any case), the
// scp-like form "git@HOST:OWNER/REPO" and the shorthand "OWNER/REPO" for the default public host, with at
// least two path components (exactly two on the default host). Everything else is refused with
// SourcePreviewError: `invalidURL` (shape), `credentialsInURL` (a password, or a user other than "git" over
// ssh), `unsupportedHost` (a host outside a non-empty allow-list).
//
// Hardening beyond the shape rules: a host that begins with "-" or holds "%" is refused (git hands the host
// to ssh, where it would read as an option), and a path component that would be "." or ".." once its ".git"
// is removed is refused, as "." and ".." are.

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace lumarc {

struct ParsedSource {
  // Lower-case scheme and host, the path rebuilt from its components with one trailing ".git" removed; no
  // query, fragment or password.
  std::string canonicalURL;
  // canonicalURL + ".git": the address handed to git.
  std::string cloneURL;
  // A lower-case slug of the path components (the host takes no part). Named `namespace` in stored records.
  std::string namespace_;

  bool operator==(const ParsedSource&) const = default;
};

class SourceAddress {
 public:
  // The host the "OWNER/REPO" shorthand expands to; an address on it must have exactly two components.
  static constexpr std::string_view defaultHost = "github.com";

  // Throws SourcePreviewError (invalidURL with the untrimmed input, credentialsInURL, unsupportedHost with
  // the lower-cased host). An empty `allowedHosts` accepts every host.
  static ParsedSource parse(std::string_view input, const std::set<std::string>& allowedHosts = {});

  // Nothing when no reference was asked for (absent or blank), else the trimmed reference. Throws
  // SourcePreviewError::invalidRef (untrimmed) for a reference that begins with "-", holds white space, a
  // line break, a control or format character or one of ~^:?*[\, or contains ".." or "@{".
  static std::optional<std::string> validateRef(const std::optional<std::string>& ref);

  // The slug of one path component: lower-cased, every character that is neither a letter nor a number
  // replaced by "-", runs of "-" collapsed, "-" trimmed from both ends.
  static std::string slugComponent(std::string_view component);
};

}  // namespace lumarc

template <>
struct std::hash<lumarc::ParsedSource> {
  std::size_t operator()(const lumarc::ParsedSource& source) const noexcept {
    std::hash<std::string> hashText;
    std::size_t seed = hashText(source.canonicalURL);
    seed ^= hashText(source.cloneURL) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= hashText(source.namespace_) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
  }
};
