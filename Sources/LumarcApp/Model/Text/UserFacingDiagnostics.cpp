// UserFacingText::diagnostic: the core's diagnostic texts in the window's words. Each context has its rules,
// tried from the top; the first that matches decides, and the last of each context matches everything.

#include <charconv>
#include <optional>
#include <span>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/MCPCredentialNotes.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCore/MCP/MCPEditTexts.hpp"
#include "LumarcCore/Plugins/PluginLifecycleManager.hpp"
#include "LumarcCore/Projects/ClaudeReach.hpp"
#include "LumarcCore/Projects/CodexReach.hpp"
#include "LumarcCore/Projects/ProjectLockStore.hpp"
#include "LumarcCore/Projects/RulesFileEncoding.hpp"
#include "LumarcCore/SkillSources/SourceCandidateScan.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

enum class Test { contains, beginsWith, equals, always };

struct DiagnosticRule {
  Test test;
  std::string_view piece;
  // Empty: the diagnostic is shown as it stands (it is already in the window's words).
  QStringView sentence;
  // For plan notes: the note asks the reviewer for care rather than only informing.
  bool caution = false;
};

bool matches(const DiagnosticRule& rule, std::string_view text) {
  switch (rule.test) {
    case Test::contains:
      return text.find(rule.piece) != std::string_view::npos;
    case Test::beginsWith:
      return text.starts_with(rule.piece);
    case Test::equals:
      return text == rule.piece;
    case Test::always:
      return true;
  }
  return false;
}

constexpr DiagnosticRule kProjectRules[] = {
    {Test::contains, "软链", u"项目中有符号链接，未将其视为本应用管理的内容，请检查链接目标。"},
    {Test::contains, "没有来源", u"项目中有来源不明的技能目录，请核对后重新选择技能。"},
    {Test::contains, "受管块", u"项目规则无法读取，请检查规则标记是否完整。"},
    {Test::contains, "多个来源", u"多个来源包含相同技能，请在草稿中明确选择来源。"},
    {Test::contains, "不一致", u"本机内容与技能库记录不一致，请检查文件改动后重新生成计划。"},
    {Test::always, {}, u"项目内容未能完成核对，请检查目录权限、技能来源和规则文件。"},
};

constexpr DiagnosticRule kPluginInventoryRules[] = {
    {Test::always, {}, u"部分插件记录无法读取，请检查插件目录、安装记录和访问权限后重新扫描。"},
};

constexpr DiagnosticRule kSourcePreviewRules[] = {
    {Test::equals, SourceCandidateScan::reviewWarning,
     u"内容指纹和许可提示不代表已完成安全、合规或行为审查。"},
    {Test::equals, SourceCandidateScan::cloneWarning,
     u"来源预览只读取固定版本的文本，不运行仓库脚本或读取子模块。"},
    {Test::always, {}, u"来源包含无法识别的提示，请先核对仓库内容和许可，不要直接启用。"},
};

