/*
 * Asks glibc to give back free heap pages; elsewhere it does nothing.
 */
#include "LumarcCore/Support/FreedMemoryRelease.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumarc {

void FreedMemoryRelease::releaseNow() noexcept {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace lumarc
