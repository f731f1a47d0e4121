// Which server entries keep what looks like a credential as plain text in their host file, the same entries
// spelled for both hosts: the page may only promise references and a plan may only say that nothing secret
// is copied where this finds nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LumarcCore/MCP/CodexText.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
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
           EntryCase{"GitHub token anywhere", "npx", {"ghp_f4StfxDPNV2adCV1jFzYI20eBahcyXic6YOZ"}, true},
           EntryCase{"assignment in the command", "GITHUB_TOKEN=abc npx", {}, true},
           EntryCase{"address with user and password", "https://user:pw@mcp.example.com", {}, true},
           EntryCase{"address with a token parameter", "https://mcp.example.com/?token=abc", {}, true},
           EntryCase{"address without credentials", "https://mcp.example.com/v1", {}, false},
           // After a short option name the value must look like a secret.
           EntryCase{"-k before a key", "npx", {"-k", "k-12"}, true},
           EntryCase{"curl's -k before an address", "curl", {"-k", "https://mcp.example.com"}, false},
           EntryCase{"sort's -k before a number", "sort", {"-k", "2"}, false},
           EntryCase{"--auth none", "npx", {"--auth", "none"}, false},
           EntryCase{"--pat before a path", "npx", {"--pat", "./patterns.json"}, false},
           EntryCase{"a user name in an address", "https://me@mcp.example.com/v1", {}, false},
           // Beside a strong name every value counts, whatever its shape; a URL's key too.
           EntryCase{"a number after --password", "npx", {"--password", "20240615"}, true},
           EntryCase{"an address after --db-password", "npx", {"--db-password=S3cret@corp.io"}, true},
           EntryCase{"a key without a digit in the address", "https://mcp.example.com/?key=abcdef", {}, true},
           EntryCase{"another option after --password", "npx", {"--password", "--verbose"}, false},
           // "-p" and "-a" are read by the command, as in a line of text.
           EntryCase{"sshpass -p", "sshpass", {"-p", "20240615", "ssh", "me@host.example"}, true},
           EntryCase{"mysql -pX", "/usr/bin/mysql", {"-u", "root", "-pS3cret"}, true},
           EntryCase{"mysql -p asks, then the database", "mysql", {"-u", "root", "-p", "mydb"}, false},
           EntryCase{"docker login -p", "docker", {"login", "-u", "me", "-p", "s3cret"}, true},
           EntryCase{
               "docker run -p and -u", "docker", {"run", "-p", "8080:80", "-u", "1000:1000", "img"}, false},
           EntryCase{"redis-cli -a", "redis-cli", {"-p", "6379", "-a", "hunter2"}, true},
           EntryCase{"redis-cli -p", "redis-cli", {"-p", "6379"}, false},
           EntryCase{"curl --oauth2-bearer", "curl", {"--oauth2-bearer", "abcdef"}, true},
           EntryCase{"curl -u user:password", "curl", {"-u", "alice:pw"}, true},
           EntryCase{"sort -k 2,3n", "sort", {"-k", "2,3n"}, false},
           EntryCase{"sshpass -p elsewhere", "npx", {"-p", "20240615"}, false},
           // A command whose own words say it stores a secret takes it as a value option's argument.
           EntryCase{
               "a secret store's --secret-string",
               "aws",
               {"secretsmanager", "create-secret", "--name", "prod/db", "--secret-string", "Summer2024x"},
               true},
           EntryCase{"a secret store's --value=",
                     "az",
                     {"keyvault", "secret", "set", "--value=Harbor5Wren8"},
                     true},
           EntryCase{"a secret store given a reference",
                     "aws",
                     {"secretsmanager", "create-secret", "--secret-string", "${DB_PASSWORD}"},
                     false},
           EntryCase{"--value of another command", "npx", {"-y", "metrics-server", "--value", "42"}, false},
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

