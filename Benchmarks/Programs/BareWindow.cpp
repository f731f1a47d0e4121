// The anchor of the launch benchmark: a bare Qt Widgets program that paints an empty window of the main
// window's starting size, and reports and closes its first painted frame as the program does
// (LUMARC_FIRST_FRAME).

#include <QApplication>
#include <QWidget>

#include "LumarcApp/Views/Window/FirstFrameReport.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  lumarc::FirstFrameReport firstFrame(lumarc::FirstFrameReport::modeFromEnvironment());
  firstFrame.watch(window);
  window.resize(1280, 820);
  window.show();
  return application.exec();
}
