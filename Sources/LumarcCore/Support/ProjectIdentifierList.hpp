#pragma once

// The one rule by which the project stores save an identifier list (hosts, skills, rule fragments): every
// entry trimmed of white space and line breaks at both ends, empty entries dropped, canonically equivalent
// duplicates removed (the first one kept), the rest sorted by text::compare. Pure; never fails.

#include <string>
#include <vector>

namespace lumarc {

std::vector<std::string> normalizedIdentifierList(const std::vector<std::string>& values);

}  // namespace lumarc
