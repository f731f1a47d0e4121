/*
 * Pins the text forms of the plugin action and scope enums, so that a changed spelling, label or
 * position fails a test. Two table tests walk the kAll arrays by index and push each value through
 * toString, displayName and the parser. The other tests cover spellings the parser refuses, JSON
 * values that must not decode, and how the scope enum relates to the MCP one.
 */
#include <gtest/gtest.h>

#include "LumarcCore/Records/MCP.hpp"
#include "LumarcCore/Records/PluginLifecycle.hpp"

namespace lumarc {
namespace {

TEST(PluginLifecycleAction, CasesRawValuesAndDisplayNamesInOrder) {
  const std::vector<std::tuple<PluginLifecycleAction, std::string, std::string>> expected = {
      {PluginLifecycleAction::install, "install", "安装"},
      {PluginLifecycleAction::update, "update", "更新"},
      {PluginLifecycleAction::enable, "enable", "启用"},
      {PluginLifecycleAction::disable, "disable", "停用"},
      {PluginLifecycleAction::uninstall, "uninstall", "卸载"},
  };
  // Stops the test on a length mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(kAllPluginLifecycleActions.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const auto& [action, raw, display] = expected[index];
    EXPECT_EQ(kAllPluginLifecycleActions[index], action);
    EXPECT_EQ(toString(action), raw);
    EXPECT_EQ(displayName(action), display);
    EXPECT_EQ(parsePluginLifecycleAction(raw), action);
    EXPECT_EQ(Json(action), Json(raw));
    EXPECT_EQ(Json(raw).get<PluginLifecycleAction>(), action);
  }
}

TEST(PluginLifecycleScope, CasesRawValuesAndDisplayNamesInOrder) {
  const std::vector<std::tuple<PluginLifecycleScope, std::string, std::string>> expected = {
      {PluginLifecycleScope::user, "user", "用户"},
      {PluginLifecycleScope::project, "project", "项目"},
      {PluginLifecycleScope::local, "local", "本机项目"},
  };
  ASSERT_EQ(kAllPluginLifecycleScopes.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const auto& [scope, raw, display] = expected[index];
    EXPECT_EQ(kAllPluginLifecycleScopes[index], scope);
    EXPECT_EQ(toString(scope), raw);
    EXPECT_EQ(displayName(scope), display);
    EXPECT_EQ(parsePluginLifecycleScope(raw), scope);
  }
  // The scope is written as a bare JSON string, not as a number or an object.
  EXPECT_EQ(json::writeCompactSorted(Json(PluginLifecycleScope::local)), "\"local\"");
  EXPECT_EQ(json::decode<PluginLifecycleScope>(Json("local")), PluginLifecycleScope::local);
}

TEST(PluginLifecycle, RawValuesMatchOnlyExactly) {
  // The parser neither trims nor folds case, and it answers a mismatch with nullopt instead of
  // throwing.
  for (const char* text : {"Install", " install", "install ", "INSTALL", ""}) {
    EXPECT_EQ(parsePluginLifecycleAction(text), std::nullopt) << text;
  }
  for (const char* text : {"Local", " user", "host", ""}) {
    EXPECT_EQ(parsePluginLifecycleScope(text), std::nullopt) << text;
  }
}

TEST(PluginLifecycle, DecodingAnythingButARawValueFails) {
  // The array holds a valid scope text and must still fail, since a wrapped value is not
  // unwrapped.
  for (const Json& value : {Json("Local"), Json("host"), Json(1), Json(nullptr), Json::array({"local"})}) {
    EXPECT_THROW(json::decode<PluginLifecycleScope>(value), JsonDecodeError) << value.dump();
    EXPECT_THROW(json::decode<PluginLifecycleAction>(value), JsonDecodeError) << value.dump();
  }
}

TEST(PluginLifecycle, PluginScopeAndMCPScopeShareTextsButNotOrder) {
  EXPECT_EQ(toString(PluginLifecycleScope::user), toString(MCPConfigurationScope::user));
  EXPECT_EQ(displayName(PluginLifecycleScope::user), displayName(MCPConfigurationScope::user));
  // project is second here but first among the MCP scopes, so an index into one list must not be
  // used with the other.
  EXPECT_EQ(kAllPluginLifecycleScopes[1], PluginLifecycleScope::project);
  EXPECT_EQ(kAllMCPConfigurationScopes[0], MCPConfigurationScope::project);
}

}  // namespace
}  // namespace lumarc
