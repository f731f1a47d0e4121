#pragma once

// An HTTPS server on 127.0.0.1 for the updater's tests: it answers GET requests for the paths it was told
// about with a fixed response, speaks HTTP/1.1 with "Connection: close", and serves with an identity made in
// the test. Everything runs on the test's event loop; nothing leaves the machine.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslServer>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <map>

#include "LumarcAppTests/TestSupport/TestKeys.hpp"

namespace lumarc::testing {

struct HttpResponse {
  int status = 200;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  bool stall = false;          // read the request and never answer
  bool announceLength = true;  // false: no Content-Length; the body ends when the connection closes
  // Above zero: the head at once, then the body one byte per this interval, as a server that keeps a
  // connection alive without ever finishing would.
  std::chrono::milliseconds trickle{0};

  static HttpResponse ok(QByteArray body) { return {200, std::move(body), {}, false, true}; }
  static HttpResponse unannounced(QByteArray body) { return {200, std::move(body), {}, false, false}; }
  static HttpResponse redirect(const QUrl& to) {
    return {302, "moved: " + to.toEncoded(), {{"Location", to.toEncoded()}}, false, true};
  }
  static HttpResponse notFound() { return {404, "not found", {}, false, true}; }
  static HttpResponse stalled() { return {200, {}, {}, true, true}; }
  static HttpResponse trickling(QByteArray body, std::chrono::milliseconds interval) {
    return {200, std::move(body), {}, false, true, interval};
  }
};

class LoopbackHttpsServer {
 public:
  explicit LoopbackHttpsServer(const ServerIdentity& identity);

  // https://127.0.0.1:<port><path>
  QUrl url(const QString& path) const;
  // The same address over plain http (nothing listens there).
  QUrl plainUrl(const QString& path) const;
  void serve(const QString& path, HttpResponse response);
  // Paths requested so far, in order.
  const QStringList& requests() const noexcept { return requests_; }

 private:
  void accept();
  void answer(QSslSocket* socket);

  QSslServer server_;
  std::map<QString, HttpResponse> responses_;
  QStringList requests_;
};

}  // namespace lumarc::testing
