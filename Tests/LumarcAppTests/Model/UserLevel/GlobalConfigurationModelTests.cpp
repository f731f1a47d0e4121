// The user-level page's model as far as the application model drives it: choosing the host shown and
// reading it again after a user-level plan was applied.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "LumarcApp/Model/UserLevel/GlobalConfigurationModel.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"

namespace lumarc {
namespace {

TEST(GlobalConfigurationModel, LoadsNothingUntilAHostIsSelected) {
  const testing::ModelHomes homes;
  GlobalConfigurationModel model(homes.paths(), std::nullopt);
  // The expected value goes through the same detection, environment included, so the check holds
  // whatever variables the machine running the test has set.
  EXPECT_EQ(model.locations(), GlobalConfigurationLocations::detect(
                                   homes.dataRoot(), GlobalConfigurationLocations::processEnvironment()));
  EXPECT_EQ(model.host(), MCPHost::codex);
  EXPECT_FALSE(model.inspection().has_value());
  EXPECT_TRUE(model.inheritedResources().empty());
}

TEST(GlobalConfigurationModel, SelectingAHostResetsThePageAndReadsBothHostsInheritance) {
  const testing::ModelHomes homes;
  GlobalConfigurationModel model(homes.paths(), std::nullopt);
  // Switched on first, so that the false expected below can only come from selectHost.
  model.setTakeOverExisting(true);
  QSignalSpy host(&model, &GlobalConfigurationModel::hostChanged);
  QSignalSpy inspection(&model, &GlobalConfigurationModel::inspectionChanged);

  // Codex is already the host after construction, so selectHost must not return early for an equal
  // host, or the first load would never happen.
  model.selectHost(MCPHost::codex);
  EXPECT_EQ(host.count(), 0) << "the same host is not news";
  EXPECT_GE(inspection.count(), 2) << "cleared, then read again";
  EXPECT_FALSE(model.takeOverExisting());
  EXPECT_FALSE(model.error().has_value()) << model.error().value_or(QString()).toStdString();
  // An ASSERT, because the lines below dereference the optional.
  ASSERT_TRUE(model.inspection().has_value());
  EXPECT_EQ(model.inspection()->host, MCPHost::codex);
  // Two entries although only Codex is selected: the inheritance is read for both hosts at once.
  EXPECT_EQ(model.inheritedResources().size(), 2u);
  EXPECT_TRUE(model.inheritanceErrors().empty());

  model.selectHost(MCPHost::claudeCode);
  EXPECT_EQ(host.count(), 1);
  EXPECT_EQ(model.inspection()->host, MCPHost::claudeCode);

  // The earlier selectHost calls reset the choice, so it is set again to show that didApply resets
  // it too.
  model.setTakeOverExisting(true);
  model.didApply();
  EXPECT_FALSE(model.takeOverExisting());
  EXPECT_EQ(model.draft(), model.inspection()->selection) << "the applied selection is the saved draft";
}

}  // namespace
}  // namespace lumarc
