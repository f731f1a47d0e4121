#pragma once

// Puts a downloaded update in place of the installed program: one object per installation.
//
// The install folder is the folder that holds everything of the program ("<install>/bin/lumarc",
// "<install>/share/lumarc/…"). Construction makes a private working folder beside it (mode 0700, named
// ".<install name>.update-<random>"), on the same file system so that folders can be moved, not copied;
// the archive is downloaded into it (archivePath) and unpacked there. Destruction removes the working folder
// with everything left in it, on every path, so no temporary file outlives the installation — except after a
// swap whose move-back could not end: then the next start ends it (recoverLeftovers).
//
// install():
//   1. checks that the install folder is a folder (not a link) and the program's alone: every entry in it, at
//      any depth, must be one the running build installed (UpdateInstallationManifest). A shared prefix such
//      as /usr/local or ~/.local fails this, and is never swapped away with what else lies in it;
//   2. unpacks the archive (UpdateArchive's rules, the room on the disk judged by `diskSpace`) into the
//      working folder;
//   3. checks that the new build holds the program (`programPath`, relative to the install folder) as an
//      executable regular file, and writes the record of what it holds into it;
//   4. gives the new build the install folder's permission bits and swaps the two folders in one step
//      (exchangeEntries): at every moment the install folder holds a whole program, the old one or the
//      new one. The old one ends in the working folder and goes with it — all but what is not on its install
//      record and what its helper folder holds: an entry written into the install folder while the update
//      unpacked, and a packager's companion, are put back beside the new build (checked again right before
//      the swap, and after it for what came in between). Where something cannot go back, the old program is
//      kept whole beside the install folder (UpdateLeftovers: where, and how the user hears of it).
// It returns the new program's path. Nothing is run.
//
// Throws UpdateError: archiveInvalid (also for a build without the program), notEnoughRoom, locationUnsupported (the install
// folder is not a folder, is a link, or holds an entry the running build did not install; the error names
// it), installRecordMissing (the running build left no record of what it installed), installFailed (a write
// failed, or the file system cannot swap folders; the install folder is as it was).
//
// recoverLeftovers() is for the start of the program: a working folder that an installation interrupted by a
// crash or a power cut left beside the install folder is removed — after the swap, only once the old
// program's move-back has ended (what could not go back is kept whole). When the install folder itself is
// missing (an earlier updater moved it away before putting the new build in place), the earlier program the
// working folder holds is put back first; a working folder that holds the only copy of a program is never
// removed. Then a kept copy the user was told of at an earlier start goes, and one not yet told of is
// returned (at its told name): the caller tells the user where it is and why.
//
// Runs on any one thread; it blocks for as long as unpacking and the moves take.

#include <optional>

#include "LumarcApp/Model/Updates/UpdateDiskSpace.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

class UpdateInstallation {
 public:
  // Throws UpdateError(installFailed) when the working folder cannot be made.
  UpdateInstallation(FileManager fileManager, Path installFolder, Path programPath,
                     DiskSpaceQuery diskSpace = diskSpaceAt);
  ~UpdateInstallation();
  UpdateInstallation(const UpdateInstallation&) = delete;
  UpdateInstallation& operator=(const UpdateInstallation&) = delete;

  const Path& workingFolder() const noexcept { return workingFolder_; }
  // Where the archive is to be written; nothing is there yet.
  Path archivePath() const { return workingFolder_ / "update.tar.gz"; }

  Path install();

  // Never throws: what cannot be cleaned up now is tried again at the next start.
  static std::optional<Path> recoverLeftovers(const FileManager& fileManager, const Path& installFolder,
                                              const Path& programPath);

 private:
  void requireProgram(const Path& build) const;
  void keepHelperFolder(const Path& build) const;
  void requireFolderOwnedByProgram() const;

  FileManager fileManager_;
  Path installFolder_;
  Path programPath_;
  DiskSpaceQuery diskSpace_;
  Path workingFolder_;
  bool movedBack_ = false;  // the swap happened and the old program's move-back ended
};

}  // namespace lumarc
