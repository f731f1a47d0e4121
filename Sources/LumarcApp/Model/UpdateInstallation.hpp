#pragma once

// Puts a downloaded update in place of the installed program: one object per installation.
//
// The install folder is the folder that holds everything of the program ("<install>/bin/lumarc",
// "<install>/share/lumarc/…"). Construction makes a private working folder beside it (mode 0700, named
// ".<install name>.update-<random>"), on the same file system so that folders can be moved, not copied;
// the archive is downloaded into it (archivePath) and unpacked there. Destruction removes the working folder
// with everything left in it, on every path, so no temporary file outlives the installation.
//
// install():
//   1. unpacks the archive (UpdateArchive's rules) into the working folder;
//   2. checks that the new build holds the program (`programPath`, relative to the install folder) as an
//      executable regular file;
//   3. checks that the install folder is the program's alone: every entry in it and in each of its folders
//      (two levels, "bin/lumarc", "share/lumarc") must also be in the new build. A shared prefix such as
//      /usr/local or ~/.local fails this, and is never swapped away with what else lies in it;
//   4. gives the new build the install folder's permission bits and swaps the two folders by moves that never
//      replace anything: the install folder into the working folder, then the new build to its place. When
//      the second move fails the first is undone.
// It returns the new program's path. Nothing is run.
//
// Throws UpdateError: archiveInvalid (also for a build without the program), locationUnsupported (the install
// folder is not a folder, is a link, or is not the program's alone), installFailed (a write failed; the
// install folder is as it was), restoreFailed (the undo failed too: the earlier program is left in the
// working folder, which is then kept, and the error names it).
//
// Runs on any one thread; it blocks for as long as unpacking and the moves take.

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

class UpdateInstallation {
 public:
  // Throws UpdateError(installFailed) when the working folder cannot be made.
  UpdateInstallation(FileManager fileManager, Path installFolder, Path programPath);
  ~UpdateInstallation();
  UpdateInstallation(const UpdateInstallation&) = delete;
  UpdateInstallation& operator=(const UpdateInstallation&) = delete;

  const Path& workingFolder() const noexcept { return workingFolder_; }
  // Where the archive is to be written; nothing is there yet.
  Path archivePath() const { return workingFolder_ / "update.tar.gz"; }

  Path install();

 private:
  void requireProgram(const Path& build) const;
  void requireFolderOwnedByProgram(const Path& build) const;
  void swap(const Path& build);

  FileManager fileManager_;
  Path installFolder_;
  Path programPath_;
  Path workingFolder_;
  bool keepWorkingFolder_ = false;
};

}  // namespace lumarc
