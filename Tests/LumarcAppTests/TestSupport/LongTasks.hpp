#pragma once

// Waiting for a long task of the model the way the window does: the event loop runs until the task's future
// has finished (its main-thread part included), so nothing sleeps and the fields are read afterwards. A task
// that never finishes ends the wait after a generous limit and fails the test instead of hanging it.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <type_traits>

namespace lumarc::testing {

template <class T>
T drain(QFuture<T> future) {
  QFutureWatcher<T> watcher;
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
  watcher.setFuture(future);
  if (!future.isFinished()) loop.exec();
  EXPECT_TRUE(future.isFinished()) << "the long task did not finish";
  if constexpr (!std::is_void_v<T>) return future.result();
}

}  // namespace lumarc::testing
