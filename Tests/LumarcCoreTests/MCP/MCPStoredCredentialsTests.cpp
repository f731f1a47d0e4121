// Which server entries keep what looks like a credential as plain text in their host file, the same entries
// spelled for both hosts: the page may only promise references and a plan may only say that nothing secret
// is copied where this finds nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCore/MCP/MCPStoredCredentials.hpp"
#include "LumarcCoreTests/MCP/MCPTestSupport.hpp"

namespace lumarc {
namespace {

struct EntryCase {
  const char* why;
  std::string command;  // a "https://" value is an address
  std::vector<std::string> args;
  bool stored;
};

std::string quoted(const std::string& text) {
  return Json(text).dump();
}

std::string codexEntry(const EntryCase& example) {
  const bool address = example.command.starts_with("https://");
  std::string text = "model = \"o3\"\n\n[mcp_servers.s]\n";
  text += std::string(address ? "url" : "command") + " = " + quoted(example.command) + "\n";
  if (!example.args.empty()) {
    std::string items;
    for (const std::string& argument : example.args) items += (items.empty() ? "" : ", ") + quoted(argument);
    text += "args = [" + items + "]\n";
  }
  text += address ? "bearer_token_env_var = \"GH_TOKEN\"\n" : "env_vars = [\"GH_TOKEN\", \"API_KEY\"]\n";
  return text + "\n[other]\npassword = \"not this server's\"\n";
}

std::string claudeEntry(const EntryCase& example) {
  const bool address = example.command.starts_with("https://");
  Json entry = {{"type", address ? "http" : "stdio"}, {address ? "url" : "command", example.command}};
  if (!example.args.empty()) entry["args"] = example.args;
  entry["env"] = {{"GH_TOKEN", "${GH_TOKEN}"}, {"API_KEY", "${API_KEY}"}};
  return Json{{"mcpServers", {{"s", entry}}}, {"password", "not this server's"}}.dump();
}

TEST(MCPStoredCredentials, AnEntryKeepsACredentialWhereTheReviewMasksOneForBothHosts) {
  for (const EntryCase& example : {
           EntryCase{"plain", "npx", {"-y", "server"}, false},
           EntryCase{"value after --api-key", "npx", {"server", "--api-key", "sk-live-1"}, true},
           EntryCase{"value after --token", "npx", {"--token", "abc"}, true},
           EntryCase{"value joined to its option", "npx", {"--api-key=sk-live-1"}, true},
           EntryCase{"reference after the option", "npx", {"--api-key", "${API_KEY}"}, false},
           EntryCase{"reference joined to its option", "npx", {"--token=${GH_TOKEN}"}, false},
           EntryCase{"a reference inside a longer value is still a value",
                     "npx",
                     {"--token", "x${GH_TOKEN}"},
                     true},
           EntryCase{"GitHub token anywhere", "npx", {"ghp_" + std::string(36, 'a')}, true},
           EntryCase{"assignment in the command", "GITHUB_TOKEN=abc npx", {}, true},
           EntryCase{"address with user and password", "https://user:pw@mcp.example.com", {}, true},
           EntryCase{"address with a token parameter", "https://mcp.example.com/?token=abc", {}, true},
           EntryCase{"address without credentials", "https://mcp.example.com/v1", {}, false},
       }) {
    EXPECT_EQ(mcpcredentials::entryStoresCredential(MCPHost::codex, codexEntry(example), "s"), example.stored)
        << example.why << " (Codex)\n"
        << codexEntry(example);
    EXPECT_EQ(mcpcredentials::entryStoresCredential(MCPHost::claudeCode, claudeEntry(example), "s"),
              example.stored)
        << example.why << " (Claude Code)\n"
        << claudeEntry(example);
    EXPECT_FALSE(mcpcredentials::entryStoresCredential(MCPHost::codex, codexEntry(example), "other"))
        << example.why;
    EXPECT_FALSE(mcpcredentials::entryStoresCredential(MCPHost::claudeCode, claudeEntry(example), "t"))
        << example.why;
  }
}

// Codex's TOML spells a value in more ways than the system writes; each is read as the host reads it.
TEST(MCPStoredCredentials, CodexValuesInEveryTOMLSpelling) {
  struct Case {
    const char* why;
    std::string table;
    bool stored;
  };
  for (const Case& example : {
           Case{"literal strings", "command = \"npx\"\nargs = ['--token', 'abc']\n", true},
           Case{"array over several lines",
                "command = \"npx\"\nargs = [\n  \"--api-key\",  # the key\n  \"sk-live-1\",\n]\nenv_vars = "
                "[\"A\"]\n",
                true},
           Case{"array over several lines, nothing secret",
                "command = \"npx\"\nargs = [\n  \"-y\",\n  \"x\",\n]\n", false},
           Case{"escaped option name", "command = \"npx\"\nargs = [\"--\\u0074oken\", \"abc\"]\n", true},
           Case{"names only",
                "command = \"npx\"\nenv_vars = [\"GH_TOKEN\"]\nbearer_token_env_var = \"API_TOKEN\"\n",
                false},
           Case{"old form of self-references", "command = \"npx\"\nenv = { GH_TOKEN = \"${GH_TOKEN}\" }\n",
                false},
           Case{"array that never closes, judged by its line",
                "command = \"npx\"\nargs = [\"--token\", \"abc\"\n", true},
       }) {
    const std::string text = "[mcp_servers.s]\n" + example.table;
    EXPECT_EQ(mcpcredentials::entryStoresCredential(MCPHost::codex, text, "s"), example.stored)
        << example.why << "\n"
        << text;
  }
}

TEST(MCPStoredCredentials, ArgumentsAreReadInOrder) {
  mcpcredentials::ArgumentScan scan;
  using Kind = mcpcredentials::ArgumentKind;
  EXPECT_EQ(scan.next("-y"), Kind::plain);
  EXPECT_EQ(scan.next("--api-key"), Kind::plain);
  EXPECT_EQ(scan.next("sk-live-1"), Kind::valueOfOption);
  EXPECT_EQ(scan.next("after"), Kind::plain);
  EXPECT_EQ(scan.next("--password=x"), Kind::credential);
  EXPECT_EQ(scan.next("https://u:p@h.example"), Kind::credential);
}

}  // namespace
}  // namespace lumarc
