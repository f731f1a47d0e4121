#pragma once

// The software-update service the update controller (AppUpdates) stands in front of: the calls it makes and
// the values it relies on. LinuxUpdater is the program's own; tests give a stand-in.
//
// The controller creates an updater with the validated UpdateConfiguration, reads the two settings and
// subscribes to their changes, then calls start() once. Until start() has succeeded the updater reports
// that it cannot check. Reports are signals; the controller receives them queued on its own thread, so an
// updater may emit them from any thread.

#include <QObject>

#include "LumarcApp/Model/Updates/UpdateStatus.hpp"

namespace lumarc {

class Updater : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Begins serving (automatic checks included). Throws when the updater cannot serve this program; it then
  // stays unable to check.
  virtual void start() = 0;

  // Whether a check asked for now would start.
  virtual bool canCheckForUpdates() const = 0;
  virtual bool automaticallyChecksForUpdates() const = 0;
  virtual UpdateStatus status() const = 0;

  // A check the user asked for; ignored while one cannot start.
  virtual void checkForUpdates() = 0;
  // Kept across restarts; the new value is reported back once stored.
  virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
  // Downloads, verifies and installs the offer the last check found, then reopens the program; ignored
  // unless an offer is available.
  virtual void installUpdate() = 0;
  // Stops a check under way (the status is idle again) or a download under way (the offer is available
  // again). Ignored once either has ended.
  virtual void cancelUpdate() = 0;

 signals:
  void canCheckForUpdatesChanged(bool canCheck);
  void automaticallyChecksForUpdatesChanged(bool enabled);
  void statusChanged(lumarc::UpdateStatus status);
};

}  // namespace lumarc
