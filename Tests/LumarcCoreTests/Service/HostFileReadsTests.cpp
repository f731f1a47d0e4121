#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LumarcCore/Plugins/PluginInstallRecords.hpp"
#include "LumarcCore/Projects/ProjectInspection.hpp"
#include "LumarcCore/Projects/ProjectRuleBlocks.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/UserLevel/GlobalRuleEditing.hpp"
#include "LumarcCoreTests/Service/ServiceTestSupport.hpp"

// Every reader of a file another program owns (a host's configuration, a project's rules) reads it only as a
// regular file within its cap: a link to a device, a FIFO or a huge file is refused the way the reader
// refuses any unreadable file, without filling the memory or waiting for a writer.

namespace lumarc {
namespace {

using testing::ServiceWorld;
using testing::writeFile;
namespace fs = std::filesystem;

enum class Bad { deviceLink, fifo, oversize };

const char* nameOf(Bad bad) {
  switch (bad) {
    case Bad::deviceLink: return "link to /dev/zero";
    case Bad::fifo: return "FIFO";
    case Bad::oversize: return "file past the cap";
  }
  return "";
}

// Puts the bad kind of file at `path`; an oversize file begins with `start` and is one byte past `cap`.
void placeBad(Bad bad, const fs::path& path, std::uint64_t cap, const std::string& start) {
  fs::create_directories(path.parent_path());
  fs::remove(path);
  switch (bad) {
    case Bad::deviceLink: fs::create_symlink("/dev/zero", path); break;
    case Bad::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Bad::oversize: {
      std::string bytes = start;
      bytes.resize(cap + 1, '\n');
      writeFile(path, bytes);
      break;
    }
  }
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

struct Reader {
  const char* name;
  // Where the bad file goes, below the home or the project.
  std::function<fs::path(const fs::path& home, const fs::path& project)> file;
  std::uint64_t cap;
  std::string start;  // what an oversize file begins with, readable had it fit
  // True when the reader refused the file as its contract says.
  std::function<bool(const fs::path& home, const fs::path& project, const LumarcService& facade,
                     const ProjectRegistration& registration)>
      refuses;
};

class HostFileReadsTest : public ServiceWorld {};

TEST_F(HostFileReadsTest, EveryReaderRefusesDevicesFifosAndFilesPastItsCap) {
  const SkillEntry skill = addPersonalSkill("mine");
  const ProjectRegistration project = registerProject("app", {"codex"});
  const fs::path projectFolder = project.canonicalPath;
  const std::uint64_t hostCap = 8u << 20;  // the plugin inventory's cap on a host record
  const std::uint64_t rulesCap = ProjectRuleBlocks::kRulesFileByteLimit;

  const std::vector<Reader> readers = {
      {"Claude Code install index", [](const fs::path& h, const fs::path&) { return h / ".claude/plugins/installed_plugins.json"; },
       hostCap, R"({"plugins": {}})",
       [](const fs::path& h, const fs::path&, const LumarcService&, const ProjectRegistration&) {
         std::vector<std::string> issues;
         const auto found = PluginInstallRecords(h, std::nullopt).loadClaudeInstallations(issues);
         return found.empty() &&
                contains(issues, "Claude 插件安装索引无法读取：" + (h / ".claude/plugins/installed_plugins.json").string());
       }},
      {"Claude Code settings", [](const fs::path& h, const fs::path&) { return h / ".claude/settings.json"; }, hostCap,
       R"({"enabledPlugins": {"a@b": true}})",
       [](const fs::path& h, const fs::path&, const LumarcService&, const ProjectRegistration&) {
         std::vector<std::string> issues;
         const auto enabled = PluginInstallRecords(h, std::nullopt).loadClaudeEnabledPlugins(issues);
         return enabled.empty() && contains(issues, "Claude 插件启用设置无法读取：" + (h / ".claude/settings.json").string());
       }},
      {"Codex plugin tables", [](const fs::path& h, const fs::path&) { return h / ".codex/config.toml"; }, hostCap,
       "[plugins.\"a@b\"]\nenabled = true\n",
       [](const fs::path& h, const fs::path&, const LumarcService&, const ProjectRegistration&) {
         return PluginInstallRecords(h, std::nullopt).loadCodexInstallations().empty();
       }},
      {"project rules (planner)", [](const fs::path&, const fs::path& p) { return p / "AGENTS.md"; }, rulesCap, "# Rules\n",
       [&](const fs::path&, const fs::path&, const LumarcService& facade, const ProjectRegistration& registration) {
         try {
           facade.makePlan(registration.id, {skill.id}, {"base-zh"}, std::nullopt, "project-rules",
                           SkillInstallMethod::copy);
         } catch (const std::exception&) {
           return true;
         }
         return false;
       }},
      {"project rules (inspection)", [](const fs::path&, const fs::path& p) { return p / "AGENTS.md"; }, rulesCap,
       "# Rules\n",
       [&](const fs::path&, const fs::path& p, const LumarcService&, const ProjectRegistration&) {
         const ProjectInspection inspection = ProjectInspector::inspect(p, CatalogDocument{}, "project-rules",
                                                                        dataRoot / "operations", dataRoot / "versions", {});
         return std::any_of(inspection.issues.begin(), inspection.issues.end(),
                            [](const std::string& issue) { return issue.starts_with("AGENTS.md："); });
       }},
      {"user-level rules", [](const fs::path& h, const fs::path&) { return h / ".codex/AGENTS.md"; },
       GlobalRuleEditing::kRulesFileByteLimit, "# Rules\n",
       [](const fs::path&, const fs::path&, const LumarcService& facade, const ProjectRegistration&) {
         try {
           facade.globalConfiguration().inspect(MCPHost::codex);
         } catch (const std::exception&) {
           return true;
         }
         return false;
       }},
  };

  const LumarcService facade = service();
  for (const Reader& reader : readers) {
    for (const Bad bad : {Bad::deviceLink, Bad::fifo, Bad::oversize}) {
      SCOPED_TRACE(std::string(reader.name) + ", " + nameOf(bad));
      const fs::path file = reader.file(home, projectFolder);
      placeBad(bad, file, reader.cap, reader.start);
      EXPECT_TRUE(reader.refuses(home, projectFolder, facade, project));
      fs::remove(file);
    }
  }
}

}  // namespace
}  // namespace lumarc
