/*
 * Checks the two file locks in a data root: DataRootLock, which can wait or merely try, and
 * SingleInstanceLock, which is tried here. Exclusion is probed from the same thread, from another
 * thread and from a forked child, because a lock has to hold across all of them. Other tests
 * follow ownership through moves, match a lock to its folder however the path is spelled, and
 * check the errors for unusable locations.
 */
#include "LumarcCore/Support/DataRootLock.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "LumarcCoreTests/TestSupport/FileContents.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

using testing::modeOf;
using testing::TemporaryDirectory;

// Runs `probe` in a child process and returns its exit status (a second process, not a second descriptor).
int inChildProcess(const std::function<int()>& probe) {
  // _exit ends the child without running destructors or exit handlers, so it cannot remove the
  // parent's temporary directory or finish the test run a second time.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(probe());
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gives 100, which neither a 0 nor a 1 from a probe can be mistaken
  // for.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(DataRootLock, CreatesAPrivateDataRootAndLockFile) {
  TemporaryDirectory temp;
  const Path dataRoot = temp / "home/.ombrel";
  const DataRootLock lock(dataRoot);
  EXPECT_EQ(lock.lockFilePath(), dataRoot / ".lock");
  EXPECT_EQ(modeOf(temp / "home"), 0700u);
  EXPECT_EQ(modeOf(dataRoot), 0700u);
  EXPECT_EQ(modeOf(dataRoot / ".lock"), 0600u);
}

TEST(DataRootLock, ExcludesASecondHolderInThisProcessAndInAnother) {
  TemporaryDirectory temp;
  {
    auto first = DataRootLock::tryAcquire(temp.path());
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(DataRootLock::tryAcquire(temp.path()).has_value());
    EXPECT_EQ(inChildProcess([&] { return DataRootLock::tryAcquire(temp.path()).has_value() ? 1 : 0; }), 0);
    // The two locks are independent files.
    EXPECT_TRUE(SingleInstanceLock::tryAcquire(temp.path()).has_value());

    // Ownership passes to moved, so destroying the moved-from lock must not release it.
    DataRootLock moved = std::move(*first);
    first.reset();
    EXPECT_FALSE(DataRootLock::tryAcquire(temp.path()).has_value());
  }
  EXPECT_TRUE(DataRootLock::tryAcquire(temp.path()).has_value());
  // The probe's answer is reversed here: 0 now means the child got the lock. The lock taken one
  // line above was a temporary and is already released.
  EXPECT_EQ(inChildProcess([&] { return DataRootLock::tryAcquire(temp.path()).has_value() ? 0 : 1; }), 0);
}

TEST(DataRootLock, BlockingAcquireWaitsForTheHolder) {
  TemporaryDirectory temp;
  // The optional lets the test release the lock at a chosen moment with reset().
  auto holder = std::make_optional<DataRootLock>(temp.path());
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    const DataRootLock lock(temp.path());
    acquired = true;
  });
  // Gives the waiter time to reach the lock. The flag must still be false, whether the thread is
  // blocked or has not started yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired.load());
  holder.reset();
  waiter.join();
  EXPECT_TRUE(acquired.load());
}

// A thread that holds the lock and asks for it again would wait for itself forever; it is refused instead.
TEST(DataRootLock, AHolderThatWaitsForItsOwnLockIsRefusedNotDeadlocked) {
  TemporaryDirectory temp;
  const DataRootLock held(temp.path());
#ifdef NDEBUG
  try {
    // A different spelling of the same folder, so the refusal cannot rest on comparing path
    // strings.
    const DataRootLock again(temp / "." / "");
    ADD_FAILURE() << "locked twice";
  } catch (const DataRootLockError& error) {
    EXPECT_EQ(error.code(), "DATA_ROOT_LOCK_HELD");
    EXPECT_EQ(error.kind(), DataRootLockError::Case::alreadyHeld);
  }
#else
  // Without NDEBUG the same misuse ends the process, so it runs in a death test's child.
  EXPECT_DEATH(DataRootLock again(temp.path()), "misuse of DataRootLock");
#endif
  // The same thread may still probe, and another thread still waits its turn.
  EXPECT_FALSE(DataRootLock::tryAcquire(temp.path()).has_value());
  EXPECT_TRUE(held.guards(temp.path()));
}

TEST(DataRootLock, AMovedLockStillCountsAsHeldAndIsReleasedOnce) {
  TemporaryDirectory temp;
  {
    std::optional<DataRootLock> first(std::in_place, temp.path());
    DataRootLock moved = std::move(*first);
    first.reset();
#ifdef NDEBUG
    // The holder is now moved, and this thread must still be recognised as owning the lock.
    EXPECT_THROW(DataRootLock again(temp.path()), DataRootLockError);
#endif
    EXPECT_TRUE(moved.guards(temp.path()));
  }
  const DataRootLock afterwards(temp.path());  // neither the move nor the release left a stale entry
  EXPECT_TRUE(afterwards.guards(temp.path()));
}

TEST(DataRootLock, GuardsOnlyItsOwnDataRoot) {
  TemporaryDirectory temp;
  std::filesystem::create_directories(temp / "other");
  // The alias dangles until the next line creates "one" by locking it.
  std::filesystem::create_directory_symlink(temp / "one", temp / "alias");
  const DataRootLock lock(temp / "one");
  EXPECT_TRUE(lock.guards(temp / "one"));
  EXPECT_TRUE(lock.guards(temp / "alias")) << "however the path is spelled";
  EXPECT_FALSE(lock.guards(temp / "other"));
#ifdef NDEBUG
  EXPECT_THROW(lock.requireGuarding(temp / "other"), DataRootLockError);
#endif
  // Passes by returning without an error.
  lock.requireGuarding(temp / "one");
}

TEST(SingleInstanceLock, ASecondInstanceIsRefusedUntilTheFirstEnds) {
  TemporaryDirectory temp;
  {
    const auto first = SingleInstanceLock::tryAcquire(temp.path());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->lockFilePath(), temp / ".instance.lock");
    EXPECT_FALSE(SingleInstanceLock::tryAcquire(temp.path()).has_value());
    EXPECT_EQ(inChildProcess([&] { return SingleInstanceLock::tryAcquire(temp.path()).has_value() ? 1 : 0; }), 0);
  }
  EXPECT_TRUE(SingleInstanceLock::tryAcquire(temp.path()).has_value());
}

TEST(DataRootLock, UnusableLocationsArePlatformErrors) {
  TemporaryDirectory temp;
  std::filesystem::create_directory(temp / "root");
  // The lock file is a link to a missing target. Opening it must fail with ELOOP rather than
  // follow the link, which the last check confirms by finding that "elsewhere" was not created.
  std::filesystem::create_symlink(temp / "elsewhere", temp / "root/.lock");
  std::ofstream(temp / "file") << "x";
  // A plain file cannot hold a lock file, nor be the parent of a new data root, so both give
  // ENOTDIR.
  const struct {
    Path dataRoot;
    int errorNumber;
  } cases[] = {{temp / "root", ELOOP}, {temp / "file", ENOTDIR}, {temp / "file/below", ENOTDIR}};
  for (const auto& c : cases) {
    try {
      DataRootLock lock(c.dataRoot);
      ADD_FAILURE() << "locked " << c.dataRoot;
    } catch (const PlatformError& error) {
      EXPECT_EQ(error.errorNumber(), c.errorNumber) << c.dataRoot;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(temp / "elsewhere"));
}

}  // namespace
}  // namespace lumarc
