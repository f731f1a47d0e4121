/*
 * Wires a real updater to a loopback server and a temporary install folder, and drives it from the
 * test's event loop. The constructor installs build 42; a test then publishes an archive with its
 * feed, calls makeUpdates, and runs a check and an installation to their ends. The public option
 * fields are read when makeUpdates builds the updater, so they must be set before that. The
 * updater's callback refers back to the rig, which must therefore outlive the AppUpdates it made.
 */
#include "LumarcAppTests/TestSupport/UpdateRig.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "LumarcApp/Model/Updates/BuildInformation.hpp"
#include "LumarcApp/Model/Updates/UpdateInstallationManifest.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc::testing {

namespace {

using namespace Qt::Literals::StringLiterals;

// Parent folders are made for each file, so items may come in any order and need no folder
// entries. Anything that is not '5' is written as a plain file, so links and devices do not belong
// in this list.
void writeTree(const FileManager& files, const Path& folder, const std::vector<TarItem>& items) {
  files.createDirectories(folder);
  for (const TarItem& item : items) {
    if (item.type == '5') {
      files.createDirectories(folder / item.name);
    } else {
      files.createDirectories((folder / item.name).parent_path());
      files.writeNewFile(folder / item.name, item.content, item.mode);
    }
  }
}

}  // namespace

UpdateRig::UpdateRig()
    : identity_(ServerIdentity::generate()), server_(identity_), key_(SigningKey::generate()) {
  // The server's own certificate is the trust anchor, as it is self-signed; a test can replace
  // this before makeUpdates.
  trusted = QList<QSslCertificate>{identity_.certificate};
  writeTree(
      fileManager, installFolder(),
      {{"bin/lumarc", '0', "#!/bin/sh\necho 1.2.0\n", 0755}, {"share/lumarc/catalog.json", '0', "{}\n"}});
  // What `cmake --install` records of what it installed.
  UpdateInstallationManifest::write(fileManager, installFolder());
}

std::vector<std::string> UpdateRig::leftovers() const {
  std::vector<std::string> names;
  for (const std::string& name : fileManager.listNames(root_.path())) {
    if (name != "Lumarc") names.push_back(name);
  }
  return names;
}

// Covers three kinds of change against the installed tree: a new program, a catalog with other
// content, and a file that did not exist before.
std::vector<TarItem> UpdateRig::nextBuildItems() {
  return {
      {"bin/", '5', "", 0755},
      {"bin/lumarc", '0', "#!/bin/sh\necho 1.3.0\n", 0755},
      {"share/lumarc/catalog.json", '0', "{\"next\": true}\n", 0644},
      {"share/lumarc/added.txt", '0', "added in 1.3.0\n", 0644},
  };
}

// Made by the same steps as the installed tree, manifest included, so the two snapshots can be
// compared directly.
TreeSnapshot UpdateRig::nextBuildTree() const {
  const TemporaryDirectory expected;
  writeTree(fileManager, expected / "Lumarc", nextBuildItems());
  UpdateInstallationManifest::write(fileManager, expected / "Lumarc");
  return TreeSnapshot::of(expected / "Lumarc");
}

// The version follows from the build number: 42 gives 1.2.0, the running version, and 43 gives
// 1.3.0.
QByteArray UpdateRig::feedFor(std::int64_t build, const QByteArray& archive) const {
  const std::string digest = Sha256::hex(std::string_view(archive.constData(), archive.size()));
  return QStringLiteral(
             R"({"version": "1.%1.0", "build": %2, "archive": {"url": "%3", "length": %4, "sha256": "%5"}})")
      .arg(build - 40)
      .arg(build)
      .arg(server_.url(u"/lumarc.tar.gz"_s).toString())
      .arg(archive.size())
      .arg(QString::fromStdString(digest))
      .toUtf8();
}

// A signature passed in is served as it is, so a test can publish one that does not match the
// feed.
void UpdateRig::publishFeed(const QByteArray& feed, std::optional<QByteArray> signature) {
  server_.serve(u"/feed.json"_s, HttpResponse::ok(feed));
  server_.serve(u"/feed.json.sig"_s, HttpResponse::ok(signature.value_or(key_.sign(feed))));
}

void UpdateRig::publishBuild(std::int64_t build, const QByteArray& archive) {
  server_.serve(u"/lumarc.tar.gz"_s, HttpResponse::ok(archive));
  publishFeed(feedFor(build, archive));
}

std::unique_ptr<AppUpdates> UpdateRig::makeUpdates() {
  const QVariantMap info = {
      {BuildInformation::updateFeedURLKey, server_.url(u"/feed.json"_s).toString()},
      {BuildInformation::updatePublicKeyKey, QString::fromLatin1(key_.publicKey().toBase64())},
      {BuildInformation::versionKey, u"1.2.0"_s},
      {BuildInformation::buildNumberKey, QString::number(runningBuild)},
  };
  return std::make_unique<AppUpdates>(info, [this](const UpdateConfiguration& configuration) {
    LinuxUpdaterOptions options;
    options.runningBuild = runningBuild;
    options.runningVersion = u"1.2.0 (42)"_s;
    options.installFolder = installFolder();
    options.programPath = "bin/lumarc";
    options.settings = settings_.open();
    options.relaunch = [this](const Path& program) { relaunched_.push_back(program); };
    options.certificateAuthorities = trusted;
    options.inactivityLimit = inactivityLimit;
    options.checkTimeLimit = checkTimeLimit;
    options.minimumArchiveRate = minimumArchiveRate;
    options.firstAutomaticCheckDelay = firstAutomaticCheckDelay;
    options.automaticCheckInterval = automaticCheckInterval;
    options.diskSpace = diskSpace;
    options.fileManager = fileManager;
    auto updater = std::make_unique<LinuxUpdater>(configuration, std::move(options));
    // Kept without ownership: the unique_ptr goes to the caller, so updater() is usable only while
    // that updater lives.
    updater_ = updater.get();
    return updater;
  });
}

bool UpdateRig::waitUntil(const std::function<bool()>& condition) {
  const QDeadlineTimer deadline(10'000);
  // The condition is tested before any event is processed, so one that already holds returns at
  // once.
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// Waits first until a check may start. Idle does not count as an end, so a check that finishes
// there runs into the time limit and gives false.
bool UpdateRig::checkToTheEnd(AppUpdates& updates) {
  if (!waitUntil([&] { return updates.canCheckForUpdates(); })) return false;
  updates.checkForUpdates();
  return waitUntil([&] {
    const UpdateStage stage = updates.updateStatus().stage;
    return stage != UpdateStage::idle && stage != UpdateStage::checking && updates.canCheckForUpdates();
  });
}

// True means only that the installation ended; a failed one counts too, so the caller still has to
// look at the stage.
bool UpdateRig::installToTheEnd(AppUpdates& updates) {
  updates.installUpdate();
  return waitUntil([&] {
    const UpdateStage stage = updates.updateStatus().stage;
    return stage == UpdateStage::installed || stage == UpdateStage::failed;
  });
}

}  // namespace lumarc::testing
