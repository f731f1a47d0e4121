/*
 * Pins the Chinese wording that UserFacingText gives for stored action words, results, metadata
 * values, catalog issues, plugin risks, licence evidence and diagnostics. The tests run tables of
 * input and expected sentence, and they set no language themselves, so they depend on Chinese
 * being in force. Unlike text that is passed through, an unrecognised value here must give a
 * cautious fallback sentence, which keeps raw internal wording away from the user. Near misses
 * such as an extra space, another letter case or an empty string are included to hold the matching
 * strict.
 */
#include <gtest/gtest.h>

#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using Field = UserFacingText::MetadataField;
using Context = UserFacingText::DiagnosticContext;

// Pairs a raw stored value with its exact sentence. The tests for actions, results, risks and
// licence evidence share it because each of those conversions depends on one string.
struct WordCase {
  const char* from;
  QString to;
};

// Several words may share a label: "update" and "replace" both give 更新, "remove" and "delete" both
// give 删除. Matching neither trims nor ignores case, so " add" and "Add" fall back to 未识别操作.
TEST(UserFacingText, ActionWordsMatchExactly) {
  const std::vector<WordCase> cases = {
      {"add", u"新增"_s},       {"update", u"更新"_s},    {"replace", u"更新"_s},
      {"remove", u"删除"_s},    {"delete", u"删除"_s},    {"plugin-command", u"插件命令"_s},
      {"install", u"安装"_s},   {"enable", u"启用"_s},    {"disable", u"停用"_s},
      {"uninstall", u"卸载"_s}, {"Add", u"未识别操作"_s}, {" add", u"未识别操作"_s},
      {"", u"未识别操作"_s},
  };
  for (const WordCase& test : cases) EXPECT_EQ(UserFacingText::changeAction(test.from), test.to) << test.from;
}

// An absent result and an empty one mean different things. std::nullopt stands for a plain file
// write and gives the sentence about written files, while an empty string is a result that was not
// recognised and gives the warning against repeating the operation.
TEST(UserFacingText, ApplyResultsTellFileWritesFromPluginOutcomes) {
  EXPECT_EQ(UserFacingText::applyResult(std::nullopt), u"文件已写入并核对，仍需在 AI 工具中确认加载状态。"_s);
  const QString unrecognised = u"操作返回了未识别的结果，请检查操作记录和目标状态，不要重复执行。"_s;
  const std::vector<WordCase> cases = {
      {"宿主命令成功，回读已观察到目标状态。", u"插件命令已完成，已确认目标状态。"_s},
      {"宿主命令已成功退出，但回读尚未观察到目标状态；可能需要刷新宿主或重启会话。",
       u"插件命令已完成，但尚未确认目标状态，请刷新 AI 工具或重启会话后检查。"_s},
      {"宿主命令非零退出，但回读已观察到目标状态；保留原始退出码供排查。",
       u"已观察到插件目标状态，但命令报告异常，请检查操作记录，不要重复执行。"_s},
      {"", unrecognised},
      {"宿主命令成功，回读已观察到目标状态", unrecognised},
      {"done", unrecognised},
  };
  // Wrapping the text in std::string passes a present value even for "", which keeps that row
  // distinct from the std::nullopt check above. The row that lacks only the final "。" shows that
  // the whole message must match.
  for (const WordCase& test : cases) {
    EXPECT_EQ(UserFacingText::applyResult(std::string(test.from)), test.to) << test.from;
  }
}

// The field belongs to the input, since the same value can be known for one field and unknown for
// another.
struct MetadataCase {
  Field field;
  const char* value;
  QString label;
};

// "required" is 待审查 as a licenseReview but unknown as a sourceOwnership, and "local" is 仅本机 as a
// pluginScope but unknown as a status. Merging the tables would break those rows.
TEST(UserFacingText, MetadataLabelsComeFromTheFieldsOwnTable) {
  const QString unknown = u"未识别，需核对"_s;
  const std::vector<MetadataCase> cases = {
      {Field::sourceKind, "workspace", u"本仓库"_s},
      {Field::sourceKind, "local-snapshot", u"本地快照"_s},
      {Field::sourceKind, "git", u"代码仓库"_s},
      {Field::sourceOwnership, "local-owned", u"本地自维护"_s},
      {Field::sourceOwnership, "review-required", u"待审查"_s},
      {Field::licenseReview, "required", u"待审查"_s},
      {Field::licenseReview, "per-skill", u"需逐个技能审查"_s},
      {Field::metadataReview, "not-schema-validated", u"格式尚未核验"_s},
      {Field::integrity, "blocked", u"不可部署"_s},
      {Field::integrity, "snapshotted", u"已快照"_s},
      {Field::status, "draft", u"草稿"_s},
      {Field::mergePolicy, "explicit-selection", u"按预设替换草稿"_s},
      {Field::pluginComponent, "skills", u"技能"_s},
      {Field::pluginComponent, "commands", u"命令"_s},
      {Field::pluginComponent, "agents", u"智能体"_s},
      {Field::pluginComponent, "hooks", u"自动运行脚本"_s},
      {Field::pluginComponent, "MCP", u"MCP 服务"_s},
      {Field::pluginComponent, "LSP", u"语言服务"_s},
      {Field::pluginComponent, "userConfig", u"用户配置"_s},
      {Field::pluginComponent, "manifest", u"插件清单"_s},
      {Field::pluginScope, "user", u"当前用户"_s},
      {Field::pluginScope, "project", u"当前项目"_s},
      {Field::pluginScope, "local", u"仅本机"_s},
      // A value of another field's table, a differently cased value and nothing.
      {Field::status, "local", unknown},
      {Field::sourceOwnership, "required", unknown},
      {Field::pluginComponent, "mcp", unknown},
      {Field::integrity, "", unknown},
  };
  // A failure prints the value without its field. As "local" and "required" each occur in two
  // rows, use the expected label to tell which row failed.
  for (const MetadataCase& test : cases) {
    EXPECT_EQ(UserFacingText::metadata(test.value, test.field), test.label) << test.value;
  }
}

