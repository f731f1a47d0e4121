#pragma once

// Where a look for updates stands, for the window's update dialog: what the last check found (the offer of a
// newer build) and how far its installation got, with the sentence to show.
//
//   idle        nothing asked yet
//   checking    the feed is being fetched and verified
//   upToDate    the feed offers no build above the running one
//   available   `offer` is newer and may be installed when the user asks
//   downloading `offer`'s archive is arriving (`receivedBytes` of its length); the user may still cancel
//   installing  `offer` is being verified and put in place; it can no longer be stopped
//   installed   `offer` is in place; the program is being reopened
//   failed      the step that ran stopped; `message` says why (an offer being installed stays in `offer`)
//   kept        found at the start: the last update kept the previous program whole beside the install
//               folder, because something in it could not go back; `message` says when, beside which
//               folder and why, and `keptFolder` is the kept folder itself, for the user to open
//
// `userInitiated` tells a check the user asked for from one the updater ran on its own schedule: a window
// tells the user about the latter only when it found something.

#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>

#include "LumarcApp/Model/Text/LocalizedText.hpp"

namespace lumarc {

// A newer build, as the signed feed describes it.
struct UpdateOffer {
  QString version;  // shown to the user
  std::int64_t build = 0;
  QUrl archiveURL;
  std::int64_t archiveLength = 0;
  std::string archiveSHA256;  // 64 lower-case hexadecimal digits

  bool operator==(const UpdateOffer&) const = default;
};

enum class UpdateStage { idle, checking, upToDate, available, downloading, installing, installed, failed, kept };

struct UpdateStatus {
  UpdateStage stage = UpdateStage::idle;
  std::optional<UpdateOffer> offer;
  LocalizedText message;
  bool userInitiated = false;
  std::int64_t receivedBytes = 0;  // while downloading
  QString keptFolder{};            // when kept

  bool operator==(const UpdateStatus&) const = default;
};

}  // namespace lumarc
