// Not a test: writes what the credential judgement makes of a fixed body of text (the mixed output of the
// benchmarks as one whole text, the held-out sets' lines and the tables' lines, alone and behind every
// place a command stands after), so that two builds can be compared byte for byte. Disabled; run it with
//   LUMARC_REDACTION_DUMP=/tmp/out.txt LumarcCoreTests --gtest_also_run_disabled_tests
//     --gtest_filter='*CredentialOutputDump*'

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "LumarcCore/Credentials/CredentialRedaction.hpp"
#include "LumarcCoreTests/Credentials/CommandPlaces.hpp"
#include "LumarcCoreTests/Credentials/CredentialTableRows.hpp"
#include "LumarcCoreTests/Credentials/MixedOutput.hpp"

namespace lumarc {
namespace {

std::string shown(const std::string& text) {
  return credentials::redacted(text, "<H>").value_or("<WITHHELD>");
}

TEST(CredentialOutputDump, DISABLED_WritesTheJudgementsOutput) {
  const char* path = std::getenv("LUMARC_REDACTION_DUMP");
  if (path == nullptr) GTEST_SKIP() << "LUMARC_REDACTION_DUMP names no file";
  std::ofstream out(path, std::ios::binary);
  out << "== mixed output, one whole text\n" << shown(mixedoutput::mixedOutput(std::size_t{1} << 20).text) << "\n";
  std::vector<std::string> lines;
  for (const char* name : {"held-out.tsv", "held-out-2.tsv", "held-out-3.tsv", "held-out-4.tsv", "held-out-5.tsv"}) {
    for (const std::vector<std::string>& row : credentialrows::heldOutRows(name)) {
      if (row.at(0) == "secret" || row.at(0) == "plain") lines.push_back(row.at(2));
    }
  }
  for (const credentialrows::SecretLine& line : credentialrows::secretLines()) lines.push_back(line.printed);
  for (const credentialrows::OrdinaryLine& line : credentialrows::ordinaryLines()) lines.push_back(line.second);
  for (const std::string& line : lines) {
    out << "== " << line << "\n" << shown(line) << "\n";
    for (const testplaces::Place& place : testplaces::commandPlaces())
      out << "-- " << place.name << "\n" << shown(place.around(line)) << "\n";
  }
}

}  // namespace
}  // namespace lumarc
