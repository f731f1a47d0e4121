#pragma once

// An interrupted write that the start-up recovery could neither finish nor roll back, as the status line puts
// it to the user: one of its files was changed since (ROLLBACK_CONFLICT), a copy it had left was replaced by
// a link or special file, or a target (or a folder above it) was replaced by a link (an unsafe destination).
// The question names the write by what its plan does (never by an identifier), the file or folder concerned,
// and what each choice does to the whole operation: "保留现状" keeps every file it touched as it is now,
// "放回原内容" puts back every one it changed (by name where few, else how many) and keeps the current
// content of the one concerned under the name it gives. What was written and what never was are counted
// apart; with the backup gone it names the target changed since, and for a link above a target the folder
// that is the link. Where putting the original back cannot go on, it says why and offers only keeping the
// files as they are. The sentences of the question and of each choice's outcome are built here.

#include <QString>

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
  std::filesystem::path file;                     // the changed file or folder, absolute
  std::optional<std::filesystem::path> original;  // its backup; none when the write would have created it
  std::optional<std::filesystem::path> currentCopy;  // where putting the original back keeps the current content
  std::optional<OriginalBackObstacle> obstacle;   // why the original cannot be put back; none when it can
  bool isFolder = false;                          // a skill folder (or a link to one), not a file
  LocalizedText planTitle;                        // what the write's plan does; empty when its record is gone
  std::vector<std::string> touched;  // the files and folders the write touched (its own records left out)
  std::vector<std::string> goBack;   // those "放回原内容" puts back: every one the write had changed
  std::vector<std::string> written;  // of these, those the disk holds as written (or removed, as planned)
  std::vector<std::string> absent;   // and those it would have left that the disk does not hold
  std::size_t neverWritten = 0;      // those the write never reached (a copy staged beside one included)
  std::size_t undone = 0;            // and those a rollback had put back already
  // With the backup gone: the target changed since the write (what the question names), and whether it is a
  // folder. None when no target holds anything but what the write left or what was there before.
  std::optional<std::filesystem::path> changed;
  bool changedIsFolder = false;
  std::vector<std::filesystem::path> copiesLeft;  // copies an earlier choice cut short left, still there
  // The operation's other targets the user changed since (the second host's copy of the same skill), each with
  // the copy "放回原内容" keeps of what it holds now; none where that choice is not offered.
  struct OtherEdit {
    std::string relativePath;  // the step's path, as the journal records it
    std::filesystem::path target;
    std::filesystem::path copy;
    bool operator==(const OtherEdit&) const = default;
  };
  std::vector<OtherEdit> otherEdits;

  // The conflict a recovery failure reports; none for any other failure.
  static std::optional<ConflictedWrite> of(const LumarcService& service, const RecoveryReport::Failure& failure);
  // The same operation judged again (after a choice that did not go through): the copy's name and what stands
  // in the way as they are now.
  ConflictedWrite again(const LumarcService& service) const;

  // Whether "放回原内容" is offered.
  bool offersOriginalBack() const { return !obstacle.has_value(); }
  // The write and the file named, and the choices with what each does to the whole operation.
  LocalizedText question() const;
  // After "保留现状": the files kept, the copy that really holds the original (`originalCopy`, none when no
  // copy does), and each copy a choice left (`left`).
  LocalizedText kept(const std::optional<std::filesystem::path>& originalCopy,
                     const std::vector<std::filesystem::path>& left) const;
  // After "放回原内容": the files put back, where the current content went when it was kept (`copy`), where
  // that of each other target the user had changed went (`otherCopies`), the other copies left, and the
  // targets not put back because the folder that held them is gone (`folderGone`, as the journal names them).
  LocalizedText restored(const std::optional<std::filesystem::path>& copy, const std::vector<OtherEdit>& otherCopies,
                         const std::vector<std::filesystem::path>& left,
                         const std::vector<std::string>& folderGone = {}) const;

  // The files and folders named one by one where they are few, else the first ones and how many in all.
  static LocalizedText names(const std::vector<std::string>& paths);
  // "放回原内容" as it ended: `put` back, and `gone` left out because the folder that held each is gone.
  static LocalizedText putBackSaying(const std::vector<std::string>& put, const std::vector<std::string>& gone);
};

}  // namespace lumarc