constexpr DiagnosticRule kPlanRules[] = {
    {Test::equals, "此操作影响当前用户在该 AI 工具中的全部项目。", {}, true},
    {Test::equals, "此计划以文件系统根目录 / 为事务根目录：该 AI 工具的配置目录与鸾匣数据目录不在同一主目录下。",
     u"该 AI 工具的配置目录与鸾匣数据目录不在同一主目录下，本次写入以文件系统根目录 / 为范围。", true},
    {Test::contains, "保留原归属", u"项目原有内容会保留，取消选择不会删除。"},
    {Test::equals, ProjectLockStore::recordsDoNotFitNote,
     u"鸾匣的本机项目记录彼此不一致：计划只按一致的部分处理；只有不一致的部分提到的内容无法证明由鸾匣写入，会保留，不会删除。",
     true},
    {Test::contains, "缺少本机管理记录",
     u"无法确认这些内容是否由鸾匣写入，会保留已有文件。请先核对来源和内容。", true},
    {Test::contains, "许可审查", u"技能许可尚未完成审查，请核对许可后再批准。"},
    {Test::beginsWith, "宿主：", u"请核对上方的目标工具、安装范围和工作目录。"},
    {Test::beginsWith, "目标配置：", u"请核对上方列出的配置文件路径。"},
    {Test::contains, "白名单", u"仅运行计划中列出的命令，不接受额外参数。"},
    {Test::contains, "状态变化", u"执行前会重新核对插件清单和安装状态，发生变化时计划失效。"},
    {Test::contains, "人工核对的组件", u"插件含有可运行组件，请核对其命令、自动运行脚本、服务和配置风险。", true},
    {Test::contains, "保留宿主", u"卸载后仍会保留插件数据。"},
    {Test::contains, "重启会话", u"可能需要重启 AI 工具的会话；配置更新不代表当前会话已加载。"},
    {Test::contains, "副作用", u"停用或卸载不能撤销脚本已经造成的改动。", true},
    {Test::equals, kEarlierEnvForwardedNote,
     u"本应用旧版写入的环境变量引用会改写为 env_vars，由 Codex 按名称转发这些环境变量。"},
    {Test::equals, kEarlierEnvTokenNote,
     u"本应用旧版写入的环境变量引用会移除，令牌改由 bearer_token_env_var 指定的环境变量提供。"},
    {Test::contains, "以明文写入", u"命令、地址或参数中有疑似凭据，将以明文写入配置文件；请改用环境变量。",
     true},
    {Test::contains, "由 Codex 从用户环境转发",
     u"只写入环境变量名称，由 Codex 从你的环境转发；不读取或复制密钥值。"},
    {Test::contains, "环境变量", u"只写入环境变量引用，不读取或复制密钥值。"},
    {Test::beginsWith, "Claude JSON", u"保留其他配置项，但配置项的排列顺序可能改变。"},
    {Test::beginsWith, "Codex TOML", u"只修改本应用管理的配置部分，保留其他文本和注释。"},
    {Test::always, {}, u"计划包含无法识别的提示，请先核对目标、范围和风险，暂不批准。", true},
};

// Notes about one skill or path the project planner names in front ("<name>：…") or, for the licence
// review, as the first word ("<skill> 仍处于 …；许可审查为 …。"). The sentence keeps the name.
struct NamedNote {
  std::string_view prefix;  // what follows the name, up to the end or up to `suffix`
  std::string_view suffix;  // empty: `prefix` runs to the end of the note
  std::string_view inside;  // a piece between `prefix` and `suffix`, where the form has one
  QStringView sentence;     // "%@" is the name
  bool caution = false;
};

