#include "LumarcCore/MCP/CodexTomlCheck.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <sstream>

// Codex reads config.toml as TOML 1.1 (inline tables over several lines with trailing commas, \e and \xHH
// escapes, times without seconds); the packaged toml++ library is built for TOML 1.0 and refuses such files.
// This file therefore compiles its own copy of toml++, header-only with the TOML 1.1 forms enabled. toml++
// names its ABI namespaces only by library version and exception mode, not by these two settings, so the
// copy would define the very symbols the shared library exports (toml::v3::ex::parse, the node classes), and
// the linker would pick one definition for every translation unit. Renaming the top namespace for the length
// of the include gives every symbol of this copy its own name: the rest of the program keeps the packaged
// library, and nothing here can stand in for it.
#undef TOML_HEADER_ONLY
#undef TOML_SHARED_LIB
#define TOML_HEADER_ONLY 1
#define TOML_SHARED_LIB 0
#define TOML_ENABLE_UNRELEASED_FEATURES 1
#define toml lumarc_codex_toml
#include <toml++/toml.h>
#undef toml
namespace toml = ::lumarc_codex_toml;

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Support/Concat.hpp"

namespace lumarc {
namespace {

std::optional<toml::table> parseToml(std::string_view text) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

template <class T>
bool sameValue(const toml::node& a, const toml::node& b) {
  return a.as<T>()->get() == b.as<T>()->get();
}

// Equal content, whatever the spelling: tables by keys, arrays by position, floats by their bits (so that a
// "nan" the user wrote compares equal to itself).
bool sameContent(const toml::node& a, const toml::node& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case toml::node_type::table: {
      const toml::table& left = *a.as_table();
      const toml::table& right = *b.as_table();
      if (left.size() != right.size()) return false;
      for (auto&& [key, value] : left) {
        const toml::node* other = right.get(key.str());
        if (other == nullptr || !sameContent(value, *other)) return false;
      }
      return true;
    }
    case toml::node_type::array: {
      const toml::array& left = *a.as_array();
      const toml::array& right = *b.as_array();
      if (left.size() != right.size()) return false;
      for (std::size_t index = 0; index < left.size(); ++index) {
        if (!sameContent(left[index], right[index])) return false;
      }
      return true;
    }
    case toml::node_type::floating_point:
      return std::bit_cast<std::uint64_t>(a.as_floating_point()->get()) ==
             std::bit_cast<std::uint64_t>(b.as_floating_point()->get());
    case toml::node_type::string:
      return sameValue<std::string>(a, b);
    case toml::node_type::integer:
      return sameValue<std::int64_t>(a, b);
    case toml::node_type::boolean:
      return sameValue<bool>(a, b);
    case toml::node_type::date:
      return sameValue<toml::date>(a, b);
    case toml::node_type::time:
      return sameValue<toml::time>(a, b);
    case toml::node_type::date_time:
      return sameValue<toml::date_time>(a, b);
    case toml::node_type::none:
      return true;
  }
  return false;
}

const toml::node* serverNode(const toml::table& document, std::string_view name) {
  const toml::table* servers = document.get_as<toml::table>("mcp_servers");
  return servers == nullptr ? nullptr : servers->get(name);
}

// The document without the server; an `mcp_servers` table left empty goes too, so that adding the first
// server (which creates the table) compares equal to the file without it.
toml::table withoutServer(const toml::table& document, std::string_view name) {
  toml::table copy = document;
  if (toml::table* servers = copy.get_as<toml::table>("mcp_servers")) {
    servers->erase(name);
    if (servers->empty()) copy.erase("mcp_servers");
  }
  return copy;
}

toml::array stringArray(const std::vector<std::string>& texts) {
  toml::array array;
  for (const std::string& text : texts) array.push_back(text);
  return array;
}

[[noreturn]] void throwNotAsDrafted(std::string_view name) {
  throw MCPConfigurationError::configCorrupt(concat("写入后 Codex 配置中的 MCP Server 与预期不符：", name));
}

// Codex reads a server table as a program (with `command`) or as an address (with `url` and no `command`),
// and refuses its whole configuration when the table holds a key of the other kind.
void requireOneTransport(const toml::table& server, std::string_view name) {
  using Keys = std::array<std::string_view, 5>;
  constexpr Keys programKeys = {"args", "env", "env_vars", "cwd", "bearer_token"};
  constexpr Keys addressKeys = {"url", "bearer_token_env_var", "bearer_token", "http_headers", "env_http_headers"};
  const bool program = server.contains("command");
  if (!program && !server.contains("url")) return;
  for (const std::string_view key : program ? addressKeys : programKeys) {
    if (server.contains(key)) {
      throw MCPConfigurationError::configCorrupt(concat("写入后 Codex 会拒绝该 MCP Server 的设置：",
                                                        program ? "command" : "url", " 与 ", key,
                                                        " 不能同在一个表中：", name));
    }
  }
}

// A value as JSON: strings, numbers, booleans, arrays and tables as they are; dates and times as their TOML
// text. Only read by the listing, never written back.
Json jsonValue(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: {
      Json object = Json::object();
      for (auto&& [key, value] : *node.as_table()) object[std::string(key.str())] = jsonValue(value);
      return object;
    }
    case toml::node_type::array: {
      Json array = Json::array();
      for (const toml::node& item : *node.as_array()) array.push_back(jsonValue(item));
      return array;
    }
    case toml::node_type::string:
      return node.as_string()->get();
    case toml::node_type::integer:
      return node.as_integer()->get();
    case toml::node_type::floating_point:
      return node.as_floating_point()->get();
    case toml::node_type::boolean:
      return node.as_boolean()->get();
    default: {
      std::ostringstream text;
      node.visit([&text](const auto& value) { text << value; });
      return text.str();
    }
  }
}

}  // namespace

