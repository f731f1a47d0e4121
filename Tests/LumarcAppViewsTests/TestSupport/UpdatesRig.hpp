#pragma once

// The update controllers a view test needs: ready (over a FakeUpdater), not configured (a self-built
// program), failed to start, or one the test made itself (over the real updater).

#include <QVariantMap>
#include <functional>
#include <memory>

#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Updates/BuildInformation.hpp"
#include "LumarcAppTests/TestSupport/FakeUpdater.hpp"

namespace lumarc::testing {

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
    return UpdatesRig(releaseBuild(), [](FakeUpdater& fake) { fake.startThrows = true; });
  }
  static UpdatesRig ready(bool canCheck = true, bool automatic = false) {
    return UpdatesRig(releaseBuild(), [=](FakeUpdater& fake) {
      fake.canCheck = canCheck;
      fake.automatic = automatic;
    });
  }

  // A controller the test made; fake() is not to be used.
  explicit UpdatesRig(std::unique_ptr<AppUpdates> updates)
      : fake_(std::make_shared<FakeUpdater*>(nullptr)), updates_(std::move(updates)) {}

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
