#pragma once

// Catching the error a call is expected to throw, so a test can compare it as a value.

#include <gtest/gtest.h>

#include <stdexcept>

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

}  // namespace lumarc::testing
