/*
 * Holds the text forms of hosts and scopes, the path of a configuration file, the checks on a
 * drafted connection and the texts of the editor's errors. A draft is checked on a normalized
 * copy, so validationIssues() leaves the caller's draft as it was and its messages describe the
 * trimmed values. The checks rest on small local helpers for names, addresses and Unicode, and an
 * address is taken apart by uriparser instead of by hand. JSON conversion neither normalizes nor
 * checks the connection: a decoded draft may still have issues.
 */
#include "LumarcCore/Records/MCP.hpp"

#include <uriparser/Uri.h>

#include <algorithm>

#include "LumarcCore/Records/RawValueEnum.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

// ---- hosts and scopes ----

std::string_view toString(MCPHost host) noexcept {
  switch (host) {
    case MCPHost::codex:
      return "codex";
    case MCPHost::claudeCode:
      return "claude-code";
  }
  // An empty view answers a value outside the enumerators, as it does in the other text functions
  // of this file.
  return {};
}

std::string_view displayName(MCPHost host) noexcept {
  switch (host) {
    case MCPHost::codex:
      return "Codex";
    case MCPHost::claudeCode:
      return "Claude Code";
  }
  return {};
}

std::optional<MCPHost> parseMCPHost(std::string_view rawValue) {
  return rawvalue::find<MCPHost>(kAllMCPHosts, rawValue);
}

void to_json(Json& json, MCPHost host) {
  json = toString(host);
}
void from_json(const Json& json, MCPHost& host) {
  // Decoding compares with the same raw texts that toString() writes, so changing one of those
  // texts makes stored JSON unreadable.
  host = rawvalue::decode<MCPHost>(json, kAllMCPHosts, "MCPHost");
}

std::string_view toString(MCPConfigurationScope scope) noexcept {
  switch (scope) {
    case MCPConfigurationScope::project:
      return "project";
    case MCPConfigurationScope::user:
      return "user";
  }
  return {};
}

std::string_view displayName(MCPConfigurationScope scope) noexcept {
  switch (scope) {
    case MCPConfigurationScope::project:
      return "项目";
    case MCPConfigurationScope::user:
      return "用户";
  }
  return {};
}

std::optional<MCPConfigurationScope> parseMCPConfigurationScope(std::string_view rawValue) {
  return rawvalue::find<MCPConfigurationScope>(kAllMCPConfigurationScopes, rawValue);
}

void to_json(Json& json, MCPConfigurationScope scope) {
  json = toString(scope);
}
void from_json(const Json& json, MCPConfigurationScope& scope) {
  scope = rawvalue::decode<MCPConfigurationScope>(json, kAllMCPConfigurationScopes, "MCPConfigurationScope");
}

// ---- target ----

std::string MCPConfigurationTarget::configPath() const {
  // Joined as text so that a relative path beginning with "/" stays below the root, as appending a path
  // component does; standardize removes the doubled separator, "." and "..".
  return FileManager::standardize(Path(rootPath + "/" + relativePath)).string();
}

void to_json(Json& json, const MCPConfigurationTarget& target) {
  json = Json::object();
  json["host"] = target.host;
  json["scope"] = target.scope;
  json["rootPath"] = target.rootPath;
  json["relativePath"] = target.relativePath;
}

void from_json(const Json& json, MCPConfigurationTarget& target) {
  json::requireObject(json, "MCPConfigurationTarget");
  target.host = json::field<MCPHost>(json, "host");
  target.scope = json::field<MCPConfigurationScope>(json, "scope");
  target.rootPath = json::field<std::string>(json, "rootPath");
  target.relativePath = json::field<std::string>(json, "relativePath");
}

// ---- draft ----

