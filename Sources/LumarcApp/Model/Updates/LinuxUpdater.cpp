// Start, checks and their schedule; installing is in LinuxUpdaterInstall.cpp.

#include "LumarcApp/Model/Updates/LinuxUpdater.hpp"

#include <QDateTime>
#include <algorithm>
#include <cassert>

#include "LumarcApp/Model/Updates/UpdateFeed.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;
using std::chrono::milliseconds;

// Rethrows the error so that its type picks the sentence. It must not be null, as rethrowing a
// null pointer is undefined; fail() is the one caller and is itself called only with an error at
// hand.
LocalizedText sentenceFor(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const UpdateError& updateError) {
    return updateError.text();
  } catch (...) {
    return LocalizedText(UserFacingText::error(std::current_exception()));
  }
}

// The kept folder is hidden and named by an id nobody recognises: the sentence says what a person knows
// instead (the install folder it sits beside, the day it was kept, which is when its content last changed),
// and the window reveals the folder itself.
LocalizedText keptSentence(const FileManager& files, const Path& installFolder, const Path& kept) {
  const FileInfo info = files.lstatInfo(kept);
  const QString beside = QString::fromStdString(installFolder.string());
  if (info.type != FileType::directory) {
    return LocalizedText(u"上次更新有文件未能放回安装文件夹，旧版本已整个保留在 %@ 旁边的一个隐藏文件夹中。请取出你需要的文件；下次打开鸾匣时会删除它。"_s,
                         {beside});
  }
  return LocalizedText(
      u"上次更新有文件未能放回安装文件夹，旧版本已于 %@ 整个保留在 %@ 旁边的一个隐藏文件夹中。请取出你需要的文件；下次打开鸾匣时会删除它。"_s,
      {std::chrono::sys_seconds(std::chrono::seconds(info.modificationSeconds)), beside});
}

}  // namespace

LinuxUpdater::LinuxUpdater(UpdateConfiguration configuration, LinuxUpdaterOptions options, QObject* parent)
    : Updater(parent), configuration_(std::move(configuration)), options_(std::move(options)) {
  assert(options_.settings != nullptr);
  network_.setAutoDeleteReplies(false);
  automaticCheck_.setSingleShot(true);
  // canCheck_ is false during a check, a download or an installation. The timer is single-shot, so
  // it is started again here; otherwise automatic checks could stop for the rest of the run.
  connect(&automaticCheck_, &QTimer::timeout, this, [this] {
    if (canCheck_) {
      beginCheck(false);
    } else {
      scheduleAutomaticCheck(options_.automaticCheckInterval);
    }
  });
  // Runs on this thread once the worker has returned. The offer comes from the `installing`
  // status, which stays in place meanwhile: canCheck_ is false and cancelUpdate() ignores that
  // stage.
  connect(&installWatcher_, &QFutureWatcher<InstallOutcome>::finished, this, [this] {
    if (status_.offer) finishInstall(*status_.offer);
  });
  installPool_.setMaxThreadCount(1);
}

// The wait comes before any member is destroyed, so an installation under way runs to its end; its
// result is no longer reported.
LinuxUpdater::~LinuxUpdater() {
  installPool_.waitForDone();
}

// Judges the options before it touches the disk, and sets started_ only after the leftovers are
// dealt with, so that no check or installation begins beside an unfinished recovery. When it
// throws, started_ stays false and beginCheck() and installUpdate() do nothing.
void LinuxUpdater::start() {
  if (options_.runningBuild <= 0)
    throw UpdateError(UpdateError::Reason::unavailable, "no running build number");
  if (!options_.installFolder.is_absolute() || options_.programPath.empty() ||
      options_.programPath.is_absolute() || !options_.relaunch) {
    throw UpdateError(UpdateError::Reason::unavailable, "the program has no install folder of its own");
  }
  if (const std::optional<Path> kept = UpdateInstallation::recoverLeftovers(
          options_.fileManager, options_.installFolder, options_.programPath)) {
    setStatus({UpdateStage::kept, std::nullopt, keptSentence(options_.fileManager, options_.installFolder, *kept), false, 0, QString::fromStdString(kept->string())});
  }
  started_ = true;
  setCanCheck(true);
  if (automaticallyChecksForUpdates()) scheduleAutomaticCheck(options_.firstAutomaticCheckDelay);
}

bool LinuxUpdater::automaticallyChecksForUpdates() const {
  return options_.settings->value(automaticChecksKey, false).toBool();
}

void LinuxUpdater::setAutomaticallyChecksForUpdates(bool enabled) {
  // Compared before the new value is stored, as afterwards the two would be equal. Turning checks
  // on before start() schedules nothing, since start() does that itself.
  const bool changed = enabled != automaticallyChecksForUpdates();
  options_.settings->setValue(automaticChecksKey, enabled);
  options_.settings->sync();
  if (!changed) return;
  if (!enabled) {
    automaticCheck_.stop();
  } else if (started_) {
    scheduleAutomaticCheck(options_.firstAutomaticCheckDelay);
  }
  emit automaticallyChecksForUpdatesChanged(enabled);
}

