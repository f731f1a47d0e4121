// A measurement, not a test: how the credential judgement does on a set of lines written once and never tuned
// against (each file in Fixtures/redaction-held-out/). It prints, file by file, for every place that shows or keeps text,
// how many secrets stay in view and how many ordinary lines are changed, and for argument lists how the
// review and the plain-text note judge them, and how the "凭据只保留引用" badge judges an MCP server's
// environment variable or header; the older sets also with every line behind each mark a command stands
// after in real output. It asserts nothing and is disabled; run it with
//   LumarcCoreTests --gtest_also_run_disabled_tests --gtest_filter='*CredentialHeldOut*'

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/MCP/MCPStoredCredentials.hpp"
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"
#include "LumarcCoreTests/Credentials/CommandPlaces.hpp"
#include "LumarcCoreTests/Credentials/CredentialTableRows.hpp"
#include "LumarcCore/Credentials/CredentialRedaction.hpp"

namespace lumarc {
namespace {

std::vector<std::vector<std::string>> rows(const std::string& name) { return credentialrows::heldOutRows(name); }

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
    const mcpcredentials::ArgumentKind kind = scan.next(argument);
    if (kind == mcpcredentials::ArgumentKind::valueOfOption) {
      shown.push_back(argument.substr(0, scan.shownPrefix()) + "<已隐藏>");
    } else if (kind == mcpcredentials::ArgumentKind::plain) {
      shown.push_back(argument);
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

// The "凭据只保留引用" badge's judgement of one setting, in both hosts' entries: an environment variable of a
// command's server, or a header ("header:NAME") of a remote one.
std::pair<bool, bool> badges(const std::string& name, const std::string& value) {
  const bool header = name.starts_with("header:");
  const std::string key = header ? name.substr(7) : name;
  const Json claude = header ? Json{{"type", "http"}, {"url", "https://mcp.example.net/v1"}, {"headers", {{key, value}}}}
                             : Json{{"command", "npx"}, {"env", {{key, value}}}};
  const std::vector<std::string> codex = {header ? "url = \"https://mcp.example.net/v1\"" : "command = \"npx\"",
                                          header ? "[mcp_servers.s.http_headers]" : "[mcp_servers.s.env]",
                                          tomlString(key) + " = " + tomlString(value)};
  return {mcpcredentials::claudeEntryStoresCredential(claude), mcpcredentials::codexTableStoresCredential(codex)};
}

struct Paths {
  bool journal = false;
  bool page = false;
  bool review = false;
  bool any() const { return journal || page || review; }
};

// Where a secret stays in view (`secret` set), or where an ordinary text is changed (`secret` empty).
Paths missed(const std::string& text, const std::string& secret) {
  const Shown shown = shownEverywhere(text);
  const auto miss = [&](const std::string& out) {
    return secret.empty() ? out != text : out.find(secret) != std::string::npos;
  };
  return {miss(shown.journal), miss(shown.page), miss(shown.review)};
}

void count(std::map<std::string, int>& counts, const std::string& what, const Paths& paths) {
  if (paths.journal) ++counts[what + " journal"];
  if (paths.page) ++counts[what + " page"];
  if (paths.review) ++counts[what + " review"];
  if (paths.any()) ++counts[what + " any path"];
}

void printCounts(const std::string& name, bool behindMarks) {
  std::map<std::string, int> counts;
  std::ostringstream misses;
  for (const std::vector<std::string>& row : rows(name)) {
    const std::string& set = row.at(0);
    const std::string& kind = row.at(1);
    if (set == "secret" || set == "plain") {
      const std::string& line = row.at(2);
      const std::string secret = set == "secret" ? row.at(3) : std::string();
      const std::string what = set == "secret" ? "secret shown " + kind : "plain changed " + kind;
      ++counts[set + " " + kind];
      const Paths alone = missed(line, secret);
      count(counts, what, alone);
      if (alone.any()) misses << "  " << what << ": " << line << "  =>  " << shownEverywhere(line).journal << "\n";
      if (!behindMarks) continue;
      Paths marked;
      for (const testplaces::Place& place : testplaces::commandPlaces()) {
        const std::string placed = place.around(line);
        const Paths paths = set == "secret" ? missed(placed, secret) : missed(placed, "");
        if (!paths.any()) continue;
        ++counts[what + " behind marks, pairs"];
        marked.journal |= paths.journal;
        marked.page |= paths.page;
        marked.review |= paths.review;
        misses << "  " << what << " behind " << place.name << ": " << placed << "\n";
      }
      count(counts, what + " behind some mark", marked);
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
    } else if (set == "badge") {
      const bool expected = kind == "plain";
      const auto [claude, codex] = badges(row.at(2), row.at(3));
      ++counts["badge " + kind];
      if (claude != expected || codex != expected) {
        ++counts["badge wrong " + kind];
        misses << "  badge wrong (claude " << claude << ", codex " << codex << "): " << row.at(2) << " = "
               << row.at(3) << "\n";
      }
    }
  }
  std::cout << name << (behindMarks ? " (each line also behind every mark)" : "") << " counts:\n";
  for (const auto& [name, count] : counts) std::cout << "  " << name << ": " << count << "\n";
  std::cout << "cases:\n" << misses.str();
}

// Each set is measured on its own: a set whose misses were mended is no longer held out.
TEST(CredentialHeldOut, DISABLED_PrintsCounts) {
  for (const char* name : {"held-out.tsv", "held-out-2.tsv"}) printCounts(name, true);
  printCounts("held-out-3.tsv", false);
  printCounts("held-out-4.tsv", false);
  printCounts("held-out-4.tsv", true);
  printCounts("held-out-5.tsv", false);
  printCounts("held-out-5.tsv", true);
  printCounts("held-out-6.tsv", false);
  printCounts("held-out-6.tsv", true);
  for (const char* name : {"held-out-7.tsv", "held-out-8.tsv", "held-out-9.tsv", "held-out-10.tsv",
                           "held-out-11.tsv", "held-out-12.tsv", "held-out-13.tsv",
                           "held-out-15.tsv", "held-out-16.tsv", "held-out-17.tsv", "held-out-18.tsv",
                           "held-out-19.tsv", "held-out-20.tsv", "held-out-21.tsv",
                           "held-out-22.tsv", "held-out-23.tsv", "held-out-24.tsv",
                           "held-out-25.tsv", "held-out-26.tsv", "held-out-27.tsv", "held-out-28.tsv",
                           "held-out-29.tsv", "held-out-30.tsv", "held-out-31.tsv", "held-out-32.tsv",
                           "held-out-33.tsv"}) {
    if (!credentialrows::heldOutRows(name).empty()) {
      printCounts(name, false);
      printCounts(name, true);
    }
  }
}

}  // namespace
}  // namespace lumarc
