/*
 * Answers each TLS connection with one canned response chosen by the request's path. A new
 * connection is hooked up to be read piece by piece; once its request head is complete, the path
 * is recorded and looked up, and the reply goes out whole or byte by byte before the socket
 * closes. Responses must be registered before the request arrives, since the lookup happens at
 * that moment.
 */
#include "LumarcAppTests/TestSupport/LoopbackHttpsServer.hpp"

#include <QSslSocket>
#include <QTimer>
#include <stdexcept>

namespace lumarc::testing {

namespace {

QByteArray reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

}  // namespace

LoopbackHttpsServer::LoopbackHttpsServer(const ServerIdentity& identity) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(identity.certificate);
  tls.setPrivateKey(identity.privateKey);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_.setSslConfiguration(tls);
  QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
  // No port is given, so the system picks a free one; the URL methods read it back from the
  // server.
  if (!server_.listen(QHostAddress::LocalHost)) throw std::runtime_error("the loopback server cannot listen");
}

QUrl LoopbackHttpsServer::url(const QString& path) const {
  return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

QUrl LoopbackHttpsServer::plainUrl(const QString& path) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void LoopbackHttpsServer::serve(const QString& path, HttpResponse response) {
  responses_[path] = std::move(response);
}

void LoopbackHttpsServer::accept() {
  while (server_.hasPendingConnections()) {
    auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
    if (socket == nullptr) continue;
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { answer(socket); });
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that arrived before readyRead was connected would raise no signal for this handler, so
    // they are handled here.
    if (socket->bytesAvailable() > 0) answer(socket);
  }
}

// A request may come in several pieces, so the bytes gather in a socket property until the blank
// line that ends the head. The "answered" property keeps later bytes from causing a second reply.
void LoopbackHttpsServer::answer(QSslSocket* socket) {
  QByteArray received = socket->property("received").toByteArray() + socket->readAll();
  socket->setProperty("received", received);
  const qsizetype end = received.indexOf("\r\n\r\n");
  if (end < 0 || socket->property("answered").toBool()) return;
  socket->setProperty("answered", true);

  const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
  const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
  requests_.push_back(path);
  // The match is on the exact request target, query included: "/a?x=1" does not find "/a" and gets
  // the 404.
  const auto found = responses_.find(path);
  const HttpResponse response = found != responses_.end() ? found->second : HttpResponse::notFound();
  if (response.stall) return;

  QByteArray head =
      "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
  if (response.announceLength) head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
  head += "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  if (response.trickle.count() <= 0) {
    socket->write(head + "\r\n" + response.body);
    socket->disconnectFromHost();
    return;
  }
  socket->write(head + "\r\n");
  // The timer goes with the socket: a client that gives up ends the trickle.
  auto* timer = new QTimer(socket);
  // The close takes its own tick: a two-byte body is written on ticks one and two, and tick three
  // disconnects. An empty body disconnects on the first.
  QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body = response.body, sent = qsizetype{0}]() mutable {
    if (sent == body.size()) {
      timer->stop();
      socket->disconnectFromHost();
      return;
    }
    socket->write(body.mid(sent, 1));
    ++sent;
  });
  timer->start(response.trickle);
}

}  // namespace lumarc::testing
