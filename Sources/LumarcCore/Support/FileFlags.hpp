#pragma once

// Which of the flags that make the file system refuse a change a path carries: immutable (chattr +i) or
// append-only (chattr +a). Each is lifted by its own command, so a sentence that says what to do needs to
// know which it is. A link is not followed.

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

enum class RefusingFlag { none, immutable, appendOnly };

// The flag `path` carries (immutable when it carries both, since that one is lifted first); none when it
// carries neither, when it is missing, or when the file system cannot be asked. Never throws.
RefusingFlag refusingFlagOf(const Path& path) noexcept;

}  // namespace lumarc
