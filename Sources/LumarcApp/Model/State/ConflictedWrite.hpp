#pragma once

// An interrupted write that the start-up recovery could neither finish nor roll back because one of its files
// was changed since (ROLLBACK_CONFLICT), as the status line puts it to the user: the file, where its original
// stays, and the name under which its current content is kept should the user put the original back. The
// sentences of the question and of each choice's outcome are built here.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

struct ConflictedWrite {
  Uuid operationID;
  std::filesystem::path file;                    // the changed file, absolute
  std::optional<std::filesystem::path> original;  // its backup; none when the write had created it
  std::filesystem::path currentCopy;             // FileTransactionExecutor::currentContentCopy of the file

  // The conflict a recovery failure reports; none for any other failure.
  static std::optional<ConflictedWrite> of(const LumarcService& service, const RecoveryReport::Failure& failure);

  // The file named, and the two choices with what each leaves where.
  LocalizedText question() const;
  // After "保留现状": where the original stays, and each copy left beside a target (`left`).
  LocalizedText kept(const std::vector<std::filesystem::path>& left) const;
  // After "放回原内容": where the current content went, when it was kept (`copied`).
  LocalizedText restored(bool copied, const std::vector<std::filesystem::path>& left) const;
};

}  // namespace lumarc
