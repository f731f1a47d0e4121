#pragma once

// How far the rollback of an interrupted write has come, as its record settles it, and what a retry the file
// system refused again says about it: a refused retry may still have put files back, and the user is told
// which, and how many of the whole are back, rather than that nothing happened.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

struct RecoveryProgress {
  std::size_t toPutBack = 0;          // the user's files and folders the write reached
  std::vector<std::string> putBack;   // those a rollback has put back, as the record names them

  // None when the record cannot be read.
  static std::optional<RecoveryProgress> of(const LumarcService& service, const Uuid& operationID);
};

// After a retry the file system refused again: what this retry put back (from `before` to `after`), how many
// of the whole are back now, and that the question stands. Never ends on a colon.
LocalizedText refusedAgain(const std::optional<RecoveryProgress>& before,
                           const std::optional<RecoveryProgress>& after);

}  // namespace lumarc
