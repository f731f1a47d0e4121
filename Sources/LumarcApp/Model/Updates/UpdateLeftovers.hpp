#pragma once

// What an installation (UpdateInstallation) leaves beside the install folder, and how the program clears it
// away. Every name is ".<install name><infix><uuid>" beside the install folder:
//
//   .update-<uuid>    a working folder: the archive, the unpacked build and, after the swap, the previous
//                     program ("build"). From just before the swap it holds the swap record, the identity of
//                     the build being put in place: while the install folder is that build and the record is
//                     there, the previous program's move-back is not done, and the folder is no mere leftover.
//   .kept-<uuid>      a previous program kept whole, because something in it could not go back beside the
//                     new build; the user has not been told of it yet
//   .previous-<uuid>  the same, once the user has been told of it (at the start after the update, which says
//                     where it is and why); it goes at the start after that
//
// At most one kept copy exists: keeping one removes every other, told of or not.
//
// The move-back: what the previous program holds that was not installed with it (an entry written into the
// install folder during the update) and every entry of its helper folder go back into the install folder,
// beside the new build, where nothing is at their path. Where something cannot (the new build holds the same
// path with other content, or a move fails), the previous program is kept whole instead. It can run again
// after a crash: what already went back is not there to move a second time.

#include <optional>
#include <string>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

struct UpdateLeftovers {
  static Path workingFolderBeside(const Path& installFolder);
  static bool isWorkingFolderOf(const std::string& name, const std::string& installName);

  // Records, durably, that `build` is about to be swapped into the install folder.
  static void recordSwap(const FileManager& fileManager, const Path& workingFolder, const Path& build);
  // Whether the install folder is the build the working folder's swap record names. Never throws.
  static bool swapDone(const FileManager& fileManager, const Path& workingFolder, const Path& installFolder);
  static Path swapRecord(const Path& workingFolder);

  // The move-back of `previous` (nothing when it is gone). Throws PlatformError when the previous program
  // could neither be put back nor kept; nothing of it is lost then.
  static void keepWhatWasNotInstalled(const FileManager& fileManager, const Path& previous,
                                      const Path& installFolder);

  // At a start: a kept copy the user was told of goes; one not yet told of (one per start, should an older
  // build have left several) is renamed to its told name, which is returned for the user to hear of. Never
  // throws.
  static std::optional<Path> tellOfKeptCopy(const FileManager& fileManager, const Path& installFolder);
};

}  // namespace lumarc
