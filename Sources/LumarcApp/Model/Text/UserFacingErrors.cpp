// UserFacingText::error: the one sentence the window shows for a caught error.

#include <QRegularExpression>
#include <QStringList>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcApp/Model/Text/NetworkError.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcApp/Model/Text/FileRefusalText.hpp"
#include "LumarcCore/Library/SkillDocumentSize.hpp"
#include "LumarcCore/MCP/ClaudeJson.hpp"
#include "LumarcCore/Projects/RulesFileEncoding.hpp"
#include "LumarcCore/Records/DeploymentError.hpp"
#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Records/ProjectLock.hpp"
#include "LumarcCore/Records/TargetPathError.hpp"
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCore/Transactions/FileTransactionJournal.hpp"
#include "LumarcCore/Transactions/ManagedBlockReadBackError.hpp"
#include "LumarcCore/Transactions/ManagedBlocks.hpp"

namespace lumarc {

namespace {

// One sentence per row, with every code that leads to it (at most six). Codes compare exactly.
struct MessageRow {
  std::array<std::string_view, 6> codes;
  QStringView message;
};

constexpr MessageRow kMessageRows[] = {
    {{"GLOBAL_STATE_CORRUPT"}, u"全局管理记录无法核验，请检查操作历史和本机数据；已有文件保持不变。"},
    {{"GLOBAL_BASELINE_MISSING"}, u"原始备份缺失或已改变，无法安全还原；请检查备份后重试。"},
    {{"GLOBAL_OPERATION_STALE"}, u"已有后续全局变更，请先撤销后续操作，再撤销这次操作。"},
    {{"TEMPLATE_STORE_CORRUPT"}, u"本机片段库无法读取，请检查数据文件后重试。"},
    {{"SOURCE_IMPORT_CHANGED"}, u"来源内容或许可文件已改变，请重新预览仓库后再加入技能库。"},
    {{"SOURCE_IMPORT_UNAVAILABLE"}, u"这个技能暂时无法导入，请检查来源文件并重新预览仓库。"},
    {{"SKILL_FILE_LIMIT_EXCEEDED"}, u"技能目录条目过多，无法展示附属文件；请检查来源目录。"},
    {{"LIBRARY_DOCUMENT_INVALID"},
     u"请保留完整的 YAML 头部，填写 name、description 和非空正文；文件不能超过 2 MiB。"},
    {{"LIBRARY_SLUG_INVALID"}, u"技能标识须为小写字母、数字和连字符，长度不超过 80 个字符。"},
    {{"LIBRARY_DUPLICATE"}, u"本地技能已有这个标识，请换一个标识后保存。"},
    {{"LIBRARY_STALE"}, u"技能内容已改变。请先复制保留未保存的改动，再关闭并重新打开编辑器。"},
    {{"LIBRARY_CORRUPT"}, u"本机技能库索引无法读取，请检查应用数据目录；已有版本仍保留在 packages 中。"},
    {{"PLAN_EXPIRED"}, u"计划已过期，未写入或运行任何内容；请重新生成计划并审阅。"},
    {{"PLAN_STALE", "PLAN_DIGEST_MISMATCH", "PLUGIN_STATE_STALE", "PROJECT_LOCK_STALE"},
     u"生成计划后，计划或它的目标已改变，未写入或运行任何内容；请重新生成计划并审阅。"},
    {{"APPROVAL_REQUIRED"}, u"请先在本机审阅并批准这份计划。"},
    {{"PLAN_ALREADY_APPLIED"}, u"这份计划已经执行，无需再次执行。"},
    {{"PLAN_NO_CHANGES"}, u"没有需要写入的变更，请先调整项目草稿。"},
    {{"RECOVERY_REQUIRED", "ROLLBACK_CONFLICT", "PLUGIN_EXECUTION_UNCERTAIN"},
     u"操作未能确认完成，请先检查操作记录和目标状态，不要重复执行。"},
    {{"PROJECT_PATH_MISSING", "PROJECT_PATH_NOT_DIRECTORY", "PROJECT_NOT_FOUND"},
     u"找不到项目目录，请重新选择一个本机文件夹。"},
    {{"PROJECT_ALREADY_REGISTERED"}, u"这个项目已添加，请在项目列表中选择。"},
    {{"PROJECT_NAME_INVALID"}, u"项目名称格式不对，请修改名称后重试。"},
    {{"PROJECT_REGISTRY_CORRUPT", "PROJECT_DRAFT_CORRUPT", "PLAN_RECORD_CORRUPT"},
     u"本机保存的记录无法读取，请检查应用数据目录或从备份恢复。"},
    {{"PROJECT_MANIFEST_CORRUPT", "PROJECT_LOCK_CORRUPT", "PROJECT_MANIFEST_INVALID"},
     u"项目配置无法读取，请检查项目清单和锁定文件，必要时从备份恢复。"},
    {{"AGENT_UNSUPPORTED"}, u"暂不支持这个 AI 工具，请重新选择 Codex 或 Claude Code。"},
    {{"REPOSITORY_NOT_FOUND"}, u"找不到技能库目录，请检查技能库位置后重新打开应用。"},
    {{"SKILL_SOURCE_CHANGED", "SKILL_SOURCE_MISSING", "SKILL_NOT_FOUND"},
     u"技能来源已改变或无法读取，请检查来源后重新选择技能。"},
    {{"SKILL_BLOCKED", "SKILL_ASSET_UNSAFE"}, u"技能未通过完整性检查，请先修复来源，再重新生成快照。"},
    {{"SKILL_TARGET_CONFLICT"}, u"项目已有同名技能且内容不同，本应用不会覆盖。请先核对差异或取消该技能。"},
    {{"RULE_TARGET_CONFLICT"}, u"已有同标记规则不属于本应用，请核对规则来源和内容后再配置。"},
    {{"SKILL_MANAGED_DRIFT"}, u"鸾匣写入的技能已被修改，请先核对并保留改动，再重新生成计划。"},
    {{"RULE_MANAGED_DRIFT"}, u"鸾匣写入的规则已被修改，请先核对并保留改动，再重新生成计划。"},
    {{"INSTRUCTION_NOT_FOUND"}, u"找不到AGENTS 片段，请在草稿中重新选择。"},
    {{"SELECTION_LIMIT_EXCEEDED"}, u"一次最多选择 200 个技能，请减少选择后重试。"},
    {{"SOURCE_INVALID_URL", "SOURCE_HOST_NOT_ALLOWED"},
     u"请填写 HTTPS 或 SSH Git 仓库链接，或 GitHub 的 owner/repo 简写。"},
    {{"SOURCE_INVALID_REF"}, u"分支或标签格式不对，请检查后重试，也可以留空使用默认分支。"},
    {{"SOURCE_CREDENTIALS_REJECTED"}, u"请移除链接中的用户名和密钥。私有仓库请先通过系统 Git 登录。"},
    {{"SOURCE_GIT_FAILED"}, u"仓库读取失败，请检查网络、访问权限和分支名称，再重新预览。"},
    {{"SOURCE_LIMIT_EXCEEDED"}, u"仓库超过预览大小限制，请换一个较小的仓库。"},
    {{"SOURCE_PREVIEW_CORRUPT"}, u"保存的来源预览无法读取，请重新预览仓库。"},
    {{"MCP_CONFIG_CONFLICT", "MCP_CONFIG_NOT_OWNED"},
     u"已有同名 MCP 服务不属于本应用，请换一个名称，或先在原工具中处理。"},
    {{"MCP_CONFIG_CORRUPT", "MCP_CONFIG_ROOT_MISSING"},
     u"MCP 配置无法读取，请检查配置文件和目录权限后重新扫描。"},
    {{"MCP_CONFIG_DRAFT_INVALID", "MCP_CONFIG_TARGET_UNSUPPORTED"},
     u"MCP 配置不受支持，请检查连接方式、名称和作用范围后重试。"},
    {{"PLUGIN_RISK_APPROVAL_REQUIRED"}, u"请先核对插件的运行风险并勾选确认，再生成计划。"},
    {{"PLUGIN_HOST_CLI_MISSING", "PLUGIN_COMMAND_LAUNCH_FAILED"},
     u"无法启动插件所属工具，请确认已安装并可在本机运行。"},
    {{"PLUGIN_COMMAND_FAILED"}, u"插件操作失败，请检查操作记录和插件状态后，再决定是否重试。"},
    {{"PLUGIN_NOT_FOUND", "PLUGIN_VERSION_NOT_FOUND", "PLUGIN_MANIFEST_UNREADABLE", "PLUGIN_INVENTORY_UNSAFE",
      "PLUGIN_ID_INVALID", "PLUGIN_MANIFEST_DIGEST_INVALID"},
     u"插件记录无法读取，请检查插件目录和访问权限后重新扫描。"},
    {{"PLUGIN_SCOPE_AMBIGUOUS", "PLUGIN_VERSION_AMBIGUOUS", "PLUGIN_SCOPE_UNSUPPORTED",
      "PLUGIN_PROJECT_REQUIRED"},
     u"无法确定插件的目标项目、安装范围或版本，请重新选择项目和插件。"},
    {{"PLUGIN_ACTION_UNSUPPORTED", "PLUGIN_ROLLBACK_UNSUPPORTED"},
     u"所属工具不支持这项插件操作，请到原工具中处理。"},
    {{"PLUGIN_NOT_INSTALLED", "PLUGIN_ALREADY_INSTALLED", "PLUGIN_ALREADY_ENABLED",
      "PLUGIN_ALREADY_DISABLED"},
     u"插件当前状态不适用这项操作，请重新扫描后选择。"},
    {{"PATH_OUTSIDE_ROOT", "PATH_SYMLINK", "STAGING_INVALID"},
     u"目标路径未通过安全检查，请检查目录位置和符号链接，再重新生成计划。"},
    {{"RULE_MARKER_INVALID"}, u"规则标记不完整或有冲突，请检查规则文件后重新生成计划。"},
    // Codes of the core that would otherwise get the fallback although the user has something to do:
    // damaged stored skill versions, plans and operations that are gone or no longer fit, presets and
    // fragments that cannot be saved.
    {{"OBJECT_DIGEST_INVALID", "OFFLINE_OBJECT_MISSING", "OFFLINE_OBJECT_CORRUPT"},
     u"技能的存档版本缺失或已损坏，请重新生成计划；仍然失败时，请重新导入这个技能。"},
    {{"OBJECT_STORE_UNSAFE"},
     u"技能存档目录未通过安全检查，请检查应用数据目录中的 objects 文件夹和符号链接。"},
    {{"PLAN_NOT_FOUND"}, u"找不到这份计划，请重新生成计划并审阅。"},
    {{"PLAN_INVALID", "PLAN_INVALID_STATE"}, u"计划内容不完整或状态不允许这项操作，请重新生成计划并审阅。"},
    {{"OPERATION_NOT_FOUND"}, u"找不到这次操作的记录，请刷新操作历史后重新选择。"},
    {{"PLUGIN_OPERATION_CORRUPT", "PLUGIN_STAGED_COMMAND_INVALID"},
     u"插件操作记录已损坏或与计划不符，请检查操作记录和插件状态，再重新生成计划。"},
    {{"PRESET_INVALID"}, u"预设内容无效或本机预设文件无法读取，请检查预设后重试。"},
    {{"TEMPLATE_INVALID"}, u"片段内容不符合要求，请检查名称和正文后重试。"},
};

constexpr std::string_view kManagedBlockPrefix = "MANAGED_BLOCK_";
constexpr QStringView kManagedBlockMessage = u"规则标记不完整或有冲突，请检查规则文件后重新生成计划。";

// Damaged markers at a known line, with the file where the caller named it; the damage is a nested text.
constexpr char16_t kMarkerDamageInFile[] = u"规则文件 %@ 第 %@ 行：%@请检查这一行后重新生成计划。";
constexpr char16_t kMarkerDamageAtLine[] = u"规则文件第 %@ 行：%@请检查这一行后重新生成计划。";

constexpr QStringView kFallback = u"操作未完成，请重新读取当前状态后再试。";
constexpr char16_t kInterruptedWrite[] =
    u"一次中断的写入操作尚未结束：请先回答窗口下方状态栏里关于它的问题（那里写明每个选择会做什么），再重新生成"
    u"计划。操作记录在 %@。";
// An operation record the disk will not give back now: it may be the unfinished write of the very plan.
constexpr char16_t kRecordUnreadable[] =
    u"操作记录 %@ "
    u"现在无法读取，它可能属于这份计划尚未结束的一次写入，所以计划没有放弃。请让这个文件可以读取（例如改回它"
    u"的所有者或权限）后再放弃。";
// The folder of the operations cannot be listed, typically owned by root after a run under sudo: whether an
// unfinished write lies in it is not known, so the start-up or discard stops there; the sentence says how to
// give it back.
constexpr char16_t kOperationsUnreadable[] =
    u"操作记录文件夹 %@ 现在无法读取（以 sudo 运行鸾匣后，它常常归 root 所有），鸾匣无法确认其中有没有中断的写入，"
    u"所以没有继续。请把它还给你自己，例如在终端运行：sudo chown -R \"$USER\" %@ ，然后重新打开鸾匣或重试。";
// A place the transaction would not write to, named.
constexpr char16_t kUnsafeDestination[] = u"目标路径未通过安全检查：%@。请检查这个位置和符号链接，再重新生成计划。";
// A source over the preview's limits; the detail is the figures beside their limits (sourcelimittext).
constexpr char16_t kSourceTooLarge[] = u"来源超出预览限制：%@。请换一个较小的来源，或移走其中过大的文件后重新预览。";
// A draft without a host is a choice still to make, not a damaged record: the planner refuses it with the
// code of an invalid manifest.
constexpr QStringView kNoHostChosen = u"请至少选择一个 AI 工具（Codex 或 Claude Code），再预览变更。";
constexpr QStringView kFileMissing = u"找不到所需文件，请检查文件位置后重新读取。";
constexpr QStringView kFileNoPermission = u"没有访问文件的权限，请检查目录权限后重试。";
constexpr char16_t kFileSystemRefusal[] = u"文件系统拒绝%@ %@：%@然后重试。";
constexpr char16_t kRuleBlockNotOurs[] =
    u"%@ 中的鸾匣规则块已被改动或不是鸾匣写入的，现在算作你自己的内容，鸾匣不会替换它。要继续：删去这个规则块，或去掉它的开始和结束标记、把内容留作你自己的规则，然后重新生成计划；也可以在计划中不选规则片段。";
constexpr QStringView kDiskFull = u"磁盘空间不足，请清理空间后重试。";
constexpr QStringView kNetwork = u"网络连接失败，请检查网络后重试。";
constexpr QStringView kProcessNoPermission = u"没有访问文件或运行命令的权限，请检查权限后重试。";
constexpr QStringView kProcessMissing = u"找不到所需文件或命令，请检查位置后重新读取。";

// Process reports a program it could not start under this operation name, with the spawn's errno.
constexpr std::string_view kProgramStartOperation = "spawn";

QStringView messageForCode(std::string_view code) {
  for (const MessageRow& row : kMessageRows) {
    for (const std::string_view rowCode : row.codes) {
      if (!rowCode.empty() && rowCode == code) return row.message;
    }
  }
  if (code.starts_with(kManagedBlockPrefix)) return kManagedBlockMessage;
  return kFallback;
}

// A file operation that failed with this errno.
QStringView messageForFileError(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return kFileMissing;
    case EACCES:
    case EPERM:
      return kFileNoPermission;
    case ENOSPC:
      return kDiskFull;
    default:
      return kFallback;
  }
}

// A program that could not be started, or another call of the system, that failed with this errno.
QStringView messageForSystemError(int errorNumber) {
  switch (errorNumber) {
    case EPERM:
    case EACCES:
      return kProcessNoPermission;
    case ENOENT:
      return kProcessMissing;
    case ENOSPC:
      return kDiskFull;
    default:
      return kFallback;
  }
}

bool carriesErrno(const std::error_code& code) {
  return code.category() == std::generic_category() || code.category() == std::system_category();
}

QStringView messageFor(const std::exception& error) {
  if (const auto* coded = dynamic_cast<const LumarcCodedError*>(&error)) return messageForCode(coded->code());
  if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) {
    return platform->operation() == kProgramStartOperation ? messageForSystemError(platform->errorNumber())
                                                           : messageForFileError(platform->errorNumber());
  }
  if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
    return carriesErrno(file->code()) ? messageForFileError(file->code().value()) : kFallback;
  }
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
    return carriesErrno(system->code()) ? messageForSystemError(system->code().value()) : kFallback;
  }
  if (dynamic_cast<const NetworkError*>(&error) != nullptr) return kNetwork;
  return kFallback;
}