namespace {

// The transport is kept as free text, not as an enum, so decoding accepts an unknown value and
// only validationIssues() reports it.
constexpr std::string_view kStdio = "stdio";
constexpr std::string_view kStreamableHTTP = "streamable-http";

// Written out instead of using isalpha(), whose answer depends on the locale and which is
// undefined for negative char values, as UTF-8 bytes may be.
bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// ^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$
bool isValidServerName(std::string_view name) {
  // The limit counts one first character plus 63 more. Returning early on an empty name also keeps
  // name[0] and begin() + 1 below valid.
  if (name.empty() || name.size() > 64) return false;
  if (!isAsciiLetter(name[0]) && !isAsciiDigit(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '_' || c == '-';
  });
}

// ^[A-Za-z_][A-Za-z0-9_]{0,127}$
bool isValidEnvironmentName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  if (!isAsciiLetter(name[0]) && name[0] != '_') return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [](char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_'; });
}

struct AddressParts {
  std::string scheme;
  bool hasHost = false;
  bool hasUserInfo = false;
};

// Owns the memory uriparser allocates for one parsed address. Copying is deleted because two
// copies would free the same members. The parsed ranges point into the text given to parse(), so
// that text must outlive their use.
class ParsedUri {
 public:
  ParsedUri() = default;
  ParsedUri(const ParsedUri&) = delete;
  ParsedUri& operator=(const ParsedUri&) = delete;
  ~ParsedUri() {
    if (parsed_) uriFreeUriMembersA(&uri_);
  }
  // Call this once per object: a second call would overwrite uri_ without freeing what the first
  // one allocated.
  bool parse(std::string_view text) {
    const char* errorPosition = nullptr;
    parsed_ =
        uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(), &errorPosition) == URI_SUCCESS;
    return parsed_;
  }
  const UriUriA& uri() const { return uri_; }

 private:
  UriUriA uri_{};
  bool parsed_ = false;
};

std::string rangeText(const UriTextRangeA& range) {
  // uriparser marks an absent component with null pointers; it reads here as empty text, the same
  // as a component that is present but empty.
  if (range.first == nullptr || range.afterLast == nullptr) return {};
  return std::string(range.first, range.afterLast);
}

// The address as a URL parser sees it; none when it is not a URL at all.
std::optional<AddressParts> parseAddress(std::string_view address) {
  ParsedUri parsed;
  if (!parsed.parse(address)) return std::nullopt;
  AddressParts parts;
  // rangeText() copies, so the parts stay valid after the parser object is destroyed at the end of
  // this function.
  parts.scheme = rangeText(parsed.uri().scheme);
  parts.hasHost = !rangeText(parsed.uri().hostText).empty();
  // "user@", ":password@" and even a bare "@" all carry credentials the host would send.
  parts.hasUserInfo = parsed.uri().userInfo.first != nullptr;
  return parts;
}

// U+FDD0–U+FDEF and the last two code points of every plane: a host's reader may write them back as escapes
// or refuse them, so the value it reads would not be the one drafted.
bool isNoncharacter(char32_t scalar) {
  // The mask drops the plane and the lowest bit, so one comparison covers both final code points:
  // U+1FFFE and U+1FFFF each give 0xFFFE.
  return (scalar >= 0xFDD0 && scalar <= 0xFDEF) || (scalar & 0xFFFE) == 0xFFFE;
}

bool holdsNoncharacter(std::string_view text) {
  const std::u32string scalars = text::decode(text);
  return std::any_of(scalars.begin(), scalars.end(), isNoncharacter);
}

std::vector<std::string> trimmedNonEmpty(const std::vector<std::string>& values) {
  std::vector<std::string> result;
  for (const auto& value : values) {
    auto trimmed = text::trimWhitespaceAndNewlines(value);
    if (!trimmed.empty()) result.push_back(std::move(trimmed));
  }
  return result;
}

}  // namespace

