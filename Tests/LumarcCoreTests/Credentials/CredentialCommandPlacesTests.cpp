// A line's verdict does not change behind what real output puts before a command: every row of the
// judgement's tables, and every row of the held-out files that is judged right alone, is judged the same
// behind a trace mark, a prompt, a time stamp, a diff mark, a list mark, and after the programs and operators
// that start another command.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Credentials/CredentialRedaction.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"
#include "LumarcCoreTests/Credentials/CommandPlaces.hpp"
#include "LumarcCoreTests/Credentials/CredentialTableRows.hpp"

namespace lumarc {
namespace {

using testplaces::commandPlaces;
using testplaces::Place;

// Whether `secret` is out of sight on every path that shows the text.
bool hiddenEverywhere(const std::string& text, const std::string& secret) {
  return redactedCommandOutput(text).find(secret) == std::string::npos &&
         MCPConfigurationManager::redactedCommand(text).find(secret) == std::string::npos &&
         credentials::redacted(text, "<已隐藏>").value_or("").find(secret) == std::string::npos;
}

bool keptEverywhere(const std::string& text) {
  return redactedCommandOutput(text) == text && MCPConfigurationManager::redactedCommand(text) == text &&
         credentials::redacted(text, "<已隐藏>") == text;
}

// Rows that read as something else behind a place: a header given to a shell in quotes, whose closing quote
// the whole line's reading takes into the header's value, and ssh-keygen's picture of a key, whose lines a
// diff mark joins to their border; and a value of several words after `env`'s assignments, whose later words
// are the command env runs ("env A=1 TOKEN=x node" runs node), not the value; and a prompt's line "Password
// for …:" (a held-out row, named by its text) behind a diff's "-", which reads as the option "-Password"
// given the value "for".
bool readsAsSomethingElse(const Place& place, std::string_view tool) {
  return (place.name == "a diff's removed line" && tool.starts_with("Password for ")) ||
         (place.name == "bash -c" && tool == "a server's summary") ||
         (place.name == "env" && tool == "printenv, a passphrase of several words") ||
         (place.name.starts_with("a diff's") && tool == "ssh-keygen") ||
         (place.name == "a diff's removed line" && tool == std::string_view("a key nobody listed, in prose"));
}

// A secret of several lines may be hidden in more than one piece behind a place; none of its lines stays.
bool hiddenLineByLine(const std::string& shown, const credentialrows::SecretLine& line) {
  std::size_t start = 0;
  while (start <= line.printed.size()) {
    const std::size_t end = std::min(line.printed.find('\n', start), line.printed.size());
    const std::string piece = line.printed.substr(start, end - start);
    if (line.kept.find(piece) == std::string::npos && shown.find(piece) != std::string::npos) return false;
    start = end + 1;
  }
  return true;
}

TEST(CredentialCommandPlaces, TableRowsAreJudgedTheSameBehindEveryMark) {
  for (const Place& place : commandPlaces()) {
    for (const credentialrows::SecretLine& line : credentialrows::secretLines()) {
      if (readsAsSomethingElse(place, line.tool)) continue;
      const std::string placed = place.around(line.printed);
      if (line.printed.find('\n') != std::string::npos) {
        EXPECT_TRUE(hiddenLineByLine(redactedCommandOutput(placed), line)) << place.name << ": " << line.tool;
      } else {
        EXPECT_EQ(redactedCommandOutput(placed), place.around(line.kept)) << place.name << ": " << line.tool;
      }
      EXPECT_NE(MCPConfigurationManager::redactedCommand(placed), placed) << place.name << ": " << line.tool;
    }
    for (const auto& [tool, printed] : credentialrows::ordinaryLines()) {
      if (readsAsSomethingElse(place, tool)) continue;
      EXPECT_TRUE(keptEverywhere(place.around(printed))) << place.name << ": " << tool;
    }
  }
}

TEST(CredentialCommandPlaces, HeldOutRowsJudgedRightAloneAreJudgedTheSameBehindEveryMark) {
  for (const char* file :
       {"held-out.tsv", "held-out-2.tsv", "held-out-3.tsv", "held-out-4.tsv", "held-out-5.tsv"}) {
    for (const std::vector<std::string>& row : credentialrows::heldOutRows(file)) {
      if (row.at(0) == "secret" && hiddenEverywhere(row.at(2), row.at(3))) {
        for (const Place& place : commandPlaces()) {
          // Lines of several rows given to a shell in quotes end in the closing quote: no list of codes, no
          // file's block.
          if (place.name == "bash -c" && row.at(2).find('\n') != std::string::npos) continue;
          EXPECT_TRUE(hiddenEverywhere(place.around(row.at(2)), row.at(3)))
              << file << ", " << place.name << ": " << row.at(2);
        }
      } else if (row.at(0) == "plain" && keptEverywhere(row.at(2))) {
        for (const Place& place : commandPlaces()) {
          if (readsAsSomethingElse(place, row.at(2))) continue;
          if (place.name == "bash -c" && row.at(2).find('\n') != std::string::npos) continue;
          EXPECT_TRUE(keptEverywhere(place.around(row.at(2))))
              << file << ", " << place.name << ": " << row.at(2);
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumarc
