// Every note a planner of this program can put into a plan, in the window's words: none of them reaches the
// reviewer as the "unrecognised notice" (which tells them not to approve), each is said in both languages,
// the notes that only inform are not shown as cautions, and a note naming a skill or path keeps the name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"
#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Projects/ClaudeReach.hpp"
#include "LumarcCore/Projects/CodexReach.hpp"
#include "LumarcCore/Projects/RulesFileEncoding.hpp"
#include "LumarcCore/UserLevel/GlobalPlanBuilder.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kUnrecognised = u"计划包含无法识别的提示，请先核对目标、范围和风险，暂不批准。"_s;

bool hasHan(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) return true;
    if (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF) return true;
  }
  return false;
}

struct NoteCase {
  std::string note;
  bool caution;
  QString named;  // a name the sentence must keep, in both languages
};

// The notes as the planners write them: the project planner (skills, rule blocks, the object store), the
// user-level planner, the MCP planner for either host and the plugin planner for every action.
const std::vector<NoteCase>& coreNotes() {
  static const std::vector<NoteCase> notes = {
      {"team/writer 仍处于 snapshotted；许可审查为 required。", false, u"team/writer"_s},
      {"team/docx 的许可不允许再分发：Proprietary. LICENSE.txt has complete terms。", true,
       u"team/docx (Proprietary. LICENSE.txt has complete terms)"_s},
      {"team/docx 的许可不允许再分发，只供本机使用：Proprietary · LICENSE。", true,
       u"team/docx (Proprietary · LICENSE)"_s},
      {"team/docx 的许可不允许再分发，项目中只放链接：Proprietary · LICENSE。", true,
       u"team/docx (Proprietary · LICENSE)"_s},
      {".agents/skills/writer：项目已有相同内容，保留原归属，取消选择不会删除。", false,
       u".agents/skills/writer"_s},
      {".agents/skills/writer：缺少本机管理记录，保留已有内容，不自动删除。", true,
       u".agents/skills/writer"_s},
      {".claude/skills/writer：将接管同内容的现有目录；原目录先备份。", false, u".claude/skills/writer"_s},
      {"AGENTS.md：已有同标记规则保留原归属，取消选择不会删除。", false, u"AGENTS.md"_s},
      {"对象存储新增 12 个对象，共 48213 字节；项目锁绑定 manifest "
       "0f5c7e4b2a9d8c1e3f60718293a4b5c6d7e8f90112233445566778899aabbccd。",
       false, u"12"_s},
      {std::string(GlobalPlanBuilder::kScopeWarning), true, {}},
      {std::string(GlobalPlanBuilder::kFileSystemRootWarning), true, {}},
      {"目标配置：/home/me/.codex/config.toml", false, {}},
      {"环境变量只写入 ${NAME} 引用，不读取或复制值。", false, {}},
      {"环境变量只写入名称，由 Codex 从用户环境转发，不读取或复制值。", false, {}},
      {"命令、地址或参数中有疑似凭据，将以明文写入 /home/me/.claude.json；请改用环境变量。", true,
       u"/home/me/.claude.json"_s},
      {"Codex TOML 只修改选中的服务，其他配置保留。", false, {}},
      {"Claude JSON 会保留未知键，但对象键顺序会归一化。", false, {}},
      {kEarlierEnvForwardedNote, false, u"env_vars"_s},
      {kEarlierEnvTokenNote, false, u"bearer_token_env_var"_s},
      {std::string(kDroppedValueNoteHead) + "env.API_KEY" + std::string(kDroppedValueNoteTail), true,
       u"env.API_KEY"_s},
      {"宿主：Claude Code；范围：user；工作目录：/home/me", false, {}},
      {"只执行固定白名单宿主命令，不通过 shell，不接受任意附加参数。", false, {}},
      {"执行前会重新读取插件状态；manifest 或安装状态变化会使计划失效。", false, {}},
      {"该插件包含需人工核对的组件：hooks、MCP。", true, {}},
      {"卸载会保留宿主持久化插件数据目录。", false, {}},
      {"宿主可能要求重启会话；回读只证明配置事实，不证明当前会话已加载。", false, {}},
      {"禁用或卸载不会撤销已经运行过的 hook 副作用。", true, {}},
      {std::string(kCodexUninstallNoteHead) + "team/p@market" + std::string(kCodexUninstallNoteTail), true,
       u"team/p@market"_s},
      {"AGENTS.md" + std::string(ClaudeReach::kStopsReadingAgentsNote), true, u"AGENTS.md"_s},
      {"AGENTS.md" + std::string(ClaudeReach::kReadsAgentsAgainNote), false, u"AGENTS.md"_s},
      {"AGENTS.md" + std::string(ClaudeReach::kCodexRulesReachClaudeNote), true, u"AGENTS.md"_s},
      {"/work/repository/AGENTS.md" + std::string(ClaudeReach::kStopsReadingOuterAgentsNote), true,
       u"/work/repository/AGENTS.md"_s},
      {"AGENTS.md" + std::string(ClaudeReach::kImportCarriesCodexRulesNote), true, u"AGENTS.md"_s},
      {"AGENTS.md" + std::string(ClaudeReach::kLinkCarriesCodexRulesNote), true, u"AGENTS.md"_s},
      {"CLAUDE.md" + std::string(ClaudeReach::kLinkCarriesClaudeRulesNote), true, u"CLAUDE.md"_s},
      {"CLAUDE.md" + std::string(ClaudeReach::kReadTwiceNote), false, u"CLAUDE.md"_s},
      {"AGENTS.md" + std::string(ClaudeReach::kUserImportCarriesCodexRulesNote), true, u"AGENTS.md"_s},
      {"AGENTS.md" + std::string(ClaudeReach::kUserImportReadTwiceNote), false, u"AGENTS.md"_s},
      {"AGENTS.md" + std::string(ClaudeReach::kRulesImportCarriesCodexRulesNote), true, u"AGENTS.md"_s},
      {"AGENTS.md" + std::string(ClaudeReach::kRulesImportReadTwiceNote), false, u"AGENTS.md"_s},
      {"CLAUDE.md" + std::string(ClaudeReach::kHardLinkPartedNote), true, u"CLAUDE.md"_s},
      {"AGENTS.md" + std::string(kRulesFileNotUtf8Note), true, u"AGENTS.md"_s},
      {"CLAUDE.md" + std::string(CodexReach::kFallbackCarriesClaudeRulesNote), true, u"CLAUDE.md"_s},
      {"CLAUDE.md" + std::string(CodexReach::kStopsReadingFallbackNote), true, u"CLAUDE.md"_s},
      {"CLAUDE.md" + std::string(CodexReach::kReadsFallbackAgainNote), false, u"CLAUDE.md"_s},
      {"source-" + std::string(64, 'a') + "/0123456789ab/cc" + std::string(noSaleLicenseNoteMiddle) +
           "MIT + Commons Clause · LICENSE。",
       true, u"cc (MIT + Commons Clause · LICENSE)"_s},
      {"source-" + std::string(64, 'a') + "/0123456789ab/bsl" + std::string(nonProductionLicenseNoteMiddle) +
           "BUSL-1.1 · LICENSE。",
       true, u"bsl (BUSL-1.1 · LICENSE)"_s},
      {"source-" + std::string(64, 'a') + "/0123456789ab/nc" + std::string(nonCommercialLicenseNoteMiddle) +
           "CC-BY-NC-4.0。",
       true, u"nc (CC-BY-NC-4.0)"_s},
      {"source-" + std::string(64, 'a') + "/0123456789ab/web" + std::string(ownLicenseNoteMiddle) +
           std::string(unjudgedAddressLabelHead) + "https://example.com/terms。",
       true, u"https://example.com/terms"_s},
      {std::string(kTokenVariableNoteHead) + "DOCS_TOKEN" + kClaudeTokenVariableNoteTail, false,
       u"DOCS_TOKEN"_s},
      {std::string(kTokenVariableNoteHead) + "DOCS_TOKEN" + kCodexTokenVariableNoteTail, false,
       u"DOCS_TOKEN"_s},
  };
  return notes;
}