constexpr NamedNote kNamedNotes[] = {
    {" 仍处于 ", "。", "；许可审查为 ", u"请核对技能 %@ 的许可后再批准：许可尚未完成审查。"},
    {"：项目已有相同内容，保留原归属，取消选择不会删除。", {}, {}, u"%@：项目原有内容会保留，取消选择不会删除。"},
    {"：已有同标记规则保留原归属，取消选择不会删除。", {}, {}, u"%@：项目原有规则会保留，取消选择不会删除。"},
    {"：缺少本机管理记录，保留已有内容，不自动删除。", {}, {},
     u"%@：无法确认这些内容是否由鸾匣写入，会保留已有文件。请先核对来源和内容。", true},
    {"：将接管同内容的现有目录；原目录先备份。", {}, {}, u"%@：将接管内容相同的现有目录，原目录会先备份。"},
    {"：已被替换为符号链接，视为你的内容，保留不动并不再记录。", {}, {},
     u"%@：鸾匣写入的技能文件夹已被换成符号链接，已视为你自己的内容：链接保留不动，记录中不再列出它。"},
    {CodexReach::kPastLimitNote, {}, {},
     u"%@：受管规则超出 Codex 的读取上限，Codex 看不到这些规则。请缩短该文件，或在 Codex 的 config.toml 中调高 "
     u"project_doc_max_bytes。",
     true},
    {CodexReach::kRulesCutByLimitNote, {}, {},
     u"%@：受管规则的后一部分超出 Codex 的读取上限，Codex 只读到上限之前的规则。请缩短该文件，或在 Codex 的 config.toml "
     u"中调高 project_doc_max_bytes。",
     true},
    {CodexReach::kEndMarkerPastLimitNote, {}, {},
     u"%@：Codex 读到全部受管规则，只有规则块的结束标记超出它的读取上限，规则本身不受影响。"},
    {CodexReach::kHiddenByOverrideNote, {}, {},
     u"%@：同一目录中的 AGENTS.override.md 会让 Codex 不读取此文件，Codex 看不到这些规则。请把需要的内容移入 "
     u"AGENTS.override.md，或删除 AGENTS.override.md。",
     true},
    {CodexReach::kByteOrderMarkNote, {}, {},
     u"%@：SKILL.md 以字节顺序标记开头，Codex 会跳过这个技能。请去掉文件开头的字节顺序标记后重新导入。", true},
    {CodexReach::kNotYamlNote, {}, {},
     u"%@：SKILL.md 的头部不是 YAML，AI 工具读到的名称和描述可能与这里显示的不同，Codex 可能跳过这个技能。", true},
    {ClaudeReach::kStopsReadingAgentsNote, {}, {},
     u"%@：改动后项目中有不为空的 CLAUDE.md，Claude Code 将只读 CLAUDE.md，不再读取这个文件。如仍需要 Claude Code "
     u"读到它的内容，可在 CLAUDE.md 中另起一行写 @AGENTS.md，但这样只为 Codex 选择的规则 Claude Code 也会读到。",
     true},
    {ClaudeReach::kStopsReadingOuterAgentsNote, {}, {},
     u"%@：改动后项目中有不为空的 CLAUDE.md，Claude Code 不再读取上层文件夹中的这个文件。", true},
    {ClaudeReach::kReadsAgentsAgainNote, {}, {},
     u"%@：改动后项目中不再有不为空的 CLAUDE.md，Claude Code 将重新读取这个文件。"},
    {ClaudeReach::kCodexRulesReachClaudeNote, {}, {},
     u"%@：项目中没有不为空的 CLAUDE.md，Claude Code 也读取这个文件，只为 Codex 选择的规则 Claude Code 同样会读到。",
     true},
    {ClaudeReach::kImportCarriesCodexRulesNote, {}, {},
     u"%@：CLAUDE.md 导入了这个文件（@AGENTS.md），Claude Code 也读取它，只为 Codex 选择的规则 Claude Code 同样会读到。",
     true},
    {ClaudeReach::kLinkCarriesCodexRulesNote, {}, {},
     u"%@：CLAUDE.md 是指向这个文件的链接，Claude Code 读取的就是它，只为 Codex 选择的规则 Claude Code 同样会读到。",
     true},
    {ClaudeReach::kLinkCarriesClaudeRulesNote, {}, {},
     u"%@：AGENTS.md 是指向这个文件的链接，Codex 读取的就是它，只为 Claude Code 选择的规则 Codex 同样会读到。",
     true},
    {ClaudeReach::kReadTwiceNote, {}, {},
     u"%@：CLAUDE.md 导入了 AGENTS.md，为两个 AI 工具选择的规则在两个文件中各有一份，Claude Code 会读到两遍。"},
    {ClaudeReach::kUserImportCarriesCodexRulesNote, {}, {},
     u"%@：你的用户级 CLAUDE.md 导入了这个文件，Claude Code 在任何情况下都读取它，只为 Codex 选择的规则 Claude Code "
     u"同样会读到。",
     true},
    {ClaudeReach::kUserImportReadTwiceNote, {}, {},
     u"%@：你的用户级 CLAUDE.md 导入了这个文件，Claude Code 也读取项目的 CLAUDE.md，为两个 AI 工具选择的规则在两个文件中"
     u"各有一份，Claude Code 会读到两遍。"},
    {ClaudeReach::kRulesImportCarriesCodexRulesNote, {}, {},
     u"%@：项目 .claude/rules 中的规则文件导入了这个文件，Claude Code 也读取它，只为 Codex 选择的规则 Claude Code "
     u"同样会读到。",
     true},
    {ClaudeReach::kRulesImportReadTwiceNote, {}, {},
     u"%@：项目 .claude/rules 中的规则文件导入了这个文件，Claude Code 也读取项目的 CLAUDE.md，为两个 AI "
     u"工具选择的规则在两个文件中各有一份，Claude Code 会读到两遍。"},
    {ClaudeReach::kHardLinkPartedNote, {}, {},
     u"%@：CLAUDE.md 与 AGENTS.md 是同一个文件的两个名字（硬链接）。这次写入后它们成为两个文件，此后对 AGENTS.md 的修改 "
     u"Claude Code 不再读到，对 CLAUDE.md 的修改 Codex 也不再读到。",
     true},
    {CodexReach::kFallbackCarriesClaudeRulesNote, {}, {},
     u"%@：项目中没有 AGENTS.md，Codex 按 config.toml 的 project_doc_fallback_filenames 读取这个文件，只为 Claude Code "
     u"选择的规则 Codex 同样会读到。",
     true},
    {CodexReach::kStopsReadingFallbackNote, {}, {},
     u"%@：改动后项目中有 AGENTS.md，Codex 只读 AGENTS.md，不再读取这个文件（config.toml 的 "
     u"project_doc_fallback_filenames 只在没有 AGENTS.md 时起作用）。",
     true},
    {CodexReach::kReadsFallbackAgainNote, {}, {},
     u"%@：改动后项目中不再有 AGENTS.md，Codex 按 config.toml 的 project_doc_fallback_filenames 重新读取这个文件。"},
    {kRulesFileNotUtf8Note, {}, {},
     u"%@：不是 UTF-8 文本（例如以 UTF-16 保存），Codex 和 Claude Code 都不按原样读取它，读到的是乱码。请把它另存为 "
     u"UTF-8。",
     true},
    {CodexReach::kLinkedWithoutNameNote, {}, {},
     u"%@：SKILL.md 的头部没有 name，以软链接安装时 Codex 会以内容指纹作为技能名称。请改用复制方式安装，或在头部写明 "
     u"name。",
     true},
};

