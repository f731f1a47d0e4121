/*
 * Tracks an update's state in the names of hidden entries beside the install folder and in a small
 * swap record, so that a later start can carry on from the disk alone. The record is written
 * before the two folders are exchanged and names the new build by device and inode; swapDone()
 * compares it with what now stands at the install path. After the swap, entries the new build
 * lacks are moved back, and if that fails the previous folder is renamed as a kept copy.
 * tellOfKeptCopy() later renames that copy again to mark it as reported.
 */
#include "LumarcApp/Model/Updates/UpdateLeftovers.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "LumarcApp/Model/Updates/UpdateInstallationManifest.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

namespace {

constexpr std::string_view kWorkingInfix = ".update-";
constexpr std::string_view kKeptInfix = ".kept-";
constexpr std::string_view kToldInfix = ".previous-";
// Enough for two 64-bit decimals of up to 20 digits, a colon and a line feed: 42 bytes.
constexpr std::uint64_t kSwapRecordBytes = 64;

std::string besideName(const std::string& installName, std::string_view infix, const std::string& uuid) {
  return "." + installName + std::string(infix) + uuid;
}

// The uuid text of ".<install name><infix><uuid>", or nothing when `name` is not such a name.
std::optional<std::string> uuidIn(const std::string& name, const std::string& installName,
                                  std::string_view infix) {
  // With install name "lumarc" and ".update-" the prefix is ".lumarc.update-". What follows must
  // parse as a UUID, so ".lumarc.update-notes" is not matched and never removed as a leftover.
  const std::string prefix = besideName(installName, infix, {});
  if (name.size() <= prefix.size() || !name.starts_with(prefix)) return std::nullopt;
  std::string uuid = name.substr(prefix.size());
  if (!Uuid::parse(uuid)) return std::nullopt;
  return uuid;
}

// A rename keeps device and inode, so this text still fits the folder after the exchange has moved
// it.
std::string identityOf(const FileInfo& info) {
  return std::to_string(info.device) + ":" + std::to_string(info.inode) + "\n";
}

// The slash test keeps "a/bc" from counting as inside "a/b".
bool inside(const std::string& relative, const std::string& folder) {
  return relative.size() > folder.size() && relative.starts_with(folder) && relative[folder.size()] == '/';
}

// Moves back what `previous` holds that the new build in `installFolder` does not replace; false when
// something stays behind (the new build holds the path with other content, or a move failed).
bool putBack(const FileManager& files, const Path& previous, const Path& installFolder) {
  bool whole = true;
  try {
    std::vector<std::string> keep = UpdateInstallationManifest::foreignEntries(files, previous);
    const Path helper = UpdateInstallationManifest::helperFolder;
    // foreignEntries() skips everything inside the helper folder, so its content is added here.
    if (files.lstatInfo(previous / helper).type == FileType::directory) {
      for (const std::string& entry : UpdateInstallationManifest::entriesBelow(files, previous / helper))
        keep.push_back((helper / entry).string());
    }
    // Sorting puts a folder before its content, which the check against `moved` relies on.
    std::sort(keep.begin(), keep.end());
    std::vector<std::string> moved;
    for (const std::string& relative : keep) {
      // This entry already went along with its folder, so its old path is gone.
      if (std::any_of(moved.begin(), moved.end(), [&](const std::string& folder) { return inside(relative, folder); }))
        continue;
      const Path target = installFolder / relative;
      const FileType there = files.lstatInfo(target).type;
      // A folder of the helper folder both builds hold: what is inside is listed entry by entry. A foreign
      // folder is one entry, its content unlisted: where the new build holds the same name, it is kept whole.
      if (there == FileType::directory && files.lstatInfo(previous / relative).type == FileType::directory &&
          inside(relative, helper.string()))
        continue;
      // What the new build holds is never overwritten. Equal content needs no move; a difference
      // makes the result false.
      if (there != FileType::missing) {
        whole = whole && files.readFile(previous / relative) == files.readFile(target);
        continue;
      }
      files.createDirectories(target.parent_path());
      files.moveNoReplace(previous / relative, target);
      moved.push_back(relative);
    }
  } catch (const std::exception&) {
    whole = false;
  }
  return whole;
}

}  // namespace

