#pragma once

// Catching the error a call is expected to throw, so a test can compare it as a value or as text.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc::testing {

// The `Error` that `body` throws. When it throws nothing the test fails and a std::logic_error ends it; an
// error of another type passes through.
template <class Error, class Body>
Error thrownBy(Body&& body) {
  try {
    body();
  } catch (const Error& error) {
    return error;
  }
  ADD_FAILURE() << "the expected error was not thrown";
  throw std::logic_error("no error");
}

// "CODE|message" of the coded error `function` throws (the code again when the error has no message), "ok"
// when it throws nothing. Other exceptions pass through.
inline std::string outcomeOf(const std::function<void()>& function) {
  try {
    function();
  } catch (const LumarcCodedError& error) {
    return error.code() + "|" + (error.hasMessage() ? error.message() : error.code());
  }
  return "ok";
}

// The code of the coded error `action` throws, "(nothing thrown)" when it returns. Other exceptions pass
// through.
inline std::string codeThrownBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const LumarcCodedError& error) {
    return error.code();
  }
  return "(nothing thrown)";
}

// The errno of the PlatformError `action` throws, 0 when it throws nothing. Other exceptions pass through.
inline int errnoThrownBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const PlatformError& error) {
    return error.errorNumber();
  }
  return 0;
}

}  // namespace lumarc::testing