using namespace Qt::Literals::StringLiterals;

// What is wrong with the markers at the line named.
LocalizedText markerDamage(const ManagedBlockError& error) {
  using C = ManagedBlockError::Case;
  const QString id = QString::fromStdString(error.id());
  switch (error.kind()) {
    case C::duplicateBegin:
      return LocalizedText(u"受管块 %@ 的起始标记重复出现。"_s, {id});
    case C::duplicateEnd:
      return LocalizedText(u"受管块 %@ 的结束标记重复出现。"_s, {id});
    case C::endWithoutBegin:
      return LocalizedText(u"这是受管块 %@ 的结束标记，但它前面没有对应的起始标记。"_s, {id});
    case C::mismatchedEnd:
      return LocalizedText(u"受管块 %@ 还没有结束，这里却是 %@ 的结束标记。"_s,
                           {id, QString::fromStdString(error.actual())});
    case C::nestedBegin:
      return LocalizedText(u"受管块 %@ 的起始标记出现在另一个受管块里面。"_s, {id});
    case C::missingEnd:
    case C::nestedMarkerInBody:
      break;
  }
  return LocalizedText(u"受管块 %@ 从这一行开始，但没有结束标记。"_s, {id});
}

}  // namespace

QString UserFacingText::error(const std::exception& error) {
  // A host file the JSON reader refused: the sentence names the file and what stopped the reader, so it is
  // put together here, in the user's language, rather than being a fixed key.
  if (const auto* refused = dynamic_cast<const ClaudeJsonReadError*>(&error)) {
    return L10n::tr(LocalizedText(
        QString::fromUtf8(refused->sentence()),
        std::vector<LocalizedText::Argument>(refused->values().begin(), refused->values().end())));
  }
  if (const auto* lock = dynamic_cast<const ProjectLockError*>(&error);
      lock && lock->kind() == ProjectLockError::Case::invalidManifest &&
      lock->payload() == std::string(ProjectLockError::noAgentDetail)) {
    return kNoHostChosen.toString();
  }
  // A place the program will not write to: the sentence names it and what stands there.
  if (const auto* target = dynamic_cast<const TargetPathError*>(&error)) {
    return L10n::tr(LocalizedText(QString::fromUtf8(target->sentence()),
                                  std::vector<LocalizedText::Argument>(target->values().begin(), target->values().end())));
  }
  // An unfinished journal that reads fine: the write waits for the user's choice, which the status line
  // offers; the sentence says so and where its record is, naming no choice (which ones are offered depends
  // on what stands in the way).
  if (const auto* transaction = dynamic_cast<const FileTransactionError*>(&error);
      transaction && transaction->kind() == FileTransactionError::Case::interruptedWrite) {
    return L10n::tr(LocalizedText(QString::fromUtf16(kInterruptedWrite),
                                  {QString::fromStdString(transaction->payload())}));
  }
  if (const auto* transaction = dynamic_cast<const FileTransactionError*>(&error);
      transaction && transaction->kind() == FileTransactionError::Case::recordUnreadable) {
    return L10n::tr(LocalizedText(QString::fromUtf16(kRecordUnreadable),
                                  {QString::fromStdString(transaction->payload())}));
  }
  if (const auto* transaction = dynamic_cast<const FileTransactionError*>(&error);
      transaction && transaction->kind() == FileTransactionError::Case::operationsUnreadable) {
    const QString folder = QString::fromStdString(transaction->payload());
    return L10n::tr(LocalizedText(QString::fromUtf16(kOperationsUnreadable), {folder, folder}));
  }
  if (const auto* transaction = dynamic_cast<const FileTransactionError*>(&error);
      transaction && transaction->kind() == FileTransactionError::Case::unsafeDestination) {
    return L10n::tr(LocalizedText(QString::fromUtf16(kUnsafeDestination), {QString::fromStdString(transaction->payload())}));
  }
  // Damaged markers: the sentence names the line, and the file where the refusal knows it.
  if (const auto* block = dynamic_cast<const ManagedBlockError*>(&error); block && block->line() > 0) {
    const QString line = QString::number(block->line());
    if (block->file().empty()) {
      return L10n::tr(LocalizedText(QString::fromUtf16(kMarkerDamageAtLine), {line, markerDamage(*block)}));
    }
    return L10n::tr(LocalizedText(QString::fromUtf16(kMarkerDamageInFile),
                                  {QString::fromStdString(block->file()), line, markerDamage(*block)}));
  }
  // A rules text that would not read back: the sentence names the file and the code block or HTML block left
  // open.
  if (const auto* readBack = dynamic_cast<const ManagedBlockReadBackError*>(&error)) {
    if (readBack->line() == 0) {
      return L10n::tr(LocalizedText(QString::fromUtf8(managedblocktext::unreadableText), {readBack->file()}));
    }
    if (readBack->endsAtBlankLine()) {
      return L10n::tr(LocalizedText(QString::fromUtf8(managedblocktext::htmlUntilBlankLineText),
                                    {readBack->file(), readBack->line(), readBack->fence()}));
    }
    if (readBack->isHtml()) {
      return L10n::tr(LocalizedText(QString::fromUtf8(managedblocktext::unclosedHtmlText),
                                    {readBack->file(), readBack->line(), readBack->fence(), readBack->closing()}));
    }
    return L10n::tr(LocalizedText(QString::fromUtf8(managedblocktext::unclosedFenceText),
                                  {readBack->file(), readBack->line(), readBack->fence()}));
  }
  // A rules file that is not UTF-8: the sentence names it and says what the hosts make of it.
  if (const auto* encoding = dynamic_cast<const RulesFileEncodingError*>(&error)) {
    return L10n::tr(LocalizedText(QString::fromUtf8(rulesfileencodingtext::notUtf8Text),
                                  {QString::fromStdString(encoding->file())}));
  }
  // A source refused for its size: the sentence says by how much, beside the limit, and names the largest
  // file.
  if (const auto* source = dynamic_cast<const SourcePreviewError*>(&error);
      source && !source->detailSentence().empty()) {
    const LocalizedText detail(QString::fromStdString(source->detailSentence()),
                               std::vector<LocalizedText::Argument>(source->detailValues().begin(),
                                                                    source->detailValues().end()));
    return L10n::tr(LocalizedText(QString::fromUtf16(kSourceTooLarge), {detail}));
  }
  // A SKILL.md too large to read: the sentence names the skill, the size and the limit.
  if (const auto* document = dynamic_cast<const SkillDocumentTooLarge*>(&error)) {
    return L10n::tr(LocalizedText(QString::fromUtf8(skilldocumenttext::tooLargeText),
                                  std::vector<LocalizedText::Argument>(document->values().begin(),
                                                                       document->values().end())));
  }
  // A rule block of the program's that the user edited inside, or one of someone else's under its marker: the
  // sentence names the file and the ways on.
  if (const auto* deployment = dynamic_cast<const DeploymentError*>(&error);
      deployment && deployment->kind() == DeploymentError::Case::unmanagedRuleConflict && deployment->payload()) {
    return L10n::tr(LocalizedText(QString::fromUtf16(kRuleBlockNotOurs), {QString::fromStdString(*deployment->payload())}));
  }
  // A file the system refused to change: the sentence names it and what lifts the obstacle, as the start-up's
  // question does.
  if (const auto* platform = dynamic_cast<const PlatformError*>(&error);
      platform && platform->operation() != kProgramStartOperation && !platform->path().empty() &&
      (platform->errorNumber() == EPERM || platform->errorNumber() == EACCES || platform->errorNumber() == EROFS)) {
    return L10n::tr(LocalizedText(QString::fromUtf16(kFileSystemRefusal),
                                  {filerefusal::operationWord(platform->operation()),
                                   QString::fromStdString(platform->path().string()),
                                   filerefusal::whatToDo(platform->errorNumber(),
                                                         platform->errorNumber() == EPERM
                                                             ? refusingFlagOf(platform->path())
                                                             : RefusingFlag::none)}));
  }
  return messageFor(error).toString();
}

