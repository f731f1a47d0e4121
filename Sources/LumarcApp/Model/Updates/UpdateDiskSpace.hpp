#pragma once

// How much room the disk has for an update, and how much of it an update leaves to everyone else. The
// download and every file unpacked are checked against it before their bytes are written, so that an update
// never takes the disk's last free space from the user's other programs: what stays free is `reserve`,
// 2 % of the file system, at least 64 MiB and at most 1 GiB.
//
// The query is a seam: the updater is given one (the file system's own report by default), and a test can
// say how much room there is.

#include <cstdint>
#include <functional>

#include <QString>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

struct DiskSpace {
  std::uint64_t available = 0;  // bytes this process may still write
  std::uint64_t capacity = 0;   // the file system's size

  // What an update leaves free on this file system.
  std::uint64_t reserve() const;
  // Whether `bytes` more can be written and `reserve` still be free.
  bool holds(std::uint64_t bytes) const;
};

// The room on the file system that holds `path`, as the kernel reports it (statvfs). Throws PlatformError.
using DiskSpaceQuery = std::function<DiskSpace(const Path& path)>;
DiskSpace diskSpaceAt(const Path& path);

// A size in the window's sentences: "512 KiB", "300 MiB", "1.2 GiB" (the same in every language). A room
// asked for is rounded up and a room there is rounded down, so neither is said to be more favourable than it is.
enum class Rounding { up, down };
QString sizeText(std::uint64_t bytes, Rounding rounding);

}  // namespace lumarc
