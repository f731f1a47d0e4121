#pragma once

// An update service that does what the test says and counts what it is asked, and the update controllers a
// view test needs over it: ready (over this fake), not configured (a self-built program), or failed to start.
// Reports reach the controller queued, as from the real service: a test lets the event loop run to see them.

#include <QVariantMap>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "LumarcApp/Model/AppUpdates.hpp"
#include "LumarcApp/Model/BuildInformation.hpp"
#include "LumarcApp/Model/Updater.hpp"

namespace lumarc::testing {

class FakeUpdater final : public Updater {
 public:
  bool startFails = false;
  bool canCheck = false;
  bool automatic = false;
  int checks = 0;
  std::vector<bool> automaticRequests;

  void start() override {
    if (startFails) throw std::runtime_error("the update service refused to start");
  }
  bool canCheckForUpdates() const override { return canCheck; }
  bool automaticallyChecksForUpdates() const override { return automatic; }
  UpdateStatus status() const override { return {}; }
  void checkForUpdates() override { ++checks; }
  void setAutomaticallyChecksForUpdates(bool enabled) override { automaticRequests.push_back(enabled); }
  void installUpdate() override {}

  void reportCanCheck(bool value) {
    canCheck = value;
    emit canCheckForUpdatesChanged(value);
  }
  void reportAutomatic(bool value) {
    automatic = value;
    emit automaticallyChecksForUpdatesChanged(value);
  }
};

// The build information of a release: version 2.4.1, build 57, a well-formed feed and key.
inline QVariantMap releaseBuild() {
  return {
      {BuildInformation::updateFeedURLKey, QStringLiteral("https://updates.example.com/feed.json")},
      {BuildInformation::updatePublicKeyKey, QString::fromLatin1(QByteArray(32, '\x07').toBase64())},
      {BuildInformation::versionKey, QStringLiteral("2.4.1")},
      {BuildInformation::buildNumberKey, QStringLiteral("57")},
  };
}

// An update controller and the fake it was given (none when the build is not configured or the service
// failed to start).
class UpdatesRig {
 public:
  static UpdatesRig notConfigured() { return UpdatesRig({}, {}); }
  static UpdatesRig failing() {
    return UpdatesRig(releaseBuild(), [](FakeUpdater& fake) { fake.startFails = true; });
  }
  static UpdatesRig ready(bool canCheck = true, bool automatic = false) {
    return UpdatesRig(releaseBuild(), [=](FakeUpdater& fake) {
      fake.canCheck = canCheck;
      fake.automatic = automatic;
    });
  }

  AppUpdates& updates() const { return *updates_; }
  FakeUpdater& fake() const { return **fake_; }

 private:
  UpdatesRig(const QVariantMap& build, const std::function<void(FakeUpdater&)>& prepare)
      : fake_(std::make_shared<FakeUpdater*>(nullptr)) {
    updates_ = std::make_unique<AppUpdates>(build, [slot = fake_, prepare](const UpdateConfiguration&) {
      auto updater = std::make_unique<FakeUpdater>();
      if (prepare) prepare(*updater);
      *slot = updater.get();
      return updater;
    });
  }

  std::shared_ptr<FakeUpdater*> fake_;
  std::unique_ptr<AppUpdates> updates_;
};

}  // namespace lumarc::testing
