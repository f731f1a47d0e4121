// The one-walk digest of a folder tree: what it meets, what it reads, and the removability it notes on the
// way, which must name exactly the entry requireRemovable names, or a folder an apply checked in one walk
// could lose part of itself half-way through its removal.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/RemovalCheck.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/WriteObstacle.hpp"

namespace lumarc {
namespace {

using testing::TemporaryDirectory;

void writeText(const Path& path, const std::string& text, mode_t mode = 0644) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

struct Met {
  FileType type;
  mode_t permissions;
  std::string sha256;
};

std::map<std::string, Met> walk(const Path& folder, std::vector<std::string>* order = nullptr,
                                std::optional<RemovalRefusal>* removal = nullptr) {
  std::map<std::string, Met> met;
  FileManager().digestTree(
      folder,
      [&](const TreeEntryDigest& entry) {
        EXPECT_EQ(entry.path, folder / entry.relativePath);
        EXPECT_TRUE(met.emplace(entry.relativePath, Met{entry.type, entry.permissions, entry.sha256}).second)
            << entry.relativePath << " met twice";
        if (order) order->push_back(entry.relativePath);
      },
      removal);
  return met;
}

// Every entry once, a file with the digest of its bytes and its mode, a folder before what it holds; a link is
// met as a link and nothing it points to is read.
TEST(TreeDigest, MeetsEveryEntryOnceReadsEveryFileAndFollowsNoLink) {
  TemporaryDirectory temp;
  const Path skill = temp / "skill";
  writeText(skill / "SKILL.md", "abc");
  writeText(skill / "scripts/run.sh", "#!/bin/sh\n", 0755);
  writeText(skill / "references/deeper/notes.md", std::string(200000, 'x'));  // more than one read
  writeText(temp / "elsewhere/secret.md", "not the skill's");
  std::filesystem::create_directory_symlink(temp / "elsewhere", skill / "linked");
  std::filesystem::create_symlink(temp / "elsewhere/secret.md", skill / "secret.md");

  std::vector<std::string> order;
  const std::map<std::string, Met> met = walk(skill, &order);

  ASSERT_EQ(met.size(), 8u);
  EXPECT_EQ(met.at("SKILL.md").sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(met.at("SKILL.md").type, FileType::regular);
  EXPECT_EQ(met.at("scripts/run.sh").permissions, 0755u);
  EXPECT_EQ(met.at("references/deeper/notes.md").sha256, Sha256::hex(std::string(200000, 'x')));
  for (const char* folder : {"scripts", "references", "references/deeper"}) {
    EXPECT_EQ(met.at(folder).type, FileType::directory) << folder;
    EXPECT_TRUE(met.at(folder).sha256.empty()) << folder;
  }
  for (const char* link : {"linked", "secret.md"}) {
    EXPECT_EQ(met.at(link).type, FileType::symlink) << link;
    EXPECT_TRUE(met.at(link).sha256.empty()) << link;
  }
  const auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  EXPECT_LT(at("references"), at("references/deeper"));
  EXPECT_LT(at("references/deeper"), at("references/deeper/notes.md"));
}

// The folder itself is opened without following a link, and a folder that is not there is named.
TEST(TreeDigest, RefusesALinkOrNothingWhereTheFolderShouldBe) {
  TemporaryDirectory temp;
  writeText(temp / "real/SKILL.md", "abc");
  std::filesystem::create_directory_symlink(temp / "real", temp / "link");
  for (const Path& folder : {temp / "link", temp / "absent"}) {
    try {
      walk(folder);
      ADD_FAILURE() << folder << " was walked";
    } catch (const PlatformError& error) {
      EXPECT_EQ(error.path(), folder);
      EXPECT_EQ(error.operation(), "list");
    }
  }
}

// The entry the one walk notes is the one requireRemovable throws for, wherever in the tree it lies, and the
// walk goes on to the end (the hash needs every file).
TEST(TreeDigest, NotesTheEntryWhoseRemovalTheFileSystemRefusesAsTheRemovalCheckDoes) {
  struct Case {
    const char* name;
    const char* marked;  // relative to the skill folder; "" marks the folder itself
    testing::WriteObstacle::Flag flag;
  };
  const std::vector<Case> cases = {
      {"a file at the top, immutable", "SKILL.md", testing::WriteObstacle::Flag::immutable},
      {"a file two folders down, append-only", "references/deeper/notes.md", testing::WriteObstacle::Flag::appendOnly},
      {"a folder inside, immutable", "references/deeper", testing::WriteObstacle::Flag::immutable},
      {"the folder itself, immutable", "", testing::WriteObstacle::Flag::immutable},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TemporaryDirectory temp;
    const Path skill = temp / "skill";
    writeText(skill / "SKILL.md", "abc");
    writeText(skill / "references/deeper/notes.md", "notes");
    writeText(skill / "zz-last.md", "last");

    std::optional<RemovalRefusal> nothing;
    walk(skill, nullptr, &nothing);
    EXPECT_FALSE(nothing.has_value());

    const Path marked = std::string(row.marked).empty() ? skill : skill / row.marked;
    testing::WriteObstacle obstacle(marked, row.flag);
    if (!obstacle.immutable()) GTEST_SKIP() << "no entry can be marked here";

    std::optional<RemovalRefusal> refusal;
    const std::map<std::string, Met> met = walk(skill, nullptr, &refusal);
    EXPECT_EQ(met.size(), 5u);
    ASSERT_TRUE(refusal.has_value());
    try {
      requireRemovable(skill);
      ADD_FAILURE() << "the removal check passed";
    } catch (const PlatformError& error) {
      EXPECT_EQ(refusal->entry, error.path());
      EXPECT_EQ(refusal->errorNumber, error.errorNumber());
    }
    EXPECT_EQ(refusal->entry, marked);
    EXPECT_EQ(refusal->errorNumber, EPERM);
  }
}

}  // namespace
}  // namespace lumarc
