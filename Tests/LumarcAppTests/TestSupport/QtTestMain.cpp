// The application model's tests run inside a QCoreApplication, as the model does: signal spies, queued
// results of background work and resources all need the application object.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
