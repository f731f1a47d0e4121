#include "LumarcCore/Support/FreedMemoryRelease.hpp"

#if defined(__linux__)
#include <malloc.h>
#endif

namespace lumarc {

FreedMemoryRelease::FreedMemoryRelease() noexcept {
#if defined(__GLIBC__)
  // glibc raises its threshold for mapping a block of its own to the size of each mapped block freed, so after
  // the first file of 7.5 MiB every later one came out of a worker's arena and stayed there: 54 MB at a first
  // plan, 79–114 MB at the later ones. Set once, the threshold stays at its default of 128 KiB.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void FreedMemoryRelease::releaseNow() noexcept {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace lumarc
