#pragma once

// Whether a text names exactly one entry inside a folder: a single path component that is not empty, not "."
// or "..", and holds neither "/" nor NUL (a NUL would silently cut the name short at the system call). Pure
// text check; it touches no disk and throws nothing.
//
// hasOnlyPlainComponents: a "/"-separated relative path whose every component is plain, so that appending it
// to a folder can only name something below that folder by the names it spells. "a//b", "/a", "a/", "./a" and
// "link/../a" are refused whole: a lexical check of the standardised path would pass "link/../a", which the
// kernel resolves through `link`. A component may contain dots ("notes..v2").

#include <string_view>

namespace lumarc {

inline bool isPlainPathComponent(std::string_view name) noexcept {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

inline bool hasOnlyPlainComponents(std::string_view path) noexcept {
  for (;;) {
    const std::size_t slash = path.find('/');
    if (!isPlainPathComponent(path.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace lumarc
