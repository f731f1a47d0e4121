#pragma once

// Claude Code's JSON configuration files as values that can be written back without losing anything.
//
// The files are rewritten whole (pretty-printed, sorted keys), so the reader must refuse every document whose
// rewrite would not carry the same values: a key repeated within one object (which of the two would survive
// is a guess), a number the writer would give another value (an integer beyond 64 bits, a decimal with more
// digits than a double holds), invalid UTF-8, nesting deeper than json::maxParseDepth, and a top level that
// is a bare scalar. Numbers are kept as integers or doubles; a double is accepted only when its written form
// denotes exactly the decimal value of the text (0.07425 and 1e2 pass, 3.14159265358979323846 does not).
//
// Errors: JsonDecodeError, whose reason names what was refused.

#include <string>
#include <string_view>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc::claudejson {

Json parseExact(std::string_view bytes);

// Pretty-printed, keys sorted, slashes unescaped, one final line feed.
std::string write(const Json& document);

// What identifies one server entry as written: the SHA-256 of its compact sorted form, so that a host that
// reformats or reorders its file does not change it.
std::string entryFingerprint(const Json& entry);

}  // namespace lumarc::claudejson
