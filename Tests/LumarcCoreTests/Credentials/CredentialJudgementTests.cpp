// The credential judgement both ways, on lines as common tools print them (git, printenv, ssh-keygen,
// openssl, npm, aws, kubectl, curl -v, node, Python, PostgreSQL and MySQL, Redis, GitHub Actions, docker),
// with generated random values standing where a real secret would: every secret is hidden on every path (the
// plugin journal, the MCP page, the review's text), every ordinary line stays byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPStoredCredentials.hpp"
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"
#include "LumarcCore/Credentials/CredentialRedaction.hpp"
#include "LumarcCoreTests/Credentials/CredentialTableRows.hpp"

namespace lumarc {
namespace {

using credentialrows::ordinaryLines;
using credentialrows::secretLines;
using credentialrows::SecretLine;

TEST(CredentialJudgement, SecretsAsToolsPrintThemAreHiddenOnEveryPath) {
  for (const SecretLine& line : secretLines()) {
    EXPECT_EQ(redactedCommandOutput(line.printed), line.kept) << line.tool;
    EXPECT_EQ(credentials::redacted(line.printed, "<redacted>"), line.kept) << line.tool;
    EXPECT_NE(MCPConfigurationManager::redactedCommand(line.printed), line.printed) << line.tool;
  }
}

TEST(CredentialJudgement, OrdinaryOutputOfTheSameToolsIsKeptByteForByte) {
  for (const auto& [tool, printed] : ordinaryLines()) {
    EXPECT_EQ(redactedCommandOutput(printed), printed) << tool;
    EXPECT_EQ(MCPConfigurationManager::redactedCommand(printed), printed) << tool;
    EXPECT_FALSE(credentials::find(printed).credential) << tool;
  }
}

struct ArgumentList {
  const char* why;
  std::string command;
  std::vector<std::string> arguments;
};

// What the review's argument lists and the plain-text note are judged by, both ways.
TEST(CredentialJudgement, ArgumentListsBothWays) {
  const ArgumentList secret[] = {
      {"a key nobody listed after --api-key",
       "npx",
       {"-y", "@acme/mcp", "--api-key", "sk-0ac4574de0d4d07cde83cadae31f5dde"}},
      {"a passphrase after --password", "npx", {"server", "--password", "correct horse battery"}},
      {"a compound option", "uvx", {"mcp-db", "--db-password", "IcX2OT9n4bzNo6"}},
      {"joined to its option", "node", {"index.js", "--token=hTvlnGSKyiDUGpiTYcFM4PVwU35fi0"}},
      {"docker -e", "docker", {"run", "-i", "--rm", "-e", "API_KEY=H345X2ei3dSVoBFdfeb2Hm9CKJPPjkZF", "img"}},
      {"a webhook address",
       "npx",
       {"mcp-remote", "https://hooks.example.com/webhook/DVdPsRugiKDPQFTuMy5GWW41"}},
      {"a number after --secret", "python", {"server.py", "--secret", "44120987"}},
      {"a bare generated run", "npx", {"srv", "zk_pX0n4X02FlYnXKQ2sf9O6s5CmANYusJfo5P6M3mE"}},
      {"--password= after mysql", "mysql", {"-u", "root", "--password=wxJaO6X6WM"}},
      {"a header with apikey", "npx", {"srv", "--header", "apikey: ZXOneFFLM7FKqh3cDauo4sai"}},
      {"a connection string", "psql", {"postgresql://app:NK40uwPVsV4u@db/app"}},
      {"--client-secret", "npx", {"srv", "--client-secret", "RzY5XnmbRLifI7k7Ay9b"}},
      {"--passwd", "uvx", {"tool", "--passwd", "hunter2"}},
      {"--auth-token", "npx", {"srv", "--auth-token", "Y6oTANWK9wGU35UVgJgP4vtfhTUJqIabBxVZs0hN"}},
      {"nmcli's password keyword", "nmcli", {"device", "wifi", "connect", "HomeNet", "password", "lemon drizzle cake"}},
      {"gh secret set --body", "gh", {"secret", "set", "API_KEY", "--body", "Zq8-Lm3-Xp7"}},
      {"vercel -t", "vercel", {"deploy", "-t", "Hq2xL9vKp3"}},
      {"a program after sudo", "sudo", {"mysql", "-u", "root", "-pKestrel9"}},
      {"a program in a container", "docker", {"exec", "-i", "-e", "TERM=dumb", "db", "mysql", "-uroot", "-pRootPw9"}},
      {"HTTPie, a key as a query item", "http", {"GET", "api.acme.io/items", "api_key==Jq2nV7xL"}},
      {"smbclient -U user%password", "smbclient", {"//fs01/public", "-U", "ana%Orchid77"}},
      {"rabbitmqctl add_user", "rabbitmqctl", {"add_user", "reporter", "Gx7pLm2q!"}},
      {"mc alias set", "mc", {"alias", "set", "store", "https://minio.acme.io", "minioadmin", "Qe8vT3nZ1kLp"}},
      {"htpasswd -b", "htpasswd", {"-b", "-c", "/etc/nginx/.htpasswd", "ana", "Pelican55"}},
      {"aws ssm, a SecureString",
       "aws",
       {"ssm", "put-parameter", "--name", "/app/db", "--type", "SecureString", "--value", "Tundra!4471"}},
      {"a Go DSN", "npx", {"go-mysql-mcp", "--dsn", "app:Vq3zK8pw@tcp(db.internal:3306)/orders"}},
      {"a Spring property as an option", "java", {"-jar", "app.jar", "--spring.datasource.password=Lantern42"}},
      {"openssl -k", "openssl", {"enc", "-d", "-aes-256-cbc", "-k", "copper kettle", "-in", "a.enc"}},
  };
  for (const ArgumentList& list : secret) {
    EXPECT_TRUE(mcpcredentials::storesCredential(list.command, list.arguments)) << list.why;
    const Json entry = {{"command", list.command}, {"args", list.arguments}};
    EXPECT_EQ(mcpcredentials::claudeEntryCredentials(entry), std::vector<std::string>{"args"}) << list.why;
  }
  const ArgumentList ordinary[] = {
      {"a folder", "npx", {"-y", "@modelcontextprotocol/server-filesystem", "/home/me/projects"}},
      {"a container name before a port",
       "docker",
       {"run", "-i", "--rm", "--name", "mcp-token-proxy", "-p", "8080:80", "ghcr.io/acme/mcp:latest"}},
      {"a token file", "npx", {"srv", "--token-file", "/run/secrets/token"}},
      {"a password file", "npx", {"srv", "--password-file", "~/.config/srv/pass.txt"}},
      {"a repository", "uvx", {"mcp-server-git", "--repository", "/srv/repos/app"}},
      {"a reference", "npx", {"srv", "--api-key", "${API_KEY}"}},
      {"a count of tokens", "npx", {"srv", "--max-tokens", "4096"}},
      {"a commit", "node", {"dist/index.js", "--sha", "3f9c2a7e1b5d8c0e4a6f2b9d7c1e3a5b8f0d2c4e"}},
      {"a UUID", "npx", {"srv", "--id", "6f1c3b2a-9d4e-4c8b-a1f2-3e4d5c6b7a8f"}},
      {"an auth method", "npx", {"srv", "--auth", "oauth"}},
      {"the name of a secret", "python", {"-m", "server", "--secret-name", "prod/db-creds"}},
      {"a reference without braces", "npx", {"srv", "--token", "$GITHUB_TOKEN"}},
      {"another option after a flag", "npx", {"srv", "--no-password", "--verbose"}},
      {"a key size and a keyring", "npx", {"srv", "--key-size", "2048", "--keyring", "login"}},
      {"a container named after a client before a port",
       "docker",
       {"run", "--name", "mongosh", "-p", "8081:8081", "mongo-express"}},
      {"htpasswd asking", "htpasswd", {"-c", "/etc/nginx/.htpasswd", "ana"}},
      {"HTTPie, query items", "http", {"GET", "api.acme.io/items", "page==2", "sort==name"}},
      {"a plain parameter", "aws", {"ssm", "put-parameter", "--name", "/app/region", "--type", "String", "--value", "eu-west-1"}},
      {"a Spring property that is no secret", "java", {"-jar", "app.jar", "--spring.datasource.url=jdbc:postgresql://db/app"}},
  };
  for (const ArgumentList& list : ordinary) {
    EXPECT_FALSE(mcpcredentials::storesCredential(list.command, list.arguments)) << list.why;
    mcpcredentials::ArgumentScan scan(list.command);
    for (const std::string& argument : list.arguments)
      EXPECT_EQ(scan.next(argument), mcpcredentials::ArgumentKind::plain) << list.why << ": " << argument;
  }
}

// The "凭据只保留引用" badge: an environment or header setting keeps a credential by the same judgement.
TEST(CredentialJudgement, EnvironmentAndHeaderSettingsBothWays) {
  struct Setting {
    const char* table;
    const char* name;
    std::string value;
    bool credential;
  };
  const Setting settings[] = {
      {"env", "DEEPSEEK_API_KEY", "sk-9fe9824db6b1bb4b7c3a68d051111171", true},
      {"env", "PGPASSWORD", "44120987", true},
      {"env", "REDIS_PASS", "17kN6X7ETpfn081KvY7b", true},
      {"headers", "apikey", "feAseDY3ugGMe8OhvbIalQ2hqDRjRb", true},
      {"env", "SLACK_WEBHOOK", "https://hooks.example.com/hook/YbYiDMjJy3BtWd7RUXO11SkQ", true},
      {"env", "APP_KEY", "base64:gMKZz9LzIIB04IT71i6nKntRFXAG8PDxiiQAQVNNtvS=", true},
      {"env", "BACKUP_PASSPHRASE", "correct horse battery staple", true},
      {"env", "LOG_LEVEL", "debug", false},
      {"env", "TOKEN_LIMIT", "8000", false},
      {"env", "GITHUB_TOKEN", "${{ secrets.GITHUB_TOKEN }}", false},
      {"env", "DB_PASSWORD", "$DB_PASSWORD", false},
      {"env", "PASSWORD_FILE", "/run/secrets/db", false},
      {"headers", "X-Request-Id", "6f1c3b2a-9d4e-4c8b-a1f2-3e4d5c6b7a8f", false},
      {"env", "GIT_CREDENTIAL_HELPER", "osxkeychain", false},
  };
  for (const Setting& setting : settings) {
    EXPECT_EQ(credentials::isCredentialSetting(setting.name, setting.value), setting.credential)
        << setting.name;
    const Json entry = {{"command", "npx"}, {setting.table, {{setting.name, setting.value}}}};
    EXPECT_EQ(mcpcredentials::claudeEntryStoresCredential(entry), setting.credential) << setting.name;
  }
}

}  // namespace
}  // namespace lumarc
