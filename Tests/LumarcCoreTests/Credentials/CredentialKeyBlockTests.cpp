// Key and certificate blocks read by their frame, whatever their lines start with: a private key's block
// hidden whole from its BEGIN to its END, a certificate's block kept byte for byte, and a BEGIN with no END
// hiding only the lines that can be its body and making nothing after it public.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCore/Credentials/CredentialRedaction.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"

namespace lumarc {
namespace {

struct Row {
  const char* why;
  std::string printed;
  std::string kept;
};

// A key's base64 lines; the second starts with "+", as base64 lines may.
const std::string kKeyLines[] = {
    "b3BlbnNzaC1rZXktdjEAAAAACmFlczI1Ni1jdHIAAAAGYmNyeXB0AAAAGAAAABD3kQ",
    "+Lh2Zm9yZXN0LWdyZWVuLXJpdmVyLXN0b25lLTQ4MTctbW9vbi1sYW50ZXJuLTkwMw",
    "Wm9vLWtlZXBlci1wYXBlci1taWxsLTIyMDgtc2FsdC1tYXJzaC1vd2wtNTU2MS1mb2",
};

// The key's block with `mark` before each of its lines.
std::string keyBlock(const std::string& mark, const std::string& label = "OPENSSH PRIVATE KEY") {
  std::string block = mark + "-----BEGIN " + label + "-----\n";
  for (const std::string& line : kKeyLines) block += mark + line + "\n";
  return block + mark + "-----END " + label + "-----\n";
}

TEST(CredentialKeyBlocks, APrivateKeysBlockIsHiddenWholeWhateverItsLinesStartWith) {
  const Row rows[] = {
      {"alone", keyBlock("") + "done\n", "<redacted>\ndone\n"},
      {"indented by one space", keyBlock(" ") + "done\n", " <redacted>\ndone\n"},
      {"indented under a YAML name", "ssh_key: |\n" + keyBlock("  ") + "port: 22\n",
       "ssh_key: |\n  <redacted>\nport: 22\n"},
      {"a diff's added lines", keyBlock("+", "RSA PRIVATE KEY"), "+<redacted>\n"},
      {"a mail's quote", keyBlock("> ", "EC PRIVATE KEY"), "> <redacted>\n"},
      {"blank lines inside",
       "-----BEGIN PRIVATE KEY-----\n\n" + kKeyLines[0] + "\n\n" + kKeyLines[1] + "\n-----END PRIVATE KEY-----",
       "<redacted>"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(redactedCommandOutput(row.printed), row.kept) << row.why;
    const std::string page = MCPConfigurationManager::redactedCommand(row.printed);
    for (const std::string& line : kKeyLines) EXPECT_EQ(page.find(line), std::string::npos) << row.why;
  }
}

TEST(CredentialKeyBlocks, ABeginWithNoEndMakesNothingAfterItPublic) {
  const std::vector<std::string> tokens = {
      "//registry.npmjs.org/:_authToken=npm_Q7wLx2Rk9Vb4Tz1Yh6Jd3Pc5Fs0AeMn8Ku2G",
      "export GITLAB_TOKEN=glpat-Rq4vXz8LmB2nTk6WyP1c",
      "stripe: sk_live_9xQ2mLw7Rz4Kp1Vb8Tn3Yh6JdPc5Fs0A",
  };
  const std::string heads[] = {
      "$ grep -rl -- \"-----BEGIN CERTIFICATE-----\" /etc/ssl/private\n",
      "-----BEGIN CERTIFICATE-----\n",
      "-----BEGIN RSA PRIVATE KEY-----\n" + kKeyLines[0] + "\n",
      "+-----BEGIN OPENSSH PRIVATE KEY-----\n+" + kKeyLines[1] + "\n",
  };
  for (const std::string& head : heads) {
    std::string text = head;
    for (const std::string& token : tokens) text += token + "\n";
    const std::string kept = redactedCommandOutput(text);
    for (const std::string& secret : {std::string("npm_Q7wLx2Rk9Vb4Tz1Yh6Jd3Pc5Fs0AeMn8Ku2G"),
                                      std::string("glpat-Rq4vXz8LmB2nTk6WyP1c"),
                                      std::string("sk_live_9xQ2mLw7Rz4Kp1Vb8Tn3Yh6JdPc5Fs0A")})
      EXPECT_EQ(kept.find(secret), std::string::npos) << head << " … " << secret;
  }
}

TEST(CredentialKeyBlocks, ABeginWithNoEndHidesOnlyTheLinesThatCanBeItsBody) {
  const Row rows[] = {
      {"no body", "build step 1 ok\n-----BEGIN PRIVATE KEY-----\nbuild step 2 ok\nall 212 tests passed",
       "build step 1 ok\n<redacted>\nbuild step 2 ok\nall 212 tests passed"},
      {"a body cut off", "-----BEGIN OPENSSH PRIVATE KEY-----\n" + kKeyLines[0] + "\n" + kKeyLines[1] +
                             "\nbuild step 2 ok\n",
       "<redacted>\nbuild step 2 ok\n"},
      {"behind a diff's mark, an armour header and a blank line",
       "+-----BEGIN PGP PRIVATE KEY BLOCK-----\n+Version: 2.4\n+\n+" + kKeyLines[2] +
           "\n+build step 2 ok\n",
       "+<redacted>\n+build step 2 ok\n"},
      {"a grep that prints the marker in a README",
       "$ grep -rn BEGIN docs\ndocs/README.md:12:    -----BEGIN OPENSSH PRIVATE KEY-----\n"
       "docs/README.md:13:    (paste your key here)\ndocs/README.md:14:    -----BEGIN CERTIFICATE-----\n",
       "$ grep -rn BEGIN docs\ndocs/README.md:12:    <redacted>\n"
       "docs/README.md:13:    (paste your key here)\ndocs/README.md:14:    -----BEGIN CERTIFICATE-----\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(redactedCommandOutput(row.printed), row.kept) << row.why;
}

TEST(CredentialKeyBlocks, ACertificatesBlockIsKeptWhateverItsLinesStartWith) {
  const std::string lines[] = {
      "MIIBszCCAVmgAwIBAgIUQ2VydGlmaWNhdGVGb3JUZXN0czAKBggqhkjOPQQDAjAS",
      "+xEDAOBgNVBAMMB3Rlc3QtY2EwHhcNMjYwMTAxMDAwMDAwWhcNMzYwMTAxMDAw",
      "MDAwWjASMRAwDgYDVQQDDAd0ZXN0LWNhMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcD",
  };
  for (const std::string mark : {"", " ", "+", "> ", "    ", "2026-03-14T09:21:07.512Z "}) {
    std::string block = mark + "-----BEGIN CERTIFICATE-----\n";
    for (const std::string& line : lines) block += mark + line + "\n";
    block += mark + "-----END CERTIFICATE-----\n";
    EXPECT_EQ(redactedCommandOutput(block), block) << "'" << mark << "'";
  }
}

}  // namespace
}  // namespace lumarc