MCPConfigurationDraft MCPConfigurationDraft::normalized() const {
  MCPConfigurationDraft copy = *this;
  copy.name = text::trimWhitespaceAndNewlines(name);
  copy.commandOrURL = text::trimWhitespaceAndNewlines(commandOrURL);
  // Arguments keep their order and their duplicates, because both carry meaning on a command line;
  // only the environment names below are treated as a set.
  copy.args = trimmedNonEmpty(args);
  copy.envKeys = trimmedNonEmpty(envKeys);
  // std::string compares bytes as unsigned values, which for UTF-8 is code-point order.
  std::sort(copy.envKeys.begin(), copy.envKeys.end());
  // std::unique removes only neighbouring duplicates, so the sort must come first: "B", "A", "B"
  // becomes "A", "B", "B" and then "A", "B".
  copy.envKeys.erase(std::unique(copy.envKeys.begin(), copy.envKeys.end()), copy.envKeys.end());
  return copy;
}

std::vector<std::string> MCPConfigurationDraft::validationIssues(CommandCheck command) const {
  const MCPConfigurationDraft draft = normalized();
  std::vector<std::string> issues;

  // Codex keeps these names for servers of its own and never lists a table of that name, so an entry written
  // under one could be neither seen nor removed again.
  const bool codexOwnName =
      draft.host == MCPHost::codex && (draft.name == "computer-use" || draft.name == "node_repl");
  if (!isValidServerName(draft.name)) {
    issues.emplace_back("名称只能包含字母、数字、点、下划线或连字符。");
  } else if (codexOwnName) {
    // Both reserved names pass the pattern above, so they need this test of their own; the else
    // keeps a draft to one message about its name.
    issues.emplace_back("Codex 保留这个名称给它自己的服务，请换一个名称。");
  }
  const bool isStdio = draft.transport == kStdio;
  const bool isStreamableHTTP = draft.transport == kStreamableHTTP;
  if (!isStdio && !isStreamableHTTP) {
    issues.emplace_back("请选择 stdio 或 streamable-http 连接方式。");
  }
  const bool typed = command == CommandCheck::typed;
  if (typed && draft.commandOrURL.empty()) {
    // An unknown transport also gets the address wording. An empty streamable-http address gets
    // this message and then the one from the address check below, which ends the checks.
    issues.emplace_back(isStdio ? "请填写启动命令。" : "请填写服务地址。");
  }
  if (typed && isStdio && draft.commandOrURL.find("://") != std::string::npos) {
    issues.emplace_back("请填写本机启动命令，而不是网址。");
  }
  if (typed && isStreamableHTTP) {
    const auto address = parseAddress(draft.commandOrURL);
    const std::string scheme = address ? text::asciiLowercased(address->scheme) : std::string();
    if (!address || (scheme != "http" && scheme != "https") || !address->hasHost) {
      issues.emplace_back("请填写以 http:// 或 https:// 开头的服务地址。");
      return issues;  // the rest of the checks assume a usable address
    }
    if (address->hasUserInfo) {
      issues.emplace_back("请移除服务地址中的用户名和密码。");
    }
  }
  const bool argumentBreaksLine =
      std::any_of(draft.args.begin(), draft.args.end(), [](const std::string& arg) {
        // normalized() has already trimmed the ends, so only an inner line break is left to find:
        // "a\n" passes as "a", while "a\nb" is reported.
        return arg.find('\n') != std::string::npos || arg.find('\0') != std::string::npos;
      });
  if (argumentBreaksLine) {
    issues.emplace_back("启动参数中有换行或空字符，请删除后重试。");
  }
  const bool noncharacter = (typed && holdsNoncharacter(draft.commandOrURL)) ||
                            std::any_of(draft.args.begin(), draft.args.end(), holdsNoncharacter);
  if (noncharacter) {
    issues.emplace_back("命令、地址或参数中有 Unicode 非字符，请删除后重试。");
  }
  // A pasted "KEY=value" fails here because of the "=", which is why the message asks for names
  // without values.
  const bool badEnvironmentName =
      std::any_of(draft.envKeys.begin(), draft.envKeys.end(),
                  [](const std::string& key) { return !isValidEnvironmentName(key); });
  if (badEnvironmentName) {
    issues.emplace_back("请只填环境变量名称，不要填密钥值；名称使用字母、数字和下划线，且不能以数字开头。");
  }

  // Both hosts send one variable as an HTTP server's bearer token; of several, all but one would be dropped.
  if (isStreamableHTTP && draft.envKeys.size() > 1) {
    issues.emplace_back(draft.host == MCPHost::codex ? "Codex 的 HTTP 连接只能指定一个令牌环境变量。"
                                                     : "Claude Code 的 HTTP 连接只能指定一个令牌环境变量。");
  }

  std::sort(issues.begin(), issues.end());
  issues.erase(std::unique(issues.begin(), issues.end()), issues.end());
  return issues;
}

