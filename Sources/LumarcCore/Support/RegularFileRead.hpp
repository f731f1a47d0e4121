#pragma once

// Reading a file another program owns (a host's configuration, a project's rules): only a regular file, and
// only up to a cap, so that a link to a device, a FIFO or a huge file can neither fill the memory nor make
// the program wait for a writer.
//
// readRegularFile: the whole file at `path` (a final link followed: a dotfile kept elsewhere still reads).
// Refuses with PlatformError: EINVAL when the path leads to anything but a regular file or folder (device,
// FIFO, socket), EISDIR for a folder, EFBIG when it holds more than maxBytes, and the open's own error
// (ENOENT, EACCES …). Whatever is swapped in after the type check is still read through the capped
// FileManager::readFile, which never blocks on a FIFO and never reads past maxBytes + 1.

#include <cstdint>
#include <string>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

std::string readRegularFile(const FileManager& fileManager, const Path& path, std::uint64_t maxBytes);

}  // namespace lumarc