Path UpdateLeftovers::workingFolderBeside(const Path& installFolder) {
  const Path standardized = FileManager::standardize(installFolder);
  return standardized.parent_path() /
         besideName(standardized.filename().string(), kWorkingInfix, Uuid::random().lowercaseString());
}

bool UpdateLeftovers::isWorkingFolderOf(const std::string& name, const std::string& installName) {
  return uuidIn(name, installName, kWorkingInfix).has_value();
}

Path UpdateLeftovers::swapRecord(const Path& workingFolder) { return workingFolder / "swap"; }

void UpdateLeftovers::recordSwap(const FileManager& fileManager, const Path& workingFolder, const Path& build) {
  // Must come before the exchange: a crash between the two leaves a record that does not match the
  // install folder, which swapDone() reads as not swapped.
  fileManager.writeNewFile(swapRecord(workingFolder), identityOf(fileManager.lstatInfo(build)), 0600);
}

bool UpdateLeftovers::swapDone(const FileManager& fileManager, const Path& workingFolder,
                               const Path& installFolder) {
  std::string recorded;
  // No readable record counts as no swap.
  if (!ignoringOrdinaryErrors([&] { recorded = fileManager.readFile(swapRecord(workingFolder), kSwapRecordBytes); }))
    return false;
  const FileInfo installed = fileManager.lstatInfo(installFolder);
  return installed.type == FileType::directory && recorded == identityOf(installed);
}

void UpdateLeftovers::keepWhatWasNotInstalled(const FileManager& fileManager, const Path& previous,
                                    const Path& installFolder) {
  // A missing `previous` means nothing is left to do, as when an earlier run was cut short just
  // after the rename below.
  if (!fileManager.exists(previous) || putBack(fileManager, previous, installFolder)) return;
  const Path standardized = FileManager::standardize(installFolder);
  const Path parent = standardized.parent_path();
  const std::string installName = standardized.filename().string();
  const std::string keptName = besideName(installName, kKeptInfix, Uuid::random().lowercaseString());
  // A failure here reaches the caller, so install() leaves `movedBack_` false and the working
  // folder with the previous program stays.
  fileManager.moveNoReplace(previous, parent / keptName);
  // The one kept copy is the newest: what an earlier update kept goes, whether or not its start told of it.
  ignoringOrdinaryErrors([&] {
    for (const std::string& name : fileManager.listNames(parent)) {
      if (name == keptName || (!uuidIn(name, installName, kKeptInfix) && !uuidIn(name, installName, kToldInfix)))
        continue;
      ignoringOrdinaryErrors([&] { fileManager.removeItem(parent / name); });
    }
  });
}

std::optional<Path> UpdateLeftovers::tellOfKeptCopy(const FileManager& fileManager, const Path& installFolder) {
  const Path standardized = FileManager::standardize(installFolder);
  const Path parent = standardized.parent_path();
  const std::string installName = standardized.filename().string();
  std::optional<Path> told;
  ignoringOrdinaryErrors([&] {
    std::vector<std::string> names = fileManager.listNames(parent);
    std::sort(names.begin(), names.end());
    // Reported copies go before any kept one is renamed, so a copy reported now survives until a
    // later start.
    for (const std::string& name : names) {
      if (uuidIn(name, installName, kToldInfix))
        ignoringOrdinaryErrors([&] { fileManager.removeItem(parent / name); });
    }
    for (const std::string& name : names) {
      const std::optional<std::string> uuid = uuidIn(name, installName, kKeptInfix);
      if (!uuid) continue;
      const Path renamed = parent / besideName(installName, kToldInfix, *uuid);
      fileManager.moveNoReplace(parent / name, renamed);
      // Set only after the rename succeeded; otherwise the copy keeps its unreported name and the
      // next start tries again.
      told = renamed;
      return;
    }
  });
  return told;
}

}  // namespace lumarc
