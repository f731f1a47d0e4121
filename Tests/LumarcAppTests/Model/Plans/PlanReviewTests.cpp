// What the plan review shows of each kind of plan, worked out from stored plans and their staging folders
// without a widget: texts by kind, summary rows, displayed paths, hash lines, warnings, and what will really
// be written or run, with credentials masked and unverifiable copies refused.

#include <gtest/gtest.h>

#include <functional>

#include "LumarcApp/Model/Plans/PlanContent.hpp"
#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Model/Plans/VerifiedCopy.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcAppTests/TestSupport/PlanFixtures.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCoreTests/TestSupport/TemporaryDirectory.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using testing::PlanFixture;

const Date kCreated = std::chrono::sys_days(std::chrono::March / 1 / 2026);
const std::string kOld(64, 'b');
const std::string kFolderHash(64, 'a');

const std::string kRules =
    "# Mine\n\n<!-- lumarc:begin id=project-rules schema=1 -->\nBe kind\nexport API_KEY=sk-live-123\n"
    "<!-- lumarc:end id=project-rules -->\n";
const std::string kCodexConfig =
    "model = \"o3\"\n\n[mcp_servers.github]\ncommand = \"npx\"\nargs = [\"-y\", \"server-github\", "
    "\"--token=ghp_abc\"]\nenv = { GITHUB_TOKEN = \"ghp_secret_value\" }\n";
// Forms of TOML 1.1 Codex reads: an "\e" escape, a time without seconds, inline tables and an argument array
// over several lines.
const std::string kCodexTomlOneOne =
    "[tui]\nnotification_prefix = \"\\e[1m\"\n[schedule]\nat = 07:30\n[mcp_servers.db]\ncommand = \"npx\"\nargs = [\n"
    "  \"--password\",\n  \"Zq8rT2vLw\",\n  \"--api-key\",\n  \"k7Pm3xQ9n\",\n]\nenv = {\n  DB_TOKEN = \"t0kV4lue9\",\n}\n"
    "[mcp_servers.web]\nurl = \"https://mcp.example.com/v1\"\nhttp_headers = {\n  Authorization = \"Bearer hd8Kq2Lz\",\n"
    "  X-Region = \"eu-sec-77\",\n}\n";
const std::string kClaudeConfig =
    R"({"mcpServers":{"db":{"command":"node","args":["db.js","postgres://admin:hunter2@db.local/app"],)"
    R"("env":{"PGPASSWORD":"pw_value"}}}})";

QString utf8(const std::string& text) {
  return QString::fromStdString(text);
}

class PlanReviewKinds : public ::testing::Test {
 protected:
  PlanReview reviewOf(const PlanFixture& fixture) const {
    return PlanReview::of(fixture.stored, LumarcRuntimePaths(dataRoot()), kCreated);
  }
  fs::path dataRoot() const { return temp / "data"; }
  PlanFixture fixture(const std::string& planType) const {
    return PlanFixture(temp.path(), planType, kCreated);
  }

  testing::ScopedLanguage chinese{AppLanguage::chinese};
  testing::TemporaryDirectory temp;
};

struct KindCase {
  const char* name;
  std::string planType;
  std::function<void(PlanFixture&)> build;
  QString title, firstLabel, approval, confirmation;
  std::vector<PlanReviewRow> extraRows;
  QStringList contentHas;    // lines of what will be written or run
  QStringList contentLacks;  // text that must never be shown
};

