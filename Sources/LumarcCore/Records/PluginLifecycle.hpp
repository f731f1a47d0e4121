#pragma once

// What may be done to a host plugin (PluginLifecycleAction) and at which level of the host's settings it is
// done (PluginLifecycleScope). Shared by plugin lifecycle requests and journals, by plugin references inside
// presets and project drafts, and by the window, which shows the display names. Which host supports which
// action and scope is decided by the plugin lifecycle component, not here.
//
// Raw values are matched exactly (case-sensitive, no trimming). In JSON each value is its raw value as a
// string; decoding any other text throws JsonDecodeError.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

enum class PluginLifecycleAction { install, update, enable, disable, uninstall };

inline constexpr std::array<PluginLifecycleAction, 5> kAllPluginLifecycleActions = {
    PluginLifecycleAction::install, PluginLifecycleAction::update, PluginLifecycleAction::enable,
    PluginLifecycleAction::disable, PluginLifecycleAction::uninstall};

// The raw value, which is also the case's id.
std::string_view toString(PluginLifecycleAction action) noexcept;
std::string_view displayName(PluginLifecycleAction action) noexcept;
std::optional<PluginLifecycleAction> parsePluginLifecycleAction(std::string_view rawValue);

void to_json(Json& json, PluginLifecycleAction action);
void from_json(const Json& json, PluginLifecycleAction& action);

// The preset editor's scope picker lists the scopes in the order of kAllPluginLifecycleScopes.
enum class PluginLifecycleScope { user, project, local };

inline constexpr std::array<PluginLifecycleScope, 3> kAllPluginLifecycleScopes = {
    PluginLifecycleScope::user, PluginLifecycleScope::project, PluginLifecycleScope::local};

std::string_view toString(PluginLifecycleScope scope) noexcept;
std::string_view displayName(PluginLifecycleScope scope) noexcept;
std::optional<PluginLifecycleScope> parsePluginLifecycleScope(std::string_view rawValue);

void to_json(Json& json, PluginLifecycleScope scope);
void from_json(const Json& json, PluginLifecycleScope& scope);

}  // namespace lumarc
