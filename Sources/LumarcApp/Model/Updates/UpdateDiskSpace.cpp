/*
 * Measures a file system's room, decides whether a write fits beside the reserve, and words byte
 * counts for messages. A DiskSpace is a snapshot: its methods only calculate, so current numbers
 * need a new query.
 */
#include "LumarcApp/Model/Updates/UpdateDiskSpace.hpp"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kReservePercent = 2;

}  // namespace

std::uint64_t DiskSpace::reserve() const {
  // 1 GiB gives about 20 MiB, raised to 64 MiB; 10 GiB gives about 205 MiB; 100 GiB gives 2 GiB,
  // cut to 1 GiB.
  return std::clamp(capacity / 100 * kReservePercent, 64 * kMiB, kGiB);
}

bool DiskSpace::holds(std::uint64_t bytes) const {
  // The first comparison keeps the unsigned subtraction from wrapping round to a huge number.
  return available >= reserve() && available - reserve() >= bytes;
}

DiskSpace diskSpaceAt(const Path& path) {
  struct statvfs status {};
  if (::statvfs(path.c_str(), &status) != 0) throw PlatformError("statvfs", path, errno);
  return {static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize,
          static_cast<std::uint64_t>(status.f_blocks) * status.f_frsize};
}

QString sizeText(std::uint64_t bytes, Rounding rounding) {
  const auto whole = [rounding](double value) { return rounding == Rounding::up ? std::ceil(value) : std::floor(value); };
  const auto amount = static_cast<double>(bytes);
  // 1.25 GiB is 12.5 tenths: rounded up it reads "1.3 GiB", rounded down "1.2 GiB".
  if (bytes >= kGiB) return QString::number(whole(amount * 10 / kGiB) / 10, 'f', 1) + QStringLiteral(" GiB");
  if (bytes >= kMiB) return QString::number(whole(amount / kMiB), 'f', 0) + QStringLiteral(" MiB");
  return QString::number(whole(amount / 1024), 'f', 0) + QStringLiteral(" KiB");
}

}  // namespace lumarc
