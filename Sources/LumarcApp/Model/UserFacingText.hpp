#pragma once

// The words the window uses for what the core reports. Nothing the core says reaches the screen as it
// stands: an error becomes one fixed sentence saying what went wrong and what to do next, and the core's
// action words, change summaries, command outcomes, diagnostics, risk and licence labels and metadata values
// become the window's own wording.
//
// The operation is total: it keeps no state, never fails and never returns an empty sentence. The sentence
// is a Chinese key, which the caller shows through L10n.

#include <QString>
#include <exception>

namespace lumarc {

class UserFacingText {
 public:
  UserFacingText() = delete;

  // ---- errors ----

  // The sentence for a caught error. A coded error of the core is known by its code (exactly, case-sensitive;
  // every code beginning with "MANAGED_BLOCK_" shares the rule-marker sentence). An error without a code is
  // known by its system error: a failed file operation (PlatformError, std::filesystem::filesystem_error)
  // by the file rows (missing, no permission, disk full), a program that could not be started and any other
  // std::system_error by the process rows, a NetworkError by the network sentence. Anything else, an unknown
  // code included, gets the fallback sentence.
  static QString error(const std::exception& error);
  // The same for whatever was thrown; a value that is not a std::exception gets the fallback sentence.
  static QString error(const std::exception_ptr& error);
};

}  // namespace lumarc
