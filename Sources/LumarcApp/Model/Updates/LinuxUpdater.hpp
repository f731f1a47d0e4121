#pragma once

// The program's own updater on Linux. It serves the update controller (AppUpdates) with exactly the
// configuration the controller validated.
//
// A check fetches the feed (at most 1 MiB) and then its detached signature over verified HTTPS (HttpsFetch),
// verifies the signature with the configured key before reading anything of the feed (UpdateFeed), and
// offers the build only when its number is above the running one. Installing happens only when asked
// (installUpdate): the archive is streamed into a private file beside the install folder, never more than the
// signed length; its length and SHA-256 must be the signed ones; then UpdateInstallation puts it in place on
// a worker thread, and the program is reopened through the relaunch seam. While the archive arrives the status
// reports its progress (at most once per whole per cent) and cancelUpdate() stops it, removing what arrived;
// once it is complete the installation runs to its end.
//
// start() also clears away what an installation interrupted by a crash left beside the install folder
// (UpdateInstallation::recoverLeftovers); when an update kept the previous program whole, the status
// becomes `kept`, saying where it is, why, and that the next start removes it.
//
// Nothing waits on a server for ever: besides the inactivity limit of each fetch, a check (the feed, at most
// 1 MiB, and its 64-byte signature) ends within `checkTimeLimit`, and an archive must arrive at no less than
// `minimumArchiveRate` on average (it has `checkTimeLimit` plus its signed length at that rate). A check, like
// a download, can be cancelled (cancelUpdate); its status is then `idle` again.
//
// Before the archive is downloaded, and before each file is unpacked, the disk must hold it and keep its
// reserve free (UpdateDiskSpace; `diskSpace` says how much room there is).
//
// Automatic checks (off until the user turns them on) and the time of the last check are kept in the
// application's settings ("updates.automaticallyChecks", "updates.lastCheckTime"). While on, a check runs at
// the earliest `firstAutomaticCheckDelay` after the start and then once per `automaticCheckInterval`; however
// a check ends (found, failed, timed out or cancelled), the next one is scheduled.
//
// start() throws UpdateError(unavailable) when the running build number is not a whole number above 0, or
// when the program does not lie in an install folder of its own ("<install>/bin/<program>"). Everything
// else a check or an installation meets ends in the `failed` status with its sentence; nothing is thrown.
// Lives on, and reports from, the thread that made it (the main thread).

#include <QDeadlineTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSslCertificate>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Updates/HttpsFetch.hpp"
#include "LumarcApp/Model/Updates/UpdateConfiguration.hpp"
#include "LumarcApp/Model/Updates/UpdateDiskSpace.hpp"
#include "LumarcApp/Model/Updates/UpdateInstallation.hpp"
#include "LumarcApp/Model/Updates/Updater.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {

struct LinuxUpdaterOptions {
  std::int64_t runningBuild = 0;
  QString runningVersion;  // shown in the up-to-date sentence
  Path installFolder;      // absolute
  Path programPath;        // relative to the install folder, e.g. "bin/lumarc"
  std::unique_ptr<QSettings> settings;
  // Starts the installed program in place of this one; may return when it cannot (by throwing).
  std::function<void(const Path& program)> relaunch;
  // The only authorities server certificates may chain to; none: the system's.
  std::optional<QList<QSslCertificate>> certificateAuthorities;
  std::chrono::milliseconds inactivityLimit{30'000};
  std::chrono::milliseconds checkTimeLimit{std::chrono::minutes(2)};
  std::int64_t minimumArchiveRate = 16 * 1024;  // bytes per second: a 128 kbit/s line
  DiskSpaceQuery diskSpace = diskSpaceAt;
  std::chrono::milliseconds firstAutomaticCheckDelay{60'000};
  std::chrono::milliseconds automaticCheckInterval{std::chrono::hours(24)};
  FileManager fileManager;
};

class LinuxUpdater final : public Updater {
  Q_OBJECT

 public:
  static inline const QString automaticChecksKey = QStringLiteral("updates.automaticallyChecks");
  static inline const QString lastCheckTimeKey = QStringLiteral("updates.lastCheckTime");

  LinuxUpdater(UpdateConfiguration configuration, LinuxUpdaterOptions options, QObject* parent = nullptr);
  ~LinuxUpdater() override;

  // The factory AppUpdates is built with in the application: the build number and version from `info`, the
  // install folder from where the running program lies, the application's settings, and relaunchInPlace.
  static AppUpdates::UpdaterFactory factoryForThisProgram(const QVariantMap& info);

  void start() override;
  bool canCheckForUpdates() const override { return canCheck_; }
  bool automaticallyChecksForUpdates() const override;
  UpdateStatus status() const override { return status_; }
  void checkForUpdates() override { beginCheck(true); }
  void setAutomaticallyChecksForUpdates(bool enabled) override;
  void installUpdate() override;
  void cancelUpdate() override;

 private:
  struct InstallOutcome {
    Path program;
    std::exception_ptr error;
  };

  void beginCheck(bool userInitiated);
  void fetchSignature(bool userInitiated, QDeadlineTimer deadline);
  void finishCheck(bool userInitiated);
  void endCheck();
  void beginDownload(const UpdateOffer& offer);
  void reportProgress(const UpdateOffer& offer, std::int64_t received);
  void finishDownload(const UpdateOffer& offer, std::exception_ptr error);
  void dropDownload();
  void finishInstall(const UpdateOffer& offer);
  void fail(std::exception_ptr error);
  void scheduleAutomaticCheck(std::chrono::milliseconds earliest);
  void setStatus(UpdateStatus status);
  void setCanCheck(bool canCheck);
  QSslConfiguration tls() const;
  HttpsFetch::Pointer fetch(const QUrl& url, HttpsFetch::Limits limits, HttpsFetch::Consume consume,
                            HttpsFetch::Done done);

  UpdateConfiguration configuration_;
  LinuxUpdaterOptions options_;
  QNetworkAccessManager network_;
  HttpsFetch::Pointer fetch_;
  QByteArray feed_;
  QByteArray signature_;
  std::shared_ptr<UpdateInstallation> installation_;
  std::unique_ptr<QFile> archive_;
  std::unique_ptr<Sha256> archiveHash_;
  std::int64_t downloaded_ = 0;
  QTimer automaticCheck_;
  QFutureWatcher<InstallOutcome> installWatcher_;
  bool started_ = false;
  bool canCheck_ = false;
  UpdateStatus status_;
  // Last, so that it is destroyed first: its destructor waits for an installation still running.
  QThreadPool installPool_;
};

// Replaces this process by `program` (execv, no arguments, the same environment). Descriptors are
// close-on-exec, so the new program finds the single-instance and data-root locks free. Returns only by
// throwing PlatformError when the program cannot be started.
void relaunchInPlace(const Path& program);

}  // namespace lumarc
