/*
 * Translates the two plugin lifecycle enums to raw text, to Chinese labels for display, and back
 * from raw text. The raw text from toString is what to_json writes, while parsing and decoding
 * search the kAll arrays of the header. A new enumerator therefore needs a case in both switches
 * of its enum and an entry in its array.
 */
#include "LumarcCore/Records/PluginLifecycle.hpp"

#include "LumarcCore/Records/RawValueEnum.hpp"

namespace lumarc {

std::string_view toString(PluginLifecycleAction action) noexcept {
  switch (action) {
    case PluginLifecycleAction::install:
      return "install";
    case PluginLifecycleAction::update:
      return "update";
    case PluginLifecycleAction::enable:
      return "enable";
    case PluginLifecycleAction::disable:
      return "disable";
    case PluginLifecycleAction::uninstall:
      return "uninstall";
  }
  // Reached only by a value outside the named enumerators, such as one cast from an integer.
  // Leaving out a default case lets compilers warn when a new enumerator has no text.
  return {};
}

// These labels never enter the JSON, so rewording one leaves stored data readable, unlike a change
// in toString.
std::string_view displayName(PluginLifecycleAction action) noexcept {
  switch (action) {
    case PluginLifecycleAction::install:
      return "安装";
    case PluginLifecycleAction::update:
      return "更新";
    case PluginLifecycleAction::enable:
      return "启用";
    case PluginLifecycleAction::disable:
      return "停用";
    case PluginLifecycleAction::uninstall:
      return "卸载";
  }
  return {};
}

std::optional<PluginLifecycleAction> parsePluginLifecycleAction(std::string_view rawValue) {
  return rawvalue::find<PluginLifecycleAction>(kAllPluginLifecycleActions, rawValue);
}

void to_json(Json& json, PluginLifecycleAction action) {
  // Writes the raw text, which from_json looks up again among the same actions.
  json = toString(action);
}

void from_json(const Json& json, PluginLifecycleAction& action) {
  action = rawvalue::decode<PluginLifecycleAction>(json, kAllPluginLifecycleActions, "PluginLifecycleAction");
}

std::string_view toString(PluginLifecycleScope scope) noexcept {
  switch (scope) {
    case PluginLifecycleScope::user:
      return "user";
    case PluginLifecycleScope::project:
      return "project";
    case PluginLifecycleScope::local:
      return "local";
  }
  return {};
}

std::string_view displayName(PluginLifecycleScope scope) noexcept {
  switch (scope) {
    case PluginLifecycleScope::user:
      return "用户";
    case PluginLifecycleScope::project:
      return "项目";
    case PluginLifecycleScope::local:
      return "本机项目";
  }
  // As in the other switches, an out-of-range value gives an empty view instead of an exception,
  // which noexcept would turn into termination.
  return {};
}

std::optional<PluginLifecycleScope> parsePluginLifecycleScope(std::string_view rawValue) {
  return rawvalue::find<PluginLifecycleScope>(kAllPluginLifecycleScopes, rawValue);
}

void to_json(Json& json, PluginLifecycleScope scope) {
  json = toString(scope);
}

void from_json(const Json& json, PluginLifecycleScope& scope) {
  scope = rawvalue::decode<PluginLifecycleScope>(json, kAllPluginLifecycleScopes, "PluginLifecycleScope");
}

}  // namespace lumarc
