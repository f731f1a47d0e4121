#pragma once

// A library skill taken from a source, as a synchronisation leaves it: an id made of the source's digest, a
// short hash and the folder's name; a header name that differs from the folder's name; and the stored preview
// that knows the address the user gave for the source. The pages name such a skill by its folder's name and
// its source by that address, never by the digest or the header name.

#include <string>

#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcCore/Service/SourceLibrarySync.hpp"
#include "LumarcCore/SkillSources/SourcePreviewRecord.hpp"

namespace lumarc::testing {

struct SourceSkill {
  SkillEntry entry;
  SourcePreviewRecord preview;
};

inline SourceSkill sourceSkill(const std::string& address, const std::string& slug = "react-best-practices") {
  SourceSkill skill;
  skill.entry = skillEntry("source-" + std::string(64, 'd') + "/0123456789ab/" + slug, slug,
                           "Performance rules for components, from rendering to data fetching.");
  skill.entry.declaredName = "vercel-" + slug;
  skill.entry.sourceId = SourceLibrarySync::sourceIdentifier(address);
  skill.preview.canonicalURL = address;
  return skill;
}

}  // namespace lumarc::testing
