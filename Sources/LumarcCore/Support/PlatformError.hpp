#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace lumarc {

// A failure of the operating system under a core operation: which operation, on which path, and the errno
// it reported. The application maps errorNumber (ENOENT, EACCES, EPERM, ENOSPC …) to user-facing text.
class PlatformError : public std::runtime_error {
 public:
  PlatformError(std::string operation, std::filesystem::path path, int errorNumber);

  const std::string& operation() const noexcept { return operation_; }
  const std::filesystem::path& path() const noexcept { return path_; }
  int errorNumber() const noexcept { return errorNumber_; }

 private:
  std::string operation_;
  std::filesystem::path path_;
  int errorNumber_;
};

}  // namespace lumarc