// The name in front of a named note, none when the note is not of that form. A name holds no line break.
std::optional<std::string_view> nameOf(std::string_view note, const NamedNote& form) {
  const std::size_t at = note.find(form.prefix);
  if (at == 0 || at == std::string_view::npos) return std::nullopt;
  const std::string_view name = note.substr(0, at);
  const std::string_view rest = note.substr(at + form.prefix.size());
  if (name.find('\n') != std::string_view::npos) return std::nullopt;
  if (form.suffix.empty() ? !rest.empty() : !rest.ends_with(form.suffix)) return std::nullopt;
  if (rest.find(form.inside) == std::string_view::npos) return std::nullopt;
  return name;
}

// A skill taken from a source is known in the library as "source-<address hash>/<path hash>/<name>"; the
// user knows it by the name, so the hashes are left to the plan's details.
std::string_view shownName(std::string_view name) {
  if (!name.starts_with("source-")) return name;
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos || slash + 1 == name.size() ? name : name.substr(slash + 1);
}

// "对象存储新增 <n> 个对象，共 <bytes> 字节；项目锁绑定 manifest <digest>。"
std::optional<UserFacingText::PlanNote> objectStoreNote(std::string_view note) {
  constexpr std::string_view head = "对象存储新增 ";
  if (!note.starts_with(head)) return std::nullopt;
  note.remove_prefix(head.size());
  const std::size_t objects = note.find(" 个对象，共 ");
  const std::size_t bytes = note.find(" 字节；项目锁绑定 manifest ");
  if (objects == std::string_view::npos || bytes == std::string_view::npos || bytes < objects) return std::nullopt;
  const std::string_view count = note.substr(0, objects);
  const std::size_t bytesFrom = objects + std::string_view(" 个对象，共 ").size();
  const std::string_view byteCount = note.substr(bytesFrom, bytes - bytesFrom);
  const auto isNumber = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!isNumber(count) || !isNumber(byteCount) || !note.ends_with("。")) return std::nullopt;
  std::int64_t bytesInAll = 0;
  const auto [end, error] = std::from_chars(byteCount.data(), byteCount.data() + byteCount.size(), bytesInAll);
  if (error != std::errc() || end != byteCount.data() + byteCount.size()) return std::nullopt;
  // The planner's byte count covers every object of the selection, stored already or not: it is the
  // selection's size, said apart from the count of new objects, in the units of every other size.
  return UserFacingText::PlanNote{
      LocalizedText(u"技能库将新增 %@ 个内容对象；本次选择共 %@；项目记录会绑定本次选择。"_s,
                    {count, L10n::byteCount(bytesInAll)}),
      false};
}

