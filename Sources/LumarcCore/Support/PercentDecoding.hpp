#pragma once

// Hexadecimal digits and the percent-decoding of URL paths.

#include <string>
#include <string_view>

namespace lumarc::text {

// The value of a hexadecimal digit of either case, -1 for any other character.
int hexDigitValue(char c);

// Every "%" followed by two hexadecimal digits becomes the byte they spell; a malformed escape is kept as it
// is, and "+" stays "+". The result may hold any byte, NUL included: callers check what they accept.
std::string percentDecoded(std::string_view text);

}  // namespace lumarc::text
