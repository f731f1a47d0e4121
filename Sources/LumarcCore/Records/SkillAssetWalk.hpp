#pragma once

// The one walk of a skill folder behind SkillAssetCopier's copy, analysis and collection (internal to the
// copier; other components call SkillAssetCopier). Rules, refusals and order are those documented in
// SkillAssetCopier.hpp: entries sorted per folder by text::compare, depth first, links followed only inside
// the root, the first fault ends the walk with SkillAssetCopyError, and whatever the callbacks did before it
// stays done (the copier builds its copy in a private folder for that reason). Limits, when given, end the
// walk with SkillAssetLimitExceeded before the entry that passes one reaches a callback.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/SkillAssetFileReader.hpp"

namespace lumarc {

class FileManager;

struct SkillAssetWalkFile {
  const std::string& relativePath;
  SkillAssetFileReader& reader;  // opened on the resolved file; read it whole or stream it
  std::uint16_t mode;            // permissions & 0777
};

struct SkillAssetWalkCallbacks {
  std::function<void(const std::string& relativePath)> onDirectory;  // may be empty
  std::function<void(const SkillAssetWalkFile& file)> onFile;
};

// Resolves `folder` and checks that it exists as a folder (following links); throws
// DeploymentError::skillSourceMissing with the resolved path otherwise. Returns the resolved path.
std::filesystem::path resolveSkillFolder(const std::filesystem::path& folder, const FileManager& fileManager);

// Walks `root`, which must be resolved (resolveSkillFolder).
void walkSkillFolder(const std::filesystem::path& root, const FileManager& fileManager,
                     const SkillAssetWalkCallbacks& callbacks, const SkillAssetWalkLimits& limits = {});

}  // namespace lumarc
