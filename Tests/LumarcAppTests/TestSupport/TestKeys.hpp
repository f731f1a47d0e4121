#pragma once

// Keys and certificates made in the test, so that nothing secret or long-lived is checked in: an Ed25519
// signing key for update feeds, and a self-signed certificate for a loopback HTTPS server (127.0.0.1 and
// localhost) that the updater is told to trust alone.

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <memory>

namespace lumarc::testing {

class SigningKey {
 public:
  static SigningKey generate();

  QByteArray publicKey() const;                      // 32 raw bytes
  QByteArray sign(const QByteArray& message) const;  // 64 raw bytes

 private:
  std::shared_ptr<void> key_;  // EVP_PKEY
};

struct ServerIdentity {
  QSslCertificate certificate;
  QSslKey privateKey;

  static ServerIdentity generate();
};

}  // namespace lumarc::testing
