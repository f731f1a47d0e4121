#include <gtest/gtest.h>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"

namespace lumarc {
namespace {

TEST(PluginOutputRedaction, CredentialsAreReplacedAndTheirNamesKept) {
  const struct {
    const char* input;
    const char* redacted;
  } cases[] = {
      // The header takes the rest of its line, so the bearer rule finds nothing left.
      {"Authorization: Bearer abc.def\nnext", "Authorization: <redacted>\nnext"},
      {"proxy-authorization=Basic Zm9v", "proxy-authorization: <redacted>"},
      {"sent bearer eyJhbGciOi.x-y_z~ ok", "sent bearer <redacted> ok"},
      {"GET /p?token=abc&page=2&API_KEY=k1 x", "GET /p?token=<redacted>&page=2&API_KEY=<redacted> x"},
      {"https://user:p%40ss@example.com/repo", "https://<redacted>@example.com/repo"},
      {"HTTPS://user:secret@example.com", "HTTPS://<redacted>@example.com"},
      {"ssh://git@example.com/repo and https://example.com/a@b", "ssh://<redacted>@example.com/repo and https://example.com/a@b"},
      {"export GITHUB_TOKEN=ghp_123 next", "export GITHUB_TOKEN=<redacted> next"},
      {"API_KEY='sk-1 2' DB_PASSWORD = \"p w\" MY_SECRET=x",
       "API_KEY=<redacted> DB_PASSWORD = <redacted> MY_SECRET=<redacted>"},
      {R"({"api_key": "sk-1", "apiKey":"sk-2", "client_secret" : "s\"3", "name": "keep"})",
       R"({"api_key": "<redacted>", "apiKey":"<redacted>", "client_secret" : "<redacted>", "name": "keep"})"},
      {R"({"access_token": 12})", R"({"access_token": 12})"},  // only string values are credentials
      {"plugin installed: tool@m", "plugin installed: tool@m"},
  };
  for (const auto& c : cases) EXPECT_EQ(redactedCommandOutput(c.input), c.redacted) << c.input;
}