// Values of an environment or header table count as much as arguments, by the same rules; a value made only
// of references is none, and the names in `env_http_headers` are names. Each entry that keeps one is named by
// its keys in the file.
TEST(MCPStoredCredentials, EnvironmentAndHeaderValuesCountAndAreNamed) {
  const std::string github = "ghp_0123456789abcdefghijABCDEFGHIJ012345";
  const std::string linear = "lin_api_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789";
  struct Case {
    const char* why;
    std::string text;
    std::vector<std::string> entries;
  };
  const MCPConfigurationTarget target{MCPHost::codex, MCPConfigurationScope::user, "/", "config.toml"};
  for (
      const Case& example : {
          Case{"inline env",
               "[mcp_servers.s]\ncommand = \"npx\"\nenv = { GH_TOKEN = \"" + github + "\", DEBUG = \"1\" }\n",
               {"env.GH_TOKEN"}},
          Case{"env sub-table",
               "[mcp_servers.s]\ncommand = \"npx\"\n\n[mcp_servers.s.env]\nGH_TOKEN = \"" + github +
                   "\"\nLOG_LEVEL = \"info\"\nROOT = \"/srv/files\"\n",
               {"env.GH_TOKEN"}},
          Case{"env sub-table after another table",
               "[mcp_servers.s]\ncommand = \"npx\"\n[tui]\nx = 1\n[mcp_servers.s.env]\nAPI_KEY = "
               "\"k-123abc\"\n",
               {"env.API_KEY"}},
          Case{"another server's env",
               "[mcp_servers.s]\ncommand = \"npx\"\n[mcp_servers.t.env]\nGH_TOKEN = \"" + github +
                   "\"\n[mcp_servers.t]\ncommand = \"npx\"\n",
               {}},
          Case{"inline headers",
               "[mcp_servers.s]\nurl = \"https://mcp.linear.app/mcp\"\nhttp_headers = { Authorization = "
               "\"Bearer " +
                   linear + "\" }\n",
               {"http_headers.Authorization"}},
          Case{
              "headers sub-table",
              "[mcp_servers.s]\nurl = \"https://mcp.example.com\"\n[mcp_servers.s.http_headers]\nX-Api-Key = "
              "\"abc123def\"\nX-Region = \"eu\"\n",
              {"http_headers.X-Api-Key"}},
          Case{
              "references and names only",
              "[mcp_servers.s]\nurl = \"https://mcp.example.com\"\nhttp_headers = { Authorization = \"Bearer "
              "${LINEAR_TOKEN}\" }\nenv_http_headers = { X-Api-Key = \"LINEAR_API_KEY\" }\n",
              {}},
          Case{"an argument and an env value",
               "[mcp_servers.s]\ncommand = \"npx\"\nargs = [\"--token\", \"t0k-1\"]\n"
               "env = { GH_TOKEN = \"" +
                   github + "\" }\n",
               {"args", "env.GH_TOKEN"}},
          Case{"a number beside a strong name, a name of something else",
               "[mcp_servers.s]\ncommand = \"npx\"\n[mcp_servers.s.env]\nDB_PASSWORD = \"20240615\"\n"
               "AUTH_PROVIDER = \"google-oauth2\"\n",
               {"env.DB_PASSWORD"}},
          Case{"arguments read after the command written below them",
               "[mcp_servers.s]\nargs = [\"-p\", \"20240615\"]\ncommand = \"sshpass\"\n",
               {"args"}},
      }) {
    const std::vector<MCPObservedServer> servers = MCPConfigurationManager::parseCodex(example.text, target);
    const auto server =
        std::find_if(servers.begin(), servers.end(), [](const auto& s) { return s.name == "s"; });
    ASSERT_NE(server, servers.end()) << example.why;
    EXPECT_EQ(server->plainTextEntries, example.entries) << example.why << "\n" << example.text;
    EXPECT_EQ(server->plainTextCredential, !example.entries.empty()) << example.why;
    EXPECT_EQ(mcpcredentials::entryStoresCredential(MCPHost::codex, example.text, "s"),
              !example.entries.empty())
        << example.why;
  }

  struct JsonCase {
    const char* why;
    Json entry;
    std::vector<std::string> entries;
  };
  for (const JsonCase& example : {
           JsonCase{"env value",
                    {{"command", "npx"}, {"env", {{"GH_TOKEN", github}, {"DEBUG", "1"}}}},
                    {"env.GH_TOKEN"}},
           JsonCase{"bearer header",
                    {{"type", "http"},
                     {"url", "https://mcp.linear.app/mcp"},
                     {"headers", {{"Authorization", "Bearer " + linear}}}},
                    {"headers.Authorization"}},
           JsonCase{"basic header",
                    {{"type", "http"},
                     {"url", "https://x.example"},
                     {"headers", {{"Authorization", "Basic dXNlcjpwYXNz"}}}},
                    {"headers.Authorization"}},
           JsonCase{"references only",
                    {{"type", "http"},
                     {"url", "https://mcp.linear.app/mcp"},
                     {"headers", {{"Authorization", "Bearer ${LINEAR_API_KEY}"}, {"X-Api-Key", "${KEY}"}}},
                     {"env", {{"GH_TOKEN", "${GH_TOKEN}"}}}},
                    {}},
           JsonCase{
               "ordinary values", {{"command", "npx"}, {"env", {{"ROOT", "/srv"}, {"MODE", "fast"}}}}, {}},
           JsonCase{"a number beside a strong name",
                    {{"command", "npx"},
                     {"env", {{"MYSQL_ROOT_PASSWORD", "20240615"}, {"PIN_PASSWORD", "482913"}}}},
                    {"env.MYSQL_ROOT_PASSWORD", "env.PIN_PASSWORD"}},
           JsonCase{"names of something else",
                    {{"command", "npx"},
                     {"env", {{"AUTH_PROVIDER", "google-oauth2"}, {"AUTH_USER_MODEL", "accounts.User"}}}},
                    {}},
       }) {
    EXPECT_EQ(mcpcredentials::claudeEntryCredentials(example.entry), example.entries) << example.why;
    const std::string file = Json{{"mcpServers", {{"s", example.entry}}}}.dump();
    EXPECT_EQ(mcpcredentials::entryStoresCredential(MCPHost::claudeCode, file, "s"), !example.entries.empty())
        << example.why;
  }
}

