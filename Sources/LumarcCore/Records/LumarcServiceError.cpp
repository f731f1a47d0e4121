#include "LumarcCore/Records/LumarcServiceError.hpp"

namespace lumarc {

LumarcServiceError::LumarcServiceError(Case kind, std::string message)
    : LumarcCodedError(std::string(codeOf(kind)), std::move(message)), kind_(kind) {}

LumarcServiceError LumarcServiceError::repositoryNotFound() {
  return LumarcServiceError(Case::repositoryNotFound, "未找到包含 registry/catalog.json 的 skill 库根目录。");
}

std::string_view LumarcServiceError::codeOf(Case kind) noexcept {
  switch (kind) {
    case Case::repositoryNotFound:
      return "REPOSITORY_NOT_FOUND";
  }
  return "REPOSITORY_NOT_FOUND";
}

}  // namespace lumarc
