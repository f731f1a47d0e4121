#pragma once

// Gives the memory a piece of parallel work freed back to the system when the work ends.
//
// glibc's allocator serves each thread from an arena of its own and keeps what is freed there for the next
// allocation in that arena. A plan reads skill files whole on worker threads; once the plan is dropped, the
// arenas of those workers hold the freed pages resident, and the next plan's workers (taking other arenas)
// add theirs: a process making plans all day would settle tens of megabytes above where its first plan
// peaked. Blocks of a file's size are kept out of the arenas (mapped on their own, unmapped when freed), and
// every arena is trimmed when the work ends. Elsewhere (another C library) nothing
// is done: its allocator decides alone.
//
//   { const FreedMemoryRelease release; ... work whose results are dropped before the scope ends ... }

namespace lumarc {

class FreedMemoryRelease {
 public:
  // Keeps large blocks (a file read whole) mapped on their own, so that freeing one gives it back at once.
  FreedMemoryRelease() noexcept;
  FreedMemoryRelease(const FreedMemoryRelease&) = delete;
  FreedMemoryRelease& operator=(const FreedMemoryRelease&) = delete;
  ~FreedMemoryRelease() { releaseNow(); }

  // Returns the free memory of every arena to the system now. Never fails.
  static void releaseNow() noexcept;
};

}  // namespace lumarc
