#pragma once

// Finds the folder that holds the core's built-in resources: catalog.json, sources.json, kelm.json,
// presets/<id>.json and templates/agents/<id>.md. The folder is looked for, in this order, at
//
//   <executable folder>/Resources/Core                  (a relocatable build or bundle)
//   <executable folder>/../share/lumarc/Resources/Core  (an installed program)
//   the source tree's Resources/Core                    (LUMARC_BUILD_RESOURCES_DIR, for the build tree)
//
// and the first that is a folder wins. The executable is the one /proc/self/exe names.
// coreResourcesDirectory() works this out once per process (safely against concurrent first use) and, when no
// candidate exists, stops the process with "unable to find bundle named Lumarc_LumarcCore": the program
// cannot work without its built-in content. A folder that lacks one of the files only counts as that document
// missing.
//
// locateCoreResources() and requireCoreResources() are the two halves of that, for callers and tests that
// choose the candidates themselves.

#include <optional>
#include <string_view>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

inline constexpr std::string_view kMissingCoreResourcesMessage =
    "unable to find bundle named Lumarc_LumarcCore";

// The path of this process's executable, or none when the platform does not tell it.
std::optional<Path> currentExecutablePath();

// The source tree's resource folder compiled into the core (none in a build without it).
std::optional<Path> buildTreeCoreResources();

// The candidate folders in search order; the executable's two are left out when no executable is given,
// the last when no build-tree folder is given.
std::vector<Path> coreResourceCandidates(const std::optional<Path>& executablePath,
                                         const std::optional<Path>& buildTreeDirectory);

// The first candidate that is a folder (links followed), standardised; none when there is none.
std::optional<Path> locateCoreResources(const std::optional<Path>& executablePath,
                                        const std::optional<Path>& buildTreeDirectory);

// The located folder; with none, writes the fatal message to standard error and aborts the process.
Path requireCoreResources(const std::optional<Path>& located);

// The process-wide resource folder (see above). Never returns without one.
const Path& coreResourcesDirectory();

// The file `relativePath` inside `directory` when something exists there, else none.
std::optional<Path> coreResourcePath(const Path& directory, const Path& relativePath);

}  // namespace lumarc
