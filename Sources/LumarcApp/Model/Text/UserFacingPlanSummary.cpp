// UserFacingText: the lines of a planned change's summary, scope labels and inheritance messages, written in
// the window's words and translated in the user's language. The summary patterns are matched by hand; a
// pattern must match the whole line, and its "any text" parts hold at least one character and no line
// terminator, so a line that does not fit exactly falls through to the next rule.

#include <optional>
#include <vector>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Records/PluginLifecycle.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// The pieces between the separators, empty ones included ("a\n" gives "a" and "").
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  pieces.push_back(text);
  return pieces;
}

// What "(.+)" may capture: one or more characters, none of them a line terminator (U+000A–U+000D, U+0085,
// U+2028, U+2029).
bool isWholeLineText(std::string_view text) {
  if (text.empty()) return false;
  for (const std::string_view terminator : {"\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
    if (text.find(terminator) != std::string_view::npos) return false;
  }
  return true;
}

// Removes `prefix` from the front of `text`; false (text unchanged) when it is not there.
bool consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Removes the first of `words` that begins `text` and returns it.
std::optional<std::string_view> consumeOneOf(std::string_view& text,
                                             std::initializer_list<std::string_view> words) {
  for (const std::string_view word : words) {
    if (consume(text, word)) return word;
  }
  return std::nullopt;
}

QString translated(std::string_view key) {
  return L10n::text(QString::fromUtf8(key));
}

// 复制 / 软链接 <decimal count> 个文件到 <path>: the project planner's words for each install method.
std::optional<QString> placedFiles(std::string_view line) {
  struct Placement {
    std::string_view word;
    QString key;
  };
  const Placement placements[] = {
      {"复制 ", u"复制 %@ 个文件到 %@"_s},
      {"软链接 ", u"软链接 %@ 个文件到 %@"_s},
  };
  for (const Placement& placement : placements) {
    std::string_view rest = line;
    if (!consume(rest, placement.word)) continue;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    const std::string_view count = rest.substr(0, digits);
    rest.remove_prefix(digits);
    if (!consume(rest, " 个文件到 ") || !isWholeLineText(rest)) return std::nullopt;
    return L10n::tr(LocalizedText(placement.key, {count, rest}));
  }
  return std::nullopt;
}

// 移除未漂移的受管技能 <path>；操作备份可用于撤销
std::optional<QString> removedManagedSkill(std::string_view line) {
  constexpr std::string_view suffix = "；操作备份可用于撤销";
  if (!consume(line, "移除未漂移的受管技能 ") || !line.ends_with(suffix)) return std::nullopt;
  line.remove_suffix(suffix.size());
  if (!isWholeLineText(line)) return std::nullopt;
  return L10n::tr(LocalizedText(u"移除鸾匣写入的技能 %@；可从操作备份恢复"_s, {line}));
}

// 追加受管块 / 替换受管块 / 移除受管块 <rest, kept>
std::optional<QString> managedBlock(std::string_view line) {
  struct Rewrite {
    std::string_view prefix;
    QString key;
  };
  const Rewrite rewrites[] = {
      {"追加受管块 ", u"添加鸾匣维护的规则"_s},
      {"替换受管块 ", u"更新鸾匣维护的规则"_s},
      {"移除受管块 ", u"移除鸾匣维护的规则"_s},
  };
  for (const Rewrite& rewrite : rewrites) {
    std::string_view rest = line;
    if (consume(rest, rewrite.prefix)) return L10n::text(rewrite.key) + u' ' + QString::fromUtf8(rest);
  }
  return std::nullopt;
}

// <plugin action word>：<rest, kept> — the full-width colon becomes ": " in either language.
std::optional<QString> pluginCommand(std::string_view line) {
  for (const PluginLifecycleAction action : kAllPluginLifecycleActions) {
    std::string_view rest = line;
    const std::string_view word = displayName(action);
    if (consume(rest, word) && consume(rest, "："))
      return translated(word) + u": "_s + QString::fromUtf8(rest);
  }
  return std::nullopt;
}

// (新增|更新|删除) (Codex|Claude Code) (项目|用户) MCP Server <name>
std::optional<QString> mcpServer(std::string_view line) {
  const auto action = consumeOneOf(line, {"新增", "更新", "删除"});
  if (!action || !consume(line, " ")) return std::nullopt;
  const auto host = consumeOneOf(line, {"Codex", "Claude Code"});
  if (!host || !consume(line, " ")) return std::nullopt;
  const auto scope = consumeOneOf(line, {"项目", "用户"});
  if (!scope || !consume(line, " MCP Server ") || !isWholeLineText(line)) return std::nullopt;
  return QStringList{translated(*action), QString::fromUtf8(*host), translated(*scope),
                     L10n::text(u"MCP 服务"_s), QString::fromUtf8(line)}
      .join(u' ');
}

QString summaryLine(std::string_view line) {
  for (const auto rule : {placedFiles, removedManagedSkill, managedBlock, pluginCommand, mcpServer}) {
    if (auto rewritten = rule(line)) return *rewritten;
  }
  return translated(line);
}

}  // namespace

QString UserFacingText::planSummary(const PlannedChange& change) {
  QStringList lines;
  for (const std::string_view line : splitKeepingEmpty(change.unifiedDiff, "\n"))
    lines.append(summaryLine(line));
  return lines.join(u'\n');
}

QString UserFacingText::localizedScope(std::string_view scope) {
  QStringList pieces;
  for (const std::string_view piece : splitKeepingEmpty(scope, " · ")) {
    pieces.append(pieces.isEmpty() ? translated(piece) : QString::fromUtf8(piece));
  }
  return pieces.join(u" · "_s);
}

QString UserFacingText::localizedInheritance(std::string_view message) {
  std::string_view reason = message;
  if (!consume(reason, "项目观察失败：")) return translated(message);
  return L10n::tr(LocalizedText(u"无法读取项目配置：%@"_s, {LocalizedText(QString::fromUtf8(reason))}));
}

}  // namespace lumarc
