/*
 * Indexes the previews by identifier up front, but reads an import's folder record only when a
 * skill first needs it, into a cache that the const lookup fills. The model and its origins are
 * held by reference and must outlive this object.
 */
#include "LumarcApp/Views/Components/SkillSourceAddresses.hpp"

#include "LumarcCore/Service/SourceLibrarySync.hpp"

namespace lumarc {

SkillSourceAddresses::SkillSourceAddresses(const AppModel& model)
    : model_(model), origins_(model.sourceOrigins()) {
  for (const SourcePreviewRecord& preview : model.sourcePreviews()) {
    previewed_.emplace(SourceLibrarySync::sourceIdentifier(preview.canonicalURL), preview.canonicalURL);
  }
}

std::string SkillSourceAddresses::of(const SkillEntry& skill) const {
  if (const auto origin = origins_.find(skill.id); origin != origins_.end()) {
    const SourceSkillOrigin& from = origin->second;
    auto folders = collected_.find(from.url);
    // An empty record is cached too, so it is not read again.
    if (folders == collected_.end())
      folders = collected_.emplace(from.url, model_.collectedSkillFolders(from.url)).first;
    // An import keeps each collected skill under its content hash: "<hash>/<folder name>".
    const std::string hash = from.path.substr(0, from.path.find('/'));
    // "ab12/notes" gives "ab12"; a path without a slash is looked up whole.
    if (const auto folder = folders->second.find(hash); folder != folders->second.end())
      return folder->second;
    return from.url;
  }
  if (const auto address = previewed_.find(skill.sourceId); address != previewed_.end())
    return address->second;
  return skill.sourceId;
}

}  // namespace lumarc