// The server's own lines are read as Codex reads TOML (1.1): an environment or header table over several
// lines with a trailing comma is judged value by value, and one that cannot be read at all is never called
// safe.
TEST(MCPStoredCredentials, CodexTablesOverSeveralLinesAreReadAsCodexReadsThem) {
  struct Case {
    const char* why;
    std::string table;
    std::vector<std::string> entries;
  };
  for (const Case& example : {
           Case{"environment over several lines",
                "command = \"npx\"\nenv = {\n  DB_TOKEN = \"t0kV4lue9\",\n  MODE = \"fast\",\n}\n",
                {"env.DB_TOKEN"}},
           Case{
               "headers over several lines",
               "url = \"https://mcp.example.com\"\nhttp_headers = {\n  Authorization = \"Bearer hd8Kq2Lz\",\n"
               "  X-Region = \"eu\",\n}\n",
               {"http_headers.Authorization"}},
           Case{"settings as dotted keys",
                "command = \"npx\"\nenv.DB_TOKEN = \"t0kV4lue9\"\nenv.MODE = \"fast\"\n",
                {"env.DB_TOKEN"}},
           Case{"an environment that cannot be read",
                "command = \"npx\"\nenv = {\n  DB_TOKEN = \"x\n",
                {"env"}},
       }) {
    const std::vector<std::string> lines = codextext::splitLines("[mcp_servers.s]\n" + example.table);
    EXPECT_EQ(mcpcredentials::codexTableCredentials(mcpcredentials::codexEntryLines(lines, 0, "s")),
              example.entries)
        << example.why;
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

  // After its command, the option stays in view and only the password goes.
  mcpcredentials::ArgumentScan mysql("mysql");
  EXPECT_EQ(mysql.next("-pS3cret"), Kind::valueOfOption);
  EXPECT_EQ(mysql.shownPrefix(), 2u);
  mcpcredentials::ArgumentScan curl("curl -s");
  EXPECT_EQ(curl.next("--user=alice:pw"), Kind::valueOfOption);
  EXPECT_EQ(curl.shownPrefix(), std::string("--user=alice:").size());
  // Words written after the program in the command count as the first arguments.
  mcpcredentials::ArgumentScan login("docker login");
  EXPECT_EQ(login.next("-p"), Kind::plain);
  EXPECT_EQ(login.next("s3cret"), Kind::valueOfOption);
  EXPECT_EQ(login.shownPrefix(), 0u);
}

}  // namespace
}  // namespace lumarc