// The reason is the second member. The link sentence appears when "broken-or-cyclic-link" stands
// there, whatever the third member holds; the same text in third place gives the generic sentence,
// as does a missing or different reason.
TEST(UserFacingText, CatalogIssuesReadOnlyTheReason) {
  const QString link = u"链接目标丢失或循环引用，请修复来源后重新生成快照。"_s;
  const QString generic = u"来源未通过完整性检查，请核对来源文件后重新生成快照。"_s;
  EXPECT_EQ(UserFacingText::catalogIssue({"a/b", "broken-or-cyclic-link", "irrelevant"}), link);
  EXPECT_EQ(UserFacingText::catalogIssue({std::nullopt, "executable-bit", std::nullopt}), generic);
  EXPECT_EQ(UserFacingText::catalogIssue({"a/b", std::nullopt, "broken-or-cyclic-link"}), generic);
  EXPECT_EQ(UserFacingText::catalogIssue({}), generic);
}

// Labels are compared whole, so "含 hook " with a trailing space is an unknown risk. For licences,
// "MIT" without its review note, or with a hyphen in place of the middle dot, counts as
// unconfirmed, so a bare licence name is never presented as a finding.
TEST(UserFacingText, PluginRisksAndLicenceEvidenceMatchWholeLabels) {
  const std::vector<WordCase> risks = {
      {"含 hook", u"包含自动运行脚本，请核对触发时机和文件改动。"_s},
      {"含 command", u"包含可运行命令，请核对命令行为。"_s},
      {"含 MCP", u"包含 MCP 服务，请核对服务权限。"_s},
      {"启动 LSP", u"可能启动语言服务进程。"_s},
      {"包含用户配置项", u"包含用户配置，请核对所需权限和敏感信息。"_s},
      {"缓存不等于启用", u"只有缓存记录，尚未确认安装或启用。"_s},
      {"未发现可执行副作用", u"扫描未发现可运行组件，但不代表已经过安全审查。"_s},
      {"含 hook ", u"存在未识别的插件风险，请先核对插件内容。"_s},
      {"", u"存在未识别的插件风险，请先核对插件内容。"_s},
  };
  for (const WordCase& test : risks) EXPECT_EQ(UserFacingText::pluginRisk(test.from), test.to) << test.from;

  const std::vector<WordCase> evidence = {
      {"MIT · 仍需逐 skill 审查", u"可能采用 MIT 许可，仍需逐个技能审查"_s},
      {"Apache-2.0 迹象 · 仍需逐 skill 审查", u"可能采用 Apache-2.0 许可，仍需逐个技能审查"_s},
      {"GPL 迹象 · 需合规审查", u"可能采用 GPL 许可，需合规审查"_s},
      {"检测到许可文件 · 未自动判定", u"已找到许可文件，尚未确认许可类型"_s},
      {"未检测到根许可文件 · 禁止默认再分发", u"未找到仓库许可文件，请勿直接再分发"_s},
      {"MIT - 仍需逐 skill 审查", u"许可尚未确认，请核对来源许可文件"_s},
      {"MIT", u"许可尚未确认，请核对来源许可文件"_s},
  };
  for (const WordCase& test : evidence)
    EXPECT_EQ(UserFacingText::licenseEvidence(test.from), test.to) << test.from;
}

// The context is part of the input because it selects the rules that are tried and the fallback
// that is used.
struct DiagnosticCase {
  Context context;
  const char* text;
  QString sentence;
};