TEST_F(PlanReviewKinds, EachKindShowsItsTextsRowsAndWhatItWillWriteOrRun) {
  const std::string pluginDigest(64, 'c');
  const std::vector<KindCase> cases = {
      {"project",
       "skill-deployment",
       [](PlanFixture& f) { f.staged("update", "AGENTS.md", kRules, kOld); },
       u"变更计划"_s,
       u"项目"_s,
       u"批准并写入项目"_s,
       u"确认写入这个项目？"_s,
       {},
       {u"Be kind"_s},
       {u"sk-live-123"_s, u"# Mine"_s}},
      {"project, a rules file of CRLF lines",
       "skill-deployment",
       [](PlanFixture& f) {
         f.staged("update", "AGENTS.md",
                  "# Mine\r\n<!-- lumarc:begin id=project-rules schema=1 -->\r\nBe kind\r\n"
                  "<!-- lumarc:end id=project-rules -->",
                  kOld);
       },
       u"变更计划"_s,
       u"项目"_s,
       u"批准并写入项目"_s,
       u"确认写入这个项目？"_s,
       {},
       {u"Be kind"_s},
       {u"# Mine"_s}},
      {"no planType",
       "",
       [](PlanFixture& f) { f.staged("add", "CLAUDE.md", kRules); },
       u"变更计划"_s,
       u"项目"_s,
       u"批准并写入项目"_s,
       u"确认写入这个项目？"_s,
       {},
       {u"Be kind"_s},
       {u"sk-live-123"_s}},
      {"user-level",
       "global-configuration",
       [](PlanFixture& f) { f.meta("globalHost", "codex").staged("update", "AGENTS.md", kRules, kOld); },
       u"全局配置计划"_s,
       u"全局事务目录"_s,
       u"批准并更新全局配置"_s,
       u"确认更新当前用户的全局配置？"_s,
       {{u"AI 工具 / 使用范围"_s, u"Codex / 当前用户的全部项目"_s, false}},
       {u"Be kind"_s},
       {u"sk-live-123"_s}},
      {"MCP add, TOML",
       "mcp-configuration",
       [](PlanFixture& f) {
         f.meta("serverName", "github")
             .meta("mcpAction", "upsert")
             .staged("update", "config.toml", kCodexConfig, kOld);
       },
       u"MCP 配置计划"_s,
       u"配置目录"_s,
       u"批准并写入配置"_s,
       u"更新 AI 工具配置？"_s,
       {},
       {u"传输 stdio"_s, u"命令 npx"_s, u"参数 -y"_s, u"参数 server-github"_s, u"参数 --token=<已隐藏>"_s,
        u"环境变量 GITHUB_TOKEN"_s},
       {u"ghp_abc"_s, u"ghp_secret_value"_s, u"o3"_s}},
      {"MCP removal, JSON",
       "mcp-configuration",
       [](PlanFixture& f) {
         const std::string before = f.current(".mcp.json", kClaudeConfig);
         f.meta("serverName", "db").meta("mcpAction", "remove").staged("update", ".mcp.json", "{}", before);
       },
       u"MCP 配置计划"_s,
       u"配置目录"_s,
       u"批准并写入配置"_s,
       u"更新 AI 工具配置？"_s,
       {},
       {u"传输 stdio"_s, u"命令 node"_s, u"参数 db.js"_s, u"参数 postgres://admin:<已隐藏>@db.local/app"_s,
        u"环境变量 PGPASSWORD"_s},
       {u"hunter2"_s, u"pw_value"_s}},
      {"MCP add, JSON, remote",
       "mcp-configuration",
       [](PlanFixture& f) {
         f.meta("serverName", "docs")
             .meta("mcpAction", "upsert")
             .staged(
                 "add", ".mcp.json",
                 R"({"mcpServers":{"docs":{"type":"http","url":"https://docs.example/mcp","headers":{"Authorization":"Bearer zz"}}}})");
       },
       u"MCP 配置计划"_s,
       u"配置目录"_s,
       u"批准并写入配置"_s,
       u"更新 AI 工具配置？"_s,
       {},
       {u"传输 http"_s, u"地址 https://docs.example/mcp"_s, u"请求头 Authorization"_s},
       {u"Bearer zz"_s}},
      {"MCP removal, TOML 1.1",
       "mcp-configuration",
       [](PlanFixture& f) {
         const std::string before = f.current("config.toml", kCodexTomlOneOne);
         f.meta("serverName", "db").meta("mcpAction", "remove").staged("update", "config.toml", "", before);
       },
       u"MCP 配置计划"_s,
       u"配置目录"_s,
       u"批准并写入配置"_s,
       u"更新 AI 工具配置？"_s,
       {},
       {u"命令 npx"_s, u"参数 --password"_s, u"参数 <已隐藏>"_s, u"环境变量 DB_TOKEN"_s},
       {u"Zq8rT2vLw"_s, u"k7Pm3xQ9n"_s, u"t0kV4lue9"_s}},
      {"MCP edit, TOML 1.1",
       "mcp-configuration",
       [](PlanFixture& f) {
         f.meta("serverName", "web")
             .meta("mcpAction", "upsert")
             .staged("update", "config.toml", kCodexTomlOneOne, kOld);
       },
       u"MCP 配置计划"_s,
       u"配置目录"_s,
       u"批准并写入配置"_s,
       u"更新 AI 工具配置？"_s,
       {},
       {u"地址 https://mcp.example.com/v1"_s, u"请求头 Authorization"_s, u"请求头 X-Region"_s},
       {u"hd8Kq2Lz"_s, u"eu-sec-77"_s}},
      {"MCP removal, TOML that does not parse",
       "mcp-configuration",
       [](PlanFixture& f) {
         const std::string broken =
             "[mcp_servers.github]\ncommand = \"npx\"\nargs = [\"a\"\n[mcp_servers.github.env]\nTOKEN = "
             "\"t0k\"\n"
             "[other]\nx = 1\n";
         const std::string before = f.current("config.toml", broken);
         f.meta("serverName", "github")
             .meta("mcpAction", "remove")
             .staged("update", "config.toml", "", before);
       },
       u"MCP 配置计划"_s,
       u"配置目录"_s,
       u"批准并写入配置"_s,
       u"更新 AI 工具配置？"_s,
       {},
       {u"[mcp_servers.github]"_s, u"command = \"npx\""_s, u"[mcp_servers.github.env]"_s,
        u"TOKEN = <已隐藏>"_s},
       {u"t0k"_s, u"x = 1"_s}},
      {"plugin with metadata",
       "plugin-lifecycle",
       [&](PlanFixture& f) {
         f.meta("pluginHost", "claude-code").meta("pluginScope", "project").meta("pluginID", "lint@market");
         f.meta("pluginExpectedManifestDigest", pluginDigest);
         f.staged("install", "plugins/lint-project.json",
                  testing::pluginCommandBytes(f.target().string(),
                                              {"plugin", "install", "lint@market", "--scope", "project"}));
       },
       u"插件变更计划"_s,
       u"工作目录"_s,
       u"批准并执行命令"_s,
       u"执行这条插件命令？"_s,
       {{u"AI 工具 / 使用范围"_s, u"Claude Code / 当前项目"_s, false},
        {u"插件标识"_s, u"lint@market"_s, true},
        {u"目标清单指纹"_s, utf8(pluginDigest), true, true}},
       {u"/usr/local/bin/claude"_s, u"参数 plugin"_s, u"参数 install"_s, u"参数 lint@market"_s,
        u"参数 --scope"_s, u"参数 project"_s},
       {}},
      {"plugin without metadata",
       "plugin-lifecycle",
       [](PlanFixture& f) {
         f.meta("pluginScope", "everywhere");
         f.staged("enable", "plugins/x-user.json",
                  testing::pluginCommandBytes("/", {"plugin", "enable", "x"}));
       },
       u"插件变更计划"_s,
       u"工作目录"_s,
       u"批准并执行命令"_s,
       u"执行这条插件命令？"_s,
       {{u"AI 工具 / 使用范围"_s, u"未识别工具 / 未识别，需核对"_s, false},
        {u"插件标识"_s, u"未知"_s, true},
        {u"目标清单指纹"_s, u"未指定（仅允许唯一记录）"_s, true}},
       {u"参数 enable"_s},
       {}},
  };

  for (const KindCase& row : cases) {
    SCOPED_TRACE(row.name);
    PlanFixture plan = fixture(row.planType);
    row.build(plan);
    const PlanReview review = reviewOf(plan);
    EXPECT_EQ(review.title, row.title);
    EXPECT_EQ(review.approvalTitle, row.approval);
    EXPECT_EQ(review.confirmationTitle, row.confirmation);
    ASSERT_EQ(review.rows.size(), 4 + row.extraRows.size());
    EXPECT_EQ(review.rows[0], (PlanReviewRow{row.firstLabel, utf8(plan.stored.plan.projectPath), true}));
    EXPECT_EQ(review.rows[1].value, utf8(plan.stored.plan.id.string()));
    EXPECT_EQ(review.rows[2].value, utf8(plan.stored.plan.digest));
    for (std::size_t extra = 0; extra < row.extraRows.size(); ++extra) {
      EXPECT_EQ(review.rows[4 + extra], row.extraRows[extra]);
    }
    EXPECT_EQ(review.showsUserLevelNotice, row.planType == "global-configuration");

    const PlanContent content = PlanContent::of(plan.stored);
    EXPECT_TRUE(content.isVerified()) << content.problems.join(u'\n').toStdString();
    QStringList shown;
    for (const PlanContentSection& section : content.sections) shown << section.heading << section.lines;
    for (const QString& line : row.contentHas)
      EXPECT_TRUE(shown.contains(line)) << line.toStdString() << "\n" << shown.join(u'\n').toStdString();
    for (const QString& secret : row.contentLacks) {
      EXPECT_FALSE(shown.join(u'\n').contains(secret)) << secret.toStdString();
    }
  }
}

TEST_F(PlanReviewKinds, PathsAndHashLinesFollowTheKind) {
  PlanFixture project = fixture("skill-deployment");
  project.change("add", ".agents/skills/writer", std::nullopt, kFolderHash)
      .change("remove", ".claude/skills/old", kOld, std::nullopt)
      .change("update", "lumarc.lock.json", kOld, kFolderHash, "project-state");
  const PlanReview review = reviewOf(project);
  ASSERT_EQ(review.changes.size(), 3u);
  EXPECT_EQ(review.changes[0].path, u".agents/skills/writer"_s);
  // Each fingerprint by its first 12 digits, which keeps the line from wrapping in the card; whole in the detail.
  EXPECT_EQ(review.changes[0].hashLine, u"旧 不存在 · 新 "_s + utf8(kFolderHash).left(12));
  EXPECT_EQ(review.changes[0].hashDetail, u"旧 不存在 · 新 "_s + utf8(kFolderHash));
  EXPECT_EQ(review.changes[0].tone, BadgeTone::positive);
  EXPECT_EQ(review.changes[0].actionText, u"新增"_s);
  // A removal leaves nothing, said as the nothing before an addition.
  EXPECT_EQ(review.changes[1].hashLine, u"旧 "_s + utf8(kOld).left(12) + u" · 新 不存在"_s);
  EXPECT_EQ(review.changes[1].hashDetail, u"旧 "_s + utf8(kOld) + u" · 新 不存在"_s);
  EXPECT_EQ(review.changes[1].tone, BadgeTone::warning);
  // The state folder is the core's, never worked out here.
  const ProjectLockStore store(project.target(), dataRoot());
  EXPECT_EQ(review.changes[2].path, utf8((store.directoryURL() / "lumarc.lock.json").string()));
  EXPECT_TRUE(review.changes[2].path.startsWith(utf8(fs::weakly_canonical(dataRoot()).string())));
  // Only the state file is the program's own bookkeeping, which the sheet keeps apart from the project's files.
  EXPECT_FALSE(review.changes[0].projectState || review.changes[1].projectState);
  EXPECT_TRUE(review.changes[2].projectState);

  PlanFixture userLevel = fixture("global-configuration");
  userLevel.change("update", "skills/writer", kOld, kFolderHash);
  EXPECT_EQ(reviewOf(userLevel).changes[0].path, utf8((userLevel.target() / "skills/writer").string()));

  PlanFixture plugin = fixture("plugin-lifecycle");
  plugin.change("install", "plugins/p.json", std::nullopt, std::nullopt);
  EXPECT_EQ(reviewOf(plugin).changes[0].hashLine, u"观察 不存在 · 命令 未记录"_s);
  {
    // In English the words put into a line read as part of it, not as a sentence of their own.
    const testing::ScopedLanguage english(AppLanguage::english);
    EXPECT_EQ(reviewOf(project).changes[0].hashLine, u"Old: none · new: "_s + utf8(kFolderHash).left(12));
    EXPECT_EQ(reviewOf(project).changes[1].hashDetail, u"Old: "_s + utf8(kOld) + u" · new: none"_s);
    EXPECT_EQ(reviewOf(plugin).changes[0].hashLine, u"Observed: none · command: not recorded"_s);
  }
  EXPECT_EQ(reviewOf(plugin).changes[0].path, u"plugins/p.json"_s);
  EXPECT_EQ(reviewOf(plugin).changeCount, u"工具命令 1 项"_s);
  EXPECT_EQ(review.changeCount, u"文件变更 3 项"_s);
  EXPECT_EQ(review.confirmationMessage,
            u"将修改 "_s + utf8(project.target().string()) +
                u" 中列出的 3 项内容。批准只对本次计划有效；文件内容改变后需要重新生成计划。"_s);
}

TEST_F(PlanReviewKinds, TheBadgeFollowsExpiryAndApplication) {
  PlanFixture plan = fixture("skill-deployment");
  plan.change("add", "a", std::nullopt, kFolderHash);
  const LumarcRuntimePaths paths(dataRoot());
  EXPECT_EQ(PlanReview::of(plan.stored, paths, plan.stored.expiresAt).badge,
            (PlanStateBadge{u"待人工批准"_s, BadgeTone::warning}));
  EXPECT_EQ(PlanReview::of(plan.stored, paths, plan.stored.expiresAt + 1s).badge,
            (PlanStateBadge{u"已过期"_s, BadgeTone::danger}));
  EXPECT_TRUE(PlanReview::of(plan.stored, paths, plan.stored.expiresAt).nextStep.isEmpty());
  EXPECT_FALSE(PlanReview::of(plan.stored, paths, plan.stored.expiresAt).expired);
  // Past its time: blocked, nothing said of approving it, and the next step is to make it again.
  const PlanReview expired = PlanReview::of(plan.stored, paths, plan.stored.expiresAt + 1s);
  EXPECT_TRUE(expired.expired);
  EXPECT_TRUE(expired.isBlocked());
  EXPECT_EQ(expired.nextStep,
            L10n::tr(LocalizedText(
                u"这份计划已于 %@ 过期，不能再批准，也不会写入或运行任何内容。如仍需要这些变更，请重新生成计划并审阅。"_s,
                {L10n::date(plan.stored.expiresAt)})));
  EXPECT_EQ(expired.subtitle, u"这份计划已过期，不能再批准。"_s);
  EXPECT_TRUE(expired.warnings.isEmpty() && expired.information.isEmpty() && expired.firstNotice.isEmpty());
  // What it would write cannot be verified: no approval can mend that, expired or not; the sheet says what to
  // do instead.
  for (const Date now : {plan.stored.expiresAt, plan.stored.expiresAt + 1s}) {
    const PlanReview blocked = PlanReview::of(plan.stored, paths, now, false);
    EXPECT_EQ(blocked.badge, (PlanStateBadge{u"无法批准"_s, BadgeTone::danger}));
    EXPECT_EQ(blocked.nextStep, u"这份计划无法批准，也不会写入或运行任何内容。请放弃这份计划，然后重新生成计划。"_s);
    EXPECT_TRUE(blocked.isBlocked());
    EXPECT_TRUE(blocked.changedLine.isEmpty());
  }
  // A plan that no longer fits the files: blocked the same way, naming what changed.
  const QString changedFile = utf8((plan.target() / "a").string());
  const QString remake =
      u"这份计划与现在的文件不符，无法批准，也不会写入或运行任何内容。请放弃这份计划；如仍需要这些变更，请重新生成计划。"_s;
  // Each line is true of how it no longer fits: a file it writes, a file it only read, or its changes there.
  struct Mismatch {
    PlanMismatchKind kind;
    QString changedLine;
    QString nextStep;
  };
  const std::vector<Mismatch> mismatches = {
      {PlanMismatchKind::changed, u"生成这份计划后，这个文件或目录已改变："_s + changedFile, remake},
      {PlanMismatchKind::readFileChanged,
       u"生成这份计划后，它读取过的这个文件已改变（计划不写入这个文件）："_s + changedFile, remake},
      {PlanMismatchKind::alreadyThere, changedFile + u" 已是这份计划要写入的内容，计划的其他改动也都已在文件中。"_s,
       u"这份计划的改动都已在文件中，无需批准，也不会写入或运行任何内容。请放弃这份计划。"_s},
  };
  for (const Mismatch& mismatch : mismatches) {
    const PlanReview changed = PlanReview::of(plan.stored, paths, plan.stored.expiresAt, true,
                                              PlanMismatch{plan.target() / "a", mismatch.kind, {}});
    EXPECT_EQ(changed.badge, (PlanStateBadge{u"无法批准"_s, BadgeTone::danger}));
    EXPECT_EQ(changed.changedLine, mismatch.changedLine);
    EXPECT_EQ(changed.nextStep, mismatch.nextStep);
    EXPECT_TRUE(changed.isBlocked());
  }
  plan.stored.approvalState = DeploymentApprovalState::applied;
  EXPECT_EQ(PlanReview::of(plan.stored, paths, plan.stored.expiresAt + 1s).badge->text, u"已完成"_s);
  // An applied plan's staged copies are gone by design: it is done, with nothing more to do.
  const PlanReview applied = PlanReview::of(plan.stored, paths, plan.stored.expiresAt, false);
  EXPECT_EQ(applied.badge->text, u"已完成"_s);
  EXPECT_TRUE(applied.nextStep.isEmpty());

  const PlanReview none = PlanReview::of(std::nullopt, paths, kCreated);
  EXPECT_FALSE(none.badge);
  EXPECT_EQ(none.title, u"变更计划"_s);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_TRUE(none.confirmationMessage.isEmpty());
}

// A plan that cannot be approved says what blocks it and nothing about approving: no notes to weigh before an
// approval, no promises about it, no time until which it may be approved. One that can be approved says, beside
// that time, how long after it is made a plan can be approved.
TEST_F(PlanReviewKinds, ABlockedPlanSpeaksOnlyOfWhatBlocksItAndAnOpenOneOfItsTenMinutes) {
  PlanFixture plan = fixture("skill-deployment");
  plan.change("add", "a", std::nullopt, kFolderHash)
      .warning("local/a 仍处于 snapshotted；许可审查为 required。")
      .warning("对象存储新增 1 个对象，共 12 字节；项目锁绑定 manifest " + std::string(64, 'e') + "。");
  const LumarcRuntimePaths paths(dataRoot());
  const auto validity = [](const PlanReview& review) -> std::optional<QString> {
    for (const PlanReviewRow& row : review.rows) {
      if (row.label == L10n::text(u"有效至"_s)) return row.value;
    }
    return std::nullopt;
  };
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    testing::ScopedLanguage chosen(language);
    const PlanReview open = PlanReview::of(plan.stored, paths, kCreated);
    EXPECT_FALSE(open.warnings.isEmpty() && open.information.isEmpty());
    EXPECT_EQ(validity(open), L10n::tr(LocalizedText(u"%@（计划生成后 %@ 分钟内可以批准）"_s,
                                                     {L10n::date(plan.stored.expiresAt), 10})));
    const QString tenMinutes = language == AppLanguage::chinese ? u"计划生成后 10 分钟内可以批准"_s
                                                                : u"a plan can be approved for 10 minutes after it is made"_s;
    EXPECT_TRUE(validity(open)->contains(tenMinutes)) << validity(open)->toStdString();

    const std::vector<PlanReview> blocked = {
        PlanReview::of(plan.stored, paths, kCreated, false),
        PlanReview::of(plan.stored, paths, kCreated, true,
                       PlanMismatch{plan.target() / "a", PlanMismatchKind::changed, {}}),
    };
    for (const PlanReview& review : blocked) {
      ASSERT_TRUE(review.isBlocked());
      EXPECT_EQ(review.subtitle, L10n::text(u"这份计划无法批准，只能放弃。"_s));
      EXPECT_EQ(review.warnings, QString());
      EXPECT_EQ(review.information, QString());
      EXPECT_EQ(review.firstNotice, QString());
      EXPECT_EQ(review.thirdNotice, QString());
      EXPECT_EQ(validity(review), std::nullopt);
      EXPECT_EQ(review.badge->text, L10n::text(u"无法批准"_s));
    }
  }
}