// Secrets as programs really print them. The same rules decide what an MCP command preview hides, so every
// planted line also hides the command that carries it.
TEST(PluginOutputRedaction, PlantedSecretFormatsNeverReachTheJournal) {
  const std::string pem =
      "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmU\n-----END OPENSSH PRIVATE KEY-----";
  const struct {
    std::string planted;
    std::string kept;
  } cases[] = {
      {"Authorization: Bearer sk-live-01", "Authorization: <redacted>"},
      {"> x-api-key: sk-live-02", "> x-api-key: <redacted>"},
      {R"(curl -H "X-Api-Key: sk-live-03" https://api.example.com)",
       R"(curl -H "X-Api-Key: <redacted>" https://api.example.com)"},
      {"api_key: sk-live-04", "api_key: <redacted>"},
      {"  password: hunter2-05", "  password: <redacted>"},
      {"run --token tok-06 --verbose", "run --token <redacted> --verbose"},
      {"run --token=tok-07", "run --token=<redacted>"},
      {"--api-key sk-live-08", "--api-key <redacted>"},
      {"--password=pw-09 --secret 's 10'", "--password=<redacted> --secret <redacted>"},
      {"cloned with ghp_0123456789abcdefghijABCDEFGHIJ012345 ok", "cloned with <redacted> ok"},
      {"github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuvwxyz0123", "<redacted>"},
      {"key:\n" + pem + "\ndone", "key:\n<redacted>\ndone"},
      {"-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA cut here", "<redacted>"},
      {"using AKIAIOSFODNN7EXAMPLE now", "using <redacted> now"},
      {"aws_secret_access_key: wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
       "aws_secret_access_key: <redacted>"},
      {"aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
       "aws_secret_access_key = <redacted>"},
      {"Cookie: session=abc; theme=dark", "Cookie: <redacted>"},
      {"< Set-Cookie: sid=xyz; Path=/; HttpOnly", "< Set-Cookie: <redacted>"},
      {"export GITHUB_TOKEN=ghp_short", "export GITHUB_TOKEN=<redacted>"},
      {"OPENAI_API_KEY=sk-1 ANTHROPIC_KEY=sk-2", "OPENAI_API_KEY=<redacted> ANTHROPIC_KEY=<redacted>"},
      {R"({"password": "p-11"})", R"({"password": "<redacted>"})"},
      // Provider keys with no name beside them.
      {"using sk-ant-api03-Zx9Yw8Vu7Ts6Rq5Po4Nm3Lk2 now", "using <redacted> now"},
      {"key sk-proj-Ab12Cd34Ef56Gh78Ij90Kl12 set", "key <redacted> set"},
      {"sk-0123456789abcdefghijABCDEFGHIJ0123456789xyz", "<redacted>"},
      {"slack xoxb-123456789012-abcdefghijkl ok", "slack <redacted> ok"},
      {"xoxp-1234-5678-abcdefabcdef", "<redacted>"},
      {"glpat-Ab1Cd2Ef3Gh4Ij5Kl6Mn7o", "<redacted>"},
      {"//registry.npmjs.org/:_authToken npm_abcdefghijklmnopqrstuvwxyz0123456789",
       "//registry.npmjs.org/:_authToken <redacted>"},
      {"maps AIzaSyA1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q", "maps <redacted>"},
      {"stripe sk_live_4eC39HqLyjWDarjtT1zdp7dc", "stripe <redacted>"},
      {"id eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U end",
       "id <redacted> end"},
      // A coloured name is still a name.
      {"\x1b[32mapi_key\x1b[0m: sk-live-15", "api_key: <redacted>"},
      {"\x1b[1;33mPASSWORD\x1b[0m=hunter2", "PASSWORD=<redacted>"},
      // Every kind of private key block.
      {"-----BEGIN PGP PRIVATE KEY BLOCK-----\nlQOYBF0\n-----END PGP PRIVATE KEY BLOCK-----\nafter",
       "<redacted>\nafter"},
      {"-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIFHDBO\n-----END ENCRYPTED PRIVATE KEY-----", "<redacted>"},
      {"curl -u alice:s3cret https://api.example.com", "curl -u alice:<redacted> https://api.example.com"},
      {"curl --user 'bob:pw 16' -s", "curl --user 'bob:<redacted>' -s"},
      {"db pwd=pw-17 user=x", "db pwd=<redacted> user=x"},
      {"pass: pw-18", "pass: <redacted>"},
      {"credential: cred-19", "credential: <redacted>"},
      {R"({"key": "k-20", "name": "keep"})", R"({"key": "<redacted>", "name": "keep"})"},
      {"<password>pw-21</password> <user>keep</user>", "<password><redacted></password> <user>keep</user>"},
      {R"(<apiKey type="x">k-22</apiKey>)", R"(<apiKey type="x"><redacted></apiKey>)"},
      {"'password' => 'pw-23', 'user' => 'keep'", "'password' => <redacted>, 'user' => 'keep'"},
      {"'api_key': 'k-24'", "'api_key': <redacted>"},
      {"secret s3cr3t-value25", "secret <redacted>"},
      {"ANTHROPIC_AUTH_TOKEN tok-abc-26", "ANTHROPIC_AUTH_TOKEN <redacted>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redactedCommandOutput(c.planted), c.kept) << c.planted;
    EXPECT_EQ(MCPConfigurationManager::redactedCommand(c.planted), "<已隐藏>") << c.planted;
  }

  // Ordinary output that only looks near a secret stays as it is.
  for (const std::string ordinary :
       {"Tokens used: 12", "keyboard layout: us", "installed plugin docs@market", "--token-count", "key:",
        "password:", "see https://example.com/path?contact=a@b.example", "GITHUB_TOKEN is not set",
        "the token expired", "tests passed: 12", "bypass=on", "skills: sk-short", "curl -k https://example.com"}) {
    EXPECT_EQ(redactedCommandOutput(ordinary), ordinary);
    EXPECT_EQ(MCPConfigurationManager::redactedCommand(ordinary), ordinary);
  }
  // Colours go from what is kept; the text they coloured stays.
  EXPECT_EQ(redactedCommandOutput("\x1b[32mok\x1b[0m \x1b]0;title\x07" "done"), "ok done");
}

TEST(PluginOutputRedaction, OutputIsCutToCharactersBeforeItIsRedacted) {
  const std::string chinese = "插件";  // two characters, six bytes
  std::string output;
  for (std::size_t index = 0; index < kSanitizedOutputCharacters / 2 + 100; ++index) output += chinese;
  const std::string kept = sanitizedCommandOutput(output);
  EXPECT_EQ(kept.size(), kSanitizedOutputCharacters * 3);

  // A credential that straddles the cut is cut first and then redacted as far as it is left.
  const std::string prefix(kSanitizedOutputCharacters - 12, 'x');
  EXPECT_EQ(sanitizedCommandOutput(prefix + " TOKEN=abcdefgh"), prefix + " TOKEN=<redacted>");
  EXPECT_EQ(sanitizedCommandOutput(std::string("bad \xff Bearer t")), "bad \xEF\xBF\xBD Bearer <redacted>");
}

}  // namespace
}  // namespace lumarc
