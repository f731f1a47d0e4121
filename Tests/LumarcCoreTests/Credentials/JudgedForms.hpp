#pragma once

// Expectations shared by the tests of the credential judgement's forms: a line judged the same on every path
// that shows text (plugin journal, MCP page, review), an argument list judged by the review and both hosts'
// plain-text note, and a setting judged by the "凭据只保留引用" badge of both hosts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LumarcCore/Credentials/CredentialRedaction.hpp"
#include "LumarcCore/Credentials/CredentialText.hpp"
#include "LumarcCore/Credentials/CredentialValues.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPStoredCredentials.hpp"
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"
#include "LumarcCoreTests/Credentials/CommandPlaces.hpp"

namespace lumarc::judgedforms {

struct Shown {
  const char* form;
  std::string printed;
  std::string kept;  // what the plugin journal keeps; the same as printed for an ordinary line
};

inline void expectJudged(const std::vector<Shown>& lines) {
  for (const Shown& line : lines) {
    EXPECT_EQ(redactedCommandOutput(line.printed), line.kept) << line.form;
    const std::string review = line.kept;
    EXPECT_EQ(credentials::redacted(line.printed, "<redacted>"), review) << line.form;
    if (line.kept == line.printed) {
      EXPECT_EQ(MCPConfigurationManager::redactedCommand(line.printed), line.printed) << line.form;
    } else {
      EXPECT_NE(MCPConfigurationManager::redactedCommand(line.printed), line.printed) << line.form;
    }
  }
}

// The same lines behind everything real output puts before a command (CommandPlaces.hpp): an ordinary line
// stays byte for byte, and a line with a secret gets the verdict it gets alone, the mark kept before it. A
// text of several lines given to a shell in quotes ends in the shell's closing quote, so it is left out there;
// a line holding that quote itself says nothing clear about where the shell's text ends, so there only no
// piece that a secret changed alone may be shown whole.
inline void expectJudgedBehindEveryMark(const std::vector<Shown>& lines) {
  for (const testplaces::Place& place : testplaces::commandPlaces()) {
    for (const Shown& line : lines) {
      const bool severalLines = line.printed.find('\n') != std::string::npos;
      if (place.name == "bash -c" && severalLines) continue;
      // After env's assignments the next word is the program env runs ("env A=1 KEY=ssh-ed25519 AAAA…").
      if (place.name == "env" &&
          credentials::wordsOf(line.printed).front().find('=') != std::string_view::npos)
        continue;
      // A diff's "-" before a credential's name reads as that option ("-Token usage", "-Password for …").
      if (place.name == "a diff's removed line" &&
          credentials::nameStrength(credentials::wordsOf(line.printed).front()) !=
              credentials::NameStrength::none)
        continue;
      const std::string placed = place.around(line.printed);
      const std::string journal = redactedCommandOutput(placed);
      const std::string review = credentials::redacted(placed, "<redacted>").value_or("");
      if (line.kept == line.printed) {
        EXPECT_EQ(journal, placed) << place.name << ": " << line.form;
        EXPECT_EQ(review, placed) << place.name << ": " << line.form;
        continue;
      }
      if (place.after.empty() || line.printed.find(place.after) == std::string::npos) {
        EXPECT_EQ(journal, place.around(line.kept)) << place.name << ": " << line.form;
        EXPECT_EQ(review, place.around(line.kept)) << place.name << ": " << line.form;
        continue;
      }
      std::size_t start = 0;
      while (start <= line.printed.size()) {
        const std::size_t end = std::min(line.printed.find('\n', start), line.printed.size());
        const std::string piece = line.printed.substr(start, end - start);
        if (line.kept.find(piece) == std::string::npos) {
          EXPECT_EQ(journal.find(piece), std::string::npos) << place.name << ": " << line.form;
          EXPECT_EQ(review.find(piece), std::string::npos) << place.name << ": " << line.form;
        }
        start = end + 1;
      }
    }
  }
}

// Each line of `text` behind `mark`, as a diff, a quote, a trace or a log gives every line of what it shows.
inline std::string withEveryLineMarked(const std::string& text, const std::string& mark) {
  std::string marked = mark;
  for (const char c : text) {
    marked += c;
    if (c == '\n') marked += mark;
  }
  return marked;
}

// The same texts with each of their lines behind one mark: each line gets the verdict it gets alone, its
// mark kept before it. A diff's glued "+" marks every line of an added file, a blank alone indents it.
inline void expectJudgedWithEveryLineMarked(const std::vector<Shown>& lines) {
  for (const std::string mark : {"+ ", "++ ", "> ", "> > ", "+", " ", "2026-03-14T09:21:07.512Z INFO ",
                                 "[12:00:01] ", "Mar 14 09:21:07 web-3 broker[812]: "}) {
    for (const Shown& line : lines) {
      const std::string placed = withEveryLineMarked(line.printed, mark);
      const std::string kept = withEveryLineMarked(line.kept, mark);
      EXPECT_EQ(redactedCommandOutput(placed), kept) << "[" << mark << "] " << line.form;
      EXPECT_EQ(credentials::redacted(placed, "<redacted>"), kept) << "[" << mark << "] " << line.form;
    }
  }
}

struct Arguments {
  const char* form;
  std::string command;
  std::vector<std::string> arguments;
  bool secret;
};

// The plan review's argument list and the plain-text note of both hosts.
inline void expectArguments(const std::vector<Arguments>& lists) {
  for (const Arguments& list : lists) {
    EXPECT_EQ(mcpcredentials::storesCredential(list.command, list.arguments), list.secret) << list.form;
    const Json entry = {{"command", list.command}, {"args", list.arguments}};
    EXPECT_EQ(mcpcredentials::claudeEntryStoresCredential(entry), list.secret) << list.form;
    std::string args = "args = [";
    for (std::size_t index = 0; index < list.arguments.size(); ++index)
      args += (index ? ", " : "") + Json(list.arguments[index]).dump();
    EXPECT_EQ(
        mcpcredentials::codexTableStoresCredential({"command = " + Json(list.command).dump(), args + "]"}),
        list.secret)
        << list.form;
  }
}

struct Setting {
  const char* name;
  std::string value;
  bool secret;
};

// The "凭据只保留引用" badge: an environment variable of both hosts' entries.
inline void expectSettings(const std::vector<Setting>& settings) {
  for (const Setting& setting : settings) {
    EXPECT_EQ(credentials::isCredentialSetting(setting.name, setting.value), setting.secret) << setting.name;
    const Json entry = {{"command", "npx"}, {"env", {{setting.name, setting.value}}}};
    EXPECT_EQ(mcpcredentials::claudeEntryStoresCredential(entry), setting.secret) << setting.name;
    EXPECT_EQ(mcpcredentials::codexTableStoresCredential(
                  {"command = \"npx\"", "[mcp_servers.s.env]",
                   std::string(setting.name) + " = " + Json(setting.value).dump()}),
              setting.secret)
        << setting.name;
  }
}

}  // namespace lumarc::judgedforms
