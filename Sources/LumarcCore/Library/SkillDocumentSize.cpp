/*
 * Turns an oversized SKILL.md into an error whose sentence and separate values come from the same
 * list, so the two agree. The check looks only at the file's size and never opens it.
 */
#include "LumarcCore/Library/SkillDocumentSize.hpp"

#include <utility>

#include "LumarcCore/Library/SkillDocumentHeader.hpp"
#include "LumarcCore/Support/ByteSizeText.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

std::vector<std::string> valuesOf(const std::string& skill, std::int64_t bytes) {
  return {skill, text::binarySizeText(bytes), text::binarySizeText(static_cast<std::int64_t>(skillDocumentByteLimit))};
}

}  // namespace

// The base takes its values before skill is moved from; values_ is built from skill_ afterwards,
// which relies on skill_ being declared first.
SkillDocumentTooLarge::SkillDocumentTooLarge(std::string skill, std::int64_t bytes)
    : LumarcCodedError(std::string(errorCode), text::filledSlots(skilldocumenttext::tooLargeText, valuesOf(skill, bytes))),
      skill_(std::move(skill)),
      bytes_(bytes),
      values_(valuesOf(skill_, bytes)) {}

void requireReadableSkillDocument(const std::filesystem::path& folder, const std::string& skill,
                                  const FileManager& fileManager) {
  FileInfo info;
  try {
    info = fileManager.statInfo(folder / "SKILL.md");
  } catch (const PlatformError&) {
    return;
  }
  // A file of exactly 2,097,152 bytes passes; one byte more is refused.
  if (info.type == FileType::regular && info.size > static_cast<std::int64_t>(skillDocumentByteLimit)) {
    throw SkillDocumentTooLarge(skill, info.size);
  }
}

}  // namespace lumarc
