/*
 * Turns an observed MCP server into the texts the interface shows: a row, a warning about entries
 * stored in plain text, and a command whose placeholders are localized for display and turned back
 * into their stored form after editing.
 */
#include "LumarcApp/Model/State/MCPServerRow.hpp"

#include <QStringList>
#include <string>
#include <string_view>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"

namespace lumarc {

MCPServerRecord mcpServerRow(const MCPObservedServer& server) {
  MCPServerRecord row;
  row.id = server.id();
  row.name = server.name;
  row.host = server.host == MCPHost::claudeCode ? "Claude Code" : "Codex";
  row.transport = server.transport;
  row.scope =
      std::string(server.scope == MCPConfigurationScope::user ? "用户" : "项目") + " · " + server.configPath;
  row.command = server.command;
  // Only the number of arguments reaches the row: three give "<3 个参数已收起>", and none leaves the
  // list as it was.
  if (server.argumentCount > 0) {
    row.args = {"<" + std::to_string(server.argumentCount) + " 个参数已收起>"};
  }
  row.envKeys = server.envKeys;
  row.state = server.managed ? "管理器受管" : "仅观察";
  row.note = server.managed ? "由鸾匣写入；修改仍要重新生成并通过本机审批。"
                            : "已有配置；可编辑或删除，批准计划后生效。";
  // The order of these checks matters: each overwrites the note set before it, so a server that is
  // both read-only and unread by its host shows the unread note and state.
  if (server.readOnly) row.note = "这个服务写成内联表、点号键或另一种表头写法，鸾匣无法在原处修改或删除；请直接编辑配置文件。";
  if (server.unreadByHost) {
    row.state = "宿主不再读取";
    row.note = "由鸾匣早先写入；设置 CLAUDE_CONFIG_DIR 后 Claude Code 不再读取这个文件。可删除。";
  }
  return row;
}

QString mcpPlainTextEntriesSentence(const MCPObservedServer& server) {
  using namespace Qt::Literals::StringLiterals;
  if (server.plainTextEntries.empty()) return {};
  QStringList entries;
  for (const std::string& entry : server.plainTextEntries) entries << QString::fromStdString(entry);
  return L10n::tr(LocalizedText(u"这些条目在文件中以明文保存了疑似凭据：%@；请改用环境变量引用。"_s,
                                {entries.join(L10n::text(u"、"_s))}));
}

namespace {

constexpr std::string_view kPlaceholders[] = {MCPConfigurationManager::kHiddenCommand,
                                              MCPConfigurationManager::kHiddenAddressCommand};

}  // namespace

// Placeholders are replaced wherever they occur in the command; other text passes through
// unchanged.
QString shownMCPCommand(const std::string& command) {
  QString text = QString::fromStdString(command);
  for (const std::string_view placeholder : kPlaceholders) {
    const QString stored = QString::fromUtf8(placeholder.data(), static_cast<qsizetype>(placeholder.size()));
    text.replace(stored, L10n::text(stored));
  }
  return text;
}

// Reverses the display step by searching for the localized placeholders, so the language must be
// the same as when the text was shown.
std::string typedMCPCommand(const QString& text) {
  QString typed = text;
  for (const std::string_view placeholder : kPlaceholders) {
    const QString stored = QString::fromUtf8(placeholder.data(), static_cast<qsizetype>(placeholder.size()));
    typed.replace(L10n::text(stored), stored);
  }
  return typed.toStdString();
}

}  // namespace lumarc
