// How the window names the licence of a skill and the reach of a source's licence. A collection's root licence
// covers only the skills that carry none of their own; a skill's own licence (its header's `license:` or its
// own licence file) is what holds for it, and is named wherever it is not plainly the root's.

#include <algorithm>

#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/SkillSources/SourceCandidateScan.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

// The condition of a licence that lets the skill be passed on, said after its name: in the library, as the
// skill's own licence (`ofLibrarySkill`), or on the source page, as a candidate's.
std::optional<LocalizedText> conditionLine(LicenceCondition condition, const LocalizedText::Argument& label,
                                           bool ofLibrarySkill) {
  struct Wording {
    LicenceCondition condition;
    QStringView library;
    QStringView candidate;
  };
  constexpr Wording kWordings[] = {
      {LicenceCondition::nonCommercial, u"%@（技能自带的许可，仅限非商业用途）",
       u"自带许可：%@（仅限非商业用途）"},
      {LicenceCondition::noSale, u"%@（技能自带的许可，不允许出售）", u"自带许可：%@（不允许出售）"},
      {LicenceCondition::nonProduction, u"%@（技能自带的许可，仅限非生产用途）",
       u"自带许可：%@（仅限非生产用途）"},
      {LicenceCondition::smallBusiness, u"%@（技能自带的许可，仅限小型企业使用）", u"自带许可：%@（仅限小型企业使用）"},
      {LicenceCondition::noCompetingProduct, u"%@（技能自带的许可，不允许用于与之竞争的产品）",
       u"自带许可：%@（不允许用于与之竞争的产品）"},
  };
  for (const Wording& wording : kWordings) {
    if (wording.condition != condition) continue;
    return LocalizedText((ofLibrarySkill ? wording.library : wording.candidate).toString(), {label});
  }
  return std::nullopt;
}

}  // namespace

LocalizedText::Argument UserFacingText::licenceLabel(std::string_view label) {
  if (label.starts_with(unjudgedAddressLabelHead) && label.size() > unjudgedAddressLabelHead.size()) {
    return LocalizedText(u"未判断的许可地址 %@"_s, {label.substr(unjudgedAddressLabelHead.size())});
  }
  if (label.starts_with(unreadReferenceLabelHead) && label.size() > unreadReferenceLabelHead.size()) {
    return LocalizedText(u"作者自定的许可（SPDX 未定义），未找到其条款：%@"_s,
                         {label.substr(unreadReferenceLabelHead.size())});
  }
  return label;
}

std::optional<LicenseKind> UserFacingText::evidenceKind(std::string_view evidence) {
  if (evidence == SourceCandidateScan::mitLicense) return LicenseKind::mit;
  if (evidence == SourceCandidateScan::apacheLicense) return LicenseKind::apache;
  if (evidence == SourceCandidateScan::gplLicense) return LicenseKind::gpl;
  if (evidence == SourceCandidateScan::noLicense) return std::nullopt;
  return LicenseKind::undetermined;
}

std::optional<LocalizedText> UserFacingText::skillLicense(const SkillOwnLicense& own,
                                                          const std::optional<std::string>& sourceEvidence,
                                                          const std::optional<LicenseKind>& sourceKind) {
  const LocalizedText::Argument label = licenceLabel(own.label());
  if (own.hasOwn()) {
    // The plan's judgement (forbidsRedistribution), said here in the same words.
    if (own.reservesRights()) return LocalizedText(u"%@（技能自带的许可，不允许再分发）"_s, {label});
    if (std::optional<LocalizedText> line = conditionLine(own.condition(), label, true)) return line;
    if (!sourceEvidence) return LocalizedText(u"%@（技能自带的许可）"_s, {label});
    return own.differsFrom(sourceKind) ? LocalizedText(u"%@（技能自带的许可，与来源的许可不同）"_s, {label})
                                       : LocalizedText(u"%@（技能自带的许可，与来源的许可相同）"_s, {label});
  }
  if (own.missingFile) {
    const LocalizedText missing(u"未找到许可：SKILL.md 指向的 %@ 不存在"_s,
                                {QString::fromStdString(*own.missingFile)});
    if (!sourceEvidence) return missing;
    if (!sourceKind) return LocalizedText(u"%@；来源也没有许可文件，请勿直接再分发"_s, {missing});
    return LocalizedText(u"%@；由来源的许可涵盖：%@"_s,
                         {missing, LocalizedText(licenseEvidence(*sourceEvidence))});
  }
  if (!sourceEvidence) return std::nullopt;
  if (!sourceKind) return LocalizedText(u"技能没有自己的许可，来源也没有许可文件，请勿直接再分发"_s);
  return LocalizedText(u"技能没有自己的许可，由来源的许可涵盖：%@"_s,
                       {LocalizedText(licenseEvidence(*sourceEvidence))});
}

LocalizedText UserFacingText::sourceLicense(std::string_view evidence, const SourceLicenceCounts& counts) {
  const LocalizedText root(licenseEvidence(evidence));
  const std::size_t withOwn = std::min(counts.withOwn, counts.total);
  const std::size_t without = counts.total - withOwn;
  LocalizedText verdict = root;
  if (withOwn > 0 && !evidenceKind(evidence)) {
    verdict = without == 0
                  ? LocalizedText(u"未找到仓库许可文件；每个技能都带有自己的许可，见各技能"_s)
                  : LocalizedText(u"未找到仓库许可文件；%@ 个技能带有自己的许可，其余 %@ 个请勿直接再分发"_s,
                                  {withOwn, without});
  } else if (withOwn > 0) {
    verdict = without == 0 ? LocalizedText(u"%@；但每个技能都带有自己的许可，以各技能的许可为准"_s, {root})
                           : LocalizedText(u"%@；涵盖没有自己许可的 %@ 个技能，另 %@ 个技能带有自己的许可"_s,
                                           {root, without, withOwn});
  }
  // Those whose own licence reserves all rights: a plan names them as not to be passed on, and so does this.
  // They are counted among the skills with a licence of their own, and the sentence says so, since the count
  // before it may be of the others.
  if (counts.reservingRights == 0) return verdict;
  return LocalizedText(u"%@；带有自己许可的 %@ 个技能中，有 %@ 个的许可不允许再分发"_s,
                       {verdict, withOwn, std::min(counts.reservingRights, withOwn)});
}

std::optional<LocalizedText> UserFacingText::candidateLicense(const SkillOwnLicense& own, std::string_view evidence) {
  if (!own.hasOwn()) {
    if (!own.missingFile) return std::nullopt;
    return LocalizedText(u"未找到许可：SKILL.md 指向的 %@ 不存在"_s,
                         {QString::fromStdString(*own.missingFile)});
  }
  const LocalizedText::Argument label = licenceLabel(own.label());
  if (own.reservesRights()) return LocalizedText(u"自带许可：%@（不允许再分发）"_s, {label});
  if (std::optional<LocalizedText> line = conditionLine(own.condition(), label, false)) return line;
  return own.differsFrom(evidenceKind(evidence)) ? LocalizedText(u"自带许可：%@（与仓库许可不同）"_s, {label})
                                                 : LocalizedText(u"自带许可：%@"_s, {label});
}

}  // namespace lumarc
