/*
 * Builds the error from its case alone, taking both code and message from static lookups that can
 * run before the base class is constructed.
 */
#include "LumarcCore/UserLevel/GlobalConfigurationError.hpp"

#include <string>

namespace lumarc {

GlobalConfigurationError::GlobalConfigurationError(Case kind)
    : LumarcCodedError(std::string(codeOf(kind)), std::string(messageOf(kind))), kind_(kind) {}

// Without a default label, a compiler that warns about unhandled enumerators can point out a new
// case; the final return serves only values outside the enumeration.
std::string_view GlobalConfigurationError::codeOf(Case kind) noexcept {
  switch (kind) {
    case Case::corruptState: return "GLOBAL_STATE_CORRUPT";
    case Case::baselineMissing: return "GLOBAL_BASELINE_MISSING";
    case Case::staleOperation: return "GLOBAL_OPERATION_STALE";
  }
  return "GLOBAL_STATE_CORRUPT";
}

std::string_view GlobalConfigurationError::messageOf(Case kind) noexcept {
  switch (kind) {
    case Case::corruptState: return "全局管理记录损坏或缺少本机操作凭证，请先检查操作历史。";
    case Case::baselineMissing: return "原始备份缺失或已改变，已停止还原。";
    case Case::staleOperation: return "已有后续全局变更，请先撤销后续操作。";
  }
  return "全局管理记录损坏或缺少本机操作凭证，请先检查操作历史。";
}

}  // namespace lumarc
