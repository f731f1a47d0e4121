// A measurement, not a test: how the credential judgement does on a set of lines written once and never tuned
// against (each file in Fixtures/redaction-held-out/). It prints, file by file, for every place that shows or keeps text,
// how many secrets stay in view and how many ordinary lines are changed, and for argument lists how the
// review and the plain-text note judge them. It asserts nothing and is disabled; run it with
//   LumarcCoreTests --gtest_also_run_disabled_tests --gtest_filter='*CredentialHeldOut*'

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPStoredCredentials.hpp"
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"
#include "LumarcCore/Credentials/CredentialRedaction.hpp"

namespace lumarc {
namespace {

std::string unescaped(const std::string& field) {
  std::string text;
  for (std::size_t index = 0; index < field.size(); ++index) {
    if (field[index] != '\\' || index + 1 == field.size()) {
      text += field[index];
      continue;
    }
    const char next = field[++index];
    text += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return text;
}

std::vector<std::vector<std::string>> rows(const std::string& name) {
  std::ifstream file(std::string(LUMARC_TEST_FIXTURES_DIR) + "/redaction-held-out/" + name);
  std::vector<std::vector<std::string>> read;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t')) fields.push_back(unescaped(field));
    read.push_back(std::move(fields));
  }
  return read;
}

// The three places that show a line of text.
struct Shown {
  std::string journal;
  std::string page;
  std::string review;
};
Shown shownEverywhere(const std::string& line) {
  return {redactedCommandOutput(line), MCPConfigurationManager::redactedCommand(line),
          credentials::redacted(line, "<已隐藏>").value_or("<已隐藏>")};
}

// The arguments as a plan review shows them.
std::vector<std::string> reviewedArguments(const std::string& command,
                                           const std::vector<std::string>& arguments) {
  mcpcredentials::ArgumentScan scan(command);
  std::vector<std::string> shown;
  for (const std::string& argument : arguments) {
    if (scan.next(argument) == mcpcredentials::ArgumentKind::valueOfOption) {
      shown.push_back(argument.substr(0, scan.shownPrefix()) + "<已隐藏>");
    } else {
      shown.push_back(credentials::redacted(argument, "<已隐藏>").value_or("<已隐藏>"));
    }
  }
  return shown;
}

std::string tomlString(const std::string& text) {
  return Json(text).dump();
}

// The plain-text note of both hosts' entries for the command and its arguments.
std::pair<bool, bool> notes(const std::string& command, const std::vector<std::string>& arguments) {
  const Json entry = {{"command", command}, {"args", arguments}};
  std::string args = "args = [";
  for (std::size_t index = 0; index < arguments.size(); ++index)
    args += (index ? ", " : "") + tomlString(arguments[index]);
  args += "]";
  return {mcpcredentials::claudeEntryStoresCredential(entry),
          mcpcredentials::codexTableStoresCredential({"command = " + tomlString(command), args})};
}

void printCounts(const std::string& name) {
  std::map<std::string, int> counts;
  std::ostringstream misses;
  for (const std::vector<std::string>& row : rows(name)) {
    const std::string& set = row.at(0);
    const std::string& kind = row.at(1);
    if (set == "secret") {
      const std::string& line = row.at(2);
      const std::string& secret = row.at(3);
      const Shown shown = shownEverywhere(line);
      ++counts["secret " + kind];
      bool any = false;
      for (const auto& [where, text] :
           {std::pair{"journal", shown.journal}, {"page", shown.page}, {"review", shown.review}}) {
        if (text.find(secret) == std::string::npos) continue;
        ++counts[std::string("secret shown ") + where + " " + kind];
        any = true;
      }
      if (any) misses << "  secret shown [" << kind << "]: " << line << "\n";
    } else if (set == "plain") {
      const std::string& line = row.at(2);
      const Shown shown = shownEverywhere(line);
      ++counts["plain " + kind];
      bool any = false;
      for (const auto& [where, text] :
           {std::pair{"journal", shown.journal}, {"page", shown.page}, {"review", shown.review}}) {
        if (text == line) continue;
        ++counts[std::string("plain changed ") + where + " " + kind];
        any = true;
      }
      if (any) misses << "  plain changed [" << kind << "]: " << line << "  =>  " << shown.journal << "\n";
    } else if (set == "args") {
      const bool expected = row.at(2) == "plain";
      const std::string& secret = row.at(3);
      const std::string& command = row.at(4);
      const std::vector<std::string> arguments(row.begin() + 5, row.end());
      const std::vector<std::string> reviewed = reviewedArguments(command, arguments);
      const auto [claude, codex] = notes(command, arguments);
      ++counts["args " + kind];
      std::string all = command;
      for (const std::string& argument : arguments) all += " " + argument;
      if (kind == "S") {
        bool shown = false;
        for (const std::string& argument : reviewed) shown |= argument.find(secret) != std::string::npos;
        if (shown) {
          ++counts["args S shown in review"];
          misses << "  secret list shown: " << all << "\n";
        }
      } else if (reviewed != arguments) {
        ++counts["args O changed in review"];
        misses << "  ordinary list changed: " << all << "\n";
      }
      if (claude != expected || codex != expected) {
        ++counts["args note wrong"];
        misses << "  note wrong (claude " << claude << ", codex " << codex << "): " << all << "\n";
      }
    }
  }
  std::cout << name << " counts:\n";
  for (const auto& [name, count] : counts) std::cout << "  " << name << ": " << count << "\n";
  std::cout << "cases:\n" << misses.str();
}

// Each set is measured on its own: a set whose misses were mended is no longer held out.
TEST(CredentialHeldOut, DISABLED_PrintsCounts) {
  for (const char* name : {"held-out.tsv", "held-out-2.tsv"}) printCounts(name);
}

}  // namespace
}  // namespace lumarc