// Order matters where a text fits two rules. "a：软链，且内容不一致" mentions a link and differing content,
// and the link sentence wins; "宿主：codex，命令在白名单中" gives the host sentence although it also names
// the allow list. Some rules look for a fragment and others need the complete text, so a trailing
// space or a leading "注意：" leads to the fallback. The pluginInventory and skill rows use
// "anything" because an arbitrary text must already produce their sentence.
TEST(UserFacingText, DiagnosticsTakeTheFirstMatchingRuleOfTheirContext) {
  const QString symlink = u"项目中有符号链接，未将其视为本应用管理的内容，请检查链接目标。"_s;
  const QString host = u"请核对上方的目标工具、安装范围和工作目录。"_s;
  // The plan and source fallbacks differ on purpose: one advises against approving, the other
  // against enabling. Mixing them up would give advice that does not suit the step the user is at.
  const QString unrecognisedPlanNote = u"计划包含无法识别的提示，请先核对目标、范围和风险，暂不批准。"_s;
  const QString unrecognisedSourceNote = u"来源包含无法识别的提示，请先核对仓库内容和许可，不要直接启用。"_s;
  const std::vector<DiagnosticCase> cases = {
      {Context::project, ".agents/skills：父目录是软链，未扫描。", symlink},
      {Context::project, "a：软链，且内容不一致", symlink},  // first rule wins
      {Context::project, "x：目录存在，但 catalog 和项目锁中没有来源。",
       u"项目中有来源不明的技能目录，请核对后重新选择技能。"_s},
      {Context::project, "AGENTS.md：受管块无法解析", u"项目规则无法读取，请检查规则标记是否完整。"_s},
      {Context::project, "x：多个来源内容相同", u"多个来源包含相同技能，请在草稿中明确选择来源。"_s},
      {Context::project, "x：本机内容不一致",
       u"本机内容与技能库记录不一致，请检查文件改动后重新生成计划。"_s},
      {Context::project, "x：不是 Skill 目录。",
       u"项目内容未能完成核对，请检查目录权限、技能来源和规则文件。"_s},
      {Context::pluginInventory, "anything",
       u"部分插件记录无法读取，请检查插件目录、安装记录和访问权限后重新扫描。"_s},
      {Context::sourcePreview, "内容指纹与许可提示不等于安全、合规或模型行为审核。",
       u"内容指纹和许可提示不代表已完成安全、合规或行为审查。"_s},
      {Context::sourcePreview,
       "预览只 clone 固定提交并读取文本，不执行仓库脚本、hooks、postinstall 或子模块。",
       u"来源预览只读取固定版本的文本，不运行仓库脚本或读取子模块。"_s},
      {Context::sourcePreview, "内容指纹与许可提示不等于安全、合规或模型行为审核。 ", unrecognisedSourceNote},
      {Context::plan, "此操作影响当前用户在该 AI 工具中的全部项目。",
       u"此操作影响当前用户在该 AI 工具中的全部项目。"_s},
      {Context::plan, "注意：此操作影响当前用户在该 AI 工具中的全部项目。", unrecognisedPlanNote},
      {Context::plan, "a：项目已有相同内容，保留原归属，取消选择不会删除。",
       u"项目原有内容会保留，取消选择不会删除。"_s},
      {Context::plan, "a：缺少本机管理记录，保留已有内容",
       u"无法确认这些内容是否由鸾匣写入，会保留已有文件。请先核对来源和内容。"_s},
      {Context::plan, "x 仍处于 blocked；许可审查为 required。",
       u"技能许可尚未完成审查，请核对许可后再批准。"_s},
      {Context::plan, "宿主：codex，命令在白名单中",
       host},  // begins with the host label before the allow list
      {Context::plan, "命令宿主：codex", unrecognisedPlanNote},  // only at the start
      {Context::plan, "目标配置：~/.codex/config.toml", u"请核对上方列出的配置文件路径。"_s},
      {Context::plan, "只运行白名单命令", u"仅运行计划中列出的命令，不接受额外参数。"_s},
      {Context::plan, "执行前检查状态变化", u"执行前会重新核对插件清单和安装状态，发生变化时计划失效。"_s},
      {Context::plan, "含需人工核对的组件",
       u"插件含有可运行组件，请核对其命令、自动运行脚本、服务和配置风险。"_s},
      {Context::plan, "卸载后保留宿主数据", u"卸载后仍会保留插件数据。"_s},
      {Context::plan, "可能需要重启会话", u"可能需要重启 AI 工具的会话；配置更新不代表当前会话已加载。"_s},
      {Context::plan, "脚本的副作用", u"停用或卸载不能撤销脚本已经造成的改动。"_s},
      {Context::plan, "环境变量只写入 ${NAME} 引用，不读取或复制值。",
       u"只写入环境变量引用，不读取或复制密钥值。"_s},
      {Context::plan, "Claude JSON 会保留未知键，但对象键顺序会归一化。",
       u"保留其他配置项，但配置项的排列顺序可能改变。"_s},
      {Context::plan, "Codex TOML 只修改选中的服务，其他配置保留。",
       u"只修改本应用管理的配置部分，保留其他文本和注释。"_s},
      {Context::plan, "", unrecognisedPlanNote},
      {Context::skill, "anything", u"这个技能无法读取或未通过完整性检查，请修复来源后重新预览。"_s},
  };
  // The text is printed on failure, so the row with an empty text shows no input; its expected
  // sentence identifies it.
  for (const DiagnosticCase& test : cases) {
    EXPECT_EQ(UserFacingText::diagnostic(test.text, test.context), test.sentence) << test.text;
  }
}

}  // namespace
}  // namespace lumarc
