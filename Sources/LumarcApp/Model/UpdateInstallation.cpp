/*
 * Replaces an installed program folder with a freshly unpacked build by renaming whole folders.
 * The constructor fixes the paths and makes the working folder; the archive must then be written
 * to archivePath() before install() is called. install() unpacks and checks first and calls swap()
 * last, so a failure before that point leaves the installed folder where it was. swap() and the
 * destructor share keepWorkingFolder_, which decides whether the working folder is removed.
 */
#include "LumarcApp/Model/UpdateInstallation.hpp"

#include "LumarcApp/Model/UpdateArchive.hpp"
#include "LumarcApp/Model/UpdateError.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

namespace {

constexpr mode_t kPrivateFolder = 0700;

Path workingFolderBeside(const Path& installFolder) {
  const Path standardized = FileManager::standardize(installFolder);
  return standardized.parent_path() /
         ("." + standardized.filename().string() + ".update-" + Uuid::random().lowercaseString());
}

[[noreturn]] void notTheProgramsAlone(const std::string& entry) {
  throw UpdateError(UpdateError::Reason::locationUnsupported, "not part of the new build: " + entry);
}

}  // namespace

// workingFolder_ is computed from the standardized installFolder_, so installFolder_ must stay
// declared before it in the class.
UpdateInstallation::UpdateInstallation(FileManager fileManager, Path installFolder, Path programPath)
    : fileManager_(std::move(fileManager)),
      installFolder_(FileManager::standardize(installFolder)),
      programPath_(std::move(programPath)),
      workingFolder_(workingFolderBeside(installFolder_)) {
  try {
    fileManager_.createDirectory(workingFolder_, kPrivateFolder);
  } catch (const PlatformError& error) {
    throw UpdateError(UpdateError::Reason::installFailed, error.what());
  }
}

UpdateInstallation::~UpdateInstallation() {
  if (keepWorkingFolder_) return;
  try {
    // An exception leaving a destructor would end the program, so a failed removal is dropped
    // here.
    fileManager_.removeIfPresent(workingFolder_);
  } catch (...) {  // NOLINT(bugprone-empty-catch): what stopped or ended the installation is what counts
  }
}

Path UpdateInstallation::install() {
  // lstat describes a link itself and not its target, so a link to a folder is refused too. The
  // permissions read here are given to the build further down.
  const FileInfo installed = fileManager_.lstatInfo(installFolder_);
  if (installed.type != FileType::directory) notTheProgramsAlone(installFolder_.string());

  const Path build = workingFolder_ / "build";
  unpackUpdateArchive(fileManager_, archivePath(), build);
  requireProgram(build);
  try {
    requireFolderOwnedByProgram(build);
    fileManager_.setPermissions(build, installed.permissions);
  } catch (const PlatformError& error) {
    throw UpdateError(UpdateError::Reason::installFailed, error.what());
  }
  swap(build);
  return installFolder_ / programPath_;
}

void UpdateInstallation::requireProgram(const Path& build) const {
  const FileInfo program = fileManager_.lstatInfo(build / programPath_);
  // 0100 is the owner's execute bit: mode 0755 passes, 0644 leaves 0 and is refused.
  if (program.type != FileType::regular || (program.permissions & 0100) == 0)
    throw UpdateError(UpdateError::Reason::archiveInvalid, "no program at " + programPath_.string());
}

// Compares names in one direction: the build may add entries, but may not lack one that is
// installed. With bin and notes.txt installed and only bin in the build, it throws naming
// notes.txt.
void UpdateInstallation::requireFolderOwnedByProgram(const Path& build) const {
  for (const std::string& name : fileManager_.listNames(installFolder_)) {
    const Path relative(name);
    if (!fileManager_.exists(build / relative)) notTheProgramsAlone(relative.string());
    if (fileManager_.typeOf(installFolder_ / relative) != FileType::directory) continue;
    for (const std::string& inner : fileManager_.listNames(installFolder_ / relative)) {
      if (!fileManager_.exists(build / relative / inner)) notTheProgramsAlone((relative / inner).string());
    }
  }
}

void UpdateInstallation::swap(const Path& build) {
  const Path previous = workingFolder_ / "previous";
  try {
    // If this first move fails nothing has changed place, so there is nothing to undo.
    fileManager_.moveNoReplace(installFolder_, previous);
  } catch (const PlatformError& error) {
    throw UpdateError(UpdateError::Reason::installFailed, error.what());
  }
  try {
    fileManager_.moveNoReplace(build, installFolder_);
  } catch (const PlatformError& error) {
    try {
      fileManager_.moveNoReplace(previous, installFolder_);
    } catch (const PlatformError&) {
      // Must be set before the throw: `previous` now holds the earlier program, and the destructor
      // would otherwise delete it with the working folder.
      keepWorkingFolder_ = true;
      throw UpdateError(UpdateError::Reason::restoreFailed, previous.string());
    }
    // Reached once the undo has worked; the error reported is that of the second move.
    throw UpdateError(UpdateError::Reason::installFailed, error.what());
  }
}

}  // namespace lumarc
