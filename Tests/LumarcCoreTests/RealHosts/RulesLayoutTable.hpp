#pragma once

// The table of rules-file layouts the real hosts judge (RealHostsRulesLayoutTableTests.cpp holds the walk and
// the first layouts; other files add layouts of their own). Layouts of rules files as people keep them, each
// walked through seven rules plans: Claude Code alone, the removal, Codex alone, the removal, both hosts,
// Codex alone after both, the removal. After each, what the plan said of each host's reading is held against
// what the real programs read (the files Claude Code's first request carries; the text of Codex's `debug
// prompt-input`): a line said and true, a line said and false, a line the reading called for and the plan did
// not say. Each layout prints its counts; it passes only with no false and no missing line.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"
#include "LumarcCoreTests/TestSupport/RealHosts.hpp"

namespace lumarc::testing::rulestable {

inline constexpr const char* kUsersAgents = "# Team rules\n\nRun the linter before every commit.\n";
inline constexpr const char* kUsersClaude = "Use tabs for indentation.\n";
inline constexpr const char* kFallbackToClaude = "project_doc_fallback_filenames = [\"CLAUDE.md\"]\n";

struct TableLayout {
  const char* title;
  // Relative to the home; "$PROJECT" in a text stands for the project folder's path.
  std::map<std::string, std::string> files{};
  std::vector<std::pair<std::string, std::string>>
      hardLinks{};                   // new name -> existing file, relative to the home
  std::string project = "code/app";  // relative to the home
  // More lines of Codex's config.toml, after its root keys ("$PROJECT" stands for the project folder's path,
  // as a `[projects."$PROJECT"]` table names it).
  std::string codexSettings{};
};

class RealHostsRulesLayoutTable : public ServiceWorld, public ::testing::WithParamInterface<TableLayout> {
 protected:
  RealHostRun in(const fs::path& folder) const {
    return {.host = RealHost::claude,
            .arguments = {},
            .home = home,
            .codexHome = home / ".codex",
            .claudeConfigDir = home / ".claude",
            .workingDirectory = folder,
            .extraEnvironment = {}};
  }

  std::set<fs::path> claudeReads(const fs::path& folder) const {
    return claudeRulesFilesResolved(in(folder));
  }
  std::string codexReads(const fs::path& folder) const { return codexInstructions(in(folder)); }

  static bool says(const StoredDeploymentPlan& plan, const std::string& name, std::string_view tail) {
    const std::string wanted = name + std::string(tail);
    return std::find(plan.plan.warnings.begin(), plan.plan.warnings.end(), wanted) !=
           plan.plan.warnings.end();
  }
};

}  // namespace lumarc::testing::rulestable
