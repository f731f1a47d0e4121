#include "LumarcApp/Model/Updates/UpdateInstallation.hpp"

#include <algorithm>

#include "LumarcApp/Model/Updates/UpdateArchive.hpp"
#include "LumarcApp/Model/Updates/UpdateError.hpp"
#include "LumarcApp/Model/Updates/UpdateInstallationManifest.hpp"
#include "LumarcApp/Model/Updates/UpdateLeftovers.hpp"
#include "LumarcCore/Support/FsExchange.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"

namespace lumarc {

namespace {

constexpr mode_t kPrivateFolder = 0700;

bool holdsProgram(const FileManager& files, const Path& folder, const Path& programPath) {
  const FileInfo program = files.lstatInfo(folder / programPath);
  return files.lstatInfo(folder).type == FileType::directory && program.type == FileType::regular &&
         (program.permissions & 0100) != 0;
}

}  // namespace

UpdateInstallation::UpdateInstallation(FileManager fileManager, Path installFolder, Path programPath,
                                       DiskSpaceQuery diskSpace)
    : fileManager_(std::move(fileManager)),
      installFolder_(FileManager::standardize(installFolder)),
      programPath_(std::move(programPath)),
      diskSpace_(std::move(diskSpace)),
      workingFolder_(UpdateLeftovers::workingFolderBeside(installFolder_)) {
  try {
    fileManager_.createDirectory(workingFolder_, kPrivateFolder);
  } catch (const PlatformError& error) {
    throw UpdateError(UpdateError::Reason::installFailed, error.what());
  }
}

UpdateInstallation::~UpdateInstallation() {
  try {
    // A move-back that could not end leaves the working folder, the previous program in it, to the next start.
    if (!movedBack_ && UpdateLeftovers::swapDone(fileManager_, workingFolder_, installFolder_)) return;
    // The record goes first: a working folder half removed is never taken for one whose move-back is due.
    fileManager_.removeIfPresent(UpdateLeftovers::swapRecord(workingFolder_));
    fileManager_.removeIfPresent(workingFolder_);
  } catch (...) {  // NOLINT(bugprone-empty-catch): left for recoverLeftovers at the next start
  }
}

Path UpdateInstallation::install() {
  const FileInfo installed = fileManager_.lstatInfo(installFolder_);
  if (installed.type != FileType::directory)
    throw UpdateError(UpdateError::Reason::locationUnsupported, installFolder_.string());

  const Path build = workingFolder_ / "build";
  try {
    requireFolderOwnedByProgram();
  } catch (const PlatformError& error) {
    throw UpdateError(UpdateError::Reason::installFailed, error.what());
  }
  unpackUpdateArchive(fileManager_, archivePath(), build, diskSpace_);
  requireProgram(build);
  try {
    keepHelperFolder(build);
    UpdateInstallationManifest::write(fileManager_, build);
    fileManager_.setPermissions(build, installed.permissions);
    UpdateLeftovers::recordSwap(fileManager_, workingFolder_, build);
    // Unpacking takes a while, and someone may have written into the install folder meanwhile.
    requireFolderOwnedByProgram();
    exchangeEntries(fileManager_, build, installFolder_);
  } catch (const PlatformError& error) {
    throw UpdateError(UpdateError::Reason::installFailed, error.what());
  }
  // `build` now holds the previous program, and with it whatever came into the install folder between the
  // last check and the swap: not ours to delete.
  movedBack_ = ignoringOrdinaryErrors(
      [&] { UpdateLeftovers::keepWhatWasNotInstalled(fileManager_, build, installFolder_); });
  return installFolder_ / programPath_;
}

// The helper folder holds what a packager added (the companion program an AI tool is registered with), not
// what our archives ship: the new build takes the installed one along, so the swap does not drop it.
void UpdateInstallation::keepHelperFolder(const Path& build) const {
  const Path helper = UpdateInstallationManifest::helperFolder;
  if (!fileManager_.exists(installFolder_ / helper) || fileManager_.exists(build / helper)) return;
  fileManager_.createDirectories((build / helper).parent_path());
  fileManager_.copyItem(installFolder_ / helper, build / helper);
}

void UpdateInstallation::requireProgram(const Path& build) const {
  if (!holdsProgram(fileManager_, build, programPath_))
    throw UpdateError(UpdateError::Reason::archiveInvalid, "no program at " + programPath_.string());
}

void UpdateInstallation::requireFolderOwnedByProgram() const {
  if (const std::optional<Path> foreign = UpdateInstallationManifest::firstForeignEntry(fileManager_, installFolder_))
    throw UpdateError(UpdateError::Reason::locationUnsupported, foreign->string());
}

std::optional<Path> UpdateInstallation::recoverLeftovers(const FileManager& fileManager, const Path& installFolder,
                                                         const Path& programPath) {
  const Path standardized = FileManager::standardize(installFolder);
  const Path parent = standardized.parent_path();
  const std::string installName = standardized.filename().string();
  bool installed = false;
  ignoringOrdinaryErrors([&] {
    std::vector<std::string> leftovers = fileManager.listNames(parent);
    std::erase_if(leftovers,
                  [&](const std::string& name) { return !UpdateLeftovers::isWorkingFolderOf(name, installName); });
    std::sort(leftovers.begin(), leftovers.end());
    if (!fileManager.exists(standardized)) {
      // The earlier updater moved the installed program to "previous" before putting the new build in place.
      for (const std::string& name : leftovers) {
        const Path previous = parent / name / "previous";
        if (!holdsProgram(fileManager, previous, programPath)) continue;
        fileManager.moveNoReplace(previous, standardized);
        break;
      }
      // A working folder that holds the only copy of a program is never removed.
      if (!fileManager.exists(standardized)) return;
    }
    installed = true;
    for (const std::string& name : leftovers) {
      const Path working = parent / name;
      ignoringOrdinaryErrors([&] {
        // An installation cut short after its swap: the previous program's move-back ends first.
        if (UpdateLeftovers::swapDone(fileManager, working, standardized)) {
          UpdateLeftovers::keepWhatWasNotInstalled(fileManager, working / "build", standardized);
          fileManager.removeFile(UpdateLeftovers::swapRecord(working));
        }
        fileManager.removeItem(working);
      });
    }
  });
  if (!installed) return std::nullopt;
  return UpdateLeftovers::tellOfKeptCopy(fileManager, standardized);
}

}  // namespace lumarc