std::string MCPConfigurationDraft::presetID() const {
  // For example "claude-code:user:files". A server name that passes the checks contains no colon,
  // so the three parts of such an id stay distinct.
  return std::string(toString(host)) + ":" + std::string(toString(scope)) + ":" + name;
}

void to_json(Json& json, const MCPConfigurationDraft& draft) {
  json = Json::object();
  json["name"] = draft.name;
  json["host"] = draft.host;
  json["scope"] = draft.scope;
  json["transport"] = draft.transport;
  json["commandOrURL"] = draft.commandOrURL;
  json["args"] = draft.args;
  json["envKeys"] = draft.envKeys;
}

void from_json(const Json& json, MCPConfigurationDraft& draft) {
  json::requireObject(json, "MCPConfigurationDraft");
  draft.name = json::field<std::string>(json, "name");
  draft.host = json::field<MCPHost>(json, "host");
  draft.scope = json::field<MCPConfigurationScope>(json, "scope");
  draft.transport = json::field<std::string>(json, "transport");
  draft.commandOrURL = json::field<std::string>(json, "commandOrURL");
  draft.args = json::field<std::vector<std::string>>(json, "args");
  draft.envKeys = json::field<std::vector<std::string>>(json, "envKeys");
}

// ---- error ----

MCPConfigurationError::MCPConfigurationError(Case kind, std::string text)
    : LumarcCodedError(codeOf(kind), prefixOf(kind) + text), kind_(kind), text_(std::move(text)) {}

std::string MCPConfigurationError::codeOf(Case kind) {
  switch (kind) {
    case Case::unsupportedTarget:
      return "MCP_CONFIG_TARGET_UNSUPPORTED";
    case Case::invalidDraft:
      return "MCP_CONFIG_DRAFT_INVALID";
    case Case::configConflict:
      return "MCP_CONFIG_CONFLICT";
    case Case::configCorrupt:
      return "MCP_CONFIG_CORRUPT";
    case Case::rootMissing:
      return "MCP_CONFIG_ROOT_MISSING";
    case Case::unsafePath:
      return "PATH_OUTSIDE_ROOT";
    case Case::notOwned:
      return "MCP_CONFIG_NOT_OWNED";
    // Shares its code with configConflict, so the code cannot tell the two apart; use kind() for
    // that, or the message, whose prefix differs.
    case Case::removalUnnamed:
      return "MCP_CONFIG_CONFLICT";
  }
  return {};
}

// The constructor joins the prefix and the text while initialising its base class, which happens
// before the text is moved into text_. Moving it any earlier would leave the message without its
// payload.
std::string MCPConfigurationError::prefixOf(Case kind) {
  switch (kind) {
    case Case::unsupportedTarget:
      return "不支持的 MCP 配置目标：";
    case Case::invalidDraft:
      return "MCP 配置草稿无效：";
    case Case::configConflict:
      return "已有同名 MCP Server 且不属于管理器，拒绝覆盖：";
    case Case::configCorrupt:
      return "MCP 配置无法安全解析：";
    case Case::rootMissing:
      return "MCP 配置根目录不存在：";
    case Case::unsafePath:
      return "MCP 配置路径不安全：";
    case Case::notOwned:
      return "MCP Server 不由当前管理器拥有，不能修改：";
    case Case::removalUnnamed:
      return "删除 MCP Server 需要先在配置中选中要删除的条目：";
  }
  return {};
}

}  // namespace lumarc
