#pragma once

// Whether this build may look for software updates, and where: the update feed's address and the public key
// its signature is checked with, taken from the build information (BuildInformation). The configuration
// exists only when both are well formed; it is the gate of the update controller, and the updater uses
// exactly these two values.
//
// The feed address must be a text that contains no "$" (an unexpanded build variable) and no white space or
// line break anywhere (nothing is trimmed), parses as a URL whose scheme is "https" in any case, has a
// non-empty host, and has no user name, password or fragment. The key must be a text that decodes as strict
// Base64 (standard alphabet, padding, nothing ignored) to exactly 32 bytes. A value of another type than text
// counts as missing. Why a dictionary is refused is never reported.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

namespace lumarc {

struct UpdateConfiguration {
  QUrl feedURL;
  QByteArray publicKey;  // 32 bytes: an Ed25519 public key

  static std::optional<UpdateConfiguration> make(const QVariantMap& info);

  bool operator==(const UpdateConfiguration&) const = default;
};

// The address rule of the feed, shared by every address the updater is sent to (the archive the feed names,
// each redirect): the parsed URL when `text` passes, else none.
std::optional<QUrl> acceptableUpdateAddress(const QString& text);

}  // namespace lumarc