// A licence label of a note in the window's language (UserFacingText::licenceLabel).
QString shownLicence(std::string_view licence) {
  const LocalizedText::Argument label = UserFacingText::licenceLabel(licence);
  return label.isLocalized() ? L10n::tr(label.localized()) : label.raw();
}

// "<skill> 自带许可，与来源的许可不同：<licence>。": the skill's name with its licence, as one name, so that the
// review names every such skill in one sentence.
std::optional<UserFacingText::PlanNote> ownLicenseNote(std::string_view note) {
  const std::size_t at = note.find(ownLicenseNoteMiddle);
  if (at == 0 || at == std::string_view::npos || !note.ends_with("。")) return std::nullopt;
  const std::string_view name = note.substr(0, at);
  std::string_view licence = note.substr(at + ownLicenseNoteMiddle.size());
  licence.remove_suffix(std::string_view("。").size());
  if (name.find('\n') != std::string_view::npos || licence.empty()) return std::nullopt;
  const QString named = QString::fromUtf8(shownName(name)) + u" ("_s + shownLicence(licence) + u")"_s;
  return UserFacingText::PlanNote{
      LocalizedText(u"这些技能自带的许可与来源的许可不同，请按各自的许可使用：%@。"_s, {named}), true};
}

// "<skill> 的许可不允许再分发：<licence>。" (a project's plan that copies its skills), "<skill> 的许可不允许再分发，
// 项目中只放链接：<licence>。" (one that links them) or "<skill> 的许可不允许再分发，只供本机使用：<licence>。" (a
// user-level plan), the licence empty where none was found, or naming the file the skill's header points to
// and lacks: the skill's name with its licence, as one name, so that the review names every such skill in one
// sentence of its own. Each sentence says only what is true of its install method. "<skill> 的许可仅限非商业
// 用途：<licence>。", "<skill> 的许可不允许出售：<licence>。", "<skill> 的许可仅限非生产用途：<licence>。", "<skill> 的
// 许可仅限小型企业使用：<licence>。" and "<skill> 的许可不允许用于与之竞争的产品：<licence>。" name a skill that may be
// passed on with that condition.
std::optional<UserFacingText::PlanNote> restrictedLicenseNote(std::string_view note) {
  struct Form {
    std::string_view middle;
    QStringView sentence;
  };
  constexpr Form kForms[] = {
      {nonCommercialLicenseNoteMiddle,
       u"这些技能的许可仅限非商业用途：%@。随项目或配置分享给他人时，对方同样只能用于非商业用途。"},
      {noSaleLicenseNoteMiddle, u"这些技能的许可不允许出售：%@。随项目或配置分享给他人时，对方同样不得出售。"},
      {nonProductionLicenseNoteMiddle,
       u"这些技能的许可仅限非生产用途：%@。随项目或配置分享给他人时，对方同样不得用于生产。"},
      {smallBusinessLicenseNoteMiddle,
       u"这些技能的许可仅限小型企业使用：%@。随项目或配置分享给他人时，对方同样只有在小型企业中才能使用。"},
      {noCompetingProductLicenseNoteMiddle,
       u"这些技能的许可不允许用于与之竞争的产品：%@。随项目或配置分享给他人时，对方同样不得用于竞争产品。"},
      {restrictedUserLevelLicenseNoteMiddle,
       u"这些技能的许可不允许再分发：%@。用户级安装只供你自己使用，请勿把它们的文件分享给他人。"},
      {restrictedLinkedLicenseNoteMiddle,
       u"这些技能的许可不允许再分发：%@。以软链接方式安装，技能的文件不会复制进项目：项目中只有指向你本机 ~/.ombrel "
       u"中固定版本的链接。请勿把这些技能的文件另行分享给他人。"},
      {restrictedLicenseNoteMiddle,
       u"这些技能的许可不允许再分发：%@。以复制方式安装会把它们的文件放进项目，随项目分享即是再分发。"},
  };
  for (const Form& form : kForms) {
    const std::size_t at = note.find(form.middle);
    if (at == 0 || at == std::string_view::npos || !note.ends_with("。")) continue;
    const std::string_view name = note.substr(0, at);
    std::string_view licence = note.substr(at + form.middle.size());
    licence.remove_suffix(std::string_view("。").size());
    // A name holds no line break, and no other licence note's middle (whose licence text then holds this one).
    if (name.find('\n') != std::string_view::npos || name.find(ownLicenseNoteMiddle) != std::string_view::npos) {
      continue;
    }
    QString shown = licence.empty() || licence == noLicenseFoundLabel ? L10n::text(u"未找到许可"_s)
                                                                      : shownLicence(licence);
    if (licence.starts_with(missingLicenseFileLabelHead) &&
        licence.size() > missingLicenseFileLabelHead.size()) {
      licence.remove_prefix(missingLicenseFileLabelHead.size());
      shown = L10n::tr(LocalizedText(u"未找到许可：SKILL.md 指向的 %@ 不存在"_s, {QString::fromUtf8(licence)}));
    }
    const QString named = QString::fromUtf8(shownName(name)) + u" ("_s + shown + u")"_s;
    return UserFacingText::PlanNote{LocalizedText(form.sentence.toString(), {named}), true};
  }
  return std::nullopt;
}

