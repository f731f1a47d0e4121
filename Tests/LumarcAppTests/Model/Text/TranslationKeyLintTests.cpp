// The English table must hold every Chinese text the window can show, with the same "%@" slots: a missing
// entry shows Chinese in an English window, and a value with other slots shows the raw key.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "LumarcApp/Model/Text/TranslationTable.hpp"
#include "LumarcAppTests/TestSupport/SourceLiterals.hpp"

namespace lumarc {
namespace {

using testing::containsChinese;
using testing::SourceLiteral;

const std::filesystem::path kSourceRoot = LUMARC_SOURCE_ROOT;

// Chinese literals of the application that are not texts to look up: a date pattern, chosen per language by
// the formatter itself; the new-skill template, a document the user edits.
const std::set<std::string> kNotKeys = {
    "yyyy年M月d日 HH:mm",
    "---\nname: my-skill\ndescription: 描述技能的用途与使用条件\n---\n\n# My Skill\n\n",
};

// Core files whose messages the window shows through the table (built-in fragment titles and purposes, MCP
// draft checks, scope and plugin action names, state-file summaries of a plan, the installed-skill issue, the
// sentence for a Claude Code file that is no JSON, the sentences for a rules text that would not read back,
// the details of a source refused for its size, a SKILL.md too large to read).
// A literal that begins or ends with a separator is a fragment joined to a value and never a key.
const std::vector<std::string> kCoreFilesShownByTheWindow = {
    "Sources/LumarcCore/Records/Snapshot.hpp",
    "Sources/LumarcCore/Records/MCP.cpp",
    "Sources/LumarcCore/Records/PluginLifecycle.cpp",
    "Sources/LumarcCore/Projects/ProjectStateFiles.cpp",
    "Sources/LumarcCore/SkillSources/InstalledSkillScan.hpp",
    "Sources/LumarcCore/MCP/ClaudeJson.hpp",
    "Sources/LumarcCore/Transactions/ManagedBlockReadBackError.hpp",
    "Sources/LumarcCore/Library/SkillHeaderYaml.hpp",
    "Sources/LumarcCore/SkillSources/SourcePreviewError.hpp",
    "Sources/LumarcCore/Library/SkillDocumentSize.hpp",
};

int slotCount(const QString& text) {
  return static_cast<int>(text.count(u"%@"));
}

bool isFragment(const std::string& text) {
  for (const std::string_view separator : {" ", "：", "；", "，"}) {
    if (text.starts_with(separator) || text.ends_with(separator)) return true;
  }
  return false;
}

struct Problem {
  std::string where;
  std::string text;
  std::string what;
};

std::string describe(const std::vector<Problem>& problems) {
  std::string description;
  for (const Problem& problem : problems) {
    description += problem.where + ": \"" + problem.text + "\" " + problem.what + "\n";
  }
  return description;
}

void check(const std::filesystem::path& file, const SourceLiteral& literal, const TranslationTable& table,
           std::vector<Problem>& problems) {
  const QString key = QString::fromStdString(literal.text);
  const std::string where =
      std::filesystem::relative(file, kSourceRoot).string() + ":" + std::to_string(literal.line);
  const QString* value = table.find(key);
  if (value == nullptr) {
    problems.push_back({where, literal.text, "is missing from Resources/App/English.json"});
  } else if (slotCount(*value) != slotCount(key)) {
    problems.push_back({where, literal.text, "has an English value with another number of %@ slots"});
  }
}

std::vector<std::filesystem::path> applicationSources() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSourceRoot / "Sources/LumarcApp")) {
    const auto extension = entry.path().extension();
    if (entry.is_regular_file() && (extension == ".cpp" || extension == ".hpp"))
      files.push_back(entry.path());
  }
  return files;
}

