#pragma once

// The update feed: one JSON document, at most 1 MiB, published with a detached Ed25519 signature over its
// exact bytes at the feed's address with ".sig" appended to the path (64 raw bytes). The signature is
// checked against the configured public key before anything of the feed is read. A verified feed reads:
//
//   {
//     "version": "1.3.0",          shown to the user (1 to 64 characters, no control characters)
//     "build": 43,                 a whole number above 0; only a build above the running one is offered
//     "archive": {
//       "url": "https://…/lumarc-1.3.0.tar.gz",   an update address (UpdateConfiguration's rule)
//       "length": 18234567,        exact byte count, at most maximumArchiveLength
//       "sha256": "…"              64 lower-case hexadecimal digits
//     }
//   }
//
// Unknown members are ignored, so later feeds can add some. Throws UpdateError: signatureInvalid for a
// signature that is not 64 bytes or does not verify, feedInvalid for a verified document without this shape.

#include <QByteArray>
#include <QUrl>
#include <cstdint>

#include "LumarcApp/Model/Updates/UpdateStatus.hpp"

namespace lumarc {

class UpdateFeed {
 public:
  UpdateFeed() = delete;

  static constexpr std::int64_t maximumFeedLength = 1 << 20;
  static constexpr std::int64_t signatureLength = 64;
  static constexpr std::int64_t maximumArchiveLength = std::int64_t{1} << 30;

  // The address of the feed's signature.
  static QUrl signatureURL(const QUrl& feedURL);

  static UpdateOffer verifiedOffer(const QByteArray& feed, const QByteArray& signature,
                                   const QByteArray& publicKey);

  // Whether `signature` is a valid Ed25519 signature of `message` under the 32-byte `publicKey`.
  static bool verifySignature(const QByteArray& message, const QByteArray& signature,
                              const QByteArray& publicKey);
};

}  // namespace lumarc
