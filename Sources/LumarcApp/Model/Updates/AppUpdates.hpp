#pragma once

// The update controller the settings page and the check-for-updates command use. At construction it decides
// from the build information whether online updates are possible in this build, starts the updater only when
// they are, mirrors the updater's two user-facing settings and the state of its last check, and states why
// checking is unavailable when it is. It also gives the version line of the settings page.
//
// Three states, fixed by the end of construction:
//
//   not configured  no acceptable UpdateConfiguration: no updater is made; isReady false;
//                   unavailableReason "此版本尚未开启在线更新。"
//   failed          the updater could not start (its error is dropped); isReady false;
//                   unavailableReason "更新服务暂时不可用，请重新打开应用后再试。"
//   ready           the updater started; isReady true; no reason
//
// The updater is made with the configuration that was validated and no other. The two mirrored settings
// take the updater's values when the controller subscribes, before the start, and follow what it reports
// afterwards in both failed and ready states. Reports are received queued, on the controller's thread, so
// they show once the event loop runs. Each mirrored field announces a change only when its value differs.
//
// Requests are ignored unless the updater is ready: a check also needs canCheckForUpdates; the automatic-
// checks setting is not written here but follows once the updater reports its stored value.
//
// canCheckForUpdates is the updater's report and the stage together: from a check until the stage it leads
// to ends (checking, downloading, installing, installed) it is false whatever the updater says, so that no
// command starts a new check over a running stage.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "LumarcApp/Model/Updates/UpdateConfiguration.hpp"
#include "LumarcApp/Model/Updates/UpdateStatus.hpp"
#include "LumarcApp/Model/Updates/Updater.hpp"

namespace lumarc {

class AppUpdates : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
  Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates NOTIFY
                 automaticallyChecksForUpdatesChanged)
  Q_PROPERTY(bool isReady READ isReady CONSTANT)
  Q_PROPERTY(lumarc::LocalizedText version READ version CONSTANT)

 public:
  using UpdaterFactory = std::function<std::unique_ptr<Updater>(const UpdateConfiguration&)>;

  static inline const QString notConfiguredReason = QStringLiteral("此版本尚未开启在线更新。");
  static inline const QString failedReason = QStringLiteral("更新服务暂时不可用，请重新打开应用后再试。");

  // `info`: BuildInformation::current() in the application. Never fails.
  AppUpdates(const QVariantMap& info, const UpdaterFactory& makeUpdater, QObject* parent = nullptr);
  ~AppUpdates() override;

  bool canCheckForUpdates() const noexcept { return canCheckForUpdates_; }
  bool automaticallyChecksForUpdates() const noexcept { return automaticallyChecksForUpdates_; }
  bool isReady() const noexcept { return isReady_; }
  // A Chinese key of the English table.
  const std::optional<QString>& unavailableReason() const noexcept { return unavailableReason_; }
  // The settings page's version line: versionText(info) of the info given.
  const LocalizedText& version() const noexcept { return version_; }
  const UpdateStatus& updateStatus() const noexcept { return updateStatus_; }

  void checkForUpdates();
  void setAutomaticallyChecksForUpdates(bool enabled);
  // Installs the offer of the last check when the user asks for it (the update dialog's button).
  void installUpdate();
  // Stops a check, or the download of that offer (the update dialog's cancel button); ignored once it has
  // ended.
  void cancelUpdate();

  // "<version> (<build number>)", an em dash for either that is missing or not a text.
  static QString versionLine(const QVariantMap& info);
  // What the settings page says of this program: the version line of a release (a version or build number
  // given); of a program built without them, in words, that it is self-built, from which commit (with local
  // changes, when the build saw some) or that the build did not know its commit. Never "— (—)".
  static LocalizedText versionText(const QVariantMap& info);

 signals:
  void canCheckForUpdatesChanged(bool canCheck);
  void automaticallyChecksForUpdatesChanged(bool enabled);
  void updateStatusChanged(lumarc::UpdateStatus status);

 private:
  void subscribe();
  void setCanCheckForUpdates(bool canCheck);
  void setAutomaticallyChecks(bool enabled);
  void setUpdateStatus(const UpdateStatus& status);
  bool ready() const noexcept { return isReady_ && updater_ != nullptr; }
  // Announces canCheckForUpdates once the updater's report or the stage changed it.
  void updateCanCheck();

  bool updaterCanCheck_ = false;
  bool canCheckForUpdates_ = false;
  bool automaticallyChecksForUpdates_ = false;
  bool isReady_ = false;
  std::optional<QString> unavailableReason_;
  LocalizedText version_;
  UpdateStatus updateStatus_;
  std::unique_ptr<Updater> updater_;
};

}  // namespace lumarc
