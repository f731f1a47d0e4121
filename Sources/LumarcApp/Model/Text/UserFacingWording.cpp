// UserFacingText: action words, apply results, metadata labels, catalog issues, plugin risks and licence
// evidence. Every comparison is exact; each table ends in the sentence for anything it does not know.

#include <array>
#include <span>

#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/SkillSources/SourceCandidateScan.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// One row of a table. Both views own nothing, so whatever a row names must live as long as the
// program; the literals and compile-time constants used below do.
struct Wording {
  std::string_view from;
  QStringView to;
};

// Scans from the top and returns at the first match, so a second row with the same key would never
// be reached. For example, "replace" passes the rows for add and update and gives 更新, while
// "Replace" matches no row and gives `otherwise`. The result is a copy, independent of the table.
QString lookUp(std::span<const Wording> table, std::string_view from, QStringView otherwise) {
  for (const Wording& row : table) {
    if (row.from == from) return row.to.toString();
  }
  return otherwise.toString();
}

// Synonyms share a wording (update and replace, remove and delete), so the shown text cannot be
// turned back into the action.
constexpr Wording kChangeActions[] = {
    {"add", u"新增"},       {"update", u"更新"}, {"replace", u"更新"},
    {"remove", u"删除"},    {"delete", u"删除"}, {"plugin-command", u"插件命令"},
    {"install", u"安装"},   {"enable", u"启用"}, {"disable", u"停用"},
    {"uninstall", u"卸载"},
};

// The keys here are whole sentences, punctuation included. If the code that produces them changes
// a single character, the row stops matching and applyResult() falls back to its
// unrecognised-result sentence, so both sides must change together.
constexpr Wording kApplyResults[] = {
    {"宿主命令成功，回读已观察到目标状态。", u"插件命令已完成，已确认目标状态。"},
    {"宿主命令已成功退出，但回读尚未观察到目标状态；可能需要刷新宿主或重启会话。",
     u"插件命令已完成，但尚未确认目标状态，请刷新 AI 工具或重启会话后检查。"},
    {"宿主命令非零退出，但回读已观察到目标状态；保留原始退出码供排查。",
     u"已观察到插件目标状态，但命令报告异常，请检查操作记录，不要重复执行。"},
};

constexpr Wording kSourceKinds[] = {
    {"workspace", u"本仓库"}, {"local-snapshot", u"本地快照"}, {"git", u"代码仓库"}};
constexpr Wording kSourceOwnerships[] = {{"local-owned", u"本地自维护"}, {"review-required", u"待审查"}};
constexpr Wording kLicenseReviews[] = {{"required", u"待审查"}, {"per-skill", u"需逐个技能审查"}};
constexpr Wording kMetadataReviews[] = {{"not-schema-validated", u"格式尚未核验"}};
constexpr Wording kIntegrities[] = {{"blocked", u"不可部署"}, {"snapshotted", u"已快照"}};
constexpr Wording kStatuses[] = {{"draft", u"草稿"}};
constexpr Wording kMergePolicies[] = {{"explicit-selection", u"按预设替换草稿"}};
// Case counts: "MCP" and "LSP" match only in capitals, and "userConfig" only with its inner
// capital.
constexpr Wording kPluginComponents[] = {
    {"skills", u"技能"},  {"commands", u"命令"}, {"agents", u"智能体"},       {"hooks", u"自动运行脚本"},
    {"MCP", u"MCP 服务"}, {"LSP", u"语言服务"},  {"userConfig", u"用户配置"}, {"manifest", u"插件清单"},
};
constexpr Wording kPluginScopes[] = {{"user", u"当前用户"}, {"project", u"当前项目"}, {"local", u"仅本机"}};

// A label must equal the whole key; one that merely begins with "含 hook" gets the fallback of
// pluginRisk().
constexpr Wording kPluginRisks[] = {
    {"含 hook", u"包含自动运行脚本，请核对触发时机和文件改动。"},
    {"含 command", u"包含可运行命令，请核对命令行为。"},
    {"含 MCP", u"包含 MCP 服务，请核对服务权限。"},
    {"启动 LSP", u"可能启动语言服务进程。"},
    {"包含用户配置项", u"包含用户配置，请核对所需权限和敏感信息。"},
    {"缓存不等于启用", u"只有缓存记录，尚未确认安装或启用。"},
    {"未发现可执行副作用", u"扫描未发现可运行组件，但不代表已经过安全审查。"},
};

// The sentences of this table end without a full stop, as the source page shows them after a label.
constexpr Wording kLicenseEvidence[] = {
    {SourceCandidateScan::mitLicense, u"可能采用 MIT 许可，仍需逐个技能审查"},
    {SourceCandidateScan::apacheLicense, u"可能采用 Apache-2.0 许可，仍需逐个技能审查"},
    {SourceCandidateScan::gplLicense, u"可能采用 GPL 许可，需合规审查"},
    {SourceCandidateScan::undeterminedLicense, u"已找到许可文件，尚未确认许可类型"},
    {SourceCandidateScan::noLicense, u"未找到仓库许可文件，请勿直接再分发"},
};

// Keeps the fields apart, so a value is known only under its own field: "user" gives 当前用户 as a
// pluginScope but is unrecognised as a status. The spans point at the static tables above and stay
// valid after the return.
std::span<const Wording> metadataTable(UserFacingText::MetadataField field) {
  using Field = UserFacingText::MetadataField;
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a field added without a table.
  switch (field) {
    case Field::sourceKind:
      return kSourceKinds;
    case Field::sourceOwnership:
      return kSourceOwnerships;
    case Field::licenseReview:
      return kLicenseReviews;
    case Field::metadataReview:
      return kMetadataReviews;
    case Field::integrity:
      return kIntegrities;
    case Field::status:
      return kStatuses;
    case Field::mergePolicy:
      return kMergePolicies;
    case Field::pluginComponent:
      return kPluginComponents;
    case Field::pluginScope:
      return kPluginScopes;
  }
  // An empty span has no rows, so lookUp() goes straight to its fallback.
  return {};
}

}  // namespace

QString UserFacingText::changeAction(std::string_view action) {
  return lookUp(kChangeActions, action, u"未识别操作");
}

QString UserFacingText::applyResult(const std::optional<std::string>& message) {
  // No message and an empty message differ: without one the plain file-written sentence is shown,
  // while an empty string goes through the table, matches nothing and is reported as unrecognised.
  if (!message) return u"文件已写入并核对，仍需在 AI 工具中确认加载状态。"_s;
  return lookUp(kApplyResults, *message, u"操作返回了未识别的结果，请检查操作记录和目标状态，不要重复执行。");
}

QString UserFacingText::metadata(std::string_view value, MetadataField field) {
  return lookUp(metadataTable(field), value, u"未识别，需核对");
}

QString UserFacingText::catalogIssue(const CatalogIssue& issue) {
  // Any other reason, an empty one included, gets the general integrity sentence below.
  if (issue.reason == "broken-or-cyclic-link") return u"链接目标丢失或循环引用，请修复来源后重新生成快照。"_s;
  return u"来源未通过完整性检查，请核对来源文件后重新生成快照。"_s;
}

QString UserFacingText::pluginRisk(std::string_view label) {
  return lookUp(kPluginRisks, label, u"存在未识别的插件风险，请先核对插件内容。");
}

QString UserFacingText::licenseEvidence(std::string_view label) {
  return lookUp(kLicenseEvidence, label, u"许可尚未确认，请核对来源许可文件");
}

}  // namespace lumarc