TEST(TranslationKeyLint, EveryChineseTextOfTheApplicationHasAnEnglishValueWithItsSlots) {
  const TranslationTable& table = TranslationTable::english();
  ASSERT_FALSE(table.empty()) << "the English table did not load from the resource";
  std::vector<Problem> problems;
  std::set<std::string> seen;
  for (const auto& file : applicationSources()) {
    for (const SourceLiteral& literal : testing::stringLiteralsOfFile(file)) {
      if (!containsChinese(literal.text)) continue;
      seen.insert(literal.text);
      if (!kNotKeys.contains(literal.text)) check(file, literal, table, problems);
    }
  }
  // A scan that reads nothing would pass; the formatter's date pattern is always in the sources.
  EXPECT_TRUE(seen.contains("yyyy年M月d日 HH:mm")) << "the scan does not see the sources";
  EXPECT_TRUE(problems.empty()) << describe(problems);
}

TEST(TranslationKeyLint, EveryCoreMessageTheWindowShowsHasAnEnglishValueWithItsSlots) {
  const TranslationTable& table = TranslationTable::english();
  std::vector<Problem> problems;
  for (const std::string& relative : kCoreFilesShownByTheWindow) {
    const auto file = kSourceRoot / relative;
    ASSERT_TRUE(std::filesystem::exists(file)) << relative;
    for (const SourceLiteral& literal : testing::stringLiteralsOfFile(file)) {
      if (!containsChinese(literal.text) || isFragment(literal.text)) continue;
      check(file, literal, table, problems);
    }
  }
  EXPECT_TRUE(problems.empty()) << describe(problems);
}

TEST(TranslationKeyLint, EveryEnglishValueKeepsTheSlotsOfItsKeyAndSaysSomething) {
  std::vector<Problem> problems;
  const auto& entries = TranslationTable::english().entries();
  for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
    if (slotCount(entry.value()) != slotCount(entry.key())) {
      problems.push_back({"English.json", entry.key().toStdString(), "has another number of %@ slots"});
    }
    if (entry.value().trimmed().isEmpty()) {
      problems.push_back({"English.json", entry.key().toStdString(), "has an empty value"});
    }
  }
  EXPECT_TRUE(problems.empty()) << describe(problems);
}

struct ScanCase {
  const char* source;
  std::vector<SourceLiteral> literals;
};

TEST(SourceLiterals, ReadsLiteralsAsTheCompilerJoinsAndDecodesThem) {
  const std::vector<ScanCase> cases = {
      {"x = \"a\"; // \"commented\"", {{"a", 1}}},
      {"/* \"b\" */ f(u\"c\");", {{"c", 1}}},
      {"\"一\" \"二\"\n  \"三\";", {{"一二三", 1}}},
      {"\"一\" /* gap */ u\"二\" // end\n \"三\"", {{"一二三", 1}}},
      {"\"a\", \"b\"", {{"a", 1}, {"b", 1}}},
      {"R\"(raw \"quoted\" \\n)\"", {{"raw \"quoted\" \\n", 1}}},
      {"u8R\"x(a)\"b)x\"", {{"a)\"b", 1}}},
      {"\"a\\\"b\\\\c\\n\"", {{"a\"b\\c\n", 1}}},
      {"'\"'; \"d\"", {{"d", 1}}},
      {"int n = 1'000; \"e\"", {{"e", 1}}},
      {"\"\\u4E2D\\u6587\"", {{"中文", 1}}},
      {"\n\n  \"z\"", {{"z", 3}}},
  };
  for (const ScanCase& scan : cases) {
    EXPECT_EQ(testing::stringLiterals(scan.source), scan.literals) << scan.source;
  }
}

TEST(SourceLiterals, ChineseMeansIdeographsOrFullWidthPunctuation) {
  EXPECT_TRUE(containsChinese("软链"));
  EXPECT_TRUE(containsChinese("a：b"));
  EXPECT_TRUE(containsChinese("「x」"));
  EXPECT_FALSE(containsChinese("MCP · stdio"));
  EXPECT_FALSE(containsChinese("café — ok"));
  EXPECT_FALSE(containsChinese(""));
}

}  // namespace
}  // namespace lumarc
