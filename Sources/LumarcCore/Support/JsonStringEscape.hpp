#pragma once

// The one escaping of a JSON string literal, shared by the document writers (Json.hpp) and the content hash of
// skill folders, whose bytes must agree: '"' and '\\' escaped, control characters below U+0020 as \b \f \n \r
// \t or \u00xx (lower-case digits), "/" as asked, every other byte copied unchanged. It checks nothing (the
// writers refuse text that is not valid UTF-8 before calling it) and never fails.

#include <string>
#include <string_view>

namespace lumarc::json {

void appendEscapedString(std::string& out, std::string_view text, bool escapeSlashes = false);

}  // namespace lumarc::json
