#include "LumarcApp/Model/Updates/BuildInformation.hpp"

// Set by cmake/LumarcAppModel.cmake for this file alone, so that changing them rebuilds nothing else.
// Written at every build by cmake/WriteBuildCommit.cmake: LUMARC_COMMIT and LUMARC_LOCAL_CHANGES.
#include "LumarcBuildCommit.inc"

#ifndef LUMARC_VERSION
#define LUMARC_VERSION ""
#endif
#ifndef LUMARC_BUILD_NUMBER
#define LUMARC_BUILD_NUMBER ""
#endif
#ifndef LUMARC_UPDATE_FEED_URL
#define LUMARC_UPDATE_FEED_URL ""
#endif
#ifndef LUMARC_UPDATE_PUBLIC_KEY
#define LUMARC_UPDATE_PUBLIC_KEY ""
#endif

namespace lumarc {

namespace {

void insertUnlessEmpty(QVariantMap& info, const QString& key, const char* value) {
  const QString text = QString::fromUtf8(value);
  if (!text.isEmpty()) info.insert(key, text);
}

}  // namespace

QVariantMap BuildInformation::current() {
  QVariantMap info;
  insertUnlessEmpty(info, versionKey, LUMARC_VERSION);
  insertUnlessEmpty(info, buildNumberKey, LUMARC_BUILD_NUMBER);
  insertUnlessEmpty(info, updateFeedURLKey, LUMARC_UPDATE_FEED_URL);
  insertUnlessEmpty(info, updatePublicKeyKey, LUMARC_UPDATE_PUBLIC_KEY);
  insertUnlessEmpty(info, commitKey, LUMARC_COMMIT);
  insertUnlessEmpty(info, localChangesKey, LUMARC_LOCAL_CHANGES);
  return info;
}

}  // namespace lumarc
