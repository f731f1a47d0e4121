#pragma once

// A size as the program's sentences give it, in binary units: "1.0 GiB", "512 MiB", "3.5 KiB", "100 B" (a
// whole number where the size is an exact multiple of the unit, else one decimal; no locale decides the mark).
// The same in every language. Defined with the other text helpers (Text.cpp).

#include <cstdint>
#include <string>

namespace lumarc::text {

std::string binarySizeText(std::int64_t bytes);

}  // namespace lumarc::text
