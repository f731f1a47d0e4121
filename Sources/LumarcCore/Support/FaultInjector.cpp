/*
 * Numbers the mutations announced to it and, depending on the mode a factory chose, lets each
 * pass, throws in its place or runs an action first. FileManager's copy operations call
 * beforeMutation before they touch the disk, so an exception from here leaves that operation
 * undone.
 */
#include <cerrno>
#include <string>

#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

std::shared_ptr<FaultInjector> FaultInjector::counting() { return std::make_shared<FaultInjector>(); }

std::shared_ptr<FaultInjector> FaultInjector::failingAt(std::uint64_t operation) {
  auto faults = std::make_shared<FaultInjector>();
  faults->mode_ = Mode::failOnce;
  faults->target_ = operation;
  return faults;
}

std::shared_ptr<FaultInjector> FaultInjector::failingWhere(Match matches) {
  auto faults = std::make_shared<FaultInjector>();
  faults->mode_ = Mode::failMatching;
  faults->matches_ = std::move(matches);
  return faults;
}

std::shared_ptr<FaultInjector> FaultInjector::crashingAt(std::uint64_t operation) {
  auto faults = std::make_shared<FaultInjector>();
  faults->mode_ = Mode::crash;
  faults->target_ = operation;
  return faults;
}

std::shared_ptr<FaultInjector> FaultInjector::actingAt(std::uint64_t operation, Action action) {
  auto faults = std::make_shared<FaultInjector>();
  faults->mode_ = Mode::act;
  faults->target_ = operation;
  faults->action_ = std::move(action);
  return faults;
}

void FaultInjector::beforeMutation(std::string_view operation, const Path& path) {
  // The number is taken atomically, so concurrent callers each get their own and exactly one meets the target.
  const std::uint64_t number = count_.fetch_add(1) + 1;
  switch (mode_) {
    case Mode::countOnly:
      return;
    case Mode::failOnce:
      // Later numbers pass again, so the clean-up or rollback after the failure can still change
      // files.
      if (number == target_) throw PlatformError("injected", path, EIO);
      return;
    case Mode::failMatching:
      if (matches_(operation, path)) throw PlatformError("injected", path, EIO);
      return;
    case Mode::crash:
      // With target 3, operations 1 and 2 pass, and 3 and later ones throw, as nothing runs on
      // after a crash. The crashed_ flag also stops a concurrent caller that took a lower number
      // but gets here after the crash.
      if (crashed_.load() || number >= target_) {
        crashed_.store(true);
        throw SimulatedCrash();
      }
      return;
    case Mode::act:
      if (number == target_ && action_) action_(operation, path);
      return;
  }
}

}  // namespace lumarc
