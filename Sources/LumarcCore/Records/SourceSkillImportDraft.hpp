#pragma once

// The import draft of one previewed skill candidate: what the user confirms in the import sheet before the
// candidate is copied into the library. It is never stored. Only `slug` changes after the draft is made; the
// library's import reads `slug` and `origin` and nothing else.

#include <string>
#include <vector>

#include "LumarcCore/Records/SourceSkillOrigin.hpp"
#include "LumarcCore/Records/SkillAssetCopier.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

struct SourceSkillImportDraft {
  Uuid id;                            // new for every draft
  Uuid previewID;                     // the preview the candidate belongs to
  SourceSkillOrigin origin;           // as computed when the draft was made
  std::string document;               // the whole text of the candidate's SKILL.md
  std::vector<SkillAssetFile> files;  // the candidate's files in path order, without SKILL.md and .git
  std::string slug;                   // the proposed library slug; the user may change it

  bool operator==(const SourceSkillImportDraft&) const = default;
};

}  // namespace lumarc