// Every file that changed is named: the first three by path, then how many more.
TEST_F(PlanReviewKinds, ABlockedPlanNamesEveryChangedFileThreeThenHowManyMore) {
  const Path root = temp.path();
  PlanMismatch two{root / "a", PlanMismatchKind::changed, {root / "b"}};
  PlanMismatch five{root / "a", PlanMismatchKind::changed, {root / "b", root / "c", root / "d", root / "e"}};
  PlanMismatch read{root / "a", PlanMismatchKind::readFileChanged, {root / "b"}};
  const auto path = [&](const char* name) { return utf8((root / name).string()); };
  EXPECT_EQ(planMismatchLine(two), u"生成这份计划后，这些文件或目录已改变："_s + path("a") + u"、"_s + path("b"));
  EXPECT_EQ(planMismatchLine(five), u"生成这份计划后，这些文件或目录已改变："_s + path("a") + u"、"_s + path("b") +
                                        u"、"_s + path("c") + u"，另有 2 个"_s);
  EXPECT_EQ(planMismatchLine(read), u"生成这份计划后，它读取过的这些文件已改变（计划不写入这些文件）："_s + path("a") +
                                        u"、"_s + path("b"));
  testing::ScopedLanguage english(AppLanguage::english);
  EXPECT_EQ(planMismatchLine(five),
            u"Changed since this plan was made: "_s + path("a") + u", "_s + path("b") + u", "_s + path("c") +
                u" and 2 more"_s);
}