// Waits until one interval after the last check, but no less than `earliest`. With an interval of
// 24 hours and `earliest` 60 seconds, a last check 23 hours ago gives 1 hour and one 30 hours ago
// gives 60 seconds. Without a readable last time the wait is `earliest`.
void LinuxUpdater::scheduleAutomaticCheck(milliseconds earliest) {
  const QDateTime last =
      QDateTime::fromString(options_.settings->value(lastCheckTimeKey).toString(), Qt::ISODate);
  milliseconds wait = earliest;
  if (last.isValid()) {
    const QDateTime due = last.addMSecs(options_.automaticCheckInterval.count());
    wait = std::max(earliest, milliseconds(QDateTime::currentDateTimeUtc().msecsTo(due)));
  }
  // The upper bound matters when the stored time lies in the future, as after the clock was set
  // back: a time 10 days ahead would otherwise put the check off for 11 days.
  automaticCheck_.start(std::min(wait, options_.automaticCheckInterval));
}

QSslConfiguration LinuxUpdater::tls() const {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  // Setting the authorities also stops the system's being loaded on demand: these are trusted alone.
  if (options_.certificateAuthorities) tls.setCaCertificates(*options_.certificateAuthorities);
  return tls;
}

HttpsFetch::Pointer LinuxUpdater::fetch(const QUrl& url, HttpsFetch::Limits limits,
                                        HttpsFetch::Consume consume, HttpsFetch::Done done) {
  // Replaces whatever the caller gave: callers choose only the length, its error and the deadline.
  limits.inactivityLimit = options_.inactivityLimit;
  // Not make_unique: the pointer's deleter cancels and defers the deletion to the event loop.
  return HttpsFetch::Pointer(
      new HttpsFetch(network_, url, tls(), limits, std::move(consume), std::move(done)));
}

void LinuxUpdater::beginCheck(bool userInitiated) {
  if (!started_ || !canCheck_) return;
  setCanCheck(false);
  setStatus({UpdateStage::checking, std::nullopt, LocalizedText(u"正在检查更新…"), userInitiated});
  // The fetches append to these buffers, so bytes left from an earlier check would spoil the
  // verification.
  feed_.clear();
  signature_.clear();
  // One time limit for the feed and its signature together.
  const QDeadlineTimer deadline(options_.checkTimeLimit);
  fetch_ = fetch(
      configuration_.feedURL, {.maximumLength = UpdateFeed::maximumFeedLength, .deadline = deadline},
      [this](QByteArrayView bytes) { feed_.append(bytes); },
      [this, userInitiated, deadline](std::exception_ptr error) {
        if (error) {
          endCheck();
          fail(error);
        } else {
          fetchSignature(userInitiated, deadline);
        }
      });
}

// Runs inside `done` of the feed's fetch and replaces that fetch. The deadline is a fixed moment,
// so a feed that took 90 of 120 seconds leaves 30 for the signature.
void LinuxUpdater::fetchSignature(bool userInitiated, QDeadlineTimer deadline) {
  // A signature is exactly 64 bytes: one byte more is no signature, whatever else it is.
  fetch_ = fetch(UpdateFeed::signatureURL(configuration_.feedURL),
                 {.maximumLength = UpdateFeed::signatureLength,
                  .overLimit = UpdateError::Reason::signatureInvalid,
                  .deadline = deadline},
      [this](QByteArrayView bytes) { signature_.append(bytes); },
      [this, userInitiated](std::exception_ptr error) {
        endCheck();
        if (error) {
          fail(error);
        } else {
          finishCheck(userInitiated);
        }
      });
}

void LinuxUpdater::finishCheck(bool userInitiated) {
  try {
    UpdateOffer offer = UpdateFeed::verifiedOffer(feed_, signature_, configuration_.publicKey);
    // The running build itself and older ones count as up to date: with build 120 running, 120
    // offers nothing and 121 is offered.
    if (offer.build > options_.runningBuild) {
      // Copied first, because the braces are evaluated from left to right and the offer has been
      // moved from by the time the sentence is built.
      const QString version = offer.version;
      setStatus({UpdateStage::available, std::move(offer),
                 LocalizedText(u"发现新版本 %@，可以安装。"_s, {version}), userInitiated});
    } else {
      setStatus({UpdateStage::upToDate, std::nullopt,
                 LocalizedText(u"当前已是最新版本 %@。"_s, {options_.runningVersion}), userInitiated});
    }
  } catch (...) {
    fail(std::current_exception());
  }
}

// Whatever a check found, it counts as the last one, and the next automatic one is due an interval later.
void LinuxUpdater::endCheck() {
  // When cancelUpdate() calls this, letting go is what stops the fetch. The time is stored before
  // the schedule is made, since scheduleAutomaticCheck() reads it.
  fetch_.reset();
  options_.settings->setValue(lastCheckTimeKey, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
  options_.settings->sync();
  if (automaticallyChecksForUpdates()) scheduleAutomaticCheck(options_.automaticCheckInterval);
  setCanCheck(true);
}

// Changes the current status instead of building a new one, so the offer and userInitiated
// survive. Even with an offer in it, `failed` does not let installUpdate() begin; a new check must
// come first.
void LinuxUpdater::fail(std::exception_ptr error) {
  UpdateStatus status = status_;
  status.stage = UpdateStage::failed;
  status.message = sentenceFor(error);
  status.receivedBytes = 0;
  setStatus(std::move(status));
}

void LinuxUpdater::setStatus(UpdateStatus status) {
  if (status == status_) return;
  status_ = std::move(status);
  emit statusChanged(status_);
}

void LinuxUpdater::setCanCheck(bool canCheck) {
  if (canCheck == canCheck_) return;
  canCheck_ = canCheck;
  emit canCheckForUpdatesChanged(canCheck);
}

}  // namespace lumarc
