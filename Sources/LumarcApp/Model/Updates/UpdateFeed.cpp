/*
 * Turns a feed and its separate signature into an offer. verifiedOffer checks the feed's size,
 * then the signature over its raw bytes, and only then parses the JSON and checks the fields, so a
 * feed that fails verification never reaches the parser. The size, signature and field checks each
 * throw UpdateError with a reason of their own. Nothing is kept between calls.
 */
#include "LumarcApp/Model/Updates/UpdateFeed.hpp"

#include <openssl/evp.h>

#include <memory>

#include "LumarcApp/Model/Updates/UpdateConfiguration.hpp"
#include "LumarcApp/Model/Updates/UpdateError.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {

namespace {

constexpr std::size_t kPublicKeyLength = 32;
constexpr qsizetype kMaximumVersionLength = 64;

// Lets unique_ptr release the OpenSSL object on every way out of verifySignature, the early
// returns included.
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

const unsigned char* bytes(const QByteArray& data) {
  return reinterpret_cast<const unsigned char*>(data.constData());
}

// Being noreturn, it lets offerOf dereference the URL right after its check, and verifiedOffer end
// in a catch block without a return.
[[noreturn]] void invalidFeed(const std::string& why) {
  throw UpdateError(UpdateError::Reason::feedInvalid, why);
}

QString versionText(const std::string& utf8) {
  const QString version = QString::fromStdString(utf8);
  // The size counts UTF-16 units, so a character outside the basic plane uses two of the 64.
  if (version.isEmpty() || version.size() > kMaximumVersionLength) invalidFeed("version length");
  for (const QChar character : version) {
    // Format characters are invisible but can change how the text around them is shown, as the
    // right-to-left override U+202E does.
    if (character.category() == QChar::Other_Control || character.category() == QChar::Other_Format)
      invalidFeed("version holds a control character");
  }
  return version;
}

// Throws at the first field that breaks a rule, so an offer that is returned has passed all the
// checks. They apply even though the signature has been verified by then: a signature shows who
// made the feed, not that its values are in range.
UpdateOffer offerOf(const Json& document) {
  json::requireObject(document);
  UpdateOffer offer;
  offer.version = versionText(json::field<std::string>(document, "version"));
  offer.build = json::field<std::int64_t>(document, "build");
  if (offer.build <= 0) invalidFeed("build must be above 0");

  const Json& archive = json::field<Json>(document, "archive");
  json::requireObject(archive, "archive");
  const std::optional<QUrl> url =
      acceptableUpdateAddress(QString::fromStdString(json::field<std::string>(archive, "url")));
  if (!url) invalidFeed("archive.url is not an update address");
  offer.archiveURL = *url;
  offer.archiveLength = json::field<std::int64_t>(archive, "length");
  if (offer.archiveLength <= 0 || offer.archiveLength > UpdateFeed::maximumArchiveLength)
    invalidFeed("archive.length out of range");
  offer.archiveSHA256 = json::field<std::string>(archive, "sha256");
  if (!Sha256::isHexDigest(offer.archiveSHA256)) invalidFeed("archive.sha256 is not a digest");
  return offer;
}

}  // namespace

QUrl UpdateFeed::signatureURL(const QUrl& feedURL) {
  QUrl url = feedURL;
  // The suffix goes on the path, not on the end of the address, so a query stays behind it:
  // "/feed.json?a=1" becomes "/feed.json.sig?a=1".
  url.setPath(feedURL.path() + QStringLiteral(".sig"));
  return url;
}

bool UpdateFeed::verifySignature(const QByteArray& message, const QByteArray& signature,
                                 const QByteArray& publicKey) {
  // The lengths are checked first because the key is handed to OpenSSL below as a bare pointer
  // with a fixed count of 32.
  if (signature.size() != signatureLength || static_cast<std::size_t>(publicKey.size()) != kPublicKeyLength)
    return false;
  const std::unique_ptr<EVP_PKEY, KeyFree> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), kPublicKeyLength));
  const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (!key || !context) return false;
  // Ed25519 signs the message itself: no digest is named, and the one-shot call is the only form it takes.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Only 1 means a valid signature. OpenSSL may report an error with a negative number, which
  // would count as true without the comparison.
  return EVP_DigestVerify(context.get(), bytes(signature), static_cast<std::size_t>(signature.size()),
                          bytes(message), static_cast<std::size_t>(message.size())) == 1;
}

UpdateOffer UpdateFeed::verifiedOffer(const QByteArray& feed, const QByteArray& signature,
                                      const QByteArray& publicKey) {
  if (feed.size() > maximumFeedLength) throw UpdateError(UpdateError::Reason::tooLarge, "feed");
  if (!verifySignature(feed, signature, publicKey)) throw UpdateError(UpdateError::Reason::signatureInvalid);
  try {
    // The view borrows the feed's bytes without copying them, so what is parsed is exactly what
    // was verified.
    return offerOf(json::parse(std::string_view(feed.constData(), static_cast<std::size_t>(feed.size()))));
  } catch (const JsonDecodeError& error) {
    // A decoding error gets the same reason as a field out of range, with the decoder's message as
    // the detail.
    invalidFeed(error.what());
  }
}

}  // namespace lumarc
