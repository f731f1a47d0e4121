#pragma once

// An update service that does what the test says and records what it is asked, for the update controller
// (AppUpdates) and the views over it. Its reports are signals, as from the real service: the controller
// receives them queued, so a test lets the event loop run to see them.

#include <stdexcept>
#include <vector>

#include "LumarcApp/Model/Updates/Updater.hpp"

namespace lumarc::testing {

class FakeUpdater final : public Updater {
 public:
  bool startThrows = false;
  bool canCheck = false;
  bool automatic = false;
  UpdateStatus current;
  int starts = 0;
  int checks = 0;
  int installs = 0;
  int cancels = 0;
  std::vector<bool> automaticRequests;

  void start() override {
    ++starts;
    if (startThrows) throw std::runtime_error("the service refused to start");
  }
  bool canCheckForUpdates() const override { return canCheck; }
  bool automaticallyChecksForUpdates() const override { return automatic; }
  UpdateStatus status() const override { return current; }
  void checkForUpdates() override { ++checks; }
  void setAutomaticallyChecksForUpdates(bool enabled) override { automaticRequests.push_back(enabled); }
  void installUpdate() override { ++installs; }
  void cancelUpdate() override { ++cancels; }

  void reportCanCheck(bool value) {
    canCheck = value;
    emit canCheckForUpdatesChanged(value);
  }
  void reportStatus(UpdateStatus status) {
    current = std::move(status);
    emit statusChanged(current);
  }
  void reportAutomatic(bool value) {
    automatic = value;
    emit automaticallyChecksForUpdatesChanged(value);
  }
};

}  // namespace lumarc::testing
