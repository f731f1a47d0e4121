/*
 * Takes two entries of the build information and gives back a configuration, or nothing at the
 * first check that fails. The address check stands apart from make because the feed parser applies
 * it to the archive's address too.
 */
#include "LumarcApp/Model/Updates/UpdateConfiguration.hpp"

#include <algorithm>

#include "LumarcApp/Model/Updates/BuildInformation.hpp"
#include "LumarcCore/Support/Base64.hpp"

namespace lumarc {

namespace {

constexpr qsizetype kPublicKeyLength = 32;

std::optional<QString> textValue(const QVariantMap& info, const QString& key) {
  const auto entry = info.constFind(key);
  // toString would also turn a number into text, so the stored type is compared first.
  if (entry == info.constEnd() || entry->typeId() != QMetaType::QString) return std::nullopt;
  return entry->toString();
}

}  // namespace

std::optional<QUrl> acceptableUpdateAddress(const QString& text) {
  if (text.contains(u'$')) return std::nullopt;
  if (std::any_of(text.begin(), text.end(), [](QChar character) { return character.isSpace(); }))
    return std::nullopt;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return std::nullopt;
  if (url.scheme().toLower() != u"https") return std::nullopt;
  if (url.host().isEmpty()) return std::nullopt;
  if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasFragment()) return std::nullopt;
  return url;
}

std::optional<UpdateConfiguration> UpdateConfiguration::make(const QVariantMap& info) {
  const std::optional<QString> address = textValue(info, BuildInformation::updateFeedURLKey);
  if (!address) return std::nullopt;
  std::optional<QUrl> feedURL = acceptableUpdateAddress(*address);
  if (!feedURL) return std::nullopt;

  const std::optional<QString> keyText = textValue(info, BuildInformation::updatePublicKeyKey);
  if (!keyText) return std::nullopt;
  const std::optional<std::string> key = base64::decode(keyText->toStdString());
  // 32 bytes take 44 Base64 characters, the last one "=". The length is checked on the decoded
  // bytes, and before the QByteArray below copies exactly 32 of them.
  if (!key || static_cast<qsizetype>(key->size()) != kPublicKeyLength) return std::nullopt;
  return UpdateConfiguration{std::move(*feedURL), QByteArray(key->data(), kPublicKeyLength)};
}

}  // namespace lumarc
