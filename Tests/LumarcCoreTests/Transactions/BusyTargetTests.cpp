// A target the file system will not let be replaced (EBUSY: a file bind-mounted on its own, as a container
// mounts `~/.claude.json`) is refused with a sentence that names it and what stands there; the apply rolls
// back and every file stays as it was.

#include <gtest/gtest.h>

#include <cerrno>

#include "LumarcCore/Records/TargetPathError.hpp"
#include "LumarcCore/Transactions/FileTransaction.hpp"
#include "LumarcCoreTests/Transactions/FileTransactionTestSupport.hpp"

namespace lumarc {
namespace {

using namespace lumarc::testing;

TEST(BusyTarget, AMountedTargetIsRefusedNamingItAndNothingChanges) {
  TransactionWorld world;
  writeFile(world.project / "settings.json", "{\"mine\": true}\n", 0600);
  writeFile(world.staging / "settings.json", "{\"mine\": true, \"more\": 1}\n");
  const DeploymentPlan plan = world.plan({world.change("settings.json")});
  const auto before = world.snapshot();
  const fs::path target = world.project / "settings.json";
  const auto mounted = FaultInjector::failingWhere([&](std::string_view operation, const Path& path) -> bool {
    if (operation == "exchange") throw PlatformError("exchange", path, EBUSY);
    return false;
  });
  try {
    world.executor(FileManager(mounted)).apply(plan, world.staging);
    ADD_FAILURE() << "the apply went on";
  } catch (const TargetPathError& error) {
    EXPECT_EQ(error.code(), "PATH_BUSY");
    EXPECT_EQ(error.values(), std::vector<std::string>{target.string()});
    EXPECT_EQ(std::string(error.what()),
              "系统不允许替换 " + target.string() +
                  "（设备或资源忙）：它很可能是单独挂载进来的文件（例如容器里绑定挂载的配置），只能原地修改，不能整体替换。"
                  "文件没有改动；请在挂载的来源处修改它，或改为挂载它所在的文件夹后重新执行计划。");
  }
  EXPECT_TRUE(sameTrees(before, world.snapshot()));
}

}  // namespace
}  // namespace lumarc
