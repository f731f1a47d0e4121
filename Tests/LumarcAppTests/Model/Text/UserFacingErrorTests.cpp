/*
 * Pins the sentence a user reads for each kind of failure. An error is first matched by its type,
 * its code or its system error number, and what matches nothing ends in one general sentence.
 * Fixed sentences come back as Chinese keys, while those that carry a path, a line or a size are
 * rendered in the language set at the moment of the call. For that reason the later tests build
 * the error once and ask for its sentence under each language. Many of them also check that the
 * result is recognised as an error sentence from its text alone.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <system_error>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/NetworkError.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcCore/Library/SkillDocumentSize.hpp"
#include "LumarcCore/Library/SkillObjectStore.hpp"
#include "LumarcCore/MCP/ClaudeJson.hpp"
#include "LumarcCore/Plugins/PluginInventory.hpp"
#include "LumarcCore/Projects/RulesFileEncoding.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/TargetPathError.hpp"
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Support/Process.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// The last resort for an unknown code, an unknown system error, or something thrown that is no
// exception type. The constants below hold sentences that several codes share, so the tables show
// which codes must read alike.
const QString kFallback = u"操作未完成，请重新读取当前状态后再试。"_s;
const QString kExpired = u"计划已过期，未写入或运行任何内容；请重新生成计划并审阅。"_s;
const QString kStale = u"生成计划后，计划或它的目标已改变，未写入或运行任何内容；请重新生成计划并审阅。"_s;
// For an outcome that is not known: it tells the user to look at the records first and not to
// repeat the action, unlike the expired and stale sentences, which say that nothing was written.
const QString kUnconfirmed = u"操作未能确认完成，请先检查操作记录和目标状态，不要重复执行。"_s;
const QString kProjectFolder = u"找不到项目目录，请重新选择一个本机文件夹。"_s;
const QString kStoredRecords = u"本机保存的记录无法读取，请检查应用数据目录或从备份恢复。"_s;
const QString kProjectConfiguration = u"项目配置无法读取，请检查项目清单和锁定文件，必要时从备份恢复。"_s;
const QString kSkillSource = u"技能来源已改变或无法读取，请检查来源后重新选择技能。"_s;
const QString kIntegrity = u"技能未通过完整性检查，请先修复来源，再重新生成快照。"_s;
const QString kAddress = u"请填写 HTTPS 或 SSH Git 仓库链接，或 GitHub 的 owner/repo 简写。"_s;
const QString kMCPOwner = u"已有同名 MCP 服务不属于本应用，请换一个名称，或先在原工具中处理。"_s;
const QString kMCPUnreadable = u"MCP 配置无法读取，请检查配置文件和目录权限后重新扫描。"_s;
const QString kMCPUnsupported = u"MCP 配置不受支持，请检查连接方式、名称和作用范围后重试。"_s;
const QString kPluginStart = u"无法启动插件所属工具，请确认已安装并可在本机运行。"_s;
const QString kPluginRecords = u"插件记录无法读取，请检查插件目录和访问权限后重新扫描。"_s;
const QString kPluginTarget = u"无法确定插件的目标项目、安装范围或版本，请重新选择项目和插件。"_s;
const QString kPluginUnsupported = u"所属工具不支持这项插件操作，请到原工具中处理。"_s;
const QString kPluginState = u"插件当前状态不适用这项操作，请重新扫描后选择。"_s;
const QString kPathSafety = u"目标路径未通过安全检查，请检查目录位置和符号链接，再重新生成计划。"_s;
const QString kRuleMarkers = u"规则标记不完整或有冲突，请检查规则文件后重新生成计划。"_s;
const QString kStoredVersion =
    u"技能的存档版本缺失或已损坏，请重新生成计划；仍然失败时，请重新导入这个技能。"_s;
const QString kPlanUnfit = u"计划内容不完整或状态不允许这项操作，请重新生成计划并审阅。"_s;
const QString kPluginOperation =
    u"插件操作记录已损坏或与计划不符，请检查操作记录和插件状态，再重新生成计划。"_s;
// The file sentences have counterparts for starting a program, further down, that also mention the
// command. Which one applies depends on where the error came from, not just on its number; a full
// disk has one sentence for both.
const QString kFileMissing = u"找不到所需文件，请检查文件位置后重新读取。"_s;
const QString kFilePermission = u"没有访问文件的权限，请检查目录权限后重试。"_s;
const QString kDiskFull = u"磁盘空间不足，请清理空间后重试。"_s;
const QString kProcessPermission = u"没有访问文件或运行命令的权限，请检查权限后重试。"_s;
const QString kProcessMissing = u"找不到所需文件或命令，请检查位置后重新读取。"_s;

// A code as the core writes it, paired with the Chinese sentence it must give.
struct CodeCase {
  const char* code;
  QString message;
};

// Every code of the message table, the codes the core adds beyond it, and codes that must not match.
TEST(UserFacingText, EachCodeGivesItsSentence) {
  // Codes are compared whole and with their case, except for the "MANAGED_BLOCK_" family, which is
  // matched by its prefix: "MANAGED_BLOCK_SOMETHING_NEW" and the bare prefix get the marker
  // sentence, but "MANAGED_BLOCK" without its last underscore does not. A trailing blank, lower
  // case or a letter in front also leads to the general sentence.
  const std::vector<CodeCase> cases = {
      {"GLOBAL_STATE_CORRUPT", u"全局管理记录无法核验，请检查操作历史和本机数据；已有文件保持不变。"_s},
      {"GLOBAL_BASELINE_MISSING", u"原始备份缺失或已改变，无法安全还原；请检查备份后重试。"_s},
      {"GLOBAL_OPERATION_STALE", u"已有后续全局变更，请先撤销后续操作，再撤销这次操作。"_s},
      {"TEMPLATE_STORE_CORRUPT", u"本机片段库无法读取，请检查数据文件后重试。"_s},
      {"SOURCE_IMPORT_CHANGED", u"来源内容或许可文件已改变，请重新预览仓库后再加入技能库。"_s},
      {"SOURCE_IMPORT_UNAVAILABLE", u"这个技能暂时无法导入，请检查来源文件并重新预览仓库。"_s},
      {"SKILL_FILE_LIMIT_EXCEEDED", u"技能目录条目过多，无法展示附属文件；请检查来源目录。"_s},
      {"LIBRARY_DOCUMENT_INVALID",
       u"请保留完整的 YAML 头部，填写 name、description 和非空正文；文件不能超过 2 MiB。"_s},
      {"LIBRARY_SLUG_INVALID", u"技能标识须为小写字母、数字和连字符，长度不超过 80 个字符。"_s},
      {"LIBRARY_DUPLICATE", u"本地技能已有这个标识，请换一个标识后保存。"_s},
      {"LIBRARY_STALE", u"技能内容已改变。请先复制保留未保存的改动，再关闭并重新打开编辑器。"_s},
      {"LIBRARY_CORRUPT", u"本机技能库索引无法读取，请检查应用数据目录；已有版本仍保留在 packages 中。"_s},
      {"PLAN_EXPIRED", kExpired},
      {"PLAN_STALE", kStale},
      {"PLAN_DIGEST_MISMATCH", kStale},
      {"PLUGIN_STATE_STALE", kStale},
      {"PROJECT_LOCK_STALE", kStale},
      {"APPROVAL_REQUIRED", u"请先在本机审阅并批准这份计划。"_s},
      {"PLAN_ALREADY_APPLIED", u"这份计划已经执行，无需再次执行。"_s},
      {"PLAN_NO_CHANGES", u"没有需要写入的变更，请先调整项目草稿。"_s},
      {"RECOVERY_REQUIRED", kUnconfirmed},
      {"ROLLBACK_CONFLICT", kUnconfirmed},
      {"PLUGIN_EXECUTION_UNCERTAIN", kUnconfirmed},
      {"PROJECT_PATH_MISSING", kProjectFolder},
      {"PROJECT_PATH_NOT_DIRECTORY", kProjectFolder},
      {"PROJECT_NOT_FOUND", kProjectFolder},
      {"PROJECT_ALREADY_REGISTERED", u"这个项目已添加，请在项目列表中选择。"_s},
      {"PROJECT_NAME_INVALID", u"项目名称格式不对，请修改名称后重试。"_s},
      {"PROJECT_REGISTRY_CORRUPT", kStoredRecords},
      {"PROJECT_DRAFT_CORRUPT", kStoredRecords},
      {"PLAN_RECORD_CORRUPT", kStoredRecords},
      {"PROJECT_MANIFEST_CORRUPT", kProjectConfiguration},
      {"PROJECT_LOCK_CORRUPT", kProjectConfiguration},
      {"PROJECT_MANIFEST_INVALID", kProjectConfiguration},
      {"AGENT_UNSUPPORTED", u"暂不支持这个 AI 工具，请重新选择 Codex 或 Claude Code。"_s},
      {"REPOSITORY_NOT_FOUND", u"找不到技能库目录，请检查技能库位置后重新打开应用。"_s},
      {"SKILL_SOURCE_CHANGED", kSkillSource},
      {"SKILL_SOURCE_MISSING", kSkillSource},
      {"SKILL_NOT_FOUND", kSkillSource},
      {"SKILL_BLOCKED", kIntegrity},
      {"SKILL_ASSET_UNSAFE", kIntegrity},
      {"SKILL_TARGET_CONFLICT", u"项目已有同名技能且内容不同，本应用不会覆盖。请先核对差异或取消该技能。"_s},
      {"RULE_TARGET_CONFLICT", u"已有同标记规则不属于本应用，请核对规则来源和内容后再配置。"_s},
      {"SKILL_MANAGED_DRIFT", u"鸾匣写入的技能已被修改，请先核对并保留改动，再重新生成计划。"_s},
      {"RULE_MANAGED_DRIFT", u"鸾匣写入的规则已被修改，请先核对并保留改动，再重新生成计划。"_s},
      {"INSTRUCTION_NOT_FOUND", u"找不到AGENTS 片段，请在草稿中重新选择。"_s},
      {"SELECTION_LIMIT_EXCEEDED", u"一次最多选择 200 个技能，请减少选择后重试。"_s},
      {"SOURCE_INVALID_URL", kAddress},
      {"SOURCE_HOST_NOT_ALLOWED", kAddress},
      {"SOURCE_INVALID_REF", u"分支或标签格式不对，请检查后重试，也可以留空使用默认分支。"_s},
      {"SOURCE_CREDENTIALS_REJECTED", u"请移除链接中的用户名和密钥。私有仓库请先通过系统 Git 登录。"_s},
      {"SOURCE_GIT_FAILED", u"仓库读取失败，请检查网络、访问权限和分支名称，再重新预览。"_s},
      {"SOURCE_LIMIT_EXCEEDED", u"仓库超过预览大小限制，请换一个较小的仓库。"_s},
      {"SOURCE_PREVIEW_CORRUPT", u"保存的来源预览无法读取，请重新预览仓库。"_s},
      {"MCP_CONFIG_CONFLICT", kMCPOwner},
      {"MCP_CONFIG_NOT_OWNED", kMCPOwner},
      {"MCP_CONFIG_CORRUPT", kMCPUnreadable},
      {"MCP_CONFIG_ROOT_MISSING", kMCPUnreadable},
      {"MCP_CONFIG_DRAFT_INVALID", kMCPUnsupported},
      {"MCP_CONFIG_TARGET_UNSUPPORTED", kMCPUnsupported},
      {"PLUGIN_RISK_APPROVAL_REQUIRED", u"请先核对插件的运行风险并勾选确认，再生成计划。"_s},
      {"PLUGIN_HOST_CLI_MISSING", kPluginStart},
      {"PLUGIN_COMMAND_LAUNCH_FAILED", kPluginStart},
      {"PLUGIN_COMMAND_FAILED", u"插件操作失败，请检查操作记录和插件状态后，再决定是否重试。"_s},
      {"PLUGIN_NOT_FOUND", kPluginRecords},
      {"PLUGIN_VERSION_NOT_FOUND", kPluginRecords},
      {"PLUGIN_MANIFEST_UNREADABLE", kPluginRecords},
      {"PLUGIN_INVENTORY_UNSAFE", kPluginRecords},
      {"PLUGIN_SCOPE_AMBIGUOUS", kPluginTarget},
      {"PLUGIN_VERSION_AMBIGUOUS", kPluginTarget},
      {"PLUGIN_SCOPE_UNSUPPORTED", kPluginTarget},
      {"PLUGIN_PROJECT_REQUIRED", kPluginTarget},
      {"PLUGIN_ACTION_UNSUPPORTED", kPluginUnsupported},
      {"PLUGIN_ROLLBACK_UNSUPPORTED", kPluginUnsupported},
      {"PLUGIN_NOT_INSTALLED", kPluginState},
      {"PLUGIN_ALREADY_INSTALLED", kPluginState},
      {"PLUGIN_ALREADY_ENABLED", kPluginState},
      {"PLUGIN_ALREADY_DISABLED", kPluginState},
      {"PATH_OUTSIDE_ROOT", kPathSafety},
      {"PATH_SYMLINK", kPathSafety},
      {"STAGING_INVALID", kPathSafety},
      {"RULE_MARKER_INVALID", kRuleMarkers},
      {"MANAGED_BLOCK_NESTED", kRuleMarkers},
      {"MANAGED_BLOCK_MISSING_END", kRuleMarkers},
      {"MANAGED_BLOCK_MISMATCH", kRuleMarkers},
      {"MANAGED_BLOCK_UNBALANCED", kRuleMarkers},
      {"MANAGED_BLOCK_DUPLICATE", kRuleMarkers},
      {"MANAGED_BLOCK_SOMETHING_NEW", kRuleMarkers},
      {"MANAGED_BLOCK_", kRuleMarkers},
      // Codes the core defines beyond the table.
      {"OBJECT_DIGEST_INVALID", kStoredVersion},
      {"OFFLINE_OBJECT_MISSING", kStoredVersion},
      {"OFFLINE_OBJECT_CORRUPT", kStoredVersion},
      {"OBJECT_STORE_UNSAFE",
       u"技能存档目录未通过安全检查，请检查应用数据目录中的 objects 文件夹和符号链接。"_s},
      {"PLAN_NOT_FOUND", u"找不到这份计划，请重新生成计划并审阅。"_s},
      {"PLAN_INVALID", kPlanUnfit},
      {"PLAN_INVALID_STATE", kPlanUnfit},
      {"OPERATION_NOT_FOUND", u"找不到这次操作的记录，请刷新操作历史后重新选择。"_s},
      {"PLUGIN_OPERATION_CORRUPT", kPluginOperation},
      {"PLUGIN_STAGED_COMMAND_INVALID", kPluginOperation},
      {"PLUGIN_ID_INVALID", kPluginRecords},
      {"PLUGIN_MANIFEST_DIGEST_INVALID", kPluginRecords},
      {"PRESET_INVALID", u"预设内容无效或本机预设文件无法读取，请检查预设后重试。"_s},
      {"TEMPLATE_INVALID", u"片段内容不符合要求，请检查名称和正文后重试。"_s},
      // Exact comparison only.
      {"plan_expired", kFallback},
      {"managed_block_nested", kFallback},
      {"PLAN_EXPIRED ", kFallback},
      {"XMANAGED_BLOCK_NESTED", kFallback},
      {"MANAGED_BLOCK", kFallback},
      {"SOMETHING_ELSE", kFallback},
      {"", kFallback},
  };
  for (const CodeCase& test : cases) {
    // Every case carries the same message of its own, so a result that depended on that message
    // instead of the code would fail here.
    EXPECT_EQ(UserFacingText::error(LumarcCodedError(test.code, "核心自己的说明")), test.message)
        << test.code;
  }
}

// Holding the error as an exception_ptr lets one table mix unrelated types, among them a thrown
// int and no error at all, and keeps each one's full type.
struct ErrorCase {
  const char* what;
  std::exception_ptr error;
  QString message;
};

TEST(UserFacingText, ErrorsWithoutACodeAreKnownByTheirSystemError) {
  const testing::ScopedLanguage chinese(AppLanguage::chinese);  // the sentences that name a path are rendered
  const std::filesystem::path file = "/tmp/x";
  // The operation and the number decide together: ENOENT from "read" gives the file sentence, from
  // "spawn" the one that also speaks of a command. A refusal with a path names the path and a
  // remedy by number, owner and rights for EACCES, the chattr flags for EPERM, a remount for
  // EROFS; with an empty path the fixed sentence is used. A filesystem_error is also a
  // system_error, so it has to be recognised first to get the file wording.
  const std::vector<ErrorCase> cases = {
      {"file missing", std::make_exception_ptr(PlatformError("read", file, ENOENT)), kFileMissing},
      // A refusal names the path and what lifts it, as the start-up's question does.
      {"file: permission denied", std::make_exception_ptr(PlatformError("open", file, EACCES)),
       u"文件系统拒绝读取 /tmp/x：没有权限，请检查它和它所在文件夹的所有者与权限并改好，然后重试。"_s},
      {"file: operation not permitted", std::make_exception_ptr(PlatformError("remove", file, EPERM)),
       u"文件系统拒绝删去 /tmp/x：这个文件或文件夹被设为不可更改或只能追加（chattr +i / +a），请先解除（chattr -i 或 chattr -a），然后重试。"_s},
      {"file: permission denied, no path", std::make_exception_ptr(PlatformError("open", "", EACCES)),
       kFilePermission},
      {"file: disk full", std::make_exception_ptr(PlatformError("write", file, ENOSPC)), kDiskFull},
      {"file: another errno", std::make_exception_ptr(PlatformError("write", file, EIO)), kFallback},
      {"file: read-only volume", std::make_exception_ptr(PlatformError("write", file, EROFS)),
       u"文件系统拒绝写入 /tmp/x：它所在的文件系统是只读的，请以可写方式重新挂载，然后重试。"_s},
      {"program missing", std::make_exception_ptr(PlatformError("spawn", file, ENOENT)), kProcessMissing},
      {"program not executable", std::make_exception_ptr(PlatformError("spawn", file, EACCES)),
       kProcessPermission},
      {"program not permitted", std::make_exception_ptr(PlatformError("spawn", file, EPERM)),
       kProcessPermission},
      {"program: disk full", std::make_exception_ptr(PlatformError("spawn", file, ENOSPC)), kDiskFull},
      {"program: another errno", std::make_exception_ptr(PlatformError("spawn", file, E2BIG)), kFallback},
      {"filesystem error",
       std::make_exception_ptr(std::filesystem::filesystem_error(
           "copy", std::make_error_code(std::errc::no_such_file_or_directory))),
       kFileMissing},
      {"system error, generic", std::make_exception_ptr(std::system_error(ENOENT, std::generic_category())),
       kProcessMissing},
      {"system error, system", std::make_exception_ptr(std::system_error(EPERM, std::system_category())),
       kProcessPermission},
      {"system error, disk full", std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category())),
       kDiskFull},
      {"system error of another category",
       std::make_exception_ptr(std::system_error(std::make_error_code(std::future_errc::broken_promise))),
       kFallback},
      {"network", std::make_exception_ptr(NetworkError("connection refused")),
       u"网络连接失败，请检查网络后重试。"_s},
      {"decoding", std::make_exception_ptr(JsonDecodeError("steps", "not an array")), kFallback},
      {"plain runtime error", std::make_exception_ptr(std::runtime_error("boom")), kFallback},
      {"not a std::exception", std::make_exception_ptr(42), kFallback},
      {"nothing thrown", std::exception_ptr(), kFallback},
  };
  for (const ErrorCase& test : cases) {
    // Two cases need care in the function under test: an error of the future category must not
    // have its number read as an errno, and a null exception_ptr must not be rethrown, which the
    // standard library does not allow.
    EXPECT_EQ(UserFacingText::error(test.error), test.message) << test.what;
  }
}

TEST(UserFacingText, CoreErrorTypesAreKnownByTheirCodes) {
  // Types with no sentence of their own fall back on their code, so a plugin inventory error reads
  // like the plugin codes above. A marker error gets the general marker sentence until it has been
  // given a line and a file; then both are named. The two expected texts with values pass through
  // L10n::tr, as this test sets no language and they must match whichever one is active.
  const std::vector<ErrorCase> cases = {
      {"MCP unsafe path", std::make_exception_ptr(MCPConfigurationError::unsafePath("/x")), kPathSafety},
      {"MCP not owned", std::make_exception_ptr(MCPConfigurationError::notOwned("docs")), kMCPOwner},
      {"MCP draft", std::make_exception_ptr(MCPConfigurationError::invalidDraft("x")), kMCPUnsupported},
      {"plugin inventory root", std::make_exception_ptr(PluginInventoryError::unsafeRoot("/x")),
       kPluginRecords},
      {"plugin manifest", std::make_exception_ptr(PluginInventoryError::manifestUnreadable("/x")),
       kPluginRecords},
      {"stored object missing", std::make_exception_ptr(SkillObjectStoreError::objectMissing("ab")),
       kStoredVersion},
      {"managed block", std::make_exception_ptr(ManagedBlockError::missingEnd("project-rules")),
       kRuleMarkers},
      // Damaged markers found at a line: the file and the line are named, with what is wrong there.
      {"managed block at a line of a file",
       std::make_exception_ptr(
           ManagedBlockError::endWithoutBegin("project-rules").atLine(5).inFile("/w/app/AGENTS.md")),
       L10n::tr(LocalizedText(u"规则文件 %@ 第 %@ 行：%@请检查这一行后重新生成计划。"_s,
                              {u"/w/app/AGENTS.md"_s, u"5"_s,
                               LocalizedText(u"这是受管块 %@ 的结束标记，但它前面没有对应的起始标记。"_s,
                                             {u"project-rules"_s})}))},
      // A place the transaction refuses is named, not only said to have failed a check.
      {"transaction unsafe path",
       std::make_exception_ptr(FileTransactionError::unsafeDestination("/w/app/AGENTS.md")),
       L10n::tr(LocalizedText(u"目标路径未通过安全检查：%@。请检查这个位置和符号链接，再重新生成计划。"_s,
                              {u"/w/app/AGENTS.md"_s}))},
  };
  for (const ErrorCase& test : cases) {
    EXPECT_EQ(UserFacingText::error(test.error), test.message) << test.what;
  }
}

// A Claude Code file the JSON reader refuses is named with what stopped it (the place of a syntax error; the
// number or depth of valid JSON that cannot be written back, never called "not valid JSON"), in the window's
// language (not with the JSON library's English text), and is told as a failure like every other error
// sentence.
TEST(UserFacingText, AHostFileTheJsonReaderRefusesIsNamedWithTheReason) {
  // Used both for the errors and in the expected sentences, which spell the same path out.
  const std::string file = "/home/u/.claude.json";
  // Runs the real parser and returns what it throws, so the number and depth cases test the
  // reader's own refusals and not errors made by hand.
  const auto refusal = [&](const std::string& text) {
    try {
      claudejson::parseExact(text, file);
    } catch (...) {
      return std::current_exception();
    }
    // Reached when the parser accepts the text. The null pointer then gives the general sentence,
    // so the comparison below fails with a readable difference.
    return std::exception_ptr();
  };
  struct Case {
    const char* why;
    std::exception_ptr error;
    QString chinese;
    QString english;
  };
  for (const Case& example : {
           Case{"no JSON", std::make_exception_ptr(ClaudeJsonSyntaxError(file, 3, 7)),
                u"/home/u/.claude.json 无法读取：第 3 行第 7 列附近不是有效的 JSON。"_s,
                u"/home/u/.claude.json cannot be read: the text near line 3, column 7 is not valid JSON."_s},
           Case{"a number beyond a double's range", refusal(R"({"n": 1e400})"),
                u"/home/u/.claude.json 无法安全改写：数字 1e400 无法按原值写回。"_s,
                u"/home/u/.claude.json cannot be rewritten safely: the number 1e400 cannot be written back "
                u"with the same value."_s},
           Case{"nesting too deep", refusal(std::string(600, '[') + std::string(600, ']')),
                u"/home/u/.claude.json 无法安全改写：嵌套超过 512 层。"_s,
                u"/home/u/.claude.json cannot be rewritten safely: it nests deeper than 512 levels."_s},
       }) {
    SCOPED_TRACE(example.why);
    {
      const testing::ScopedLanguage chinese(AppLanguage::chinese);
      EXPECT_EQ(UserFacingText::error(example.error), example.chinese);
      // The check is given the finished sentence, not the error, so it has to work from the words
      // in each language.
      EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(example.error)));
    }
    const testing::ScopedLanguage english(AppLanguage::english);
    EXPECT_EQ(UserFacingText::error(example.error), example.english);
    EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(example.error)));
  }
  // A message of success that starts with the same path must not count as an error, so the path
  // alone cannot be what the check goes by.
  EXPECT_FALSE(UserFacingText::isErrorSentence(u"/home/u/.claude.json 已写入。"_s));
}

// A rules text that would not read back is named with its file and the code block the user left open, in the
// window's language, rather than with the sentence for damaged markers.
TEST(UserFacingText, ARulesTextThatWouldNotReadBackNamesTheFileAndTheCodeBlock) {
  // The arguments are the file, the line where the block was opened and the text that opened it;
  // the English sentence below must show all three.
  const auto unclosed = ManagedBlockReadBackError::unclosedFence("/h/.codex/AGENTS.md", 4, "~~~");
  const auto unreadable = ManagedBlockReadBackError::unreadable("/p/CLAUDE.md");
  {
    const testing::ScopedLanguage chinese(AppLanguage::chinese);
    // In Chinese the error's own message is shown unchanged. Taking the expected text from what()
    // lets the core reword it freely, but the English version must then be kept in step by hand.
    EXPECT_EQ(UserFacingText::error(unclosed), QString::fromUtf8(unclosed.what()));
    EXPECT_EQ(UserFacingText::error(unreadable), QString::fromUtf8(unreadable.what()));
    EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(unclosed)));
  }
  const testing::ScopedLanguage english(AppLanguage::english);
  EXPECT_EQ(
      UserFacingText::error(unclosed),
      u"In /h/.codex/AGENTS.md, the code block opened on line 4 with ~~~ is never closed, so rules written "
      u"after it would be read as code; close the code block and make the plan again."_s);
  EXPECT_EQ(
      UserFacingText::error(unreadable),
      u"/p/CLAUDE.md would not read back with its rule blocks as written, so no plan was made; check the "
      u"code blocks and indentation around the rule block and try again."_s);
  EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(unreadable)));

  // An HTML block left open is named with its start and the text that ends it.
  const auto html = ManagedBlockReadBackError::unclosedHtml("/p/AGENTS.md", 2, "<pre", "</pre>");
  // Here the closing text, "</pre>", is named too, because the user has to add exactly that to end
  // the block.
  EXPECT_EQ(UserFacingText::error(html),
            u"In /p/AGENTS.md, the HTML block opened on line 2 with <pre is never ended, so rules written after it "
            u"would be read as part of it; add </pre> at the end of the HTML block and make the plan again."_s);
  EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(html)));

  // One that only a blank line ends says so.
  const auto tag = ManagedBlockReadBackError::htmlUntilBlankLine("/p/AGENTS.md", 3, "<div");
  // A block of this kind ends at a blank line and not at a closing tag, so the advice is to leave
  // a blank line and no closing text is given.
  EXPECT_EQ(UserFacingText::error(tag),
            u"In /p/AGENTS.md, the HTML block opened on line 3 with <div runs until a blank line, so the rules right "
            u"below it are read as part of it; leave a blank line between it and the rules and make the plan again."_s);
  EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(tag)));
}

// A rules file saved as UTF-16 is named, with what the hosts make of it, never the sentence for an unknown
// failure.
TEST(UserFacingText, ARulesFileThatIsNotUtf8IsNamedWithWhatTheHostsReadOfIt) {
  // Built before any language is set; the same object is then asked for its sentence in both.
  const RulesFileEncodingError refused("/p/AGENTS.md");
  {
    const testing::ScopedLanguage chinese(AppLanguage::chinese);
    EXPECT_EQ(UserFacingText::error(refused), QString::fromUtf8(refused.what()));
    // The line before compares with the error's own text and would accept any wording, so the
    // opening words are also fixed here.
    EXPECT_TRUE(UserFacingText::error(refused).startsWith(u"/p/AGENTS.md 不是 UTF-8 文本"_s));
  }
  const testing::ScopedLanguage english(AppLanguage::english);
  // The English text is spelled out in full, because it has no counterpart in the error to compare
  // with.
  EXPECT_EQ(UserFacingText::error(refused),
            u"/p/AGENTS.md is not UTF-8 text (it may be saved as UTF-16): neither Codex nor Claude Code reads it as "
            u"it is; both read its bytes as UTF-8 and get garbled text, and Lumarc will not edit it. Save it as "
            u"UTF-8, then make the plan again."_s);
  EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(refused)));
}

// A place the program will not write to is named with what stands there and the way on, in the window's
// language, rather than with the sentence of its code.
TEST(UserFacingText, APlaceTheProgramWillNotWriteToIsNamed) {
  // One error for each kind of obstacle: a link in the way, a file where a folder belongs, a place
  // that cannot be replaced, a skill folder that has become a link, and a folder where a file
  // belongs. The link errors take the place first and the link's target second.
  const auto linked = TargetPathError::linked("/h/.agents", "/h/dotfiles/agents");
  const auto file = TargetPathError::fileInsteadOfFolder("/p/.agents/skills/mine");
  const auto busy = TargetPathError::busy("/h/.claude.json");
  const auto userLink = TargetPathError::skillFolderLinked("/p/.claude/skills/alpha", "/h/dotfiles/alpha");
  const auto rulesFolder = TargetPathError::folderInsteadOfFile("/p/AGENTS.md");
  {
    const testing::ScopedLanguage chinese(AppLanguage::chinese);
    // One Chinese sentence is written out in full; the loop below compares all five with their own
    // messages, which alone would not notice a change of wording.
    EXPECT_EQ(UserFacingText::error(rulesFolder),
              u"/p/AGENTS.md 处应是一个规则文件，现在那里却是一个文件夹；请先移走或改名这个文件夹，然后重新生成计划。"_s);
    // The list holds pointers, so the errors are not copied; they live to the end of the test and
    // outlast the loop.
    for (const TargetPathError* error : {&linked, &file, &busy, &userLink, &rulesFolder}) {
      EXPECT_EQ(UserFacingText::error(*error), QString::fromUtf8(error->what()));
      EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(*error)));
    }
  }
  const testing::ScopedLanguage english(AppLanguage::english);
  // The sentence names both the link and its target, as the advice is to move what the link points
  // to into the link's place.
  EXPECT_EQ(UserFacingText::error(linked),
            u"/h/.agents is a symbolic link to /h/dotfiles/agents; Lumarc never writes through symbolic links, so no "
            u"plan was made. Replace the link with the folder or file it points to (for example, move what it points "
            u"to into this place), then make the plan again."_s);
  EXPECT_EQ(UserFacingText::error(file),
            u"/p/.agents/skills/mine should be a skill folder, but a file stands there now; move or rename that file, "
            u"then make the plan again."_s);
  // The same pattern as the skill folder above with the roles swapped, so the two sentences must
  // not mix up "file" and "folder".
  EXPECT_EQ(UserFacingText::error(rulesFolder),
            u"/p/AGENTS.md should be a rules file, but a folder stands there now; move or rename that folder, then "
            u"make the plan again."_s);
  // For this one and the next the start is checked and the rest is left open, so the advice that
  // follows may be reworded without touching the test.
  EXPECT_TRUE(UserFacingText::error(busy).startsWith(u"The system does not let /h/.claude.json be replaced"_s));
  EXPECT_TRUE(UserFacingText::error(userLink).startsWith(
      u"/p/.claude/skills/alpha was a skill folder Lumarc wrote and is now a symbolic link to /h/dotfiles/alpha"_s));
}

// A refusal of the file system names the path and what lifts it; a rule block that is no longer the
// program's names the file and the ways on. Both in the window's language.
TEST(UserFacingText, ARefusalNamesThePathAndTheWayOn) {
  // EPERM on "remove" leads to the sentence about immutable or append-only files, and the
  // operation supplies the verb: "remove" is shown as "delete".
  const auto refused = std::make_exception_ptr(PlatformError("remove", "/p/.claude/skills/alpha/SKILL.md", EPERM));
  const auto block = std::make_exception_ptr(DeploymentError::unmanagedRuleConflict("AGENTS.md"));
  {
    const testing::ScopedLanguage chinese(AppLanguage::chinese);
    EXPECT_TRUE(UserFacingText::error(refused).contains(u"/p/.claude/skills/alpha/SKILL.md"_s));
    // The remedy has to appear in the sentence, not just the path, since a user cannot lift this
    // refusal by changing owner or rights.
    EXPECT_TRUE(UserFacingText::error(refused).contains(u"chattr -i"_s));
    EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(refused)));
    // The rule block error carries a file name alone, and the sentence must begin with it so that
    // the user knows which file to open.
    EXPECT_TRUE(UserFacingText::error(block).startsWith(u"AGENTS.md 中的鸾匣规则块"_s));
    EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(block)));
  }
  const testing::ScopedLanguage english(AppLanguage::english);
  // Compared in full, unlike the Chinese checks above, so the verb, the path and the remedy are
  // all fixed for English.
  EXPECT_EQ(UserFacingText::error(refused),
            u"The file system refused to delete /p/.claude/skills/alpha/SKILL.md: the file or folder is marked "
            u"immutable or append-only (chattr +i / +a); lift that (chattr -i or chattr -a), then try again."_s);
  EXPECT_TRUE(UserFacingText::error(block).startsWith(u"The Lumarc rule block in AGENTS.md"_s));
}

// A SKILL.md too large to read is said in one sentence on the sources page (the candidate's recorded issue), in
// the library and in a plan (the thrown error), in either language; any other issue keeps its fixed sentence.
TEST(UserFacingText, ASkillDocumentTooLargeIsOneSentenceOnEveryPage) {
  // 3,000,040 bytes divided by 1,048,576 is about 2.86, shown as "2.9 MiB" with one decimal; it is
  // over the limit of 2 MiB, which is 2,097,152 bytes.
  const SkillDocumentTooLarge error("big", 3'000'040);
  {
    const testing::ScopedLanguage chinese(AppLanguage::chinese);
    const QString sentence = u"技能 big 的 SKILL.md 有 2.9 MiB，超过 2 MiB 的上限，无法读取；请把它缩小后重新加入。"_s;
    EXPECT_EQ(UserFacingText::error(error), sentence);
    // This function is given the recorded text and not the error object, so it must recognise the
    // sentence by its wording. Changing the core's message without the code that reads it would
    // bring back the general sentence for a candidate.
    EXPECT_EQ(UserFacingText::sourceCandidateIssue(error.what()), sentence);
    EXPECT_TRUE(UserFacingText::isErrorSentence(sentence));
    // An issue with any other text is not passed on to the user; the fixed sentence about reading
    // and integrity stands in for it.
    EXPECT_EQ(UserFacingText::sourceCandidateIssue("软链越出 Skill 根目录"),
              u"这个技能无法读取或未通过完整性检查，请修复来源后重新预览。"_s);
  }
  const testing::ScopedLanguage english(AppLanguage::english);
  const QString sentence =
      u"The SKILL.md of skill big is 2.9 MiB, over the limit of 2 MiB, and cannot be read; make it smaller and add "
      u"the skill again."_s;
  EXPECT_EQ(UserFacingText::error(error), sentence);
  // The recorded text is Chinese whatever the window's language, so name and size have to be taken
  // out of it and set into the English sentence.
  EXPECT_EQ(UserFacingText::sourceCandidateIssue(error.what()), sentence);
  EXPECT_TRUE(UserFacingText::isErrorSentence(sentence));
}

// A source refused for its size says by how much beside the limit, and names the largest file, in the
// window's language.
TEST(UserFacingText, ASourceTooLargeNamesTheLimitAndItsLargestFile) {
  // The figures stand in the order files, file limit, bytes, byte limit, largest file, its bytes.
  // In the first row the total is 70 bytes above 1 GiB and reads "1.0 GiB", while the file of
  // exactly 1 GiB reads "1 GiB". An empty file name leaves that clause out, as in the second row
  // with 600 MiB. In the last row 12,001 files pass the limit of 12,000 but 4,096 bytes are well
  // within theirs, so the count is named and neither the size nor "a/b" appears.
  const struct {
    const char* what;
    SourceWorkspaceFigures figures;
    QString chinese;
    QString english;
  } rows[] = {
      {"size with its largest file",
       {2, 12000, 1073741894, 536870912, "skills/big/big.bin", 1073741824},
       u"来源超出预览限制：1.0 GiB，上限 512 MiB；最大的文件 skills/big/big.bin，1 GiB。请换一个较小的来源，或移走其中过大的文件后重新预览。"_s,
       u"The source is over the preview limits: 1.0 GiB, limit 512 MiB; largest file skills/big/big.bin, 1 GiB. "
       u"Choose a smaller source, or move its oversized files out and preview it again."_s},
      {"size alone", {3, 12000, 600 << 20, 536870912, "", 0},
       u"来源超出预览限制：600 MiB，上限 512 MiB。请换一个较小的来源，或移走其中过大的文件后重新预览。"_s,
       u"The source is over the preview limits: 600 MiB, limit 512 MiB. Choose a smaller source, or move its "
       u"oversized files out and preview it again."_s},
      {"files", {12001, 12000, 4096, 536870912, "a/b", 100},
       u"来源超出预览限制：12001 个文件，上限 12000 个。请换一个较小的来源，或移走其中过大的文件后重新预览。"_s,
       u"The source is over the preview limits: 12001 files, limit 12000. Choose a smaller source, or move its "
       u"oversized files out and preview it again."_s},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Made through the same factory for each row; the figures alone decide which limit the
    // sentence speaks of.
    const SourcePreviewError error = SourcePreviewError::workspaceLimitExceeded(row.figures);
    {
      const testing::ScopedLanguage chinese(AppLanguage::chinese);
      EXPECT_EQ(UserFacingText::error(error), row.chinese);
      EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(error)));
    }
    // The Chinese object above ended with its block, so this one governs the rest of the pass.
    const testing::ScopedLanguage english(AppLanguage::english);
    EXPECT_EQ(UserFacingText::error(error), row.english);
    EXPECT_TRUE(UserFacingText::isErrorSentence(UserFacingText::error(error)));
  }
}

// Starts a real process, so the whole way is tested: the operating system reports the missing
// program, the process code throws, and the error is matched without a hand-made number.
TEST(UserFacingText, AProgramThatCannotBeStartedGetsTheProcessSentence) {
  ProcessRequest request;
  // An absolute path in a folder that does not exist, so no search through PATH can find a program
  // by that name.
  request.program = "/nonexistent/lumarc-host-program";
  try {
    Process::run(request);
    // Reached when run returns normally. FAIL records the failure and leaves the test, so a silent
    // success cannot pass for a caught error.
    FAIL() << "a missing program started";
  } catch (const std::exception& error) {
    // The error arrives as a plain std::exception reference, so its real type has to be found from
    // that; the expected sentence is the one that also mentions the command, not the one for a
    // missing file.
    EXPECT_EQ(UserFacingText::error(error), kProcessMissing);
  }
}

}  // namespace
}  // namespace lumarc
