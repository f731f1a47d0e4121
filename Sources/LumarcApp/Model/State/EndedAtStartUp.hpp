#pragma once

// What a start-up says of the interrupted writes it ended otherwise than by undoing them: a choice the user had
// begun on one ("保留现状", "放回原内容"), carried on to its end, says what that choice did (kept, or put back,
// with what could not go back because its folder is gone and where the user's content was kept); a write whose
// project folder no longer exists says so, and that it has ended. Never "undone": the disk holds what the
// choice left.

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcCore/Service/LumarcService.hpp"

namespace lumarc::endedatstartup {

LocalizedText carriedOn(const LumarcService& service, const RecoveryReport::CarriedChoice& carried);
LocalizedText rootGone(const LumarcService& service, const Uuid& operationID);

// The sentences for every operation of `report` ended either way, one a line; none when there were none.
std::optional<LocalizedText> said(const LumarcService& service, const RecoveryReport& report);

}  // namespace lumarc::endedatstartup