TEST(PlanNoteWording, ASkillFromASourceIsNamedByItsNameNotItsLibraryID) {
  const UserFacingText::PlanNote note = UserFacingText::planNote(
      "source-3440c70ccfa40a1e1f670516c09d6ac4b87af156a7ba2a1ffd001f2ed455d2e2/22c9c289df4b/test-first 仍处于 "
      "snapshotted；许可审查为 required。");
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const QString shown = L10n::tr(note.text, language);
    EXPECT_TRUE(shown.contains(u" test-first "_s)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(u"source-"_s)) << shown.toStdString();
  }
}

TEST(PlanNoteWording, EveryNoteThePlannersWriteHasItsOwnSentenceInBothLanguages) {
  for (const NoteCase& c : coreNotes()) {
    const UserFacingText::PlanNote note = UserFacingText::planNote(c.note);
    EXPECT_NE(note.text.key(), kUnrecognised) << c.note;
    EXPECT_EQ(note.caution, c.caution) << c.note;
    const QString chinese = L10n::tr(note.text, AppLanguage::chinese);
    const QString english = L10n::tr(note.text, AppLanguage::english);
    EXPECT_FALSE(hasHan(english)) << c.note << " → " << english.toStdString();
    if (!c.named.isEmpty()) {
      EXPECT_TRUE(chinese.contains(c.named)) << c.note << " → " << chinese.toStdString();
      EXPECT_TRUE(english.contains(c.named)) << c.note << " → " << english.toStdString();
    }
  }
}

