#pragma once

// An interrupted write that the start-up recovery could neither finish nor roll back, as the status line puts it
// to the user: one of its files was changed since (ROLLBACK_CONFLICT), or a copy it had left was replaced by a
// link or special file (an unsafe destination among its own siblings). The sentence names the file, where its
// original stays and the name under which its current content is kept should the user put the original back;
// where that cannot go on, it says why and offers only keeping the files as they are. The sentences of the
// question and of each choice's outcome are built here.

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
  std::string relativePath;                       // the step's path, as the journal records it
  std::filesystem::path file;                     // the changed file, absolute
  std::optional<std::filesystem::path> original;  // its backup; none when the write would have created it
  std::optional<std::filesystem::path> currentCopy;  // where putting the original back keeps the current content
  std::optional<OriginalBackObstacle> obstacle;   // why the original cannot be put back; none when it can

  // The conflict a recovery failure reports; none for any other failure.
  static std::optional<ConflictedWrite> of(const LumarcService& service, const RecoveryReport::Failure& failure);
  // The same operation judged again (after a choice that did not go through): the copy's name and what stands
  // in the way as they are now.
  ConflictedWrite again(const LumarcService& service) const;

  // Whether "放回原内容" is offered.
  bool offersOriginalBack() const { return !obstacle.has_value(); }
  // The file named, and the choices with what each leaves where.
  LocalizedText question() const;
  // After "保留现状": where the original stays, and each copy a choice left (`left`).
  LocalizedText kept(const std::vector<std::filesystem::path>& left) const;
  // After "放回原内容": where the current content went, when it was kept (`copy`), and the other copies left.
  LocalizedText restored(const std::optional<std::filesystem::path>& copy,
                         const std::vector<std::filesystem::path>& left) const;
};

}  // namespace lumarc
