/*
 * Builds the service errors. Each factory pairs a case with its finished message, and the private
 * constructor derives the code from the case, so code and case cannot drift apart.
 */
#include "LumarcCore/Records/LumarcServiceError.hpp"

namespace lumarc {

LumarcServiceError::LumarcServiceError(Case kind, std::string message)
    : LumarcCodedError(std::string(codeOf(kind)), std::move(message)), kind_(kind) {}

LumarcServiceError LumarcServiceError::repositoryNotFound() {
  return LumarcServiceError(Case::repositoryNotFound, "未找到包含 registry/catalog.json 的 skill 库根目录。");
}

LumarcServiceError LumarcServiceError::tooManySelections(std::size_t count) {
  // The limit in this text is a literal and only the count is inserted: a count of 201 reads "最多选择
  // 200 个" and then "当前为 201 个". Whoever changes the limit must change the text too.
  return LumarcServiceError(Case::tooManySelections,
                            "一次最多选择 200 个 Skill，当前为 " + std::to_string(count) + " 个。");
}

LumarcServiceError LumarcServiceError::unknownInstruction(const std::string& instructionID) {
  return LumarcServiceError(Case::unknownInstruction, "找不到指令片段：" + instructionID);
}

LumarcServiceError LumarcServiceError::invalidStagingPath(const std::string& stagingPath) {
  return LumarcServiceError(Case::invalidStagingPath, "计划 staging 路径不在允许目录内：" + stagingPath);
}

std::string_view LumarcServiceError::codeOf(Case kind) noexcept {
  switch (kind) {
    case Case::repositoryNotFound:
      return "REPOSITORY_NOT_FOUND";
    case Case::tooManySelections:
      return "SELECTION_LIMIT_EXCEEDED";
    case Case::unknownInstruction:
      return "INSTRUCTION_NOT_FOUND";
    case Case::invalidStagingPath:
      return "STAGING_INVALID";
  }
  // Reached only for a value outside the enumerators. The switch has no default label, so a
  // compiler can warn when a new case lacks a code.
  return "REPOSITORY_NOT_FOUND";
}

}  // namespace lumarc
