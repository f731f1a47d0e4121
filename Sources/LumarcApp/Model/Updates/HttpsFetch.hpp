#pragma once

// One GET of an update address over verified TLS, its bytes handed on as they arrive.
//
//   - TLS: the peer must present a certificate that chains to the configured authorities and names the host;
//     errors are never ignored. At least TLS 1.2.
//   - Redirects: followed here, hop by hop, each a new request to an update address (https, a host, no user
//     or fragment) under the same TLS checks and limits; one to anything else stops the fetch
//     (insecureRedirect), and so does a sixth redirect (tooManyRedirects). Qt's own following is not used:
//     it ends some chains of two redirects without an error and without a body.
//   - Status: only 200 is accepted (serverRefused otherwise); nothing of another answer is handed on.
//   - Size: more than `maximumLength` bytes, announced or received, stops the fetch (`overLimit`).
//   - Time: no progress for `inactivityLimit` stops the fetch (timedOut), and so does not having ended by
//     `deadline` (tooSlow): a server that keeps sending a byte now and then ends all the same.
//   - No cache, no stored cookies or credentials are used.
// Failing to reach the server at all is a NetworkError.
//
// `consume` receives the body in order; when it throws, the fetch stops with that error. `done` is called
// once, from the event loop of the fetch's thread, with null when every byte arrived or with the error. A
// fetch cancelled or destroyed before its end is aborted and calls neither again. Hold a fetch in an
// HttpsFetch::Pointer: letting go cancels it at once and deletes it later, which is safe inside `done`.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include "LumarcApp/Model/Updates/UpdateError.hpp"

namespace lumarc {

class HttpsFetch : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    std::int64_t maximumLength = 0;
    UpdateError::Reason overLimit = UpdateError::Reason::tooLarge;
    std::chrono::milliseconds inactivityLimit{30'000};
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
  };
  using Consume = std::function<void(QByteArrayView bytes)>;
  using Done = std::function<void(std::exception_ptr error)>;

  struct CancelAndDeleteLater {
    void operator()(HttpsFetch* fetch) const {
      fetch->cancel();
      fetch->deleteLater();
    }
  };
  using Pointer = std::unique_ptr<HttpsFetch, CancelAndDeleteLater>;

  HttpsFetch(QNetworkAccessManager& network, const QUrl& url, const QSslConfiguration& tls, Limits limits,
             Consume consume, Done done);
  ~HttpsFetch() override;

  // Aborts a fetch still running; `consume` and `done` are not called any more.
  void cancel();

 private:
  void request(const QUrl& url);
  void receive();
  void checkAnnouncedLength();
  bool followIfRedirected();
  void finish();
  void fail(std::exception_ptr error);
  std::exception_ptr outcome() const;

  QNetworkAccessManager& network_;
  QSslConfiguration tls_;
  QPointer<QNetworkReply> reply_;
  int redirects_ = 0;
  Limits limits_;
  Consume consume_;
  Done done_;
  QTimer inactivity_;
  QTimer deadline_;
  std::int64_t received_ = 0;
  std::exception_ptr failure_;
};

}  // namespace lumarc