QString UserFacingText::error(const std::exception_ptr& error) {
  if (!error) return kFallback.toString();
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return UserFacingText::error(caught);
  } catch (...) {
    return kFallback.toString();
  }
}

QString UserFacingText::sourceCandidateIssue(const std::string& issue) {
  // The preview records the refusal's Chinese sentence; its values are read back out of the frame.
  QStringList parts = QString::fromUtf8(skilldocumenttext::tooLargeText).split(QStringLiteral("%@"));
  for (QString& part : parts) part = QRegularExpression::escape(part);
  const QRegularExpression frame(QRegularExpression::anchoredPattern(parts.join(QStringLiteral("(.+)"))));
  const QRegularExpressionMatch match = frame.match(QString::fromStdString(issue));
  if (!match.hasMatch()) return L10n::text(QStringLiteral("这个技能无法读取或未通过完整性检查，请修复来源后重新预览。"));
  std::vector<LocalizedText::Argument> values;
  for (int group = 1; group <= match.lastCapturedIndex(); ++group) values.emplace_back(match.captured(group));
  return L10n::tr(LocalizedText(QString::fromUtf8(skilldocumenttext::tooLargeText), std::move(values)));
}

namespace {

// Whether `sentence` is `key`'s sentence with its values filled in, in either language.
bool fillsTemplate(QStringView sentence, const QString& key) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    QStringList parts = L10n::text(key, language).split(QStringLiteral("%@"));
    for (QString& part : parts) part = QRegularExpression::escape(part);
    const QRegularExpression filled(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".+"))));
    if (filled.match(sentence).hasMatch()) return true;
  }
  return false;
}

}  // namespace

