#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/SkillSources/SourcePreview.hpp"
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/SkillSources/SourcePreviewStore.hpp"
#include "LumarcCore/SkillSources/SourceWorkspaceBudget.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCoreTests/Fixtures/SkillAssetCopier/LongLinkChain.hpp"
#include "LumarcCoreTests/Fixtures/Sources/GitFixtures.hpp"
#include "LumarcCoreTests/Fixtures/Sources/SourceFixtures.hpp"
#include "LumarcCoreTests/TestSupport/ScopedEnvironment.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepositoryFixture;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;
using testing::writeFile;
using testing::writeSkill;

const Date kNow = Date(std::chrono::seconds(1797166313));

// Every test gets a private home (git reads its configuration there) and a data root inside it.
class SourcePreviewTests : public ::testing::Test {
 protected:
  SourcePreviewTests() {
    environment_.set("HOME", home().string()).set("XDG_CONFIG_HOME", (home() / ".config").string());
    fs::create_directories(home());
  }

  fs::path home() const { return temp_ / "home"; }
  fs::path previewsRoot() const { return home() / ".ombrel/cache/sources"; }

  SourcePreviewService service(std::map<std::string, std::string> gitEnvironment = {}) const {
    return SourcePreviewService(
        previewsRoot(), {}, FileManager(), [] { return kNow; }, Uuid::random, std::move(gitEnvironment));
  }

