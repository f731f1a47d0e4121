#include "LumarcApp/Views/Components/SkillSourceAddresses.hpp"

#include "LumarcCore/Service/SourceLibrarySync.hpp"

namespace lumarc {

SkillSourceAddresses::SkillSourceAddresses(const AppModel& model) : origins_(model.sourceOrigins()) {
  for (const SourcePreviewRecord& preview : model.sourcePreviews()) {
    previewed_.emplace(SourceLibrarySync::sourceIdentifier(preview.canonicalURL), preview.canonicalURL);
  }
}

std::string SkillSourceAddresses::of(const SkillEntry& skill) const {
  if (const auto origin = origins_.find(skill.id); origin != origins_.end()) return origin->second.url;
  if (const auto address = previewed_.find(skill.sourceId); address != previewed_.end())
    return address->second;
  return skill.sourceId;
}

}  // namespace lumarc
