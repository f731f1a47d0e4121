/*
 * Builds the version text from the build dictionary and stands between the updater and the user
 * interface. Reports from the updater and the first values read from it pass through the same
 * three setters, which store them and announce changes. The availability of a check has two
 * inputs, the updater's report and the stage, which meet in updateCanCheck(). Requests go the
 * other way, straight to the updater, and write no mirrored field themselves.
 */
#include "LumarcApp/Model/Updates/AppUpdates.hpp"

#include "LumarcApp/Model/Updates/BuildInformation.hpp"

namespace lumarc {

namespace {

// Only an entry stored as a QString counts; a build number stored as an integer is treated as
// missing, not converted. An empty QString still counts as present.
std::optional<QString> textOf(const QVariantMap& info, const QString& key) {
  const auto entry = info.constFind(key);
  if (entry == info.constEnd() || entry->typeId() != QMetaType::QString) return std::nullopt;
  return entry->toString();
}

QString textOrDash(const QVariantMap& info, const QString& key) {
  return textOf(info, key).value_or(QStringLiteral("—"));
}

}  // namespace

// With version "1.2" and no build number this gives "1.2 (—)".
QString AppUpdates::versionLine(const QVariantMap& info) {
  return textOrDash(info, BuildInformation::versionKey) + QStringLiteral(" (") +
         textOrDash(info, BuildInformation::buildNumberKey) + u')';
}

LocalizedText AppUpdates::versionText(const QVariantMap& info) {
  // Either value alone is enough to count as a release, and the commit is then not looked at.
  if (textOf(info, BuildInformation::versionKey) || textOf(info, BuildInformation::buildNumberKey)) {
    return LocalizedText(QStringLiteral("%@"), {versionLine(info)});
  }
  const std::optional<QString> commit = textOf(info, BuildInformation::commitKey);
  if (!commit) return LocalizedText(u"自行构建的程序（构建时未记录提交）");
  // Only the presence of this entry matters; its text is not shown.
  if (textOf(info, BuildInformation::localChangesKey)) {
    return LocalizedText(QStringLiteral("自行构建的程序（提交 %@，另有未提交的修改）"), {*commit});
  }
  return LocalizedText(QStringLiteral("自行构建的程序（提交 %@）"), {*commit});
}

AppUpdates::AppUpdates(const QVariantMap& info, const UpdaterFactory& makeUpdater, QObject* parent)
    : QObject(parent), version_(versionText(info)) {
  const std::optional<UpdateConfiguration> configuration = UpdateConfiguration::make(info);
  if (!configuration) {
    unavailableReason_ = notConfiguredReason;
    return;
  }
  try {
    updater_ = makeUpdater(*configuration);
    // A factory that returns null takes the same path as one that throws: the catch below sets the
    // reason.
    if (updater_ == nullptr) throw std::logic_error("no updater");
    subscribe();
    updater_->start();
    // Set last, so that a throw from any earlier step leaves isReady_ false and ready() keeps
    // turning requests away, even when updater_ is already set.
    isReady_ = true;
  } catch (...) {  // NOLINT(bugprone-empty-catch): the reason asks the user to reopen the application
    unavailableReason_ = failedReason;
  }
}

AppUpdates::~AppUpdates() = default;

void AppUpdates::subscribe() {
  // Queued even when the updater reports on this thread, so that a report never re-enters the caller that
  // triggered it and reports from another thread arrive here in order.
  connect(updater_.get(), &Updater::canCheckForUpdatesChanged, this, &AppUpdates::setCanCheckForUpdates,
          Qt::QueuedConnection);
  connect(updater_.get(), &Updater::automaticallyChecksForUpdatesChanged, this,
          &AppUpdates::setAutomaticallyChecks, Qt::QueuedConnection);
  connect(updater_.get(), &Updater::statusChanged, this, &AppUpdates::setUpdateStatus, Qt::QueuedConnection);
  // Read after the connections are made, so a change reported in between is still delivered later
  // instead of being lost.
  setCanCheckForUpdates(updater_->canCheckForUpdates());
  setAutomaticallyChecks(updater_->automaticallyChecksForUpdates());
  setUpdateStatus(updater_->status());
}

void AppUpdates::checkForUpdates() {
  if (ready() && canCheckForUpdates_) updater_->checkForUpdates();
}

void AppUpdates::setAutomaticallyChecksForUpdates(bool enabled) {
  if (ready()) updater_->setAutomaticallyChecksForUpdates(enabled);
}

void AppUpdates::installUpdate() {
  if (ready()) updater_->installUpdate();
}

void AppUpdates::cancelUpdate() {
  if (ready()) updater_->cancelUpdate();
}

void AppUpdates::setCanCheckForUpdates(bool canCheck) {
  // The raw report is kept apart from the combined value, so that when a running stage ends the
  // check can become available again without a new report.
  updaterCanCheck_ = canCheck;
  updateCanCheck();
}

// For example, with a report of true, moving from idle to checking turns the combined value false,
// and reaching upToDate turns it true again. Each flip is announced once.
void AppUpdates::updateCanCheck() {
  bool running = false;
  switch (updateStatus_.stage) {
    case UpdateStage::checking:
    case UpdateStage::downloading:
    case UpdateStage::installing:
    case UpdateStage::installed:
      running = true;
      break;
    case UpdateStage::idle:
    case UpdateStage::upToDate:
    case UpdateStage::available:
    case UpdateStage::failed:
    case UpdateStage::kept:
      break;
  }
  const bool canCheck = updaterCanCheck_ && !running;
  if (canCheck == canCheckForUpdates_) return;
  canCheckForUpdates_ = canCheck;
  emit canCheckForUpdatesChanged(canCheck);
}

void AppUpdates::setAutomaticallyChecks(bool enabled) {
  if (enabled == automaticallyChecksForUpdates_) return;
  automaticallyChecksForUpdates_ = enabled;
  emit automaticallyChecksForUpdatesChanged(enabled);
}

void AppUpdates::setUpdateStatus(const UpdateStatus& status) {
  if (status == updateStatus_) return;
  // Stored first because updateCanCheck() reads the stage from it. When both values change,
  // canCheckForUpdatesChanged goes out before updateStatusChanged, and listeners to either already
  // see the new status.
  updateStatus_ = status;
  updateCanCheck();
  emit updateStatusChanged(status);
}

}  // namespace lumarc
