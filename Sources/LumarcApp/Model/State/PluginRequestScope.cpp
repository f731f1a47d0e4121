#include "LumarcApp/Model/State/PluginRequestScope.hpp"

namespace lumarc {

PluginLifecycleScope pluginRequestScope(const PluginInventoryRecord& plugin,
                                        const std::optional<ProjectRecord>& selectedProject) {
  if (plugin.host == MCPHost::codex) return PluginLifecycleScope::user;
  if (plugin.scope) {
    if (const std::optional<PluginLifecycleScope> recorded = parsePluginLifecycleScope(*plugin.scope)) {
      return *recorded;
    }
  }
  if (!selectedProject) return PluginLifecycleScope::user;
  // The folder followed by "/": a sibling folder whose name merely starts the same is not inside.
  const std::string folder = selectedProject->path + "/";
  return plugin.manifestPath.starts_with(folder) ? PluginLifecycleScope::project : PluginLifecycleScope::user;
}

}  // namespace lumarc
