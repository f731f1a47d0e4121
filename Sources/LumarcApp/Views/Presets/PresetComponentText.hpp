#pragma once

// The wording the presets page and the preset editor share for a preset's components: the four kinds with
// their titles and symbols, and the one-line details of a plugin reference and an MCP connection draft
// ("Codex · 用户 · 0123456789"). Host names are shown as they stand; scope words are translated.

#include <QString>
#include <array>
#include <string_view>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/Preset.hpp"

namespace lumarc {

enum class PresetComponent { skills, plugins, mcp, instructions };

inline constexpr std::array<PresetComponent, 4> kAllPresetComponents = {
    PresetComponent::skills, PresetComponent::plugins, PresetComponent::mcp, PresetComponent::instructions};

std::string_view rawValue(PresetComponent component) noexcept;  // "skills", "plugins", "mcp", "instructions"
QString titleKey(PresetComponent component);                     // "技能", "插件", "MCP 服务", "AGENTS 片段"
QString symbolName(PresetComponent component);

// "<host> · <scope> · <first 10 characters of the manifest digest>", the scope translated.
QString pluginReferenceDetail(const PresetPluginReference& reference);
// "<host> · <scope> · <transport>", the scope translated.
QString mcpDraftDetail(const MCPConfigurationDraft& draft);

}  // namespace lumarc
