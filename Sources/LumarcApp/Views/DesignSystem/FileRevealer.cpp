#include "LumarcApp/Views/DesignSystem/FileRevealer.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <utility>

#include "LumarcApp/Views/DesignSystem/MainThread.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

FileRevealer::Reveal& FileRevealer::standIn() {
  // Set only by tests, through StandIn, on the main thread.
  static Reveal replacement;
  return replacement;
}

FileRevealer::StandIn::StandIn(Reveal reveal) : previous_(std::exchange(standIn(), std::move(reveal))) {}

FileRevealer::StandIn::~StandIn() { standIn() = std::move(previous_); }

void FileRevealer::reveal(const QString& path) {
  assertMainThread();
  if (path.isEmpty()) return;
  if (const Reveal& replacement = standIn()) {
    replacement(path);
    return;
  }
  showItem(path);
}

void FileRevealer::showItem(const QString& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    openContainingFolder(path);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s, u"org.freedesktop.FileManager1"_s,
      u"ShowItems"_s);
  call.setArguments({QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}, QString()});
  // The call does not block; with no reply within 5000 ms it finishes as an error, which leads to
  // the fallback.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
  // The path is captured by copy because the reply arrives after this function has returned. The
  // watcher has no parent, so the handler deletes it.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [path](QDBusPendingCallWatcher* finished) {
                     if (QDBusPendingReply<>(*finished).isError()) openContainingFolder(path);
                     finished->deleteLater();
                   });
}

void FileRevealer::openContainingFolder(const QString& path) {
  const QFileInfo folder(QFileInfo(path).absolutePath());
  if (!folder.isDir()) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder.absoluteFilePath()));
}

}  // namespace lumarc
