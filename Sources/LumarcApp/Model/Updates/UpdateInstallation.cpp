#include "LumarcApp/Model/Updates/UpdateInstallation.hpp"

#include <algorithm>

#include "LumarcApp/Model/Updates/UpdateArchive.hpp"
#include "LumarcApp/Model/Updates/UpdateError.hpp"
#include "LumarcApp/Model/Updates/UpdateInstallationManifest.hpp"
#include "LumarcCore/Support/FsExchange.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr std::string_view kWorkingInfix = ".update-";

Path workingFolderBeside(const Path& installFolder) {
  const Path standardized = FileManager::standardize(installFolder);
  return standardized.parent_path() / ("." + standardized.filename().string() + std::string(kWorkingInfix) +
                                       Uuid::random().lowercaseString());
}

// Where an update keeps an old program folder that holds something it could not put back: a name the start-up
// cleaning never removes.
Path keptFolderBeside(const Path& installFolder) {
  const Path standardized = FileManager::standardize(installFolder);
  return standardized.parent_path() /
         ("." + standardized.filename().string() + ".kept-" + Uuid::random().lowercaseString());
}

// ".<install name>.update-<uuid>": the working folders of this install folder's installations and no other.
bool isWorkingFolderOf(const std::string& name, const std::string& installName) {
  const std::string prefix = "." + installName + std::string(kWorkingInfix);
  return name.size() > prefix.size() && name.starts_with(prefix) &&
         Uuid::parse(std::string_view(name).substr(prefix.size())).has_value();
}

bool holdsProgram(const FileManager& files, const Path& folder, const Path& programPath) {
  const FileInfo program = files.lstatInfo(folder / programPath);
  return files.lstatInfo(folder).type == FileType::directory && program.type == FileType::regular &&
         (program.permissions & 0100) != 0;
}

}  // namespace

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
  try {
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
  unpackUpdateArchive(fileManager_, archivePath(), build);
  requireProgram(build);
  try {
    keepHelperFolder(build);
    UpdateInstallationManifest::write(fileManager_, build);
    fileManager_.setPermissions(build, installed.permissions);
    // Unpacking takes a while, and someone may have written into the install folder meanwhile.
    requireFolderOwnedByProgram();
    exchangeEntries(fileManager_, build, installFolder_);
  } catch (const PlatformError& error) {
    throw UpdateError(UpdateError::Reason::installFailed, error.what());
  }
  keepWhatWasNotInstalled(build);
  return installFolder_ / programPath_;
}

// After the swap `previous` holds the old program, and with it whatever came into the install folder between
// the last check and the swap. That is not ours to delete: it goes back into the install folder, beside the
// new build. Where it cannot (the new build holds the same path, or a move fails), the whole previous
// folder is kept beside the install folder instead of leaving with the working folder.
void UpdateInstallation::keepWhatWasNotInstalled(const Path& previous) const {
  std::vector<std::string> keep;
  bool whole = true;
  try {
    keep = UpdateInstallationManifest::foreignEntries(fileManager_, previous);
    const Path helper = UpdateInstallationManifest::helperFolder;
    if (fileManager_.lstatInfo(previous / helper).type == FileType::directory) {
      for (const std::string& entry :
           UpdateInstallationManifest::entriesBelow(fileManager_, previous / helper))
        keep.push_back((helper / entry).string());
    }
    std::sort(keep.begin(), keep.end());
    std::vector<std::string> moved;
    for (const std::string& relative : keep) {
      const bool below = std::any_of(moved.begin(), moved.end(), [&](const std::string& folder) {
        return relative.size() > folder.size() && relative.starts_with(folder) &&
               relative[folder.size()] == '/';
      });
      if (below) continue;
      const Path target = installFolder_ / relative;
      const FileType there = fileManager_.lstatInfo(target).type;
      // A folder of the helper folder both builds hold: what is inside is listed entry by entry. A foreign
      // folder is one entry, its content unlisted: where the new build holds the same name, it is kept whole.
      if (there == FileType::directory &&
          fileManager_.lstatInfo(previous / relative).type == FileType::directory &&
          (Path(relative) / "").string().starts_with((helper / "").string()))
        continue;
      if (there != FileType::missing) {
        whole = whole && fileManager_.readFile(previous / relative) == fileManager_.readFile(target);
        continue;
      }
      fileManager_.createDirectories(target.parent_path());
      fileManager_.moveNoReplace(previous / relative, target);
      moved.push_back(relative);
    }
  } catch (const std::exception&) {
    whole = false;
  }
  if (whole) return;
  ignoringOrdinaryErrors([&] { fileManager_.moveNoReplace(previous, keptFolderBeside(installFolder_)); });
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

void UpdateInstallation::recoverLeftovers(const FileManager& fileManager, const Path& installFolder,
                                          const Path& programPath) {
  const Path standardized = FileManager::standardize(installFolder);
  const Path parent = standardized.parent_path();
  const std::string installName = standardized.filename().string();
  ignoringOrdinaryErrors([&] {
    std::vector<std::string> leftovers = fileManager.listNames(parent);
    std::erase_if(leftovers, [&](const std::string& name) { return !isWorkingFolderOf(name, installName); });
    std::sort(leftovers.begin(), leftovers.end());
    if (!fileManager.exists(standardized)) {
      // The earlier updater moved the installed program to "previous" before putting the new build in place.
      for (const std::string& name : leftovers) {
        const Path previous = parent / name / "previous";
        if (!holdsProgram(fileManager, previous, programPath)) continue;
        fileManager.moveNoReplace(previous, standardized);
        break;
      }
      if (!fileManager.exists(standardized)) return;
    }
    for (const std::string& name : leftovers) {
      ignoringOrdinaryErrors([&] { fileManager.removeItem(parent / name); });
    }
  });
}

}  // namespace lumarc
