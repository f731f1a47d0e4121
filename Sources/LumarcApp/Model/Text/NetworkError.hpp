#pragma once

// A failure to reach a server (the update feed and its downloads). The window words every network failure
// alike, whatever its cause, so the error carries only a description for diagnosis.

#include <stdexcept>
#include <string>

namespace lumarc {

class NetworkError : public std::runtime_error {
 public:
  explicit NetworkError(const std::string& description) : std::runtime_error(description) {}
};

}  // namespace lumarc