// The planner counts the bytes of every object of the selection, stored already or not: the sentence gives
// them as the selection's size, in a clause of their own, never as the size of what is new.
TEST(PlanNoteWording, TheObjectStoreNoteGivesTheSelectionsSizeNotNewBytes) {
  const UserFacingText::PlanNote note = UserFacingText::planNote(
      "对象存储新增 0 个对象，共 576878 字节；项目锁绑定 manifest sha256:" + std::string(64, 'e') + "。");
  struct Wording {
    AppLanguage language;
    QChar separator;
    QString selection;
    QStringList newness;
  };
  for (const Wording& wording :
       {Wording{AppLanguage::chinese, u'；', u"选择"_s, {u"新增"_s}},
        Wording{AppLanguage::english, u';', u"selection"_s, {u"gain"_s, u"new"_s}}}) {
    const QString shown = L10n::tr(note.text, wording.language);
    QString clause;
    // In the units of every other size the window gives (577 kB), never as a bare count of bytes.
    EXPECT_FALSE(shown.contains(u"576878"_s)) << shown.toStdString();
    for (const QString& part : shown.split(wording.separator)) {
      if (part.contains(L10n::byteCount(576878))) clause = part;
    }
    ASSERT_FALSE(clause.isEmpty()) << shown.toStdString();
    EXPECT_TRUE(clause.contains(wording.selection)) << shown.toStdString();
    for (const QString& word : wording.newness) {
      EXPECT_FALSE(clause.contains(word, Qt::CaseInsensitive)) << shown.toStdString();
    }
    EXPECT_TRUE(shown.contains(u"0"_s)) << shown.toStdString();
  }
}

// Codex forwards the named variables from the user's environment; Claude Code expands "${NAME}" references.
// Neither sentence may stand for the other, nor for a plan that stores a credential as plain text.
TEST(PlanNoteWording, TheEnvironmentNoteSaysWhatEachHostDoes) {
  EXPECT_EQ(
      UserFacingText::planNote("环境变量只写入名称，由 Codex 从用户环境转发，不读取或复制值。").text.key(),
      u"只写入环境变量名称，由 Codex 从你的环境转发；不读取或复制密钥值。"_s);
  EXPECT_EQ(UserFacingText::planNote("环境变量只写入 ${NAME} 引用，不读取或复制值。").text.key(),
            u"只写入环境变量引用，不读取或复制密钥值。"_s);
  // A Claude Code HTTP server's token variable is named: it is sent as the bearer token.
  EXPECT_EQ(UserFacingText::planNote("Bearer 令牌取自环境变量 DOCS_TOKEN：Authorization 请求头只写入 "
                                     "${DOCS_TOKEN} 引用，不读取或复制值。"),
            (UserFacingText::PlanNote{
                LocalizedText(u"Bearer 令牌取自环境变量 %@：请求头只写入对它的引用，不读取或复制值。"_s,
                              {u"DOCS_TOKEN"_s}),
                false}));
  const std::string plainText =
      "命令、地址或参数中有疑似凭据，将以明文写入 /h/.codex/config.toml；请改用环境变量。";
  EXPECT_EQ(UserFacingText::planNote(plainText),
            (UserFacingText::PlanNote{
                LocalizedText(u"命令、地址或参数中有疑似凭据，将以明文写入 %@；请改用环境变量。"_s,
                              {u"/h/.codex/config.toml"_s}),
                true}));
  // Read as a diagnostic without its file, it still asks for care and never says that nothing is copied.
  EXPECT_EQ(UserFacingText::diagnostic(plainText, UserFacingText::DiagnosticContext::plan),
            u"命令、地址或参数中有疑似凭据，将以明文写入配置文件；请改用环境变量。"_s);
}

