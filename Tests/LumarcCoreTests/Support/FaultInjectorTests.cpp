/*
 * Checks the injector that a FileManager consults before each change to the disk. It numbers the
 * mutations from 1 and, at a chosen number, fails once, simulates a crash or runs an action. Most
 * tests drive it through the three-step scenario below, where operation 2 is the move, so "staged"
 * exists and "final" does not at the moment of the fault. The last two call beforeMutation
 * directly.
 */
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::TemporaryDirectory;

// A three-step scenario shaped like a transaction: write a staged document, move it in, write a journal.
void runScenario(const FileManager& fs, const Path& root) {
  fs.writeAtomically(root / "staged", "staged");
  fs.moveNoReplace(root / "staged", root / "final");
  fs.writeAtomically(root / "journal", "done");
}

TEST(FaultInjector, CountsEachPublicMutationOnceAndNeverAReadOrAWholeTreeTwice) {
  TemporaryDirectory temp;
  const auto faults = FaultInjector::counting();
  const FileManager fs(faults);
  runScenario(fs, temp.path());
  EXPECT_EQ(faults->operationCount(), 3u);

  fs.readFile(temp / "final");
  fs.listNames(temp.path());
  fs.lstatInfo(temp / "final");
  EXPECT_EQ(faults->operationCount(), 3u);

  // Made with the standard library, so this setup bypasses the injector and is not counted.
  std::filesystem::create_directories(temp / "tree/a/b");
  fs.copyItem(temp / "tree", temp / "treeCopy");
  fs.createDirectories(temp / "x/y/z");
  fs.removeItem(temp / "treeCopy");
  fs.removeIfPresent(temp / "absent");
  // Four more calls after the first 3. Copying, creating or removing a whole tree counts once, and
  // so does removing something that is absent.
  EXPECT_EQ(faults->operationCount(), 7u);
  EXPECT_FALSE(faults->crashed());
}

TEST(FaultInjector, FailOnceFailsOnlyTheChosenOperation) {
  TemporaryDirectory temp;
  const auto faults = FaultInjector::failingAt(2);
  const FileManager fs(faults);
  fs.writeAtomically(temp / "staged", "staged");
  try {
    fs.moveNoReplace(temp / "staged", temp / "final");
    FAIL() << "the second operation must fail";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.errorNumber(), EIO);
    EXPECT_EQ(error.operation(), "injected");
  }
  // The failed move did nothing; the next attempt goes through.
  EXPECT_TRUE(fs.exists(temp / "staged"));
  EXPECT_FALSE(fs.exists(temp / "final"));
  fs.moveNoReplace(temp / "staged", temp / "final");
  fs.writeAtomically(temp / "journal", "done");
  EXPECT_EQ(fs.readFile(temp / "journal"), "done");
  // The failed move used number 2, its retry is 3 and the journal is 4.
  EXPECT_EQ(faults->operationCount(), 4u);
  EXPECT_FALSE(faults->crashed());
}

TEST(FaultInjector, CrashFreezesTheDiskFromTheChosenOperationOn) {
  TemporaryDirectory temp;
  const auto faults = FaultInjector::crashingAt(2);
  const FileManager fs(faults);
  // The scenario stops at the move, so its journal step is never reached.
  EXPECT_THROW(runScenario(fs, temp.path()), SimulatedCrash);
  EXPECT_TRUE(faults->crashed());
  EXPECT_TRUE(fs.exists(temp / "staged"));
  EXPECT_FALSE(fs.exists(temp / "final"));

  // Everything later stays frozen, and a crash is not an ordinary platform failure.
  EXPECT_THROW(fs.writeAtomically(temp / "journal", "done"), SimulatedCrash);
  EXPECT_THROW(fs.removeFile(temp / "staged"), SimulatedCrash);
  // Tells the two error types apart: code that handles PlatformError must not swallow a crash.
  bool caughtAsPlatformError = false;
  try {
    fs.createDirectory(temp / "d");
  } catch (const PlatformError&) {
    caughtAsPlatformError = true;
  } catch (const SimulatedCrash&) {
  }
  EXPECT_FALSE(caughtAsPlatformError);
  EXPECT_EQ(fs.listNames(temp.path()), std::vector<std::string>{"staged"});
  EXPECT_EQ(fs.readFile(temp / "staged"), "staged");
}

TEST(FaultInjector, AnActionRunsJustBeforeTheChosenOperationWhichThenGoesAhead) {
  TemporaryDirectory temp;
  std::vector<std::string> seen;
  const auto faults = FaultInjector::actingAt(2, [&](std::string_view operation, const Path& path) {
    seen.push_back(std::string(operation) + " " + path.filename().string());
    EXPECT_TRUE(std::filesystem::exists(temp / "staged")) << "the first operation is done";
    EXPECT_FALSE(std::filesystem::exists(temp / "final")) << "the second has not begun";
  });
  runScenario(FileManager(faults), temp.path());
  // The action ran once, and the path it received is the move's source.
  EXPECT_EQ(seen, std::vector<std::string>{"moveNoReplace staged"});
  // A plain FileManager reads the result, independent of the injector.
  EXPECT_EQ(FileManager().readFile(temp / "final"), "staged");
  EXPECT_EQ(faults->operationCount(), 3u);
}

TEST(FaultInjector, ASimulatedCrashIsNoOrdinaryError) {
  const auto faults = FaultInjector::crashingAt(1);
  bool handledAsOrdinary = false;
  try {
    try {
      // The inner handler would catch anything derived from std::exception, so SimulatedCrash has
      // to stay outside that hierarchy to reach the outer one.
      faults->beforeMutation("op", "/x");
    } catch (const std::exception&) {
      handledAsOrdinary = true;
    }
  } catch (const SimulatedCrash&) {
  }
  EXPECT_FALSE(handledAsOrdinary);
}

TEST(FaultInjector, ConcurrentCallersEachGetTheirOwnNumber) {
  // Four threads make 250 calls each, so number 500 falls among the 1000. Exactly one failure
  // means no two callers were given that number, and the total shows that no count was lost.
  const auto faults = FaultInjector::failingAt(500);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) {
        try {
          faults->beforeMutation("op", "/x");
        } catch (const PlatformError&) {
          // Several threads may write this counter, hence the atomic.
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(faults->operationCount(), 1000u);
  EXPECT_EQ(failures.load(), 1);
}

}  // namespace
}  // namespace lumarc