  // Names under the previews root, hidden ones included.
  std::vector<std::string> previewEntries() const {
    std::vector<std::string> names;
    if (!fs::exists(previewsRoot())) return names;
    for (const auto& entry : fs::directory_iterator(previewsRoot())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path fakeGit(const std::string& body) const {
    const fs::path path = temp_ / ("git-" + std::to_string(++scripts_));
    writeFile(path, "#!/bin/sh\n" + body, 0755);
    return path;
  }

  TemporaryDirectory temp_;
  ScopedEnvironment environment_;
  mutable int scripts_ = 0;
};

template <class Action>
SourcePreviewError previewError(Action action) {
  try {
    action();
  } catch (const SourcePreviewError& error) {
    return error;
  }
  throw std::runtime_error("no SourcePreviewError");
}

std::vector<std::string> pathsOf(const SourcePreviewRecord& record) {
  std::vector<std::string> paths;
  for (const auto& candidate : record.candidates) paths.push_back(candidate.path);
  return paths;
}

TEST_F(SourcePreviewTests, RemoteRepositoryIsClonedScannedAndStored) {
  GitRepositoryFixture repository(temp_ / "repo");
  const std::string head =
      repository.commit({{"LICENSE", "MIT License\n\nPermission is hereby granted"},
                         {"skills/engineering/review/SKILL.md", "---\nname: Review\n---\n"},
                         {"skills/misc/tool/SKILL.md", "---\ndescription: a tool\n---\n"},
                         {"README.md", "hello"}},
                        "first");
  const SourcePreviewRecord record =
      service(repository.gitEnvironment()).preview("  https://git.test/owner/repo  ");

  EXPECT_EQ(record.inputURL, "  https://git.test/owner/repo  ");
  EXPECT_EQ(record.canonicalURL, "https://git.test/owner/repo");
  EXPECT_EQ(record.namespace_, "owner-repo");
  EXPECT_EQ(record.resolvedCommit, head);
  EXPECT_EQ(record.requestedRef, std::nullopt);
  EXPECT_EQ(record.createdAt, kNow);
  EXPECT_EQ(record.licenseEvidence, "MIT · 仍需逐 skill 审查");
  EXPECT_EQ(pathsOf(record), (std::vector<std::string>{"skills/engineering/review", "skills/misc/tool"}));
  EXPECT_EQ(record.candidates[0].state, SourceCandidateState::promoted);
  EXPECT_EQ(record.candidates[0].declaredName, "Review");
  EXPECT_EQ(record.candidates[0].id, "owner-repo/review");
  EXPECT_EQ(record.candidates[1].state, SourceCandidateState::misc);
  EXPECT_EQ(record.candidates[1].description, "a tool");
  EXPECT_EQ(record.excludedCounts, (std::map<std::string, std::int64_t>{{"misc", 1}, {"promoted", 1}}));

  const SourcePreviewStore store(previewsRoot());
  EXPECT_EQ(previewEntries(), std::vector<std::string>{record.id.string()});
  EXPECT_EQ(store.list(), std::vector<SourcePreviewRecord>{record});
  EXPECT_EQ(record.workspacePath, store.checkoutURL(record.id).string());
  EXPECT_TRUE(fs::exists(store.checkoutURL(record.id) / "skills/engineering/review/SKILL.md"));
  EXPECT_EQ(
      SkillAssetCopier::analyze(store.checkoutURL(record.id) / "skills/misc/tool", FileManager()).contentHash,
      record.candidates[1].contentHash);
}

TEST_F(SourcePreviewTests, ReferencesPinTheCheckoutAndUnknownOnesFail) {
  GitRepositoryFixture repository(temp_ / "repo");
  const std::string first = repository.commit({{"a/SKILL.md", "---\nname: a\n---\n"}}, "first");
  repository.tag("v1.0");
  const std::string second = repository.commit({{"b/SKILL.md", "---\nname: b\n---\n"}}, "second");
  const SourcePreviewService previews = service(repository.gitEnvironment());

  const SourcePreviewRecord tagged = previews.preview("https://git.test/owner/repo.git", " v1.0 ");
  EXPECT_EQ(tagged.resolvedCommit, first);
  EXPECT_EQ(tagged.requestedRef, "v1.0");
  EXPECT_EQ(pathsOf(tagged), std::vector<std::string>{"a"});

  const SourcePreviewRecord pinned = previews.preview("https://git.test/owner/repo", first);
  EXPECT_EQ(pinned.resolvedCommit, first);
  const SourcePreviewRecord branch = previews.preview("https://git.test/owner/repo", "main");
  EXPECT_EQ(branch.resolvedCommit, second);
  EXPECT_EQ(pathsOf(branch), (std::vector<std::string>{"a", "b"}));

  const auto before = previewEntries();
  const SourcePreviewError missing =
      previewError([&] { previews.preview("https://git.test/owner/repo", "nope"); });
  EXPECT_EQ(missing.code(), "SOURCE_GIT_FAILED");
  EXPECT_NE(missing.payload()->find("nope"), std::string::npos) << *missing.payload();
  EXPECT_EQ(previewEntries(), before) << "the failed preview's folder is removed";
}

TEST_F(SourcePreviewTests, HostileRepositoryIsPreviewedWithoutReadingOrRunningAnythingOutside) {
  const fs::path outside = temp_ / "outside";
  writeFile(outside / "mit.txt", "MIT LICENSE");
  writeFile(outside / "stolen.md", "---\nname: stolen\n---\n");
  const fs::path marker = temp_ / "hook-ran";
  writeFile(temp_ / "templates/hooks/post-checkout", "#!/bin/sh\ntouch '" + marker.string() + "'\n", 0755);
  writeFile(temp_ / "templates/hooks/post-merge", "#!/bin/sh\ntouch '" + marker.string() + "'\n", 0755);
  // The user's own configuration and environment both point git at the hook-carrying template.
  writeFile(home() / ".gitconfig", "[init]\n\ttemplateDir = " + (temp_ / "templates").string() +
                                       "\n[core]\n\thooksPath = " + (temp_ / "templates/hooks").string() +
                                       "\n");
  environment_.set("GIT_TEMPLATE_DIR", (temp_ / "templates").string());

  GitRepositoryFixture repository(temp_ / "repo");
  fs::create_directories(repository.work() / "skills/evil");
  fs::create_symlink("/dev/zero", repository.work() / "LICENSE");
  fs::create_symlink(outside / "mit.txt", repository.work() / "LICENSE.md");
  fs::create_symlink(outside / "stolen.md", repository.work() / "skills/evil/SKILL.md");
  repository.commit({{"skills/fine/SKILL.md", "---\nname: fine\n---\n"}, {".hidden/notes", "x"}}, "hostile");

  // The fixture is live: a plain clone under the same home and environment runs the hook.
  ProcessRequest plain;
  plain.program = "/usr/bin/git";
  plain.arguments = {"clone", "-q", repository.remote().string(), (temp_ / "plain").string()};
  plain.environment = {{"HOME", home().string()},
                       {"PATH", "/usr/bin:/bin"},
                       {"GIT_TEMPLATE_DIR", (temp_ / "templates").string()}};
  ASSERT_TRUE(Process::run(plain).succeeded());
  ASSERT_TRUE(fs::exists(marker));
  fs::remove(marker);

  const SourcePreviewService previews = service(repository.gitEnvironment());
  const SourcePreviewRecord record = previews.preview("https://git.test/owner/repo", "main");
  EXPECT_FALSE(fs::exists(marker)) << "no hook ran";
  EXPECT_EQ(record.licenseEvidence, "未检测到根许可文件 · 禁止默认再分发");
  ASSERT_EQ(pathsOf(record), (std::vector<std::string>{"skills/evil", "skills/fine"}));
  const SourceSkillCandidate& evil = record.candidates[0];
  EXPECT_EQ(evil.declaredName, "evil") << "the outside SKILL.md was not read";
  EXPECT_EQ(evil.contentHash, "");
  ASSERT_EQ(evil.issues.size(), 1u);
  EXPECT_NE(evil.issues[0].find("软链越出 Skill 根目录"), std::string::npos);
  EXPECT_TRUE(record.candidates[1].issues.empty());

  // The same repository grown past the file limit, partly with hidden files, is refused and leaves nothing.
  std::map<std::string, std::string> many;
  for (int i = 0; i < 12001; ++i) {
    many[(i % 3 == 0 ? ".many/" : "many/") + std::to_string(i % 50) + "/f" + std::to_string(i)] = "";
  }
  repository.commit(many, "many files");
  const auto before = previewEntries();
  const SourcePreviewError limit = previewError([&] { previews.preview("https://git.test/owner/repo"); });
  EXPECT_EQ(limit.code(), "SOURCE_LIMIT_EXCEEDED");
  EXPECT_EQ(*limit.payload(), "12001 个文件，上限 12000 个");
  EXPECT_EQ(previewEntries(), before);
  EXPECT_FALSE(fs::exists(marker));
}

// The user's own filter drivers (LFS among them) are chosen by the repository's .gitattributes and would be
// fed the repository's bytes: no preview runs one, with or without a reference, and the files keep the bytes
// the repository holds.
TEST_F(SourcePreviewTests, TheUsersFilterDriversNeverRunOnRepositoryContent) {
  const fs::path marker = temp_ / "smudge-ran";
  writeFile(home() / ".gitconfig", "[filter \"evil\"]\n\tsmudge = \"sh -c 'cat >/dev/null; touch " +
                                       marker.string() + "; echo smudged'\"\n\trequired = true\n");
  GitRepositoryFixture repository(temp_ / "repo");
  repository.commit({{".gitattributes", "* filter=evil\n"}, {"skill/SKILL.md", "---\nname: kept\n---\n"}},
                    "filtered");

  // The fixture is live: a plain clone under the same home runs the driver.
  ProcessRequest plain;
  plain.program = "/usr/bin/git";
  plain.arguments = {"clone", "-q", repository.remote().string(), (temp_ / "plain").string()};
  plain.environment = {{"HOME", home().string()}, {"PATH", "/usr/bin:/bin"}};
  ASSERT_TRUE(Process::run(plain).succeeded());
  ASSERT_TRUE(fs::exists(marker));
  fs::remove(marker);

  const SourcePreviewService previews = service(repository.gitEnvironment());
  for (const std::optional<std::string>& ref :
       {std::optional<std::string>(), std::optional<std::string>("main")}) {
    SCOPED_TRACE(ref.value_or("default branch"));
    const SourcePreviewRecord record = previews.preview("https://git.test/owner/repo", ref);
    EXPECT_FALSE(fs::exists(marker)) << "a filter driver ran";
    ASSERT_EQ(pathsOf(record), std::vector<std::string>{"skill"});
    EXPECT_EQ(record.candidates[0].declaredName, "kept");
    EXPECT_EQ(testing::readFile(fs::path(record.workspacePath) / "skill/SKILL.md"), "---\nname: kept\n---\n");
  }
}

// Nested candidates make each analysis walk everything below it again; a repository of a few hundred of them
// would keep a preview busy for a long time within every per-candidate limit. The preview as a whole has one
// budget, and passing it refuses the preview like any other limit.
TEST_F(SourcePreviewTests, APreviewWhoseTotalWorkPassesItsBudgetIsRefusedAndLeavesNothing) {
  GitRepositoryFixture repository(temp_ / "repo");
  std::map<std::string, std::string> nested;
  std::string folder;
  for (int level = 0; level < 400; ++level) {
    folder += "d/";
    nested[folder + "SKILL.md"] = "---\nname: level\n---\n";
  }
  repository.commit(nested, "nested");
  const SourcePreviewError error =
      previewError([&] { service(repository.gitEnvironment()).preview("https://git.test/owner/repo"); });
  EXPECT_EQ(error.code(), "SOURCE_LIMIT_EXCEEDED");
  EXPECT_TRUE(previewEntries().empty());
}

// A repository names a tree wider than any preview accepts, made of one blob named many times (a few objects
// on the wire, any number of files on disk). The preview is refused before anything is checked out.
TEST_F(SourcePreviewTests, ATreeOverTheLimitsIsRefusedBeforeAnythingIsCheckedOut) {
  const struct {
    const char* what;
    int entries;
    std::size_t blobBytes;
    std::int64_t files;  // counted up to the file that passes a limit
  } rows[] = {
      {"one file over the count", static_cast<int>(SourceCandidateScan::maxFiles) + 1, 1, 12001},
      {"files over the size", 8200, 65536, 8193},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path root = temp_ / row.what;
    GitRepositoryFixture repository(root);
    repository.commit({{"README.md", "wide\n"}}, "start");
    writeFile(root / "blob", std::string(row.blobBytes, 'x'));
    const std::string blob = text::trimWhitespaceAndNewlines(
        repository.git({"-C", repository.work().string(), "hash-object", "-w", (root / "blob").string()}));
    std::string listing;
    for (int index = 0; index < row.entries; ++index) {
      listing += "100644 blob " + blob + "\tf" + std::to_string(index) + "\n";
    }
    writeFile(root / "listing", listing);
    ProcessRequest mktree;
    mktree.program = "/bin/sh";
    mktree.arguments = {"-c", "/usr/bin/git -C \"$0\" mktree < \"$1\"", repository.work().string(),
                        (root / "listing").string()};
    mktree.environment = {{"HOME", (root / "home").string()}, {"GIT_CONFIG_NOSYSTEM", "1"}};
    const std::string tree = text::trimWhitespaceAndNewlines(Process::run(mktree).standardOutput);
    ASSERT_TRUE(GitRunner::isCommitID(tree));
    const std::string commit = text::trimWhitespaceAndNewlines(
        repository.git({"-C", repository.work().string(), "commit-tree", tree, "-m", "wide"}));
    repository.git({"-C", repository.work().string(), "push", "-q", "-f", repository.remote().string(),
                    commit + ":refs/heads/main"});

    // The real git, with every run it is asked for written down.
    const fs::path log = root / "runs.log";
    SourcePreviewService previews = service(repository.gitEnvironment());
    previews.gitProgram = fakeGit("echo \"$*\" >> '" + log.string() + "'\nexec /usr/bin/git \"$@\"\n");
    const SourcePreviewError error = previewError([&] { previews.preview("https://git.test/owner/repo"); });
    EXPECT_EQ(error, workspaceLimitError(row.files, row.files * static_cast<std::int64_t>(row.blobBytes)));
    EXPECT_TRUE(previewEntries().empty());
    const std::string runs = testing::readFile(log);
    EXPECT_NE(runs.find(" clone "), std::string::npos) << runs;
    EXPECT_NE(runs.find("--no-checkout"), std::string::npos) << runs;
    EXPECT_EQ(runs.find(" checkout "), std::string::npos) << runs;
  }
}

TEST_F(SourcePreviewTests, GitFailuresAreReportedAndCleanedUp) {
  const std::string commit(40, 'a');
  // The stand-in logs each run's subcommand (after the fixed hardening options and any "-C <dir>").
  const std::string logRuns = "shift 14; if [ \"$1\" = -C ]; then shift 2; fi; echo \"$1\" >> '" +
                              (temp_ / "runs.log").string() + "'\n";
  struct Row {
    const char* what;
    std::string body;
    std::optional<std::string> ref;
    std::string payload;
  };
  const std::vector<Row> rows = {
      {"exit 128", "echo 'Cloning...'; echo 'fatal: could not read Username' >&2; exit 128\n", std::nullopt,
       "Cloning... fatal: could not read Username"},
      {"not UTF-8", "printf 'fatal: \\377\\n' >&2; exit 128\n", std::nullopt, ""},
      {"bad commit", logRuns + "echo not-a-commit\n", std::nullopt, "not-a-commit"},
      {"upper-case commit", logRuns + "echo " + std::string(40, 'A') + "\n", std::nullopt,
       std::string(40, 'A')},
      {"fetch fails",
       logRuns + "[ \"$1\" = fetch ] && { echo 'fatal: no ref' >&2; exit 1; }\necho " + commit + "\n",
       "topic", "fatal: no ref"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SourcePreviewService previews = service();
    previews.gitProgram = fakeGit(row.body);
    EXPECT_EQ(previewError([&] { previews.preview("owner/repo", row.ref); }),
              SourcePreviewError::gitFailed(row.payload));
    EXPECT_TRUE(previewEntries().empty());
  }

  // A run that outlives its limit fails like any other, whatever it would have printed afterwards.
  SourcePreviewService slow = service();
  slow.gitProgram = fakeGit("echo cloning\nsleep 30\necho " + commit + "\n");
  slow.gitTimeLimits.clone = 500ms;
  EXPECT_EQ(previewError([&] { slow.preview("owner/repo"); }), SourcePreviewError::gitFailed("cloning"));
  EXPECT_TRUE(previewEntries().empty());

  SourcePreviewService missing = service();
  missing.gitProgram = temp_ / "no-git-here";
  EXPECT_THROW(missing.preview("owner/repo"), PlatformError);
  EXPECT_TRUE(previewEntries().empty());
}

TEST_F(SourcePreviewTests, RunsFollowTheReferenceOnlyWhenOneIsAsked) {
  const fs::path log = temp_ / "runs.log";
  SourcePreviewService previews = service();
  previews.gitProgram =
      fakeGit("shift 14; if [ \"$1\" = -C ]; then shift 2; fi; echo \"$1\" >> '" + log.string() +
              "'\n[ \"$1\" = rev-parse ] && echo " + std::string(64, 'b') + "\nexit 0\n");
  const SourcePreviewRecord plain = previews.preview("owner/repo", "  ");
  EXPECT_EQ(testing::readFile(log), "clone\nls-tree\ncheckout\nrev-parse\n");
  EXPECT_EQ(plain.resolvedCommit, std::string(64, 'b'));
  EXPECT_EQ(plain.requestedRef, std::nullopt);
  EXPECT_EQ(plain.canonicalURL, "https://github.com/owner/repo");
  fs::remove(log);
  previews.preview("owner/repo", "dev");
  EXPECT_EQ(testing::readFile(log), "clone\nfetch\nls-tree\ncheckout\nrev-parse\n");
}

TEST_F(SourcePreviewTests, RefusalsComeBeforeAnythingIsCreated) {
  SourcePreviewService previews = service();
  previews.gitProgram = fakeGit("touch '" + (temp_ / "git-ran").string() + "'\nexit 1\n");
  const Uuid fixed = Uuid::random();
  struct Row {
    std::string url;
    std::optional<std::string> ref;
    std::optional<Uuid> replacing;
    SourcePreviewError expected;
  };
  const fs::path missingRecord = previewsRoot() / fixed.string() / "preview.json";
  const std::vector<Row> rows = {
      {"owner/repo/extra", std::nullopt, std::nullopt, SourcePreviewError::invalidURL("owner/repo/extra")},
      {"~", std::nullopt, std::nullopt, SourcePreviewError::invalidURL("~")},
      {"folder", std::nullopt, std::nullopt, SourcePreviewError::invalidURL("folder")},
      {"owner/repo", std::string(" -x"), std::nullopt, SourcePreviewError::invalidRef(" -x")},
      {"https://user@host.example/a/b", std::nullopt, std::nullopt, SourcePreviewError::credentialsInURL()},
      {"/tmp", std::string(" main "), std::nullopt, SourcePreviewError::invalidRef(" main ")},
      {" file://remote.example/x ", std::nullopt, std::nullopt,
       SourcePreviewError::invalidURL("file://remote.example/x")},
      {"file://", std::nullopt, std::nullopt, SourcePreviewError::invalidURL("file://")},
      {"owner/repo", std::nullopt, fixed, SourcePreviewError::corruptPreview(missingRecord.string())},
      {"~/skills", std::nullopt, fixed, SourcePreviewError::corruptPreview(missingRecord.string())},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(previewError([&] { previews.preview(row.url, row.ref, row.replacing); }), row.expected);
  }
  EXPECT_FALSE(fs::exists(previewsRoot()));
  EXPECT_FALSE(fs::exists(temp_ / "git-ran"));

  // A replaced identifier equal to the new one cannot be meant.
  previews.idGenerator = [fixed] { return fixed; };
  EXPECT_EQ(previewError([&] { previews.preview("owner/repo", std::nullopt, fixed); }),
            SourcePreviewError::corruptPreview(fixed.string()));
  EXPECT_FALSE(fs::exists(previewsRoot()));
}

TEST_F(SourcePreviewTests, LocalFolderCopiesSkillFoldersAndPlainFilesOnly) {
  const fs::path source = home() / "my skills";
  writeSkill(source / "alpha", "alpha");
  writeSkill(source / "beta", "beta");
  writeFile(source / "README.md", "readme");
  writeSkill(temp_ / "linked", "linked");
  fs::create_directory_symlink(temp_ / "linked", source / "gamma");
  fs::create_symlink(source / "README.md", source / "readme-link.md");
  fs::create_symlink(temp_ / "nowhere", source / "dangling");
  writeSkill(source / ".git/inner", "git");

  const SourcePreviewRecord record = service().preview("~/my skills");
  const SourcePreviewStore store(previewsRoot());
  const fs::path checkout = store.checkoutURL(record.id);
  std::vector<std::string> copied;
  for (const auto& entry : fs::directory_iterator(checkout)) copied.push_back(entry.path().filename());
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"README.md", "alpha", "beta", "gamma"}));
  EXPECT_FALSE(fs::is_symlink(checkout / "gamma")) << "a linked folder is copied as a folder";
  EXPECT_EQ(pathsOf(record), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(record.inputURL, source.string());
  EXPECT_EQ(record.canonicalURL, source.string());
  EXPECT_EQ(record.namespace_, "source");
  EXPECT_EQ(record.candidates[0].id, "source/alpha");
  EXPECT_EQ(record.requestedRef, std::nullopt);
  EXPECT_EQ(record.workspacePath, checkout.string());
  EXPECT_EQ(record.resolvedCommit, SourcePreviewService::localFingerprint(record.candidates));
  EXPECT_EQ(store.list(), std::vector<SourcePreviewRecord>{record});

  // A folder that is itself a skill is one candidate, copied under its own name; file:// needs no tilde.
  const SourcePreviewRecord single =
      service().preview("file://" + home().string() + "/my%20skills/alpha", std::string(" "));
  EXPECT_EQ(pathsOf(single), std::vector<std::string>{"alpha"});
  EXPECT_TRUE(fs::exists(store.checkoutURL(single.id) / "alpha/SKILL.md"));
  const SourcePreviewRecord localhost =
      service().preview("file://localhost" + home().string() + "/my%20skills/beta");
  EXPECT_EQ(pathsOf(localhost), std::vector<std::string>{"beta"});
  // An unescaped blank makes the text no URL at all.
  EXPECT_EQ(previewError([&] { service().preview("file://" + (source / "beta").string()); }),
            SourcePreviewError::invalidURL("file://" + (source / "beta").string()));
}

// A public collection as published, every skill in a dot-folder with its own licence beside it: all ten are
// skills of the source, none left behind for its folder's name or for what its text talks about.
TEST_F(SourcePreviewTests, APublicCollectionAsPublishedGivesEveryOneOfItsSkills) {
  const fs::path collection = fs::path(LUMARC_PUBLIC_SKILLS_DIR) / "openai-skills";
  std::vector<std::string> published;
  for (const auto& entry : fs::recursive_directory_iterator(collection)) {
    if (entry.path().filename() == "SKILL.md") published.push_back(entry.path().parent_path().filename());
  }
  std::sort(published.begin(), published.end());
  ASSERT_EQ(published.size(), 10u) << "the collection as published holds ten skills";
  const SourcePreviewRecord record = service().preview(collection.string());
  std::vector<std::string> names;
  for (const SourceSkillCandidate& candidate : record.candidates) {
    names.push_back(candidate.declaredName);
    EXPECT_TRUE(candidate.issues.empty()) << candidate.path;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, published);
}

// The local flow copies before the scan counts, so the copies stop as soon as together they pass the
// checkout's limits, before writing the rest, and nothing of the preview remains. (Links to folders inside a
// copied skill folder count once per path; SourceWorkspaceBudgetTests show a fan-out of them stopped. With
// the preview's own numbers such a copy makes twelve thousand synced folders first: too slow for this suite.)
TEST_F(SourcePreviewTests, LocalCopiesStopAtTheCheckoutLimits) {
  const fs::path source = temp_ / "source";
  writeSkill(source / "plain", "plain");
  writeFile(source / "big.bin", "");
  fs::resize_file(source / "big.bin", SourceCandidateScan::maxBytes + 1);  // sparse: costs no disk
  const SourcePreviewError error = previewError([&] { service().preview(source.string()); });
  EXPECT_EQ(error.kind(), SourcePreviewError::Case::workspaceLimitExceeded) << error.what();
  EXPECT_EQ(previewEntries(), std::vector<std::string>{});
}

// A source of more files than a preview holds is counted from its listings and refused before the preview
// writes anything: no copy of a file (each synced) before the refusal, and the data root as it was. Every write
// of the preview's file manager fails here, so a write made before the count would end the preview otherwise.
TEST_F(SourcePreviewTests, ALocalSourceOfTooManyFilesIsRefusedBeforeAnythingIsWritten) {
  const fs::path source = temp_ / "source";
  for (int skill = 0; skill < 13; ++skill) {
    const fs::path folder = source / ("skill-" + std::to_string(skill));
    writeSkill(folder, "skill");
    for (int file = 0; file < 1000; ++file) writeFile(folder / ("notes-" + std::to_string(file) + ".md"), "n");
  }
  writeFile(source / "skill-3/large.bin", std::string(4096, 'x'));
  fs::create_directories(previewsRoot());
  const testing::TreeSnapshot before = testing::TreeSnapshot::of(home());
  const SourcePreviewService refusing(previewsRoot(), {},
                                      FileManager(FaultInjector::failingWhere([](auto, const auto&) { return true; })),
                                      [] { return kNow; });

  const SourcePreviewError error = previewError([&] { refusing.preview(source.string()); });
  EXPECT_EQ(error.kind(), SourcePreviewError::Case::workspaceLimitExceeded) << error.what();
  EXPECT_EQ(error.payload(), "12001 个文件，上限 12000 个");
  EXPECT_EQ(testing::TreeSnapshot::of(home()), before);

  // By size, the refusal names the largest file it met.
  fs::remove_all(source);
  writeSkill(source / "plain", "plain");
  writeFile(source / "plain/big.bin", "");
  fs::resize_file(source / "plain/big.bin", SourceCandidateScan::maxBytes + 1);  // sparse: costs no disk
  EXPECT_EQ(previewError([&] { refusing.preview(source.string()); }).payload(),
            "512.0 MiB，上限 512 MiB；最大的文件 plain/big.bin，512.0 MiB");
  EXPECT_EQ(testing::TreeSnapshot::of(home()), before);
}

TEST_F(SourcePreviewTests, LocalFingerprintFollowsTheCandidates) {
  const fs::path source = temp_ / "source";
  writeSkill(source / "a", "a");
  writeSkill(source / "b", "b");
  const SourcePreviewService previews = service();
  const std::string first = previews.preview(source.string()).resolvedCommit;
  EXPECT_EQ(previews.preview(source.string() + "/").resolvedCommit, first);
  fs::rename(source / "b", source / "c");
  const std::string renamed = previews.preview(source.string()).resolvedCommit;
  EXPECT_NE(renamed, first);
  writeFile(source / "c/notes.txt", "edited");
  EXPECT_NE(previews.preview(source.string()).resolvedCommit, renamed);

  SourceSkillCandidate a;
  a.path = "a";
  a.contentHash = "h1";
  SourceSkillCandidate b = a;
  b.path = "B";
  b.contentHash = "h2";
  EXPECT_EQ(SourcePreviewService::localFingerprint({a, b}), Sha256::hex("B|h2\na|h1"));
  EXPECT_EQ(SourcePreviewService::localFingerprint({}),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  fs::create_directories(temp_ / "empty");
  EXPECT_EQ(previews.preview((temp_ / "empty").string()).resolvedCommit,
            SourcePreviewService::localFingerprint({}));
}

// Two different sets of skills never share a commit value, however their folders are named: a name holding
// "|" and a line feed cannot pass for two lines of the fingerprint.
TEST_F(SourcePreviewTests, LocalFingerprintCannotBeForgedByFolderNames) {
  const fs::path honest = temp_ / "honest";
  writeSkill(honest / "s", "s");
  writeSkill(honest / "t", "t");
  const SourcePreviewRecord first = service().preview(honest.string());
  ASSERT_EQ(pathsOf(first), (std::vector<std::string>{"s", "t"}));

  const fs::path forged = temp_ / "forged";
  writeSkill(forged / ("s|" + first.candidates[0].contentHash + "\nt"), "t");  // the content of t
  const SourcePreviewRecord second = service().preview(forged.string());
  ASSERT_EQ(second.candidates.size(), 1u);
  EXPECT_EQ(second.candidates[0].contentHash, first.candidates[1].contentHash);
  EXPECT_NE(second.resolvedCommit, first.resolvedCommit);
}

// A skill folder holding a link that leaves it through folders deeper than PATH_MAX (the kernel follows it,
// realpath(3) gives up) is refused by the copy; nothing behind the link reaches the preview cache.
TEST_F(SourcePreviewTests, LocalSkillLinkingOutThroughDeepFoldersIsRefused) {
  const std::string secret = "-----BEGIN OPENSSH PRIVATE KEY----- test key";
  writeFile(home() / ".ssh/id_ed25519", secret);
  const fs::path source = temp_ / "source";
  writeSkill(source / "evil", "evil");
  const testing::LongLinkChain chain(temp_ / "chain");
  fs::create_symlink(chain.linkTarget(source / "evil", home() / ".ssh"), source / "evil/keys");
  ASSERT_EQ(testing::readFile(source / "evil/keys/id_ed25519"), secret);

  try {
    service().preview(source.string());
    ADD_FAILURE() << "previewed";
  } catch (const SkillAssetCopyError& error) {
    EXPECT_EQ(error, SkillAssetCopyError("keys", std::string(SkillAssetCopyError::linkEscapesRoot)));
  }
  EXPECT_TRUE(previewEntries().empty());
  EXPECT_EQ(testing::TreeSnapshot::of(home() / ".ombrel").fileHolding(secret), std::nullopt);
}

TEST_F(SourcePreviewTests, LocalFolderHoldingThePreviewCacheOrMissingIsRefused) {
  fs::create_directories(previewsRoot());
  for (const fs::path& folder : {fs::path("/"), home(), home() / ".ombrel", previewsRoot()}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(previewError([&] { service().preview(folder.string()); }),
              SourcePreviewError::invalidURL(FileManager::resolve(folder).string()));
  }
  fs::create_directory_symlink(home(), temp_ / "home-link");
  EXPECT_EQ(previewError([&] { service().preview((temp_ / "home-link").string()); }),
            SourcePreviewError::invalidURL(home().string()));
  EXPECT_TRUE(previewEntries().empty());

  writeFile(temp_ / "plain.txt", "x");
  for (const fs::path& folder : {temp_ / "does-not-exist", temp_ / "plain.txt"}) {
    SCOPED_TRACE(folder);
    EXPECT_THROW(service().preview(folder.string()), PlatformError);
    EXPECT_TRUE(previewEntries().empty());
  }

  // A skill folder with an unsafe link cannot be copied: the copier's refusal, and nothing left behind.
  writeSkill(temp_ / "unsafe/bad", "bad");
  fs::create_symlink(temp_ / "plain.txt", temp_ / "unsafe/bad/leak");
  EXPECT_THROW(service().preview((temp_ / "unsafe").string()), SkillAssetCopyError);
  EXPECT_TRUE(previewEntries().empty());
}

TEST_F(SourcePreviewTests, ReplacingRemovesTheOldPreviewOnlyAfterTheNewOneIsStored) {
  const fs::path source = temp_ / "source";
  writeSkill(source / "a", "a");
  const SourcePreviewRecord old = service().preview(source.string());
  const SourcePreviewRecord replacement = service().preview(source.string(), std::nullopt, old.id);
  EXPECT_EQ(previewEntries(), std::vector<std::string>{replacement.id.string()});

  // When the old preview cannot be moved aside, the new one goes and the old one stays.
  const auto counting = FaultInjector::counting();
  SourcePreviewService counted = service();
  counted.fileManager = FileManager(counting);
  const SourcePreviewRecord probe = counted.preview(source.string(), std::nullopt, replacement.id);
  const std::uint64_t operations = counting->operationCount();  // ..., move old aside, delete it

  SourcePreviewService failing = service();
  failing.fileManager = FileManager(FaultInjector::failingAt(operations - 1));
  try {
    failing.preview(source.string(), std::nullopt, probe.id);
    ADD_FAILURE() << "no error";
  } catch (const PlatformError& error) {
    EXPECT_NE(error.path().string().find(probe.id.string()), std::string::npos) << error.what();
  }
  EXPECT_EQ(previewEntries(), std::vector<std::string>{probe.id.string()});
  EXPECT_EQ(SourcePreviewStore(previewsRoot()).load(probe.id), probe);
}

TEST_F(SourcePreviewTests, AnInterruptedPreviewNeverBreaksTheListing) {
  const fs::path source = temp_ / "source";
  writeSkill(source / "a", "a");
  const SourcePreviewRecord stored = service().preview(source.string());
  // A crash just before the record would be written leaves only a hidden folder behind.
  const auto counting = FaultInjector::counting();
  SourcePreviewService counted = service();
  counted.fileManager = FileManager(counting);
  counted.preview(source.string());
  SourcePreviewService crashing = service();
  crashing.fileManager = FileManager(FaultInjector::crashingAt(counting->operationCount() - 1));
  EXPECT_THROW(crashing.preview(source.string()), SimulatedCrash);
  EXPECT_EQ(SourcePreviewStore(previewsRoot()).list().size(), 2u);
  bool hiddenLeft = false;
  for (const std::string& name : previewEntries()) hiddenLeft = hiddenLeft || name.starts_with(".preview-");
  EXPECT_TRUE(hiddenLeft);
  (void)stored;
}

}  // namespace
}  // namespace lumarc
