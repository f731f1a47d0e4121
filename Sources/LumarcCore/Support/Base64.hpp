#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumarc::base64 {

std::string encode(std::string_view bytes);  // standard alphabet, with padding
std::optional<std::string> decode(std::string_view text);  // strict: padding required, no white space

}  // namespace lumarc::base64
