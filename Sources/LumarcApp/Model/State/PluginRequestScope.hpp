#pragma once

// Which install scope a plugin action of the plugins page addresses. Codex keeps plugins for the user only.
// A Claude Code record says its scope when the host recorded one ("user", "project" or "local"); otherwise
// a manifest inside the selected project's folder belongs to that project, and anything else to the user.
// Pure; never fails.

#include <optional>

#include "LumarcCore/Records/DisplayRecords.hpp"
#include "LumarcCore/Records/PluginInventoryRecord.hpp"
#include "LumarcCore/Records/PluginLifecycle.hpp"

namespace lumarc {

PluginLifecycleScope pluginRequestScope(const PluginInventoryRecord& plugin,
                                        const std::optional<ProjectRecord>& selectedProject);

}  // namespace lumarc