// Notes naming one thing (a file, a plugin) between a fixed head and tail; the sentence keeps the name.
struct EnclosedNote {
  std::string_view head;
  std::string_view tail;
  QStringView sentence;  // "%@" is the name
  bool caution = false;
};

constexpr EnclosedNote kEnclosedNotes[] = {
    {"命令、地址或参数中有疑似凭据，将以明文写入 ", "；请改用环境变量。",
     u"命令、地址或参数中有疑似凭据，将以明文写入 %@；请改用环境变量。", true},
    {kDroppedValueNoteHead, kDroppedValueNoteTail, u"改动会删除 %@ 中写在配置里的值；如仍需要，请先另行保存。",
     true},
    {kTokenVariableNoteHead, kClaudeTokenVariableNoteTail,
     u"令牌取自环境变量 %@：只有在启动 Claude Code 的环境中，或在 Claude Code 的 settings.json 的 \"env\" "
     u"中设置了这个变量，服务器才会收到令牌；两处都未设置时，Claude Code 会把变量名原样当作令牌发送。"},
    {kTokenVariableNoteHead, kCodexTokenVariableNoteTail,
     u"令牌取自环境变量 %@：只有在启动 Codex 的环境中设置了这个变量，服务器才会收到令牌；未设置时，Codex 不会启动这个服务。"},
    {kCodexUninstallNoteHead, kCodexUninstallNoteTail,
     u"卸载后 Codex 会删除该插件的本地缓存，鸾匣之后无法再为它生成安装计划；插件市场仍保留在 Codex 配置中，"
     u"可在终端运行 codex plugin add %@ 重新安装。",
     true},
};

