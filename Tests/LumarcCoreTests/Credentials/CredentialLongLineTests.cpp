// One line never costs the rest of the output: a long line of a shape real output has is judged whole (its
// ordinary text byte for byte, a secret in it hidden), a run of base64 is one value, and a line that cannot
// be judged in time is withheld alone, its place marked, the lines around it kept byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "LumarcCore/Credentials/CredentialRedaction.hpp"
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"
#include "LumarcCoreTests/Credentials/LongLines.hpp"

namespace lumarc {
namespace {

using longlines::repeated;

constexpr const char* kFirst = "build step 1 ok\n";
constexpr const char* kLast = "\nbuild step 2 ok";

struct Row {
  const char* why;
  std::string printed;
  std::string kept;
};

TEST(CredentialLongLines, ALongLineOfARealShapeIsJudgedWholeAndCostsNothingAround) {
  const std::string logfmt = longlines::logfmtRecords(32 * 1024);
  const std::string pairs = longlines::quotedPairs(43 * 1024);
  const std::string script = longlines::quotedPairs(39 * 1024);
  const std::string query = longlines::queryLine(32 * 1024) + " 200; ";
  const std::string fields = longlines::colonFields(32 * 1024) + ":";
  const std::string users = repeated("user:pass@", 3200) + "db1:";
  const Row rows[] = {
      {"a service's logfmt records", logfmt, logfmt},
      {"quoted pairs", pairs, pairs},
      {"2,500 password options", repeated("--password=V ", 2500), repeated("--password=<redacted> ", 2500)},
      {"8,000 prompts before a command", repeated("$ ", 8000) + "mysql -u root -pQuartz-Field-77",
       repeated("$ ", 8000) + "mysql -u root -p<redacted>"},
      {"4,000 PowerShell prompts", repeated("PS C:\\> ", 4000) + "net user deploy Quartz-Field-77",
       repeated("PS C:\\> ", 4000) + "net user deploy <redacted>"},
      {"an unclosed shell quote", "bash -c '" + script + "GITHUB_TOKEN=ghp_aB3dE5fG7hI9jK1lM3nO5pQ7rS9tU1vW3xY5",
       "bash -c '" + script + "GITHUB_TOKEN=<redacted>"},
      {"3,000 commands after \";\"", repeated("export A=1; ", 3000) + "export DB_PASSWORD=Quartz-Field-77",
       repeated("export A=1; ", 3000) + "export DB_PASSWORD=<redacted>"},
      {"3,000 commands joined by \";\"", repeated("export A=1;", 3000), repeated("export A=1;", 3000)},
      // Every "&", ":" and "=" of these is a place where a command may start; the command at their end is
      // still found, and the line is not read again to its end from each of them.
      {"a query of many items, then a command", query + "mysql -u root -pQuartz-Field-77",
       query + "mysql -u root -p<redacted>"},
      {"many \":\" fields, then a command's path", fields + "/opt/bin/mysql -u root -pQuartz-Field-77",
       fields + "/opt/bin/mysql -u root -p<redacted>"},
      {"chained user:pass@, then a command's path", users + "/usr/bin/mysql -u root -pQuartz-Field-77",
       users + "/usr/bin/mysql -u root -p<redacted>"},
      {"a command's path after a drive", "C:\\Tools\\mysql.exe -u root -pQuartz-Field-77",
       "C:\\Tools\\mysql.exe -u root -p<redacted>"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(redactedCommandOutput(kFirst + row.printed + kLast), kFirst + row.kept + kLast) << row.why;
  }
}

TEST(CredentialLongLines, ARunOfBase64IsOneValue) {
  // Random base64 of 100 KB: hidden whole, never cut where its "/" fall.
  const std::string run = longlines::base64Run(100 * 1024);
  ASSERT_NE(run.find('/'), std::string::npos);
  EXPECT_EQ(redactedCommandOutput(std::string(kFirst) + run + kLast),
            std::string(kFirst) + "<redacted>" + kLast);
  // Base64 of ordinary text is kept whole.
  const std::string text =
      "UmVsZWFzZSBub3Rlcz8gRml4ZWQgdGhlIGNhY2hlID4+PiBhbmQgfn5+IHRoZSBxdWV1ZTsgc2VlIHRoZSBkb2NzLiBSZWxlYXNlIG5v"
      "dGVzPyBGaXhlZCB0aGUgY2FjaGUgPj4+IGFuZCB+fn4gdGhlIHF1ZXVlOyBzZWUgdGhlIGRvY3MuIFJlbGVhc2Ugbm90ZXM/IEZpeGVk"
      "IHRoZSBjYWNoZSA+Pj4gYW5kIH5+fiB0aGUgcXVldWU7IHNlZSB0aGUgZG9jcy4g";
  EXPECT_EQ(redactedCommandOutput(text), text);
}

// Lines of many short fields, from 8 KB to 128 KB, between two ordinary lines: whatever becomes of such a
// line (judged, or withheld alone when its reading runs past its time), the lines around it stay byte for
// byte and nothing of it is shown changed in part.
TEST(CredentialLongLines, ALineOfManyFieldsNeverCostsTheLinesAroundIt) {
  for (const std::size_t kilobytes : {8, 128}) {
    const std::size_t bytes = kilobytes * 1024;
    for (const std::string& line :
         {longlines::queryLine(bytes), longlines::colonFields(bytes),
          repeated("export A=1;", static_cast<int>(bytes / 11)), repeated("user:pass@", static_cast<int>(bytes / 10))}) {
      const std::string kept = redactedCommandOutput(kFirst + line + kLast);
      EXPECT_TRUE(kept.starts_with(kFirst)) << kilobytes << " KB: " << line.substr(0, 40);
      EXPECT_TRUE(kept.ends_with(kLast)) << kilobytes << " KB: " << line.substr(0, 40);
      const std::string middle = kept.substr(std::string_view(kFirst).size(),
                                             kept.size() - std::string_view(kFirst).size() - std::string_view(kLast).size());
      if (line.find("pass@") == std::string::npos) {
        EXPECT_TRUE(middle == line || middle == kUnredactableOutput) << kilobytes << " KB: " << line.substr(0, 40);
      }
    }
  }
}

TEST(CredentialLongLines, ALineThatCannotBeJudgedInTimeIsWithheldAlone) {
  // Eight megabytes on one line: more than any reading finishes within a line's time, on any machine.
  const std::string huge = longlines::quotedPairs(8 * 1024 * 1024);
  const std::string printed = std::string(kFirst) + huge + "\nexport GH_TOKEN=ghp_aB3dE5fG7hI9jK1lM3nO5pQ7rS9tU1vW3xY5" + kLast;
  EXPECT_EQ(redactedCommandOutput(printed), std::string(kFirst) + std::string(kUnredactableOutput) +
                                                "\nexport GH_TOKEN=<redacted>" + kLast);
  EXPECT_EQ(credentials::redacted(printed, "<H>"),
            std::string(kFirst) + "<H>\nexport GH_TOKEN=<H>" + kLast);
  const credentials::Findings findings = credentials::find(printed);
  EXPECT_TRUE(findings.withheldLine);
  EXPECT_TRUE(findings.credential);
  EXPECT_FALSE(findings.matcherGaveUp);
}

}  // namespace
}  // namespace lumarc
