#pragma once

// An interrupted write whose recovery the file system refused: a permission, a file marked immutable or
// append-only, a read-only mount, an I/O error. Nothing of the user's is in doubt here, only the way there is
// blocked, so the status line names the path the system refused and what the recovery was doing to it, says
// what to do by the errno (for EPERM that is a flag on the file, not the folder's permission), and offers a
// retry that runs the recovery again once the obstacle is lifted, or "保留现状", which ends the operation and
// leaves every file as it is now. Any other failure of a recovery that is no changed file (ConflictedWrite)
// gets the same two ways on, with the error's sentence. A choice the user had begun on the write ("保留现状" or
// "放回原内容", recorded in its journal) that the start-up could not carry to its end is asked about here too,
// whatever stopped it: the question says which choice is under way and offers only going on with it ("重试"),
// since the other way on would undo half of it (unless "放回原内容" can no longer go on at all: then the question is
// asked as before, offering "保留现状"). The sentences are built here.

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcCore/Service/LumarcService.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

struct RefusedRecovery {
  Uuid operationID;
  std::filesystem::path path;  // the path the file system refused
  std::string operation;       // what was done to it, as the core names the call
  int errorNumber = 0;
  LocalizedText planTitle;  // what the write's plan does; empty when its record is gone
  // The error's sentence where the failure is no refusal of the file system by a known errno.
  std::optional<LocalizedText> otherFailure;
  // The choice begun on the write that the recovery was carrying on; none when none was begun.
  std::optional<FileTransactionChoice> begunChoice;

  // The choice begun on the operation whose recovery failed, when it is one the recovery carries on.
  static std::optional<FileTransactionChoice> begunChoiceOf(const LumarcService& service, const Uuid& operationID);

  static RefusedRecovery of(const LumarcService& service, const RecoveryReport::Failure& failure);

  // Whether the path (or a folder above it) was not there (ENOENT, ENOTDIR): named as moved or deleted.
  bool isGone() const;
  // Whether "保留现状" is offered: not while a choice begun is carried on.
  bool offersKeep() const { return !begunChoice.has_value(); }
  // The write, the path, the operation, what to do, and the two ways on (one, with a choice begun).
  LocalizedText question() const;
  // After "保留现状".
  LocalizedText kept() const;
  // After a retry that went through.
  LocalizedText retried() const;
};

}  // namespace lumarc
