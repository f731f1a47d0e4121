#pragma once

// The order in which a skill search shows its matches: a person who types a name looks for the skill of that
// name, so the skills named exactly so come first, then those whose name contains the text, then those
// matched only by their description, source or path. Within each group the library's order stays, whatever
// order the matches come in, so that typing letter by letter and pasting the whole text show the same list.
// Pure; never fails.

#include <string_view>
#include <vector>

#include "LumarcCore/Records/Catalog.hpp"

namespace lumarc {

// `matches` reordered for the typed `query` (trimmed and lower-cased as the search reads it), each group in
// the order of `library` (an entry it lacks goes last in its group). An empty query keeps the order.
std::vector<SkillEntry> nameMatchesFirst(std::vector<SkillEntry> matches, std::string_view query,
                                         const std::vector<SkillEntry>& library);

}  // namespace lumarc
