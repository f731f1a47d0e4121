/*
 * Feeds UpdateConfiguration::make maps of build information and checks which of them give a
 * configuration and which give nothing. Apart from the empty map, a refused row spoils either the
 * address or the key and keeps the other good, so a wrong verdict points at one rule. One accepted
 * map is then read back field by field, and the program's own build information is put through the
 * same function.
 */
#include <gtest/gtest.h>

#include <QVariantMap>
#include <optional>
#include <vector>

#include "LumarcApp/Model/Updates/BuildInformation.hpp"
#include "LumarcApp/Model/Updates/UpdateConfiguration.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kFeed = BuildInformation::updateFeedURLKey;
const QString kKey = BuildInformation::updatePublicKeyKey;
const QString kGoodAddress = u"https://updates.example.com/lumarc/feed.json"_s;
// 32 bytes make 44 Base64 characters, the last of them a single '=', so chopped(1) in the table
// below removes exactly the padding.
const QString kGoodKey = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());

struct InfoCase {
  const char* what;
  QVariantMap info;
  bool accepted;
};

// Varies the address beside a good key, so a refusal can come from the address alone. It takes a
// QVariant so that a row can also pass a value that is not text, such as 42.
QVariantMap withAddress(QVariant address) {
  return {{kFeed, std::move(address)}, {kKey, kGoodKey}};
}

// The counterpart of withAddress: the address stays good and the key varies.
QVariantMap withKey(QVariant key) {
  return {{kFeed, kGoodAddress}, {kKey, std::move(key)}};
}

TEST(UpdateConfiguration, AcceptsOnlyAWellFormedHttpsAddressAndA32ByteKey) {
  // A decoder that skips foreign characters would still find 32 bytes in this text, so the row
  // demands a strict reading.
  const QString wrapped = kGoodKey.left(20) + u'\n' + kGoodKey.mid(20);
  // Keys of 31, 32 and 33 bytes all encode to 44 characters, so the length of the text cannot tell
  // them apart; the decoded size has to be checked.
  const std::vector<InfoCase> cases = {
      {"both well formed", withAddress(kGoodAddress), true},
      {"the scheme in capitals", withAddress(u"HTTPS://updates.example.com/feed.json"_s), true},
      {"a port and a query", withAddress(u"https://updates.example.com:8443/feed.json?channel=stable"_s),
       true},
      {"no entries at all", {}, false},
      {"no address", {{kKey, kGoodKey}}, false},
      {"an address that is a number", withAddress(42), false},
      {"an address as bytes", withAddress(QByteArray("https://updates.example.com/feed.json")), false},
      {"an unexpanded build variable", withAddress(u"https://$(UPDATE_HOST)/feed.json"_s), false},
      {"a trailing space", withAddress(kGoodAddress + u' '), false},
      {"a line break", withAddress(kGoodAddress + u'\n'), false},
      {"a space inside", withAddress(u"https://updates.example.com/my feed.json"_s), false},
      {"plain http", withAddress(u"http://updates.example.com/feed.json"_s), false},
      {"no scheme", withAddress(u"updates.example.com/feed.json"_s), false},
      {"another scheme", withAddress(u"ftp://updates.example.com/feed.json"_s), false},
      {"no host", withAddress(u"https:///feed.json"_s), false},
      {"a user name", withAddress(u"https://reader@updates.example.com/feed.json"_s), false},
      {"a password", withAddress(u"https://:secret@updates.example.com/feed.json"_s), false},
      {"a fragment", withAddress(u"https://updates.example.com/feed.json#latest"_s), false},
      {"not a URL", withAddress(u"https://updates.example.com:port/feed.json"_s), false},
      {"no key", {{kFeed, kGoodAddress}}, false},
      {"a key of 31 bytes", withKey(QString::fromLatin1(QByteArray(31, 'k').toBase64())), false},
      {"a key of 33 bytes", withKey(QString::fromLatin1(QByteArray(33, 'k').toBase64())), false},
      {"a key wrapped over two lines", withKey(wrapped), false},
      {"a key without its padding", withKey(kGoodKey.chopped(1)), false},
      {"a key with a trailing space", withKey(kGoodKey + u' '), false},
      {"a key given as raw bytes", withKey(QByteArray(32, 'k')), false},
      {"a key that is not Base64", withKey(u"not base64 at all, not at all!!!!!!!!!!!!!!"_s), false},
  };
  for (const InfoCase& test : cases) {
    const std::optional<UpdateConfiguration> configuration = UpdateConfiguration::make(test.info);
    EXPECT_EQ(configuration.has_value(), test.accepted) << test.what;
  }
  const auto accepted = UpdateConfiguration::make(withAddress(kGoodAddress));
  // Stops the test here when nothing came back, because the next lines dereference the optional.
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->feedURL, QUrl(kGoodAddress));
  EXPECT_EQ(accepted->publicKey, QByteArray(32, '\x5a'));
}

TEST(BuildInformation, ASelfBuiltProgramHasNoUpdateConfiguration) {
  const QVariantMap info = BuildInformation::current();
  // The release options fill these; a default build leaves every one of them out.
  if (info.contains(kFeed)) GTEST_SKIP() << "built with an update feed";
  EXPECT_FALSE(UpdateConfiguration::make(info));
  // make refuses an address or a key that is not a string, so whatever the build does record has
  // to be held as QString.
  for (const QVariant& value : info) EXPECT_EQ(value.typeId(), QMetaType::QString);
}

}  // namespace
}  // namespace lumarc
