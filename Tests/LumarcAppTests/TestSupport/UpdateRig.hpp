#pragma once

// Everything an end-to-end test of the updater needs, offline: an installed program in a temporary install
// folder, a loopback HTTPS server with a certificate made here (the only one the updater trusts), a signing
// key, and AppUpdates over a LinuxUpdater wired to them, whose relaunch is recorded instead of run.

#include <QByteArray>
#include <QSslCertificate>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Updates/LinuxUpdater.hpp"
#include "LumarcAppTests/TestSupport/LoopbackHttpsServer.hpp"
#include "LumarcAppTests/TestSupport/SettingsFile.hpp"
#include "LumarcAppTests/TestSupport/TestArchive.hpp"
#include "LumarcAppTests/TestSupport/TestKeys.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"
#include "LumarcCoreTests/TestSupport/TreeSnapshot.hpp"

namespace lumarc::testing {

class UpdateRig {
 public:
  static constexpr std::int64_t runningBuild = 42;

  UpdateRig();

  // The program as installed: "bin/lumarc" and "share/lumarc/catalog.json".
  Path installFolder() const { return root_ / "Lumarc"; }
  TreeSnapshot installedTree() const { return TreeSnapshot::of(installFolder()); }
  // Names beside the install folder other than its own: temporary files the updater left.
  std::vector<std::string> leftovers() const;

  // The archive of the next build: "bin/lumarc", "share/lumarc/catalog.json" and "share/lumarc/added.txt".
  static std::vector<TarItem> nextBuildItems();
  // What the install folder holds once the next build is installed.
  TreeSnapshot nextBuildTree() const;

  // A feed offering `build` whose archive is `archive` at "/lumarc.tar.gz", signed by `signer` (the
  // configured key unless told otherwise); returns the feed's bytes.
  QByteArray feedFor(std::int64_t build, const QByteArray& archive) const;
  void publishFeed(const QByteArray& feed, std::optional<QByteArray> signature = std::nullopt);
  // Publishes the archive and a signed feed for it.
  void publishBuild(std::int64_t build, const QByteArray& archive);

  LoopbackHttpsServer& server() { return server_; }
  const SigningKey& key() const { return key_; }
  const std::vector<Path>& relaunched() const { return relaunched_; }

  // Options of the updater the next makeUpdates() builds.
  std::chrono::milliseconds inactivityLimit{10'000};
  std::chrono::milliseconds checkTimeLimit{std::chrono::minutes(2)};
  std::int64_t minimumArchiveRate = 16 * 1024;
  std::chrono::milliseconds firstAutomaticCheckDelay{60'000};
  std::chrono::milliseconds automaticCheckInterval{std::chrono::hours(24)};
  // Plenty of room unless a test says otherwise: a test never depends on the machine's own disk.
  DiskSpaceQuery diskSpace = [](const Path&) { return DiskSpace{std::uint64_t{100} << 30, std::uint64_t{1} << 40}; };
  std::optional<QList<QSslCertificate>> trusted;
  FileManager fileManager;

  // AppUpdates over a LinuxUpdater configured with this rig's feed and key; updater() is that updater.
  std::unique_ptr<AppUpdates> makeUpdates();
  LinuxUpdater* updater() const { return updater_; }
  const SettingsFile& settings() const { return settings_; }

  // Runs the event loop until `condition` holds (true) or ten seconds pass (false). Never sleeps.
  static bool waitUntil(const std::function<bool()>& condition);
  // A check through `updates`, to its end; then an installation when asked, to its end.
  static bool checkToTheEnd(AppUpdates& updates);
  static bool installToTheEnd(AppUpdates& updates);

 private:
  TemporaryDirectory root_;
  SettingsFile settings_;
  ServerIdentity identity_;
  LoopbackHttpsServer server_;
  SigningKey key_;
  std::vector<Path> relaunched_;
  LinuxUpdater* updater_ = nullptr;
};

}  // namespace lumarc::testing
