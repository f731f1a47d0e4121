#pragma once

// Why looking for, fetching or installing an update stopped. Each reason has a stable code and one sentence
// for the window (text()), which says what happened and that nothing was changed, or what to do. A failure to
// reach the server at all is a NetworkError instead, worded like every other network failure.
//
// `detail` says more for diagnosis (a status code, a path inside the archive) and is never shown, except for
// locationUnsupported and installRecordMissing: there it is the entry or the folder the refusal is about,
// which the user needs to know to install elsewhere. notEnoughRoom shows how much room the update needs and
// how much there is (notEnoughRoomFor).

#include <QStringList>
#include <cstdint>
#include <string>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

class UpdateError : public LumarcCodedError {
 public:
  enum class Reason {
    serverUntrusted,      // UPDATE_SERVER_UNTRUSTED: the certificate could not be verified
    insecureRedirect,     // UPDATE_INSECURE_REDIRECT: sent on to an address that is not an update address
    tooManyRedirects,     // UPDATE_TOO_MANY_REDIRECTS: sent on more than 5 times
    serverRefused,        // UPDATE_SERVER_REFUSED: an HTTP status other than 200
    timedOut,             // UPDATE_TIMED_OUT: nothing arrived within the time limit
    tooSlow,              // UPDATE_TOO_SLOW: what was asked did not arrive in the time the whole of it has
    tooLarge,             // UPDATE_TOO_LARGE: more bytes than the feed or signature may have
    signatureInvalid,     // UPDATE_SIGNATURE_INVALID: the feed's signature does not verify
    feedInvalid,          // UPDATE_FEED_INVALID: a signed feed without the fields of an offer
    archiveMismatch,      // UPDATE_ARCHIVE_MISMATCH: the download's length or SHA-256 is not the signed one
    archiveInvalid,       // UPDATE_ARCHIVE_INVALID: an archive that cannot be unpacked safely
    locationUnsupported,  // UPDATE_LOCATION_UNSUPPORTED: the install folder is not the program's alone
    installRecordMissing,  // UPDATE_INSTALL_RECORD_MISSING: no record of what the running build installed
    notEnoughRoom,        // UPDATE_NOT_ENOUGH_ROOM: the disk cannot hold the update and keep room for others
    installFailed,        // UPDATE_INSTALL_FAILED: the new build could not be put in place; nothing changed
    unavailable,          // UPDATE_UNAVAILABLE: the updater cannot serve this program
  };

  explicit UpdateError(Reason reason, std::string detail = {});
  // notEnoughRoom: the update needs `needed` bytes free where `available` are.
  static UpdateError notEnoughRoomFor(std::uint64_t needed, std::uint64_t available);

  Reason reason() const noexcept { return reason_; }
  const std::string& detail() const noexcept { return detail_; }
  LocalizedText text() const;

 private:
  UpdateError(Reason reason, std::string detail, QStringList shown);

  Reason reason_;
  std::string detail_;
  QStringList shown_;  // the values of the sentence's slots
};

}  // namespace lumarc
