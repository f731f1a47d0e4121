/*
 * Builds what() from operation, path and errno text; the base is initialised first, before either
 * argument is moved away.
 */
#include "LumarcCore/Support/PlatformError.hpp"

#include <cstring>

namespace lumarc {

PlatformError::PlatformError(std::string operation, std::filesystem::path path, int errorNumber)
    : std::runtime_error(operation + " " + path.string() + ": " + std::strerror(errorNumber)),
      operation_(std::move(operation)),
      path_(std::move(path)),
      errorNumber_(errorNumber) {}

}  // namespace lumarc
