// What the settings page and the window's update banner show at each stage of the updater, over a stand-in
// updater: the sentence in both languages, the controls, and that installing reaches the updater only after
// the user confirmed, once. Pictures of the whole window at every stage, both languages, light and dark.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <vector>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Updates/UpdateError.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/DesignSystem/FileRevealer.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Window/UpdateBanner.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/WindowRig.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::UpdatesRig;
using testing::WindowRig;

UpdateOffer nextRelease() {
  return {u"2.5.0"_s, 58, QUrl(u"https://updates.example.com/lumarc-2.5.0.tar.gz"_s), 4'000'000,
          std::string(64, 'a')};
}

std::chrono::sys_seconds keptAt() { return std::chrono::sys_seconds(std::chrono::seconds(1'772'000'000)); }
QString keptFolder() { return u"/home/user/.local/opt/.lumarc.previous-0b5c1f5e-8a3d-4c1e-9f2a-6d7e8f901234"_s; }

struct StageCase {
  const char* name;
  UpdateStatus status;
  QString chinese;      // the status line; empty: none
  bool install;         // "安装并重新打开" offered
  bool cancel;          // "取消检查" or "取消下载" offered
  int progressMaximum;  // -1: no bar; 0: a bar that moves; 100: the download's measure
  int progressValue;
  bool banner;  // the window's banner tells of it
};

std::vector<StageCase> stageCases() {
  const UpdateOffer offer = nextRelease();
  const LocalizedText mismatch = UpdateError(UpdateError::Reason::archiveMismatch).text();
  return {
      {"idle", {}, {}, false, false, -1, 0, false},
      {"checking",
       {UpdateStage::checking, std::nullopt, LocalizedText(u"正在检查更新…"_s), true},
       u"正在检查更新…"_s,
       false,
       true,
       0,
       0,
       true},
      {"up-to-date",
       {UpdateStage::upToDate, std::nullopt, LocalizedText(u"当前已是最新版本 %@。"_s, {u"2.4.1 (57)"_s}),
        true},
       u"当前已是最新版本 2.4.1 (57)。"_s,
       false,
       false,
       -1,
       0,
       true},
      {"available",
       {UpdateStage::available, offer, LocalizedText(u"发现新版本 %@，可以安装。"_s, {offer.version}), false},
       u"发现新版本 2.5.0，可以安装。"_s,
       true,
       false,
       -1,
       0,
       true},
      {"downloading",
       {UpdateStage::downloading, offer, LocalizedText(u"正在下载新版本 %@…"_s, {offer.version}), true,
        1'000'000},
       u"正在下载新版本 2.5.0…"_s,
       false,
       true,
       100,
       25,
       true},
      {"installing",
       {UpdateStage::installing, offer, LocalizedText(u"正在安装新版本 %@…"_s, {offer.version}), true},
       u"正在安装新版本 2.5.0…"_s,
       false,
       false,
       0,
       0,
       true},
      {"installed",
       {UpdateStage::installed, offer,
        LocalizedText(u"新版本 %@ 已安装，鸾匣将重新打开。"_s, {offer.version}), true},
       u"新版本 2.5.0 已安装，鸾匣将重新打开。"_s,
       false,
       false,
       -1,
       0,
       true},
      {"failed",
       {UpdateStage::failed, offer, mismatch, true},
       u"下载的更新包与签名信息不符，已停止安装，程序没有改动。\n当前版本照常可用；可以再次检查更新，然后重新安装。"_s,
       false,
       false,
       -1,
       0,
       true},
      {"automatic check failed",
       {UpdateStage::failed, std::nullopt, mismatch, false},
       u"下载的更新包与签名信息不符，已停止安装，程序没有改动。\n当前版本照常可用；可以稍后再次检查更新。"_s,
       false,
       false,
       -1,
       0,
       false},
      {"kept",
       {UpdateStage::kept, std::nullopt,
        LocalizedText(
            u"上次更新有文件未能放回安装文件夹，旧版本已于 %@ 整个保留在 %@ 旁边的一个隐藏文件夹中。请取出你需要的文件；下次打开鸾匣时会删除它。"_s,
            {keptAt(), u"/home/user/.local/opt/lumarc"_s}),
        false, 0, keptFolder()},
       u"上次更新有文件未能放回安装文件夹，旧版本已于 "_s + L10n::date(keptAt(), AppLanguage::chinese) +
           u" 整个保留在 /home/user/.local/opt/lumarc 旁边的一个隐藏文件夹中。请取出你需要的文件；下次打开鸾匣时会删除它。"_s,
       false,
       false,
       -1,
       0,
       true},
  };
}

// The window on the settings page over a ready stand-in updater.
struct UpdatingWindow {
  UpdatingWindow() : rig(UpdatesRig::ready()) { rig.state().setSection(NavigationItem::settings); }

  void report(const UpdateStatus& status) {
    rig.updates().fake().reportStatus(status);
    QCoreApplication::processEvents();  // the controller hears of it queued
  }
  template <class Widget>
  Widget& find(const QString& name) {
    Widget* found = rig.find<Widget>(name);
    if (found == nullptr) throw std::runtime_error("no " + name.toStdString());
    return *found;
  }
  bool shows(const QString& name) { return find<QWidget>(name).isVisibleTo(&rig.window()); }

  WindowRig rig;
};

void expectControls(UpdatingWindow& window, const QString& prefix, const StageCase& test) {
  EXPECT_EQ(window.shows(prefix + u".install"_s), test.install) << prefix.toStdString();
  EXPECT_EQ(window.shows(prefix + u".cancel"_s), test.cancel) << prefix.toStdString();
  const auto& progress = window.find<QProgressBar>(prefix + u".progress"_s);
  EXPECT_EQ(window.shows(prefix + u".progress"_s), test.progressMaximum >= 0) << prefix.toStdString();
  if (test.progressMaximum >= 0) {
    EXPECT_EQ(progress.maximum(), test.progressMaximum) << prefix.toStdString();
    if (test.progressMaximum > 0) {
      EXPECT_EQ(progress.value(), test.progressValue) << prefix.toStdString();
    }
  }
}

TEST(UpdateStages, TheSettingsPageAndTheBannerShowEveryStageInBothLanguages) {
  for (const StageCase& test : stageCases()) {
    SCOPED_TRACE(test.name);
    UpdatingWindow window;
    window.report(test.status);
    const auto& status = window.find<TokenLabel>(u"settings.updateStatus"_s);
    EXPECT_EQ(window.shows(u"settings.updateStatus"_s), !test.chinese.isEmpty());
    EXPECT_EQ(status.text(), test.chinese);
    expectControls(window, u"settings"_s, test);
    EXPECT_EQ(window.shows(u"updateBanner"_s), test.banner);
    if (test.banner) {
      EXPECT_EQ(window.find<TokenLabel>(u"updateBanner.text"_s).text(), test.chinese);
      expectControls(window, u"updateBanner"_s, test);
    }

    window.rig.preferences().setLanguage(AppLanguage::english);
    if (!test.chinese.isEmpty()) {
      const QString english = L10n::tr(test.status.message, AppLanguage::english);
      EXPECT_NE(english, test.chinese) << "translated";
      EXPECT_TRUE(status.text().startsWith(english)) << status.text().toStdString();
      EXPECT_FALSE(status.text().contains(u"当前版本"_s)) << "the advice is translated too";
      if (test.banner) {
        EXPECT_EQ(window.find<TokenLabel>(u"updateBanner.text"_s).text(), status.text());
      }
    }
    if (test.install) {
      EXPECT_EQ(window.find<QPushButton>(u"settings.install"_s).text(), u"Install and Reopen"_s);
    }
  }
}

// A failure is not news: it is said in the error tone, on the settings page and in the banner, with what the
// user can do, and the banner offers a new check instead of putting the failure off "until later".
TEST(UpdateStages, AFailureIsSaidInTheErrorToneWithWhatToDo) {
  for (const StageCase& test : stageCases()) {
    SCOPED_TRACE(test.name);
    UpdatingWindow window;
    window.report(test.status);
    const bool failed = test.status.stage == UpdateStage::failed;
    const auto& status = window.find<TokenLabel>(u"settings.updateStatus"_s);
    EXPECT_EQ(status.color() == SystemColor::red, failed);
    if (!test.banner) continue;
    EXPECT_EQ(window.find<TokenLabel>(u"updateBanner.text"_s).color() == SystemColor::red, failed);
    EXPECT_EQ(window.shows(u"updateBanner.failure"_s), failed);
    EXPECT_EQ(window.shows(u"updateBanner.check"_s), failed);
    // Only an update on offer, or its reopening, is put off "until later"; news of a kept previous program or
    // of a check that found nothing is closed once read, as a failure is, though it is no failure.
    EXPECT_EQ(window.find<QPushButton>(u"updateBanner.dismiss"_s).text() == u"稍后"_s,
              !failed && (test.status.stage == UpdateStage::available || test.status.stage == UpdateStage::installed))
        << test.name;
    if (failed) {
      EXPECT_TRUE(status.text().contains(u"当前版本照常可用"_s)) << status.text().toStdString();
      const int before = window.rig.updates().fake().checks;
      QTest::mouseClick(&window.find<QPushButton>(u"updateBanner.check"_s), Qt::LeftButton);
      EXPECT_EQ(window.rig.updates().fake().checks, before + 1);
    }
  }
}

// The kept folder's own name is an id nobody recognises: the banner says where it stands and when it was
// kept, and offers the folder itself, which only the kept stage has.
TEST(UpdateStages, TheBannerRevealsTheKeptFolderWhichItsSentenceDoesNotName) {
  std::vector<QString> revealed;
  const FileRevealer::StandIn standIn([&](const QString& path) { revealed.push_back(path); });
  for (const StageCase& test : stageCases()) {
    SCOPED_TRACE(test.name);
    UpdatingWindow window;
    window.report(test.status);
    const bool kept = test.status.stage == UpdateStage::kept;
    EXPECT_EQ(window.shows(u"updateBanner.reveal"_s), kept);
    if (!kept) continue;
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      window.rig.preferences().setLanguage(language);
      const QString text = window.find<TokenLabel>(u"updateBanner.text"_s).text();
      EXPECT_FALSE(text.contains(u"0b5c1f5e"_s)) << text.toStdString();
      EXPECT_TRUE(text.contains(u"/home/user/.local/opt/lumarc"_s)) << text.toStdString();
      EXPECT_TRUE(text.contains(L10n::date(keptAt(), language))) << text.toStdString();
    }
    EXPECT_EQ(window.find<QPushButton>(u"updateBanner.reveal"_s).text(), u"Show in File Manager"_s);
    QTest::mouseClick(&window.find<QPushButton>(u"updateBanner.reveal"_s), Qt::LeftButton);
    EXPECT_EQ(revealed, std::vector<QString>{keptFolder()});
  }
}

// "检查更新…" on the settings page, in the banner and in the menu cannot start a check over a running
// stage, even while the updater itself would take one.
TEST(UpdateStages, CheckingIsOffFromACheckUntilTheStageEnds) {
  for (const StageCase& test : stageCases()) {
    SCOPED_TRACE(test.name);
    UpdatingWindow window;
    window.report(test.status);
    const UpdateStage stage = test.status.stage;
    const bool running = stage == UpdateStage::checking || stage == UpdateStage::downloading ||
                         stage == UpdateStage::installing || stage == UpdateStage::installed;
    EXPECT_EQ(window.find<QPushButton>(u"settings.checkForUpdates"_s).isEnabled(), !running);
    EXPECT_EQ(window.find<QPushButton>(u"updateBanner.check"_s).isEnabled(), !running);
    auto* menu = window.rig.window().findChild<QAction*>(u"menu.checkForUpdates"_s);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->isEnabled(), !running);
    menu->trigger();
    QTest::mouseClick(&window.find<QPushButton>(u"settings.checkForUpdates"_s), Qt::LeftButton);
    EXPECT_EQ(window.rig.updates().fake().checks, running ? 0 : 2);
  }
}

TEST(UpdateStages, InstallingReachesTheUpdaterOnceAndOnlyAfterTheUserConfirmed) {
  const StageCase available = stageCases().at(3);
  for (const QString& prefix : {u"settings"_s, u"updateBanner"_s}) {
    SCOPED_TRACE(prefix.toStdString());
    UpdatingWindow window;
    window.report(available.status);
    testing::FakeUpdater& fake = window.rig.updates().fake();
    std::vector<ConfirmationRequest> asked;
    {
      const ConfirmationDialog::StandIn decline([&](const ConfirmationRequest& request) {
        asked.push_back(request);
        return false;
      });
      QTest::mouseClick(&window.find<QPushButton>(prefix + u".install"_s), Qt::LeftButton);
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, u"安装新版本 2.5.0 并重新打开鸾匣？"_s);
    EXPECT_EQ(asked[0].confirm, u"安装并重新打开"_s);
    EXPECT_EQ(fake.installs, 0) << "declined";
    {
      const ConfirmationDialog::StandIn confirm([](const ConfirmationRequest&) { return true; });
      QTest::mouseClick(&window.find<QPushButton>(prefix + u".install"_s), Qt::LeftButton);
    }
    EXPECT_EQ(fake.installs, 1);

    window.report(stageCases().at(4).status);
    EXPECT_EQ(window.find<QPushButton>(prefix + u".cancel"_s).text(), u"取消下载"_s);
    QTest::mouseClick(&window.find<QPushButton>(prefix + u".cancel"_s), Qt::LeftButton);
    EXPECT_EQ(fake.cancels, 1);
    EXPECT_EQ(fake.installs, 1);

    // A check that a slow server holds is cancelled the same way, under its own name.
    window.report(stageCases().at(1).status);
    EXPECT_EQ(window.find<QPushButton>(prefix + u".cancel"_s).text(), u"取消检查"_s);
    QTest::mouseClick(&window.find<QPushButton>(prefix + u".cancel"_s), Qt::LeftButton);
    EXPECT_EQ(fake.cancels, 2);
  }
}

TEST(UpdateStages, TheBannerCanBePutOffUntilTheUpdaterMovesOn) {
  UpdatingWindow window;
  window.report(stageCases().at(3).status);
  ASSERT_TRUE(window.shows(u"updateBanner"_s));
  QTest::mouseClick(&window.find<QPushButton>(u"updateBanner.dismiss"_s), Qt::LeftButton);
  EXPECT_FALSE(window.shows(u"updateBanner"_s));
  EXPECT_TRUE(window.shows(u"settings.install"_s)) << "the settings page still offers it";
  window.report(stageCases().at(4).status);
  EXPECT_TRUE(window.shows(u"updateBanner"_s));
  EXPECT_FALSE(window.shows(u"updateBanner.dismiss"_s)) << "a download is cancelled, not put off";
}

// The banner is as tall as what it says: one line of text leaves no empty strip under it, in either language
// or window size.
TEST(UpdateStages, TheBannerIsNoTallerThanItsContent) {
  UpdatingWindow window;
  window.report({UpdateStage::upToDate, std::nullopt, LocalizedText(u"当前已是最新版本 %@。"_s, {u"2.4.1 (57)"_s}), true});
  QWidget& banner = window.find<QWidget>(u"updateBanner"_s);
  const auto& text = window.find<TokenLabel>(u"updateBanner.text"_s);
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    window.rig.preferences().setLanguage(language);
    for (const QSize size : testing::kWindowSizes) {
      window.rig.window().resize(size);
      testing::settleLayouts();
      ASSERT_TRUE(banner.isVisible());
      EXPECT_EQ(text.height(), text.heightForWidth(text.width())) << "one line, " << size.width();
      EXPECT_LE(banner.height(), banner.heightForWidth(banner.width()) + 1) << size.width();
    }
  }
}

TEST(UpdateStages, PicturesOfEveryStage) {
  for (const StageCase& test : stageCases()) {
    SCOPED_TRACE(test.name);
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      UpdatingWindow window;
      window.rig.preferences().setLanguage(language);
      window.report(test.status);
      QString name = u"window-update-"_s + QString::fromLatin1(test.name).replace(u' ', u'-');
      if (language == AppLanguage::english) name += u"-english"_s;
      const QStringList paths = testing::saveScreenshots(window.rig.window(), name);
      ASSERT_EQ(paths.size(), 2);
      EXPECT_NE(QImage(paths[0]), QImage(paths[1]));
    }
  }
}

}  // namespace
}  // namespace lumarc
