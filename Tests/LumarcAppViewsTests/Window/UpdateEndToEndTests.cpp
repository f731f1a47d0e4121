// A build configured for updates, in the whole window, against a loopback HTTPS feed signed with a test key:
// the menu's check finds the newer build, the window says so, the user installs it from the banner, and the
// program is reopened from the install folder, which now holds the new build.

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QSslSocket>
#include <QTest>

#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcAppTests/TestSupport/UpdateRig.hpp"
#include "LumarcAppViewsTests/TestSupport/WindowRig.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(UpdateEndToEnd, ACheckFromTheMenuShowsTheNewVersionAndInstallingReopensTheNewProgram) {
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "Qt has no TLS backend here";
  testing::UpdateRig feed;
  feed.publishBuild(43, QByteArray::fromStdString(testing::gzip(testing::tarOf(testing::UpdateRig::nextBuildItems()))));
  const testing::TreeSnapshot before = feed.installedTree();
  testing::WindowRig rig{testing::UpdatesRig(feed.makeUpdates())};
  QWidget* banner = rig.find<QWidget>(u"updateBanner"_s);
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->isVisibleTo(&rig.window()));

  QAction* check = rig.action(u"menu.checkForUpdates"_s);
  ASSERT_TRUE(testing::UpdateRig::waitUntil([&] { return check->isEnabled(); }));
  check->trigger();
  ASSERT_TRUE(testing::UpdateRig::waitUntil(
      [&] { return rig.updates().updates().updateStatus().stage == UpdateStage::available; }))
      << rig.updates().updates().updateStatus().message.key().toStdString();
  EXPECT_TRUE(banner->isVisibleTo(&rig.window()));
  EXPECT_EQ(rig.find<TokenLabel>(u"updateBanner.text"_s)->text(), u"发现新版本 1.3.0，可以安装。"_s);
  EXPECT_EQ(feed.installedTree(), before) << "nothing is installed before the user asks";

  {
    const ConfirmationDialog::StandIn confirm([](const ConfirmationRequest&) { return true; });
    QTest::mouseClick(rig.find<QPushButton>(u"updateBanner.install"_s), Qt::LeftButton);
  }
  ASSERT_TRUE(testing::UpdateRig::waitUntil([&] { return !feed.relaunched().empty(); }))
      << rig.updates().updates().updateStatus().message.key().toStdString();
  EXPECT_EQ(feed.relaunched(), std::vector<Path>{feed.installFolder() / "bin/lumarc"});
  const testing::TreeSnapshot expected = feed.nextBuildTree();
  EXPECT_EQ(feed.installedTree(), expected) << testing::TreeSnapshot::differences(expected, feed.installedTree());
  EXPECT_TRUE(feed.leftovers().empty());
  // The stand-in relaunch returns at once, while the status reaches the window through a queued connection.
  const auto bannerText = [&] { return rig.find<TokenLabel>(u"updateBanner.text"_s)->text(); };
  EXPECT_TRUE(testing::UpdateRig::waitUntil([&] { return bannerText() == u"新版本 1.3.0 已安装，鸾匣将重新打开。"_s; }))
      << bannerText().toStdString();
}

}  // namespace
}  // namespace lumarc
