#pragma once

// An MCP server connection as the user wants it in one host, apart from any host file.
//
//   MCPHost                  Codex or Claude Code; also the host of plugins, user-level configuration and
//                            preset plugin references.
//   MCPConfigurationScope    one project or the whole user.
//   MCPConfigurationTarget   one host configuration file (root folder + relative path).
//   MCPConfigurationDraft    the connection itself: name, host, scope, transport, command or address,
//                            arguments and the *names* of the environment variables it needs. Values of
//                            environment variables are never stored anywhere in the system.
//   MCPConfigurationError    what the MCP configuration editor throws.
//
// Every editor, store and planner that accepts a draft applies normalized() and validationIssues() first;
// the messages are shown to the user as they stand. Nothing here throws except JSON decoding, which throws
// JsonDecodeError for a missing key, a wrong type or an unknown host or scope text.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

// ---- hosts and scopes ----

enum class MCPHost { codex, claudeCode };
inline constexpr std::array<MCPHost, 2> kAllMCPHosts = {MCPHost::codex, MCPHost::claudeCode};

// The raw value ("codex", "claude-code"), which is also the case's id.
std::string_view toString(MCPHost host) noexcept;
std::string_view displayName(MCPHost host) noexcept;             // "Codex", "Claude Code"
std::optional<MCPHost> parseMCPHost(std::string_view rawValue);  // exact match only
void to_json(Json& json, MCPHost host);
void from_json(const Json& json, MCPHost& host);

enum class MCPConfigurationScope { project, user };
inline constexpr std::array<MCPConfigurationScope, 2> kAllMCPConfigurationScopes = {
    MCPConfigurationScope::project, MCPConfigurationScope::user};

std::string_view toString(MCPConfigurationScope scope) noexcept;     // "project", "user"
std::string_view displayName(MCPConfigurationScope scope) noexcept;  // "项目", "用户"
std::optional<MCPConfigurationScope> parseMCPConfigurationScope(std::string_view rawValue);
void to_json(Json& json, MCPConfigurationScope scope);
void from_json(const Json& json, MCPConfigurationScope& scope);

// ---- target ----

struct MCPConfigurationTarget {
  MCPHost host = MCPHost::codex;
  MCPConfigurationScope scope = MCPConfigurationScope::project;
  std::string rootPath;      // the folder the file belongs to
  std::string relativePath;  // the file, relative to rootPath

  // rootPath joined with relativePath, standardised ("." and ".." removed, no trailing "/"), absolute
  // against the current directory when rootPath is relative. A leading "/" of relativePath does not make
  // it absolute: it is always appended below rootPath.
  std::string configPath() const;

  bool operator==(const MCPConfigurationTarget&) const = default;
};

void to_json(Json& json, const MCPConfigurationTarget& target);
void from_json(const Json& json, MCPConfigurationTarget& target);  // all four keys required

// ---- draft ----

struct MCPConfigurationDraft {
  std::string name;  // the entry's name in the host file
  MCPHost host = MCPHost::codex;
  MCPConfigurationScope scope = MCPConfigurationScope::project;
  std::string transport;     // "stdio" or "streamable-http"
  std::string commandOrURL;  // command (stdio) or server address (streamable-http)
  std::vector<std::string> args;
  std::vector<std::string> envKeys;  // names only, never values

  // A copy with name, command and every argument and environment name trimmed of white space and line
  // breaks; empty arguments and names dropped; environment names de-duplicated and sorted by code point.
  // The transport is copied untrimmed.
  MCPConfigurationDraft normalized() const;

  // Whether the command or address is the draft's own to judge. An edit that leaves a redacted command or
  // address as the window showed it keeps the one in the host's file, which the draft never holds
  // (MCPConfigurationManager::editIssues): the checks leave that field alone.
  enum class CommandCheck { typed, keptFromFile };

  // User-facing problems of normalized(); empty means acceptable. Normally every message once, sorted by
  // code point. An unusable streamable-http address ends the checks at once: the messages collected so far
  // are returned in the order found, and arguments and environment names are not looked at.
  std::vector<std::string> validationIssues(CommandCheck command = CommandCheck::typed) const;

  // The identity of a connection inside a preset or project draft: "<host>:<scope>:<name>", the name exactly
  // as stored (not trimmed). Equal presetIDs do not mean equal drafts.
  std::string presetID() const;

  bool operator==(const MCPConfigurationDraft&) const = default;
};

void to_json(Json& json, const MCPConfigurationDraft& draft);
void from_json(const Json& json, MCPConfigurationDraft& draft);  // all seven keys required

// ---- error ----

// Every case carries one text; the message is the case's prefix directly followed by that text. The code of
// unsafePath is the shared "PATH_OUTSIDE_ROOT".
class MCPConfigurationError : public LumarcCodedError {
 public:
  enum class Case {
    unsupportedTarget,
    invalidDraft,
    configConflict,
    configCorrupt,
    rootMissing,
    unsafePath,
    notOwned,
    removalUnnamed  // a removal that names no existing entry; "MCP_CONFIG_CONFLICT" as the conflict it replaces
  };

  MCPConfigurationError(Case kind, std::string text);

  static MCPConfigurationError unsupportedTarget(std::string text) {
    return {Case::unsupportedTarget, std::move(text)};
  }
  static MCPConfigurationError invalidDraft(std::string text) {
    return {Case::invalidDraft, std::move(text)};
  }
  static MCPConfigurationError configConflict(std::string text) {
    return {Case::configConflict, std::move(text)};
  }
  static MCPConfigurationError configCorrupt(std::string text) {
    return {Case::configCorrupt, std::move(text)};
  }
  static MCPConfigurationError rootMissing(std::string text) { return {Case::rootMissing, std::move(text)}; }
  static MCPConfigurationError unsafePath(std::string text) { return {Case::unsafePath, std::move(text)}; }
  static MCPConfigurationError notOwned(std::string text) { return {Case::notOwned, std::move(text)}; }
  static MCPConfigurationError removalUnnamed(std::string text) { return {Case::removalUnnamed, std::move(text)}; }

  Case kind() const noexcept { return kind_; }
  const std::string& text() const noexcept { return text_; }
  // The localised description: the prefix followed by the text.
  const std::string& errorDescription() const noexcept { return message(); }

  static std::string codeOf(Case kind);
  static std::string prefixOf(Case kind);

  bool operator==(const MCPConfigurationError& other) const {
    return kind_ == other.kind_ && text_ == other.text_;
  }

 private:
  Case kind_;
  std::string text_;
};

}  // namespace lumarc
