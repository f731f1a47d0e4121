#include "LumarcApp/Model/Updates/HttpsFetch.hpp"

#include <QNetworkRequest>

#include "LumarcApp/Model/Text/NetworkError.hpp"
#include "LumarcApp/Model/Updates/UpdateConfiguration.hpp"

namespace lumarc {

namespace {

constexpr int kMaximumRedirects = 5;
constexpr int kStatusOK = 200;

std::exception_ptr updateError(UpdateError::Reason reason, std::string detail = {}) {
  return std::make_exception_ptr(UpdateError(reason, std::move(detail)));
}

QNetworkRequest requestFor(const QUrl& url, const QSslConfiguration& tls) {
  QNetworkRequest request(url);
  request.setSslConfiguration(tls);
  // Each redirect is followed by a request of this fetch's own (followIfRedirected).
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  return request;
}

std::optional<int> statusOf(const QNetworkReply& reply) {
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return std::nullopt;
  return status.toInt();
}

bool isRedirect(std::optional<int> status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

HttpsFetch::HttpsFetch(QNetworkAccessManager& network, const QUrl& url, const QSslConfiguration& tls,
                       Limits limits, Consume consume, Done done)
    : network_(network), tls_(tls), limits_(limits), consume_(std::move(consume)), done_(std::move(done)) {
  inactivity_.setSingleShot(true);
  inactivity_.setInterval(limits_.inactivityLimit);
  connect(&inactivity_, &QTimer::timeout, this, [this] { fail(updateError(UpdateError::Reason::timedOut)); });
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] { fail(updateError(UpdateError::Reason::tooSlow)); });

  request(url);
  inactivity_.start();
  // One deadline for the whole chain of redirects: a server cannot buy time by sending the fetch on.
  if (!limits_.deadline.isForever()) deadline_.start(std::chrono::ceil<std::chrono::milliseconds>(limits_.deadline.remainingTimeAsDuration()));
}

void HttpsFetch::request(const QUrl& url) {
  reply_ = network_.get(requestFor(url, tls_));
  connect(reply_, &QNetworkReply::metaDataChanged, this, &HttpsFetch::checkAnnouncedLength);
  connect(reply_, &QNetworkReply::readyRead, this, &HttpsFetch::receive);
  connect(reply_, &QNetworkReply::finished, this, &HttpsFetch::finish);
  // Progress of any kind, the handshake included, shows the server is still there.
  connect(reply_, &QNetworkReply::encrypted, &inactivity_, qOverload<>(&QTimer::start));
  connect(reply_, &QNetworkReply::downloadProgress, &inactivity_, qOverload<>(&QTimer::start));
}

HttpsFetch::~HttpsFetch() {
  cancel();
}

void HttpsFetch::cancel() {
  inactivity_.stop();
  deadline_.stop();
  consume_ = nullptr;
  done_ = nullptr;
  if (reply_ == nullptr) return;
  disconnect(reply_, nullptr, this, nullptr);
  reply_->abort();
  reply_->deleteLater();
  reply_ = nullptr;
}

void HttpsFetch::checkAnnouncedLength() {
  if (failure_ || followIfRedirected() || statusOf(*reply_) != kStatusOK) return;
  const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
  if (announced.isValid() && announced.toLongLong() > limits_.maximumLength)
    fail(updateError(limits_.overLimit, "announced " + std::to_string(announced.toLongLong()) + " bytes"));
}

void HttpsFetch::receive() {
  if (failure_ || followIfRedirected()) return;
  const std::optional<int> status = statusOf(*reply_);
  if (status != kStatusOK) {
    fail(updateError(UpdateError::Reason::serverRefused, "status " + std::to_string(status.value_or(0))));
    return;
  }
  const QByteArray bytes = reply_->readAll();
  received_ += bytes.size();
  if (received_ > limits_.maximumLength) {
    fail(updateError(limits_.overLimit, "more than " + std::to_string(limits_.maximumLength) + " bytes"));
    return;
  }
  try {
    consume_(bytes);
  } catch (...) {
    fail(std::current_exception());
  }
}

// A redirect's answer is never handed on: its target is checked as the first address was, and asked for by
// a new request in place of this one. True when the answer was a redirect (followed, or refused by fail()).
bool HttpsFetch::followIfRedirected() {
  if (!isRedirect(statusOf(*reply_))) return false;
  const QUrl location = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
  // Without a target there is nothing to follow: the status stands as a refusal (receive(), outcome()).
  if (location.isEmpty()) return false;
  const QUrl target = reply_->url().resolved(location);
  if (!acceptableUpdateAddress(target.toString(QUrl::FullyEncoded))) {
    fail(updateError(UpdateError::Reason::insecureRedirect,
                     target.toString(QUrl::RemoveUserInfo).toStdString()));
    return true;
  }
  if (redirects_ == kMaximumRedirects) {
    fail(updateError(UpdateError::Reason::tooManyRedirects,
                     "a redirect after " + std::to_string(kMaximumRedirects) + " to " +
                         target.toString(QUrl::RemoveUserInfo).toStdString()));
    return true;
  }
  ++redirects_;
  disconnect(reply_, nullptr, this, nullptr);
  reply_->abort();
  reply_->deleteLater();
  request(target);
  inactivity_.start();
  return true;
}

void HttpsFetch::fail(std::exception_ptr error) {
  if (failure_ || reply_ == nullptr) return;
  failure_ = std::move(error);
  inactivity_.stop();
  deadline_.stop();
  // finish() reports: when the aborted reply says it has finished, or right after this call when the reply
  // had finished already (finish() reads the last bytes itself).
  if (!reply_->isFinished()) reply_->abort();
}

std::exception_ptr HttpsFetch::outcome() const {
  if (failure_) return failure_;
  const QNetworkReply::NetworkError error = reply_->error();
  const std::optional<int> status = statusOf(*reply_);
  if (error == QNetworkReply::SslHandshakeFailedError)
    return updateError(UpdateError::Reason::serverUntrusted, reply_->errorString().toStdString());
  if (status && status != kStatusOK)
    return updateError(UpdateError::Reason::serverRefused, "status " + std::to_string(*status));
  if (error != QNetworkReply::NoError)
    return std::make_exception_ptr(NetworkError(reply_->errorString().toStdString()));
  return nullptr;
}

void HttpsFetch::finish() {
  if (reply_ == nullptr) return;
  // A redirect whose head and body came at once: the chain goes on with a new request.
  if (!failure_ && reply_->error() == QNetworkReply::NoError && followIfRedirected() && !failure_) return;
  inactivity_.stop();
  deadline_.stop();
  if (!failure_ && reply_->error() == QNetworkReply::NoError) receive();  // whatever arrived last
  const std::exception_ptr result = outcome();
  disconnect(reply_, nullptr, this, nullptr);
  reply_->deleteLater();
  reply_ = nullptr;
  // The owner may let go of this fetch in `done`; nothing of it is touched afterwards.
  const Done done = std::move(done_);
  done(result);
}

}  // namespace lumarc
