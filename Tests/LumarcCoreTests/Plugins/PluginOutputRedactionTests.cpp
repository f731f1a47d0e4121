#include <gtest/gtest.h>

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
      {"HTTPS://user:secret@example.com", "HTTPS://user:secret@example.com"},  // rule 4 is case-sensitive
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
