#pragma once

// Whether a text names exactly one entry inside a folder: a single path component that is not empty, not "."
// or "..", and holds neither "/" nor NUL (a NUL would silently cut the name short at the system call). Pure
// text check; it touches no disk and throws nothing.

#include <string_view>

namespace lumarc {

inline bool isPlainPathComponent(std::string_view name) noexcept {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace lumarc
