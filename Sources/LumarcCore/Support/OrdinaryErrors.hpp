#pragma once

// The one place where the core ignores a failure on purpose: a cleanup or a follow-up whose own error must
// not replace the error already being reported (a rollback after a failed apply, removing a half-built copy,
// a journal write after the outcome is known).
//
// Only ordinary errors (std::exception and its kin: PlatformError, the coded errors, JSON errors) are
// ignored. A SimulatedCrash is not one of them: the fault seam's dying process must stay dead, so it passes
// through. Write `ignoringOrdinaryErrors(...)` instead of `catch (...) {}`, which would swallow a simulated
// crash and turn it into a handled error. (Destructors, which may not throw at all, are the only exception.)

#include <exception>
#include <utility>

namespace lumarc {

// Runs `action`; returns false when it threw an ordinary error, which is then dropped.
template <typename Action>
bool ignoringOrdinaryErrors(Action&& action) {
  try {
    std::forward<Action>(action)();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace lumarc
