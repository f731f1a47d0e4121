#pragma once

// concat(a, b, …): the texts joined into one new string, sized once.
//
// Used instead of `"literal" + std::string(…)`: GCC 12 at -O3 inlines that form into an insert at the front
// of the right-hand string and then reports a false overlapping copy (-Wrestrict), which a warning-free
// optimised build cannot have. Appending to a fresh string never takes that path.

#include <array>
#include <string>
#include <string_view>

namespace lumarc {

template <class... Parts>
std::string concat(const Parts&... parts) {
  const std::array<std::string_view, sizeof...(Parts)> views = {std::string_view(parts)...};
  std::size_t size = 0;
  for (const std::string_view view : views) size += view.size();
  std::string joined;
  joined.reserve(size);
  for (const std::string_view view : views) joined.append(view);
  return joined;
}

}  // namespace lumarc