TEST_F(PlanReviewKinds, WarningsAreRewrittenOnePerLine) {
  PlanFixture plan = fixture("skill-deployment");
  plan.change("add", "a", std::nullopt, kFolderHash)
      .warning("此操作影响当前用户在该 AI 工具中的全部项目。")
      .warning("something the window does not know");
  EXPECT_EQ(
      reviewOf(plan).warnings,
      u"此操作影响当前用户在该 AI 工具中的全部项目。\n计划包含无法识别的提示，请先核对目标、范围和风险，暂不批准。"_s);

  // A user-level plan says its scope once, in the line under its rows.
  PlanFixture userLevel = fixture("global-configuration");
  userLevel.change("add", "a", std::nullopt, kFolderHash)
      .warning("此操作影响当前用户在该 AI 工具中的全部项目。")
      .warning("something the window does not know");
  const PlanReview review = reviewOf(userLevel);
  EXPECT_TRUE(review.showsUserLevelNotice);
  EXPECT_EQ(review.warnings, u"计划包含无法识别的提示，请先核对目标、范围和风险，暂不批准。"_s);
}

TEST_F(PlanReviewKinds, AStagedCopyThatCannotBeVerifiedIsNamedAndNotShown) {
  struct Tamper {
    const char* name;
    std::function<void(const fs::path&)> apply;
  };
  const std::vector<Tamper> tampers = {
      {"edited",
       [](const fs::path& copy) {
         testing::writeFile(copy, "<!-- lumarc:begin id=x schema=1 -->\nrm -rf\n");
       }},
      {"missing", [](const fs::path& copy) { fs::remove(copy); }},
      {"a link",
       [](const fs::path& copy) {
         const fs::path aside = copy.string() + ".real";
         fs::rename(copy, aside);
         fs::create_symlink(aside, copy);
       }},
      {"a folder",
       [](const fs::path& copy) {
         fs::remove(copy);
         fs::create_directories(copy);
       }},
  };
  for (const Tamper& tamper : tampers) {
    SCOPED_TRACE(tamper.name);
    PlanFixture plan = fixture("skill-deployment");
    plan.staged("update", "AGENTS.md", kRules, kOld);
    const fs::path copy = plan.staging() / "AGENTS.md";
    tamper.apply(copy);
    const PlanContent content = PlanContent::of(plan.stored);
    EXPECT_FALSE(content.isVerified());
    ASSERT_EQ(content.problems.size(), 1);
    // Named by the project's file it was prepared for; the staging folder means nothing to the reviewer.
    EXPECT_TRUE(content.problems[0].startsWith(utf8((plan.target() / "AGENTS.md").string()) + u"：计划准备的内容"_s))
        << content.problems[0].toStdString();
    EXPECT_FALSE(content.problems[0].contains(utf8(plan.staging().string()))) << content.problems[0].toStdString();
    EXPECT_TRUE(content.sections.empty());
  }

  // A plugin's command is named by its plugin.
  PlanFixture plugin = fixture("plugin-lifecycle");
  plugin.meta("pluginID", "lint@market");
  plugin.staged("install", "plugins/lint-user.json", testing::pluginCommandBytes("/", {"plugin", "install"}));
  testing::writeFile(plugin.staging() / "plugins/lint-user.json", "{}");
  const PlanContent command = PlanContent::of(plugin.stored);
  ASSERT_EQ(command.problems.size(), 1);
  EXPECT_EQ(command.problems[0],
            u"插件 lint@market 的命令：计划准备的内容在生成计划后被改动，与计划记录的指纹不符"_s);

  // A copy past the reading limit is refused before it is hashed.
  PlanFixture large = fixture("mcp-configuration");
  large.staged("update", "config.toml", kCodexConfig, kOld);
  const fs::path copy = large.staging() / "config.toml";
  const auto tooLarge =
      VerifiedCopy::read(copy, Sha256::hex(kCodexConfig), FileManager(), kCodexConfig.size() - 1);
  ASSERT_TRUE(std::holds_alternative<VerifiedCopyProblem>(tooLarge));
  EXPECT_EQ(std::get<VerifiedCopyProblem>(tooLarge), VerifiedCopyProblem::tooLarge);
  const auto exact = VerifiedCopy::read(copy, Sha256::hex(kCodexConfig), FileManager(), kCodexConfig.size());
  ASSERT_TRUE(std::holds_alternative<std::string>(exact));
  EXPECT_EQ(std::get<std::string>(exact), kCodexConfig);
}

}  // namespace
}  // namespace lumarc
