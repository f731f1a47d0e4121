// Installing an offer: download, verification, the swap on a worker thread, and the relaunch; and the
// updater of the running program.

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>

#include "LumarcApp/Model/Preferences/ApplicationSettings.hpp"
#include "LumarcApp/Model/Updates/BuildInformation.hpp"
#include "LumarcApp/Model/Updates/LinuxUpdater.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Digits only, above 0; anything else is no build number.
std::int64_t buildNumberOf(const QVariantMap& info) {
  const QVariant value = info.value(BuildInformation::buildNumberKey);
  // Only text counts: a value of another type yields 0, which start() refuses.
  if (value.typeId() != QMetaType::QString) return 0;
  const QString text = value.toString();
  // Eighteen digits reach at most 999999999999999999, which fits 64 bits, so the conversion cannot
  // overflow; nineteen could.
  constexpr qsizetype kMaximumDigits = 18;
  if (text.isEmpty() || text.size() > kMaximumDigits) return 0;
  if (!std::all_of(text.begin(), text.end(), [](QChar digit) { return digit >= u'0' && digit <= u'9'; }))
    return 0;
  return text.toLongLong();
}

}  // namespace

void LinuxUpdater::installUpdate() {
  if (status_.stage != UpdateStage::available || !status_.offer || !started_) return;
  // A copy, because setStatus() replaces status_ and with it the offer a reference would point to.
  const UpdateOffer offer = *status_.offer;
  setCanCheck(false);
  setStatus({UpdateStage::downloading, offer, LocalizedText(u"正在下载新版本 %@…"_s, {offer.version}), true});
  try {
    beginDownload(offer);
  } catch (...) {
    // beginDownload() may throw before a file or a fetch exists; finishDownload() copes with
    // either missing and cleans up as for a failed download.
    finishDownload(offer, std::current_exception());
  }
}

