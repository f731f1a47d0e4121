#pragma once

// The values every plugin lifecycle operation passes around:
//
//   PluginLifecycleRequest      what the caller asks the planner for (not stored).
//   PluginLifecycleObservation  one plugin of one host in one scope as the inventory shows it at one moment;
//                               its `digest` pins the state a plan was made against.
//   PluginLifecycleCommand      the one host command a plan carries, fixed at planning time and stored as the
//                               staged command file `<staging folder>/plugins/<safe id>-<scope>.json`.
//
// JSON forms (keys equal the field names; host, action and scope as raw values):
//   observation  absent optionals (enabled, manifestDigest, sourceRevision, manifestPath) are left out, never
//                null; decoding requires every other key. A text that is not valid UTF-8 (a manifest path
//                made of raw bytes) is written with U+FFFD replacement characters, so an observation always
//                has an encoding and a digest of its own.
//   command      `stagedCommandBytes`: pretty-printed, keys sorted, "/" unescaped, ISO date, no final line
//                feed; `expectedManifestDigest` left out when absent. Decoding requires every other key.
// Decoding failures throw JsonDecodeError; the callers turn them into their own error.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/PluginLifecycle.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

struct PluginLifecycleRequest {
  MCPHost host = MCPHost::claudeCode;
  std::string pluginID;  // trimmed by the planner before it is checked
  PluginLifecycleAction action = PluginLifecycleAction::install;
  std::optional<PluginLifecycleScope> scope;          // absent: taken from the inventory
  std::optional<std::string> expectedManifestDigest;  // the manifest the user saw; either letter case
  bool keepData = false;                              // uninstall on Claude Code: keep the plugin's data
  bool acknowledgeExecutableComponents = false;       // confirmed in the window

  bool operator==(const PluginLifecycleRequest&) const = default;
};

struct PluginLifecycleObservation {
  MCPHost host = MCPHost::claudeCode;
  std::string pluginID;
  PluginLifecycleScope scope = PluginLifecycleScope::user;
  bool installed = false;
  std::optional<bool> enabled;
  std::optional<std::string> manifestDigest;
  std::optional<std::string> sourceRevision;
  std::optional<std::string> manifestPath;
  std::vector<std::string> components;  // sorted ascending by whoever builds the observation
  std::vector<std::string> risks;       // likewise
  std::string state;

  static constexpr std::string_view absentState = "未发现安装事实";

  // A plugin the inventory does not show at all: not installed, nothing else known.
  static PluginLifecycleObservation absent(MCPHost host, std::string pluginID, PluginLifecycleScope scope);

  // SHA-256 (lower-case hex) of the compact JSON form with sorted keys and unescaped slashes. Changes with
  // any field, the order of the two lists included.
  std::string digest() const;

  bool operator==(const PluginLifecycleObservation&) const = default;
};

struct PluginLifecycleCommand {
  std::int64_t schemaVersion = 1;
  MCPHost host = MCPHost::claudeCode;
  std::string pluginID;
  PluginLifecycleAction action = PluginLifecycleAction::install;
  PluginLifecycleScope scope = PluginLifecycleScope::user;
  std::optional<std::string> expectedManifestDigest;  // trimmed, lower case
  std::string workingDirectory;                       // absolute
  std::string executablePath;                         // absolute, links resolved
  std::vector<std::string> arguments;                 // without the program itself
  bool keepData = false;
  Date createdAt{};

  // The command as one line for display: the program and every argument, each left as it is when it consists
  // only of letters, digits and "_./:@%+=,-", otherwise single-quoted shell style ("'" written as '\''). It
  // is only shown and recorded; the command is never run through a shell.
  std::string preview() const;

  bool operator==(const PluginLifecycleCommand&) const = default;
};

void to_json(Json& json, const PluginLifecycleObservation& observation);
void from_json(const Json& json, PluginLifecycleObservation& observation);
void to_json(Json& json, const PluginLifecycleCommand& command);
void from_json(const Json& json, PluginLifecycleCommand& command);

// The staged command file's bytes, and the command in such bytes (JsonDecodeError when they are not one).
std::string stagedCommandBytes(const PluginLifecycleCommand& command);
PluginLifecycleCommand decodeStagedCommand(std::string_view bytes);

// A list of strings as the host-command metadata keeps it: compact JSON with every "/" escaped ("[]" when the
// list cannot be written).
std::string escapedArgumentList(const std::vector<std::string>& arguments);

}  // namespace lumarc
