#pragma once

// The record of what a build put into its install folder: "share/lumarc/install-manifest.txt", one path
// relative to the install folder per line (files, and folders that hold nothing listed). `cmake --install`
// writes it, and the updater writes it anew for every build it puts in place, so the running build always
// knows what it installed.
//
// An update replaces the whole install folder. It may do so only when everything in that folder is the
// program's: an entry at any depth that the record does not list (nor lies on the way to a listed one) is
// someone else's, and swapping the folder away would delete it. The program's helper folder
// "libexec/lumarc" is the exception: what a packager puts there (the companion program) belongs to the
// package, listed or not.

#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

struct UpdateInstallationManifest {
  static inline const Path manifestPath = "share/lumarc/install-manifest.txt";
  static inline const Path helperFolder = "libexec/lumarc";

  // Every entry below `folder`, relative to it, links not followed, in sorted order.
  static std::vector<std::string> entriesBelow(const FileManager& fileManager, const Path& folder);

  // Writes the record of `folder`'s present content into it (replacing one that came with the build).
  static void write(const FileManager& fileManager, const Path& folder);

  // The first entry of `installFolder` the record does not account for, as a full path; none when the folder
  // is the program's alone. Throws UpdateError(installRecordMissing) when there is no readable record, and
  // PlatformError when the folder cannot be read.
  static std::optional<Path> firstForeignEntry(const FileManager& fileManager, const Path& installFolder);

  // Every entry of `folder` its own record does not account for, relative to it, sorted; a foreign folder is
  // one entry. Throws as firstForeignEntry.
  static std::vector<std::string> foreignEntries(const FileManager& fileManager, const Path& folder);
};

}  // namespace lumarc
