#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/State/MCPServerRow.hpp"

// Two small services of the MCP servers and plugins pages: the launch-command line of a server row (which
// never shows an observed server's arguments: they may carry secrets) and unfolding a plugin's components.

#include <QStringList>

#include "LumarcApp/Model/Text/L10n.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

QString AppModel::mcpCommandPreview(const MCPServerRecord& row) const {
  assertOnModelThread();
  const QString command = shownMCPCommand(row.command);
  for (const MCPConfigurationInspection& inspection : mcpConfigInspections_) {
    for (const MCPObservedServer& server : inspection.servers) {
      if (server.id() != row.id) continue;
      if (server.argumentCount <= 0) return command;
      return command + L10n::tr(LocalizedText(u" <%@ 个参数已收起>"_s, {QString::number(server.argumentCount)}));
    }
  }
  QStringList parts{command};
  for (const std::string& argument : row.args) parts.append(QString::fromStdString(argument));
  return parts.join(u' ');
}

void AppModel::inspectPlugin(const PluginInventoryRecord& record) {
  assertOnModelThread();
  setSelectedPluginID(QString::fromStdString(record.id()));
  setActionMessage(LocalizedText(u"已展开 %@ 的组件清单"_s, {QString::fromStdString(record.name)}));
}

}  // namespace lumarc
