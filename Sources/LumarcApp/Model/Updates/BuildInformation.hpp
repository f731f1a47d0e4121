#pragma once

// What the program knows about its own build, as a dictionary of string keys (the "information property
// list" the update controller reads): the version shown in the settings page, the build number updates are
// compared by, and the update feed's address and public signing key. The values are compiled in from the
// CMake options LUMARC_VERSION, LUMARC_BUILD_NUMBER, LUMARC_UPDATE_FEED_URL and LUMARC_UPDATE_PUBLIC_KEY; an
// option left empty (the default) leaves its key out, so a self-built program has no version and no update
// configuration. The values are checked by their readers, never here. The commit the program was built from
// (and whether the checkout had changes not committed) is read from git at every build, where the sources are
// a git checkout; a build from sources without git has neither key.

#include <QString>
#include <QVariantMap>

namespace lumarc {

struct BuildInformation {
  static inline const QString versionKey = QStringLiteral("ShortVersion");
  static inline const QString buildNumberKey = QStringLiteral("BuildNumber");
  static inline const QString updateFeedURLKey = QStringLiteral("UpdateFeedURL");
  static inline const QString updatePublicKeyKey = QStringLiteral("UpdatePublicKey");
  static inline const QString commitKey = QStringLiteral("Commit");
  static inline const QString localChangesKey = QStringLiteral("LocalChanges");

  // This build's dictionary.
  static QVariantMap current();
};

}  // namespace lumarc
