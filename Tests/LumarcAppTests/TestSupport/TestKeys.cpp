/*
 * Makes throwaway keys and a self-signed certificate with OpenSSL, and hands them out as Qt types.
 * Keys are held in a shared_ptr<void> whose deleter frees them, so the header needs no OpenSSL
 * types and copies of a SigningKey share one key. The certificate and its private key reach Qt as
 * PEM text through pemOf. The OpenSSL results tested with require throw when they are not as
 * expected.
 */
#include "LumarcAppTests/TestSupport/TestKeys.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <stdexcept>

namespace lumarc::testing {

namespace {

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("OpenSSL: ") + what);
}

EVP_PKEY* keyOf(const std::shared_ptr<void>& key) {
  return static_cast<EVP_PKEY*>(key.get());
}

// Takes ownership of the key; a null one throws here, so later code can rely on having a key.
std::shared_ptr<void> owned(EVP_PKEY* key) {
  require(key != nullptr, "key generation");
  return std::shared_ptr<void>(key, [](void* pointer) { EVP_PKEY_free(static_cast<EVP_PKEY*>(pointer)); });
}

// The memory BIO owns the bytes it returns, so they are copied into the array before the BIO is
// freed on return.
QByteArray pemOf(const std::function<int(BIO*)>& write) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  require(write(bio.get()) == 1, "PEM writing");
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return QByteArray(data, static_cast<qsizetype>(length));
}

// The certificate is passed as both issuer and subject because it signs itself. Its public key
// must be set before this is called: the "hash" key identifier is computed from it. X509_add_ext
// stores a copy, so the extension made here is freed here.
void addExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  require(extension != nullptr, "extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

}  // namespace

SigningKey SigningKey::generate() {
  SigningKey key;
  key.key_ = owned(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  return key;
}

QByteArray SigningKey::publicKey() const {
  QByteArray bytes(32, '\0');
  std::size_t length = 32;
  require(
      EVP_PKEY_get_raw_public_key(keyOf(key_), reinterpret_cast<unsigned char*>(bytes.data()), &length) == 1,
      "public key");
  return bytes;
}

QByteArray SigningKey::sign(const QByteArray& message) const {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 hashes internally, so no digest is named and the whole message is signed in one call.
  require(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, keyOf(key_)) == 1, "sign init");
  QByteArray signature(64, '\0');
  std::size_t length = 64;
  require(EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<std::size_t>(message.size())) == 1,
          "sign");
  return signature;
}

ServerIdentity ServerIdentity::generate() {
  const std::shared_ptr<void> key = owned(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  const std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
  X509* cert = certificate.get();
  // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
  require(X509_set_version(cert, 2) == 1, "version");
  long serial = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
  // The mask keeps the random serial number from being negative.
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial & 0x7fffffff);
  // Valid from an hour ago, so a slightly different clock reading does not make it "not yet
  // valid".
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  require(X509_set_pubkey(cert, keyOf(key)) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                             -1, -1, 0);
  require(X509_set_issuer_name(cert, name) == 1, "issuer");
  addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  addExtension(cert, NID_subject_key_identifier, "hash");
  // Signed last, because the signature covers every field and extension set above.
  require(X509_sign(cert, keyOf(key), EVP_sha256()) > 0, "certificate signing");

  ServerIdentity identity;
  identity.certificate = QSslCertificate(pemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, cert); }));
  identity.privateKey =
      QSslKey(pemOf([&](BIO* bio) {
                return PEM_write_bio_PrivateKey(bio, keyOf(key), nullptr, nullptr, 0, nullptr, nullptr);
              }),
              QSsl::Ec);
  // Qt reports unreadable PEM by returning a null object, not by throwing.
  require(!identity.certificate.isNull() && !identity.privateKey.isNull(), "Qt could not read the identity");
  return identity;
}

}  // namespace lumarc::testing