TEST(PlanNoteWording, ANoteNoRuleKnowsStillAsksNotToApprove) {
  EXPECT_EQ(UserFacingText::planNote("计划将在周五自动批准。"),
            (UserFacingText::PlanNote{LocalizedText(kUnrecognised), true}));
  // Near misses of the counted note are not taken for it.
  EXPECT_EQ(UserFacingText::planNote("对象存储新增 许多 个对象，共 1 字节；项目锁绑定 manifest x。").text.key(),
            kUnrecognised);
}

TEST(PlanNoteWording, TheReviewSaysEachSentenceOnceNamingEverySkillAndSplitsByTone) {
  testing::ScopedLanguage english(AppLanguage::english);
  StoredDeploymentPlan stored;
  stored.plan.projectPath = "/work/alpha";
  stored.plan.warnings = {"a 仍处于 snapshotted；许可审查为 required。",
                          "b 仍处于 snapshotted；许可审查为 required。",
                          "x：缺少本机管理记录，保留已有内容，不自动删除。",
                          "c 仍处于 snapshotted；许可审查为 required。"};
  const PlanReview review = PlanReview::of(stored, LumarcRuntimePaths(Path("/nonexistent-data-root")), Date{});
  EXPECT_EQ(review.information, u"Check the licence of a, b, c before approving; the licence review is not finished."_s);
  EXPECT_EQ(review.warnings,
            u"x: cannot confirm that Lumarc wrote this content, so the existing files are kept. Check its source "
            "and content first."_s);
}

// The skills whose licence does not allow redistribution stand in an orange line of their own, each with its
// licence or the word that none was found, in the review's language; the skills under another licence than
// their source's stay in theirs.
TEST(PlanNoteWording, SkillsThatMayNotBePassedOnHaveTheirOwnOrangeLine) {
  const std::string hex(64, 'a');
  StoredDeploymentPlan stored;
  stored.plan.projectPath = "/work/alpha";
  stored.plan.warnings = {
      "source-" + hex + "/0123456789ab/docx 的许可不允许再分发：Proprietary. LICENSE.txt has complete terms。",
      "source-" + hex + "/0a0a0a0a0a0a/stats 自带许可，与来源的许可不同：BSD-3-Clause license。",
      "source-" + hex + "/ba9876543210/bare 的许可不允许再分发：未找到许可。",
      "source-" + hex + "/0c0c0c0c0c0c/earlier 的许可不允许再分发：。",
      "source-" + hex + "/0b0b0b0b0b0b/pointing 的许可不允许再分发：缺少文件 LICENSE.txt。",
  };
  struct Case {
    AppLanguage language;
    QString restricted;
    QString differing;
  };
  const Case cases[] = {
      {AppLanguage::english,
       u"The licences of these skills do not allow redistribution: docx (Proprietary. LICENSE.txt has complete "
       u"terms), bare (no licence found), earlier (no licence found), pointing (no licence found: SKILL.md points to LICENSE.txt, which is "
       u"not there). Installed by copying, their files are placed in the project, and "
       u"sharing the project passes them on."_s,
       u"These skills carry their own licence, not their source's; use each under its own: stats (BSD-3-Clause "
       u"license)."_s},
      {AppLanguage::chinese,
       u"这些技能的许可不允许再分发：docx (Proprietary. LICENSE.txt has complete terms), bare (未找到许可), earlier (未找到许可), pointing (未找到许可：SKILL.md 指向的 LICENSE.txt 不存在)。"
       u"以复制方式安装会把它们的文件放进项目，随项目分享即是再分发。"_s,
       u"这些技能自带的许可与来源的许可不同，请按各自的许可使用：stats (BSD-3-Clause license)。"_s},
  };
  for (const Case& c : cases) {
    const testing::ScopedLanguage language(c.language);
    const PlanReview review = PlanReview::of(stored, LumarcRuntimePaths(Path("/nonexistent-data-root")), Date{});
    EXPECT_EQ(review.warnings, c.restricted + u"\n"_s + c.differing);
    EXPECT_TRUE(review.information.isEmpty()) << review.information.toStdString();
  }
}

}  // namespace
}  // namespace lumarc
