#pragma once

// The one refusal of a SKILL.md too large to read. Every reader of a skill's SKILL.md (the library, the
// header of a source's candidate, the planner's notes) stops at skillDocumentByteLimit, so a skill whose
// SKILL.md passes it is refused where it enters: the source's preview marks the candidate with this error's
// sentence, and an import, a library add, a source's synchronisation and a plan throw it. The sentence names
// the skill, its SKILL.md's size and the limit, the same wherever it is met.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"

namespace lumarc {

class FileManager;

namespace skilldocumenttext {
// The skill, the size of its SKILL.md and the limit.
inline constexpr const char* tooLargeText = "技能 %@ 的 SKILL.md 有 %@，超过 %@ 的上限，无法读取；请把它缩小后重新加入。";
}  // namespace skilldocumenttext

class SkillDocumentTooLarge : public LumarcCodedError {
 public:
  static constexpr std::string_view errorCode = "SKILL_DOCUMENT_TOO_LARGE";

  SkillDocumentTooLarge(std::string skill, std::int64_t bytes);

  const std::string& skill() const noexcept { return skill_; }
  std::int64_t bytes() const noexcept { return bytes_; }
  // The sentence (skilldocumenttext::tooLargeText) and its values, for the window to word in its language.
  const std::vector<std::string>& values() const noexcept { return values_; }

 private:
  std::string skill_;
  std::int64_t bytes_;
  std::vector<std::string> values_;
};

// Throws SkillDocumentTooLarge, naming `skill`, when `folder`'s SKILL.md (followed through a link) is larger
// than the readers take. A SKILL.md that is missing or cannot be looked at is left to the reader that needs it.
void requireReadableSkillDocument(const std::filesystem::path& folder, const std::string& skill,
                                  const FileManager& fileManager);

}  // namespace lumarc
