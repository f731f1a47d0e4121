#pragma once

// Every failure of the core is a thrown, typed error, one type per component. Each derives from
// LumarcCodedError, which carries a stable upper-case code ("PLAN_DIGEST_MISMATCH") that never changes
// meaning, and the Chinese message the component gives for it (what()). Types whose failures carry no
// message of their own (library, skill package, source import) pass an empty message; what() then returns
// the code, and the application supplies the text from the code.

#include <exception>
#include <string>

namespace lumarc {

class LumarcCodedError : public std::exception {
 public:
  LumarcCodedError(std::string code, std::string message)
      : code_(std::move(code)), message_(std::move(message)) {}

  // The stable code: a pure function of the error value.
  const std::string& code() const noexcept { return code_; }
  // The localised (Chinese) description, empty for types without messages.
  const std::string& message() const noexcept { return message_; }
  bool hasMessage() const noexcept { return !message_.empty(); }

  const char* what() const noexcept override { return message_.empty() ? code_.c_str() : message_.c_str(); }

 private:
  std::string code_;
  std::string message_;
};

}  // namespace lumarc