std::optional<std::map<std::string, Json>> codexTomlServers(std::string_view text) {
  const std::optional<toml::table> document = parseToml(text);
  if (!document) return std::nullopt;
  std::map<std::string, Json> servers;
  if (const toml::table* table = document->get_as<toml::table>("mcp_servers")) {
    for (auto&& [name, server] : *table) servers[std::string(name.str())] = jsonValue(server);
  }
  return servers;
}

std::optional<Json> codexTomlDocument(std::string_view text) {
  const std::optional<toml::table> document = parseToml(text);
  if (!document) return std::nullopt;
  return jsonValue(*document);
}

std::optional<std::vector<std::string>> selfReferencingEnvNames(std::string_view line) {
  const std::optional<toml::table> parsed = parseToml(line);
  if (!parsed || parsed->size() != 1) return std::nullopt;
  const toml::table* env = parsed->get_as<toml::table>("env");
  if (env == nullptr || env->empty() || !env->is_inline()) return std::nullopt;
  std::vector<std::string> names;
  for (auto&& [key, value] : *env) {
    const std::string name(key.str());
    const toml::value<std::string>* text = value.as_string();
    if (text == nullptr || text->get() != "${" + name + "}") return std::nullopt;
    names.push_back(name);
  }
  return names;
}

struct CodexTomlCheck::Parsed {
  toml::table document;
};

CodexTomlCheck::CodexTomlCheck(std::string_view oldText) {
  if (auto document = parseToml(oldText)) old_ = std::make_unique<Parsed>(Parsed{std::move(*document)});
}

CodexTomlCheck::~CodexTomlCheck() = default;

bool CodexTomlCheck::definesServer(std::string_view name) const {
  return old_ != nullptr && serverNode(old_->document, name) != nullptr;
}

void CodexTomlCheck::verify(std::string_view newText, std::string_view name, Expect expect) const {
  if (old_ == nullptr) return;
  const std::optional<toml::table> updated = parseToml(newText);
  if (!updated)
    throw MCPConfigurationError::configCorrupt(concat("写入后 Codex 配置不再是有效的 TOML：", name));
  const toml::node* server = serverNode(*updated, name);
  if (expect == Expect::serverAbsent && server != nullptr) {
    throw MCPConfigurationError::configCorrupt(concat(
        "删除后 Codex 配置中仍以其他写法定义着该 MCP Server（点号键、内联表或另一种写法的表头）：", name));
  }
  if (expect == Expect::serverPresent && (server == nullptr || !server->is_table())) throwNotAsDrafted(name);
  if (server != nullptr && server->is_table()) requireOneTransport(*server->as_table(), name);
  if (!sameContent(withoutServer(old_->document, name), withoutServer(*updated, name))) {
    throw MCPConfigurationError::configCorrupt(concat("写入会改动该 MCP Server 以外的 Codex 配置：", name));
  }
}

void CodexTomlCheck::verifyServer(std::string_view newText, std::string_view name,
                                  const std::vector<codextext::Setting>& drafted,
                                  const std::vector<std::string>& removedKeys,
                                  std::optional<std::string_view> baseText) const {
  if (old_ == nullptr) return;
  verify(newText, name, Expect::serverPresent);
  std::optional<toml::table> base;
  if (baseText) {
    base = parseToml(*baseText);
    if (!base) throwNotAsDrafted(name);
  }
  toml::table expected;
  if (const toml::node* before = serverNode(base ? *base : old_->document, name)) {
    if (!before->is_table()) throwNotAsDrafted(name);
    expected = *before->as_table();
  }
  for (const std::string& key : removedKeys) expected.erase(key);
  for (const codextext::Setting& setting : drafted) {
    if (const auto* text = std::get_if<std::string>(&setting.value)) {
      expected.insert_or_assign(setting.key, *text);
    } else {
      expected.insert_or_assign(setting.key, stringArray(std::get<std::vector<std::string>>(setting.value)));
    }
  }
  const std::optional<toml::table> updated = parseToml(newText);
  if (!updated || !sameContent(expected, *serverNode(*updated, name))) throwNotAsDrafted(name);
}

void CodexTomlCheck::requireOutsideStrings(const codextext::MultiLineValues& values,
                                           std::optional<std::size_t> lastTouched,
                                           const std::vector<std::size_t>& ends, std::string_view configPath,
                                           std::string_view name) const {
  if (old_ != nullptr) return;
  const auto reaches = [&](bool (codextext::MultiLineValues::*opensThrough)(std::size_t) const noexcept,
                           bool (codextext::MultiLineValues::*inside)(std::size_t) const noexcept) {
    return (lastTouched && (values.*opensThrough)(*lastTouched)) ||
           std::any_of(ends.begin(), ends.end(), [&](std::size_t end) { return (values.*inside)(end); });
  };
  if (reaches(&codextext::MultiLineValues::stringOpensThrough, &codextext::MultiLineValues::insideString)) {
    throw MCPConfigurationError::configCorrupt(
        concat(configPath, "：Codex 配置无法按 TOML 读取，且 MCP Server ", name,
               " 的改动处或它之前的行中有多行字符串，无法确定改动不会落在字符串内；请先在原配置中修正。"));
  }
  if (reaches(&codextext::MultiLineValues::opensThrough, &codextext::MultiLineValues::inside)) {
    throw MCPConfigurationError::configCorrupt(
        concat(configPath, "：Codex 配置无法按 TOML 读取，且 MCP Server ", name,
               " 的改动处或它之前的行中有跨越多行的数组或内联表，无法确定改动不会落在其中；请先在原配置中修正。"));
  }
}

}  // namespace lumarc
