#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/WorkerPool.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

// Analysis spread over threads: the same manifest, hash and error as one thread working in walk order.

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// Enough bytes for several rounds of several files each, in nested folders, some executable.
void writeLargeSkill(const fs::path& root) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int file = 0; file < 600; ++file) {
    const fs::path path = root / ("part-" + std::to_string(file % 7)) / ("file-" + std::to_string(file) + ".bin");
    fs::create_directories(path.parent_path());
    std::string content(static_cast<std::size_t>(1 + (file * 7919) % 400'000), '\0');
    for (char& c : content) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      c = static_cast<char>(state);
    }
    std::ofstream(path, std::ios::binary) << content;
    if (file % 11 == 0) fs::permissions(path, fs::perms(0755));
  }
}

TEST(SkillAssetParallelHashTest, OneAndEightThreadsGiveTheSameAnalysis) {
  TemporaryDirectory directory;
  writeLargeSkill(directory / "skill");
  const FileManager fileManager;
  const auto single = SkillAssetCopier::analyze(directory / "skill", fileManager, {}, nullptr, WorkerPool(1));
  const auto eight = SkillAssetCopier::analyze(directory / "skill", fileManager, {}, nullptr, WorkerPool(8));
  EXPECT_EQ(single, eight);
  EXPECT_EQ(single.fileManifest.size(), 600u);
  // And the session's walk, which stays on one thread, agrees with both.
  SkillAssetWalkSession session(1'000'000, std::int64_t{1} << 40);
  EXPECT_EQ(SkillAssetCopier::analyze(directory / "skill", fileManager, {}, &session), single);
}

TEST(SkillAssetParallelHashTest, TheErrorIsTheFirstInWalkOrderWhateverTheThreadCount) {
  TemporaryDirectory directory;
  writeLargeSkill(directory / "skill");
  // An unreadable file early in the walk and an unsafe entry after it: one thread meets the read failure
  // first, and so must eight. (As root every file is readable: then the pipe is the first fault.)
  const fs::path unreadable = directory / "skill/part-0/file-0.bin";
  fs::permissions(unreadable, fs::perms::none);
  ASSERT_EQ(::mkfifo((directory / "skill/part-6/pipe").c_str(), 0644), 0);
  const auto errorOf = [&](std::size_t threads) -> std::string {
    try {
      SkillAssetCopier::analyze(directory / "skill", FileManager(), {}, nullptr, WorkerPool(threads));
    } catch (const LumarcCodedError& error) {
      return error.code() + "|" + error.what();
    } catch (const PlatformError& error) {
      return std::to_string(error.errorNumber()) + "|" + error.what();
    }
    return "ok";
  };
  const std::string single = errorOf(1);
  EXPECT_NE(single, "ok");
  EXPECT_EQ(errorOf(8), single);
  fs::permissions(unreadable, fs::perms(0644));
}

TEST(WorkerPoolTest, ResultsComeInIndexOrderAndTheLowestFailureWins) {
  for (const std::size_t threads : {1u, 3u, 8u}) {
    const WorkerPool pool(threads);
    const auto squares = pool.map(1000, [](std::size_t index) { return index * index; });
    ASSERT_EQ(squares.size(), 1000u);
    for (std::size_t index = 0; index < squares.size(); ++index) EXPECT_EQ(squares[index], index * index);

    std::atomic<int> ran{0};
    try {
      pool.forEach(100, [&](std::size_t index) {
        ++ran;
        if (index % 30 == 17) throw std::runtime_error("piece " + std::to_string(index));
      });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "piece 17") << threads << " threads";
    }
    EXPECT_EQ(ran.load(), 100) << "every piece runs even after a failure";
  }
  EXPECT_EQ(WorkerPool(0).threads(), 1u);
  EXPECT_EQ(WorkerPool(64).threads(), WorkerPool::maxThreads);
  EXPECT_GE(WorkerPool().threads(), 1u);
}

// A started forEach leaves the caller free: with helpers the pieces run while the caller waits on them; with
// one thread nothing runs before join(). Either way join() runs every piece and throws the lowest failure, and
// a value dropped unjoined returns only once no piece is running any more.
TEST(WorkerPoolTest, AStartedForEachRunsBesideTheCallerUntilJoined) {
  for (const std::size_t threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    std::atomic<int> ran{0};
    WorkerPool::Started started = WorkerPool(threads).start(50, [&](std::size_t index) {
      ++ran;
      if (index == 40 || index == 12) throw std::runtime_error("piece " + std::to_string(index));
    });
    if (threads > 1) {
      while (ran.load() < 50) std::this_thread::yield();  // done by the helpers alone
    } else {
      EXPECT_EQ(ran.load(), 0);
    }
    try {
      started.join();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "piece 12");
    }
    EXPECT_EQ(ran.load(), 50);

    std::atomic<int> running{0};
    std::atomic<int> finished{0};
    {
      WorkerPool::Started dropped = WorkerPool(threads).start(1000, [&](std::size_t) {
        ++running;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --running;
        ++finished;
      });
    }
    EXPECT_EQ(running.load(), 0);
    EXPECT_LT(finished.load(), 1000) << "a dropped start hands out no further piece";
  }
}

}  // namespace
}  // namespace lumarc