std::optional<UserFacingText::PlanNote> enclosedNote(std::string_view note) {
  for (const EnclosedNote& form : kEnclosedNotes) {
    if (!note.starts_with(form.head) || !note.ends_with(form.tail) ||
        note.size() <= form.head.size() + form.tail.size()) {
      continue;
    }
    const std::string_view name =
        note.substr(form.head.size(), note.size() - form.head.size() - form.tail.size());
    return UserFacingText::PlanNote{LocalizedText(form.sentence.toString(), {name}), form.caution};
  }
  return std::nullopt;
}

// "Bearer 令牌取自环境变量 <NAME>：Authorization 请求头只写入 ${<NAME>} 引用，不读取或复制值。": the sentence
// names the variable Claude Code sends as an HTTP server's bearer token.
std::optional<UserFacingText::PlanNote> bearerTokenNote(std::string_view note) {
  constexpr std::string_view head = "Bearer 令牌取自环境变量 ";
  constexpr std::string_view tail = " 引用，不读取或复制值。";
  const std::size_t colon = note.find("：Authorization 请求头只写入 ${");
  if (!note.starts_with(head) || !note.ends_with(tail) || colon == std::string_view::npos ||
      colon <= head.size())
    return std::nullopt;
  return UserFacingText::PlanNote{
      LocalizedText(u"Bearer 令牌取自环境变量 %@：请求头只写入对它的引用，不读取或复制值。"_s,
                    {QString::fromUtf8(note.data() + head.size(), static_cast<qsizetype>(colon - head.size()))}),
      false};
}

constexpr DiagnosticRule kSkillRules[] = {
    {Test::always, {}, u"这个技能无法读取或未通过完整性检查，请修复来源后重新预览。"},
};

std::span<const DiagnosticRule> rulesFor(UserFacingText::DiagnosticContext context) {
  using Context = UserFacingText::DiagnosticContext;
  switch (context) {
    case Context::project:
      return kProjectRules;
    case Context::pluginInventory:
      return kPluginInventoryRules;
    case Context::sourcePreview:
      return kSourcePreviewRules;
    case Context::plan:
      return kPlanRules;
    case Context::skill:
      return kSkillRules;
  }
  return {};
}

}  // namespace

QString UserFacingText::diagnostic(std::string_view text, DiagnosticContext context) {
  for (const DiagnosticRule& rule : rulesFor(context)) {
    if (!matches(rule, text)) continue;
    return rule.sentence.isNull() ? QString::fromUtf8(text) : rule.sentence.toString();
  }
  return QString::fromUtf8(text);  // not reached: every context ends in a rule that always matches
}

UserFacingText::PlanNote UserFacingText::planNote(std::string_view note) {
  // First: the licences they name are the repository's text and may hold any other note's words.
  if (auto licence = restrictedLicenseNote(note)) return *std::move(licence);
  if (auto licence = ownLicenseNote(note)) return *std::move(licence);
  for (const NamedNote& form : kNamedNotes) {
    if (const auto name = nameOf(note, form))
      return {LocalizedText(form.sentence.toString(), {shownName(*name)}), form.caution};
  }
  if (auto counted = objectStoreNote(note)) return *std::move(counted);
  if (auto credential = mcpCredentialNote(note)) return *std::move(credential);
  if (auto enclosed = enclosedNote(note)) return *std::move(enclosed);
  if (auto token = bearerTokenNote(note)) return *std::move(token);
  for (const DiagnosticRule& rule : kPlanRules) {
    if (!matches(rule, note)) continue;
    return {LocalizedText(rule.sentence.isNull() ? QString::fromUtf8(note) : rule.sentence.toString()),
            rule.caution};
  }
  return {};  // not reached: the last plan rule matches everything
}

}  // namespace lumarc
