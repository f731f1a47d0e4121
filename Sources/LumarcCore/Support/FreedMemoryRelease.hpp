#pragma once

// Gives the memory a piece of parallel work freed back to the system when the work ends.
//
// glibc's allocator serves each thread from an arena of its own and keeps what is freed there for the next
// allocation in that arena. Once a plan is dropped, the arenas of its workers hold the freed pages resident,
// and the next plan's workers (taking other arenas) add theirs: a process making plans all day would settle
// above where its first plan peaked. Every arena is trimmed when the work ends. Nothing else about the
// allocator is changed: a setting would hold for the whole process, long after the work, and slow whatever
// allocates there. Elsewhere (another C library) nothing is done: its allocator decides alone.
//
//   { const FreedMemoryRelease release; ... work whose results are dropped before the scope ends ... }

namespace lumarc {

class FreedMemoryRelease {
 public:
  FreedMemoryRelease() noexcept = default;
  FreedMemoryRelease(const FreedMemoryRelease&) = delete;
  FreedMemoryRelease& operator=(const FreedMemoryRelease&) = delete;
  ~FreedMemoryRelease() { releaseNow(); }

  // Returns the free memory of every arena to the system now. Never fails.
  static void releaseNow() noexcept;
};

}  // namespace lumarc
