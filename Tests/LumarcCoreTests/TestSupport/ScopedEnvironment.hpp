#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumarc::testing {

// Sets (or unsets) environment variables for the life of the object and restores the old values after.
// Each test case runs in a process of its own, so this never races with another case.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

  ScopedEnvironment& set(const std::string& name, const std::string& value) {
    remember(name);
    setenv(name.c_str(), value.c_str(), 1);
    return *this;
  }
  // Every home the system reads (HOME, LUMARC_HOME, CODEX_HOME, CLAUDE_CONFIG_DIR) inside `home`, as a test
  // machine's user would have them.
  ScopedEnvironment& homesUnder(const std::string& home) {
    return set("HOME", home)
        .set("LUMARC_HOME", home)
        .set("CODEX_HOME", home + "/.codex")
        .set("CLAUDE_CONFIG_DIR", home + "/.claude");
  }
  ScopedEnvironment& unset(const std::string& name) {
    remember(name);
    unsetenv(name.c_str());
    return *this;
  }

 private:
  void remember(const std::string& name) {
    const char* old = getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace lumarc::testing