void LinuxUpdater::beginDownload(const UpdateOffer& offer) {
  const auto length = static_cast<std::uint64_t>(offer.archiveLength);
  const DiskSpace space = options_.diskSpace(options_.installFolder.parent_path());
  if (!space.holds(length)) throw UpdateError::notEnoughRoomFor(length + space.reserve(), space.available);
  installation_ = std::make_shared<UpdateInstallation>(options_.fileManager, options_.installFolder,
                                                       options_.programPath, options_.diskSpace);
  archive_ = std::make_unique<QFile>(QString::fromStdString(installation_->archivePath().string()));
  // Opening fails if the file already exists, and only its owner may read or write what is
  // created.
  if (!archive_->open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
    throw UpdateError(UpdateError::Reason::installFailed, archive_->errorString().toStdString());
  archiveHash_ = std::make_unique<Sha256>();
  downloaded_ = 0;
  // The least average rate an archive must arrive at, after the time a check has to begin with.
  const std::chrono::milliseconds timeLimit =
      options_.checkTimeLimit +
      std::chrono::milliseconds(offer.archiveLength * 1000 / std::max<std::int64_t>(options_.minimumArchiveRate, 1));
  // With the default options an archive of 64 MiB has 4096 seconds at 16 KiB per second plus 2
  // minutes, 70 minutes 16 seconds in all. The lower bound of 1 above keeps a rate of 0 from
  // dividing by zero.
  fetch_ = fetch(
      offer.archiveURL,
      {.maximumLength = offer.archiveLength,
       .overLimit = UpdateError::Reason::archiveMismatch,
       .deadline = QDeadlineTimer(timeLimit)},
      [this, offer](QByteArrayView bytes) {
        // An exception here stops the fetch and comes back through finishDownload(). Hashing the
        // bytes as they arrive spares a second pass over the file.
        if (archive_->write(bytes.constData(), bytes.size()) != bytes.size())
          throw UpdateError(UpdateError::Reason::installFailed, archive_->errorString().toStdString());
        archiveHash_->update(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        reportProgress(offer, downloaded_ + bytes.size());
      },
      [this, offer](std::exception_ptr error) { finishDownload(offer, error); });
}

// Once per whole per cent, so that a large archive does not redraw the window for every packet.
void LinuxUpdater::reportProgress(const UpdateOffer& offer, std::int64_t received) {
  // Compares the whole per cents before and after this piece. For an archive of 50000 bytes one
  // per cent is 500: going from 400 to 499 stays at 0 and is quiet, going from 400 to 600 reaches
  // 1 and is reported. downloaded_ moves on either way, as the next total is counted from it.
  constexpr std::int64_t kPercent = 100;
  const std::int64_t length = std::max<std::int64_t>(offer.archiveLength, 1);
  const bool newPercent = received * kPercent / length != downloaded_ * kPercent / length;
  downloaded_ = received;
  if (!newPercent || status_.stage != UpdateStage::downloading) return;
  UpdateStatus status = status_;
  status.receivedBytes = received;
  setStatus(std::move(status));
}

void LinuxUpdater::cancelUpdate() {
  if (status_.stage == UpdateStage::checking && fetch_) {
    const bool userInitiated = status_.userInitiated;
    endCheck();
    setStatus({UpdateStage::idle, std::nullopt, LocalizedText(), userInitiated});
    return;
  }
  if (status_.stage != UpdateStage::downloading || !status_.offer) return;
  const UpdateOffer offer = *status_.offer;
  // The fetch goes first, so that no more bytes arrive for the file and the hash dropped next. The
  // offer returns to the status, so the download can be asked for again, from its beginning.
  fetch_.reset();
  dropDownload();
  setCanCheck(true);
  setStatus({UpdateStage::available, offer, LocalizedText(u"发现新版本 %@，可以安装。"_s, {offer.version}), true});
}

// What arrived of an archive goes with the installation's working folder.
void LinuxUpdater::dropDownload() {
  // The file is closed before the installation whose folder it lies in is let go.
  archive_.reset();
  archiveHash_.reset();
  installation_.reset();
  downloaded_ = 0;
}

void LinuxUpdater::finishDownload(const UpdateOffer& offer, std::exception_ptr error) {
  fetch_.reset();
  if (!error && archive_) {
    const std::int64_t received = archive_->size();
    const bool flushed = archive_->flush();
    archive_->close();
    if (!flushed) {
      error = std::make_exception_ptr(UpdateError(UpdateError::Reason::installFailed, "archive not written"));
    } else if (received != offer.archiveLength || archiveHash_->finishHex() != offer.archiveSHA256) {
      error = std::make_exception_ptr(UpdateError(UpdateError::Reason::archiveMismatch));
    }
  }
  archive_.reset();
  archiveHash_.reset();
  if (error) {
    dropDownload();
    setCanCheck(true);
    fail(error);
    return;
  }
  setStatus({UpdateStage::installing, offer, LocalizedText(u"正在安装新版本 %@…"_s, {offer.version}), true});
  // The worker owns the installation from here on, so that removing the working folder (the earlier program
  // among it) happens there too.
  installWatcher_.setFuture(
      QtConcurrent::run(&installPool_, [installation = std::move(installation_)]() mutable {
        InstallOutcome outcome;
        try {
          outcome.program = installation->install();
        } catch (...) {
          outcome.error = std::current_exception();
        }
        // Let go before returning, so that the working folder is removed before finishInstall()
        // hears of the end: the relaunch replaces the process and would cut short a removal still
        // running.
        installation.reset();
        return outcome;
      }));
}

void LinuxUpdater::finishInstall(const UpdateOffer& offer) {
  const InstallOutcome outcome = installWatcher_.result();
  if (outcome.error) {
    // Only a failure allows checks again. After a success canCheck_ stays false, since the
    // installed program is no longer the one running.
    setCanCheck(true);
    fail(outcome.error);
    return;
  }
  // Set before the relaunch, which does not return when it succeeds. If it throws, the new version
  // is in place all the same, so the stage stays `installed` and only the sentence changes.
  setStatus({UpdateStage::installed, offer,
             LocalizedText(u"新版本 %@ 已安装，鸾匣将重新打开。"_s, {offer.version}), true});
  try {
    options_.relaunch(outcome.program);
  } catch (...) {
    setStatus({UpdateStage::installed, offer,
               LocalizedText(u"新版本 %@ 已安装，请重新打开鸾匣。"_s, {offer.version}), true});
  }
}

AppUpdates::UpdaterFactory LinuxUpdater::factoryForThisProgram(const QVariantMap& info) {
  return [info](const UpdateConfiguration& configuration) -> std::unique_ptr<Updater> {
    LinuxUpdaterOptions options;
    options.runningBuild = buildNumberOf(info);
    options.runningVersion = AppUpdates::versionLine(info);
    const Path program = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath().toStdString();
    // For /opt/lumarc/bin/lumarc the folder is /opt/lumarc and the program path bin/lumarc. A
    // program outside a `bin` folder leaves both empty, and start() then throws.
    if (program.parent_path().filename() == "bin") {
      options.installFolder = program.parent_path().parent_path();
      options.programPath = Path("bin") / program.filename();
    }
    options.settings = openApplicationSettings();
    options.relaunch = relaunchInPlace;
    return std::make_unique<LinuxUpdater>(configuration, std::move(options));
  };
}

void relaunchInPlace(const Path& program) {
  std::string path = program.string();
  char* const arguments[] = {path.data(), nullptr};
  ::execv(path.c_str(), arguments);
  // Reached only when execv failed, as a success does not return; errno holds the reason.
  throw PlatformError("execv", program, errno);
}

}  // namespace lumarc
