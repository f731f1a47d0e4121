#pragma once

// A home folder holding the hosts' plugin files, and stand-in host programs.
//
// Stand-ins are sh scripts written into a scratch folder of the build tree (a temporary folder may be mounted
// noexec). The child's environment is exactly the one the code under test builds, so scripts name every
// program they use by its absolute path.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "LumarcCore/Support/Json.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc::testing {

// A fresh folder under the build tree's scratch folder, removed with everything in it when the object dies.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = std::string(LUMARC_TEST_SCRATCH_DIR) + "/run-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed in the scratch folder");
    path_ = std::filesystem::canonical(pattern);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

// An executable sh script with `body` after the "#!/bin/sh" line.
inline std::filesystem::path writeProgram(const std::filesystem::path& path, const std::string& body) {
  writeFile(path, "#!/bin/sh\n" + body + "\n", 0755);
  return path;
}

// The hosts' plugin files below one home folder.
class PluginHome {
 public:
  explicit PluginHome(std::filesystem::path home) : home_(std::move(home)) {}

  const std::filesystem::path& path() const noexcept { return home_; }
  std::filesystem::path claudeCache() const { return home_ / ".claude/plugins/cache"; }
  std::filesystem::path codexCache() const { return home_ / ".codex/plugins/cache"; }

  // <cache>/<marketplace>/<name>/<version>/<.claude-plugin or .codex-plugin>/plugin.json; returns the plugin
  // folder.
  std::filesystem::path claudePlugin(const std::string& marketplace, const std::string& name,
                                     const std::string& version, const std::string& manifest) const {
    const auto folder = claudeCache() / marketplace / name / version;
    writeFile(folder / ".claude-plugin/plugin.json", manifest);
    return folder;
  }
  std::filesystem::path codexPlugin(const std::string& marketplace, const std::string& name,
                                    const std::string& version, const std::string& manifest) const {
    const auto folder = codexCache() / marketplace / name / version;
    writeFile(folder / ".codex-plugin/plugin.json", manifest);
    return folder;
  }

  // installed_plugins.json holding {"plugins": plugins}.
  void installIndex(const Json& plugins) const {
    writeFile(home_ / ".claude/plugins/installed_plugins.json", Json{{"plugins", plugins}}.dump(2));
  }
  // One install record of Claude Code for a plugin folder.
  static Json installRecord(const std::filesystem::path& folder, const std::string& scope,
                            std::optional<bool> enabled = std::nullopt) {
    Json record = {{"installPath", folder.string()}, {"scope", scope}, {"gitCommitSha", "abc123"}};
    if (enabled) record["enabled"] = *enabled;
    return record;
  }
  void claudeSettings(const std::string& fileName, const Json& enabledPlugins) const {
    writeFile(home_ / ".claude" / fileName, Json{{"enabledPlugins", enabledPlugins}}.dump(2));
  }
  void codexConfig(const std::string& toml) const { writeFile(home_ / ".codex/config.toml", toml); }

 private:
  std::filesystem::path home_;
};

}  // namespace lumarc::testing
