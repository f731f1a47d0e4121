/*
 * Builds deployment errors from a single table that gives each case its code, its fixed message
 * text and whether it carries a payload. The static factories pair a case with its payload and
 * call the private constructor, which looks the case up and hands code and finished message to the
 * base class. codeOf and hasPayload read the same table, so they cannot disagree with a
 * constructed error. A new case needs an enumerator, a row in textOf and a factory.
 */
#include "LumarcCore/Records/DeploymentError.hpp"

#include <cassert>
#include <utility>

namespace lumarc {
namespace {

// The views point at string literals, which live as long as the program, so a CaseText can be
// returned by value and codeOf can hand out its code without copying.
struct CaseText {
  std::string_view code;
  std::string_view message;  // for payload cases, the text the payload follows directly
  bool hasPayload;
};

CaseText textOf(DeploymentError::Case kind) noexcept {
  using C = DeploymentError::Case;
  // There is no default label, so a compiler that checks switches over enums can warn when an
  // enumerator has no row.
  switch (kind) {
    case C::skillNotFound:
      return {"SKILL_NOT_FOUND", "找不到 Skill：", true};
    case C::skillBlocked:
      return {"SKILL_BLOCKED", "Skill 含阻塞问题，不能部署：", true};
    case C::pathOutsideRoot:
      return {"PATH_OUTSIDE_ROOT", "目标路径超出项目根目录：", true};
    case C::skillSourceMissing:
      return {"SKILL_SOURCE_MISSING", "Skill 快照不存在或不是目录：", true};
    case C::skillSourceChanged:
      return {"SKILL_SOURCE_CHANGED", "Skill 快照在生成计划后发生变化：", true};
    // The code does not mirror the enumerator's name, here and in several other rows, so codes
    // cannot be derived from names and have to be looked up.
    case C::invalidMarkerID:
      return {"RULE_MARKER_INVALID", "受管块 ID 无效：", true};
    case C::planNotFound:
      return {"PLAN_NOT_FOUND", "找不到计划：", true};
    case C::symlinkDetected:
      return {"PATH_SYMLINK", "目标路径包含符号链接，管理器拒绝写入：", true};
    case C::projectNotFound:
      return {"PROJECT_NOT_FOUND", "项目根目录不存在：", true};
    case C::unsupportedAgent:
      return {"AGENT_UNSUPPORTED", "不支持的目标 agent：", true};
    case C::instructionNotFound:
      return {"INSTRUCTION_NOT_FOUND", "找不到指令片段：", true};
    // This case and the next three form two pairs, one for skills and one for rules. In each, the
    // "unmanaged" case is about content the manager does not own, and the "drift" case about
    // content it owns that was modified since.
    case C::unmanagedSkillConflict:
      return {"SKILL_TARGET_CONFLICT", "目标技能不是鸾匣管理的内容，不能覆盖：", true};
    case C::managedSkillDrift:
      return {"SKILL_MANAGED_DRIFT", "受管技能已被修改，需先处理差异：", true};
    case C::unmanagedRuleConflict:
      return {"RULE_TARGET_CONFLICT", "已有同标记规则不属于鸾匣，不能替换：", true};
    case C::managedRuleDrift:
      return {"RULE_MANAGED_DRIFT", "受管规则已被修改，需先处理差异：", true};
    case C::noChanges:
      return {"PLAN_NO_CHANGES", "计划没有可执行的变更。", false};
    case C::planDigestMismatch:
      return {"PLAN_DIGEST_MISMATCH", "计划内容与 digest 不一致。", false};
    case C::planAlreadyApplied:
      return {"PLAN_ALREADY_APPLIED", "计划已经执行，不能重复应用。", false};
    case C::invalidPlan:
      return {"PLAN_INVALID", "计划不完整或已过期。", false};
  }
  // Reached just by a value outside the enumeration, such as one made by a cast. With asserts
  // disabled the function still has to return something, so it answers as invalidPlan does.
  assert(false && "unknown DeploymentError case");
  return {"PLAN_INVALID", "计划不完整或已过期。", false};
}

// Payload texts already end in a full-width colon, so no separator is added: skillNotFound with
// "workspace/stc" gives "找不到 Skill：workspace/stc".
std::string messageOf(DeploymentError::Case kind, const std::optional<std::string>& payload) {
  std::string message(textOf(kind).message);
  if (payload) message += *payload;
  return message;
}

}  // namespace

// The base class is initialised before the members, so messageOf reads the payload while it is
// still intact; the move into payload_ comes last.
DeploymentError::DeploymentError(Case kind, std::optional<std::string> payload)
    : LumarcCodedError(std::string(textOf(kind).code), messageOf(kind, payload)),
      kind_(kind),
      payload_(std::move(payload)) {
  // Ties the factories to the table: a factory that passes std::nullopt for a row marked true, or
  // a payload for a row marked false, stops a build with asserts enabled.
  assert(payload_.has_value() == textOf(kind).hasPayload);
}

std::string_view DeploymentError::codeOf(Case kind) noexcept {
  return textOf(kind).code;
}
bool DeploymentError::hasPayload(Case kind) noexcept {
  return textOf(kind).hasPayload;
}

// The braced return calls the private constructor, which a static member may do. The argument is
// taken by value and moved on, so a temporary string is not copied on its way in.
DeploymentError DeploymentError::skillNotFound(std::string skillID) {
  return {Case::skillNotFound, std::move(skillID)};
}
DeploymentError DeploymentError::skillBlocked(std::string skillID) {
  return {Case::skillBlocked, std::move(skillID)};
}
DeploymentError DeploymentError::pathOutsideRoot(std::string path) {
  return {Case::pathOutsideRoot, std::move(path)};
}
DeploymentError DeploymentError::skillSourceMissing(std::string path) {
  return {Case::skillSourceMissing, std::move(path)};
}
DeploymentError DeploymentError::skillSourceChanged(std::string snapshot) {
  return {Case::skillSourceChanged, std::move(snapshot)};
}
DeploymentError DeploymentError::invalidMarkerID(std::string blockID) {
  return {Case::invalidMarkerID, std::move(blockID)};
}
DeploymentError DeploymentError::planNotFound(std::string planID) {
  return {Case::planNotFound, std::move(planID)};
}
DeploymentError DeploymentError::symlinkDetected(std::string path) {
  return {Case::symlinkDetected, std::move(path)};
}
DeploymentError DeploymentError::projectNotFound(std::string path) {
  return {Case::projectNotFound, std::move(path)};
}
DeploymentError DeploymentError::unsupportedAgent(std::string agent) {
  return {Case::unsupportedAgent, std::move(agent)};
}
DeploymentError DeploymentError::instructionNotFound(std::string instructionID) {
  return {Case::instructionNotFound, std::move(instructionID)};
}
DeploymentError DeploymentError::unmanagedSkillConflict(std::string path) {
  return {Case::unmanagedSkillConflict, std::move(path)};
}
DeploymentError DeploymentError::managedSkillDrift(std::string path) {
  return {Case::managedSkillDrift, std::move(path)};
}
DeploymentError DeploymentError::unmanagedRuleConflict(std::string path) {
  return {Case::unmanagedRuleConflict, std::move(path)};
}
DeploymentError DeploymentError::managedRuleDrift(std::string path) {
  return {Case::managedRuleDrift, std::move(path)};
}
// The factories from here on pass std::nullopt, matching the rows whose hasPayload is false; their
// message is the fixed text alone.
DeploymentError DeploymentError::noChanges() {
  return {Case::noChanges, std::nullopt};
}
DeploymentError DeploymentError::planDigestMismatch() {
  return {Case::planDigestMismatch, std::nullopt};
}
DeploymentError DeploymentError::planAlreadyApplied() {
  return {Case::planAlreadyApplied, std::nullopt};
}
DeploymentError DeploymentError::invalidPlan() {
  return {Case::invalidPlan, std::nullopt};
}

}  // namespace lumarc
