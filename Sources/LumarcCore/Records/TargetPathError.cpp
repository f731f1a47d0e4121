/*
 * Builds the coded errors for places that cannot be written as planned, and finds a symbolic link
 * standing on a path. Each factory pairs a code with a sentence and its values; the private
 * constructor fills the message from them and keeps the unfilled sentence and values for
 * rewording. Only linkOnPath looks at the disk, and it reports through linked().
 */
#include "LumarcCore/Records/TargetPathError.hpp"

#include <utility>

#include "LumarcCore/Support/OrdinaryErrors.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

// The base is initialised first, so the message is filled from `values` before the last
// initialiser moves them away.
TargetPathError::TargetPathError(std::string code, const char* sentence, std::vector<std::string> values)
    : LumarcCodedError(std::move(code), text::filledSlots(sentence, values)),
      sentence_(sentence),
      values_(std::move(values)) {}

TargetPathError TargetPathError::linked(std::string link, std::string pointsTo) {
  return {"PATH_SYMLINK", targetpathtext::linkedText, {std::move(link), std::move(pointsTo)}};
}

TargetPathError TargetPathError::linkedToMissingFolder(std::string link, std::string pointsTo, std::string missing) {
  return {"PATH_SYMLINK", targetpathtext::linkedToMissingFolderText,
          {std::move(link), std::move(pointsTo), std::move(missing)}};
}

TargetPathError TargetPathError::fileInsteadOfFolder(std::string path) {
  return {"SKILL_TARGET_CONFLICT", targetpathtext::fileInsteadOfFolderText, {std::move(path)}};
}

TargetPathError TargetPathError::skillFolderLinked(std::string path, std::string pointsTo) {
  // Three factories share this code; only the sentence tells their cases apart.
  return {"SKILL_TARGET_CONFLICT", targetpathtext::skillFolderLinkedText, {std::move(path), std::move(pointsTo)}};
}

TargetPathError TargetPathError::fileInsteadOfFolderAbove(std::string folder, std::string target) {
  // The order must follow the slots: the folder to move away first, the target inside it second.
  return {"SKILL_TARGET_CONFLICT", targetpathtext::fileInsteadOfFolderAboveText, {std::move(folder), std::move(target)}};
}

TargetPathError TargetPathError::folderInsteadOfFile(std::string path) {
  return {"RULE_TARGET_CONFLICT", targetpathtext::folderInsteadOfFileText, {std::move(path)}};
}

TargetPathError TargetPathError::busy(std::string path) {
  return {"PATH_BUSY", targetpathtext::busyText, {std::move(path)}};
}

std::optional<TargetPathError> TargetPathError::linkOnPath(const Path& path, const Path& root,
                                                           const FileManager& fileManager) {
  const Path stop = FileManager::standardize(root);
  // For /p/.claude/skills/a under /p this looks at a, skills and .claude, never at /p itself. The
  // parent test ends the climb at the filesystem root when `path` does not lie under `root`.
  for (Path current = FileManager::standardize(path); current != stop && current != current.parent_path();
       current = current.parent_path()) {
    std::optional<TargetPathError> found;
    // An ordinary error at one component leaves `found` empty, and the climb goes on with its
    // parent.
    ignoringOrdinaryErrors([&] {
      if (fileManager.lstatInfo(current).type == FileType::symlink) {
        found = linked(current.string(), fileManager.readLink(current));
      }
    });
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace lumarc
