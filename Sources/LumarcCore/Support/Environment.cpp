/*
 * Reads the C environment and hands out copies, so results do not point into the environment
 * block.
 */
#include "LumarcCore/Support/Environment.hpp"

#include <cstdlib>

extern char** environ;

namespace lumarc {

std::map<std::string, std::string> processEnvironment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    // Only the first "=" separates: "A=b=c" gives A the value "b=c".
    if (equals == std::string_view::npos || equals == 0) continue;
    variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return variables;
}

std::optional<std::string> environmentValue(std::string_view name) {
  // getenv needs a terminating NUL, which a string_view does not promise.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace lumarc
