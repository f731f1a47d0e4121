#pragma once

// The card of a project's detail listing the plugin references and MCP connection drafts a preset brought
// into the draft, none of which is installed or written yet. Per plugin: name, host · scope · digest, the
// orange user-scope warning, the acknowledgement that the whole package was reviewed, "预览插件计划" (only
// once acknowledged, never while the model is busy) and "从草稿移除". Per MCP draft: name, host · scope ·
// transport, the warning, the command or address whole, the environment names (never values), "预览 MCP 计划"
// and "从草稿移除". The card itself runs nothing and writes nothing: each button is a model operation.
//
// Acknowledgements are kept by the page, keyed by project and reference id, so a tick for one project never
// opens another project's button for the same plugin. No card at all when the draft holds no component.

#include <QWidget>
#include <functional>
#include <set>
#include <string>

#include "LumarcCore/Records/DisplayRecords.hpp"

namespace lumarc {

class AppModel;

// The page's ticks: "<project id>|<reference id>".
using PluginAcknowledgements = std::set<std::string>;
// Asks the model for the MCP plan of one draft; none leaves the MCP preview buttons disabled.
using MCPDraftPlanner = std::function<void(const MCPConfigurationDraft& draft)>;

// None when the draft holds neither plugin references nor MCP drafts.
QWidget* makeProjectPresetComponents(AppModel& model, const ProjectRecord& project,
                                     PluginAcknowledgements& acknowledged, const MCPDraftPlanner& planMCP,
                                     QWidget& parent);

}  // namespace lumarc
