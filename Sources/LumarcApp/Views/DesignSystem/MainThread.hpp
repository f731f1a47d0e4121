#pragma once

// Views are driven from the main thread only; calling one from another thread is a bug of the caller.

#include <QCoreApplication>
#include <QThread>

namespace lumarc {

inline void assertMainThread() {
  Q_ASSERT(QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread());
}

}  // namespace lumarc