bool UserFacingText::isErrorSentence(QStringView sentence) {
  // Put together with their values (the file, the place, the number …), these sentences are known by their
  // frames.
  for (const char* text : claudejson::readErrorTexts) {
    if (fillsTemplate(sentence, QString::fromUtf8(text))) return true;
  }
  for (const char* frame : {managedblocktext::unclosedFenceText, managedblocktext::unclosedHtmlText,
                            managedblocktext::htmlUntilBlankLineText, managedblocktext::unreadableText,
                            targetpathtext::linkedText, targetpathtext::linkedToMissingFolderText,
                            targetpathtext::skillFolderLinkedText,
                            targetpathtext::fileInsteadOfFolderText, targetpathtext::folderInsteadOfFileText,
                            targetpathtext::fileInsteadOfFolderAboveText,
                            targetpathtext::busyText, skilldocumenttext::tooLargeText,
                            rulesfileencodingtext::notUtf8Text}) {
    if (fillsTemplate(sentence, QString::fromUtf8(frame))) return true;
  }
  if (fillsTemplate(sentence, QString::fromUtf16(kInterruptedWrite))) return true;
  if (fillsTemplate(sentence, QString::fromUtf16(kUnsafeDestination))) return true;
  if (fillsTemplate(sentence, QString::fromUtf16(kFileSystemRefusal))) return true;
  if (fillsTemplate(sentence, QString::fromUtf16(kRuleBlockNotOurs))) return true;
  for (const char16_t* frame : {kMarkerDamageInFile, kMarkerDamageAtLine, kRecordUnreadable, kOperationsUnreadable,
                                         kSourceTooLarge}) {
    if (fillsTemplate(sentence, QString::fromUtf16(frame))) return true;
  }
  // Nothing to write and a plan already carried out come through the error path but report no failure.
  if (sentence == messageForCode("PLAN_NO_CHANGES") || sentence == messageForCode("PLAN_ALREADY_APPLIED"))
    return false;
  for (const MessageRow& row : kMessageRows) {
    if (row.message == sentence) return true;
  }
  for (const QStringView known : {kNoHostChosen, kManagedBlockMessage, kFallback, kFileMissing, kFileNoPermission, kDiskFull,
                                  kNetwork, kProcessNoPermission, kProcessMissing}) {
    if (known == sentence) return true;
  }
  return false;
}

LocalizedText UserFacingText::unreadablePlans(const std::vector<std::filesystem::path>& folders) {
  QStringList lines;
  for (const std::filesystem::path& folder : folders) lines.append(QString::fromStdString(folder.string()));
  // One folder a line: paths need no translated separator.
  return LocalizedText(QStringLiteral("计划记录无法读取，已跳过：%@"), {lines.join(QStringLiteral("\n"))});
}

LocalizedText UserFacingText::unreadableOperations(const std::vector<std::filesystem::path>& folders) {
  QStringList lines;
  for (const std::filesystem::path& folder : folders) lines.append(QString::fromStdString(folder.string()));
  return LocalizedText(
      QStringLiteral("操作记录无法读取，已跳过：%@\n放弃计划不受它影响；其中的 backup 文件夹可能存有写入前的文件，核对后可把这个文件夹移出数据目录。"),
      {lines.join(QStringLiteral("\n"))});
}

}  // namespace lumarc
