/*
 * Exercises AppUpdates over a FakeUpdater whose reports the tests send by hand, so no check here
 * needs a server. Harness builds the pair and keeps a pointer to the fake; requests made on
 * AppUpdates go straight down to the fake, which counts or records them. Reports travel the other
 * way through the event loop, so a test that sends one calls deliverQueuedReports before it reads
 * the mirrored value. The last tests need no fake: they derive version texts and availability from
 * a map of build information alone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Updates/BuildInformation.hpp"
#include "LumarcAppTests/TestSupport/FakeUpdater.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

using testing::FakeUpdater;

// A map that yields a usable configuration; the first test copies it and spoils one value. The key
// is 32 equal bytes in Base64, which is enough because the fake verifies no signature with it.
const QVariantMap kConfigured = {
    {BuildInformation::updateFeedURLKey, u"https://updates.example.com/feed.json"_s},
    {BuildInformation::updatePublicKeyKey, QString::fromLatin1(QByteArray(32, '\x07').toBase64())},
    {BuildInformation::versionKey, u"1.2.0"_s},
    {BuildInformation::buildNumberKey, u"42"_s},
};

// Builds AppUpdates over a FakeUpdater prepared by `prepare`, and keeps what the factory was given.
struct Harness {
  // Stays empty as long as the factory has not been called.
  std::optional<UpdateConfiguration> given;
  // Not owned: AppUpdates holds the updater, so this is valid only while `updates` lives. It stays
  // null if the factory never runs, and the tests also read it after a failed start.
  FakeUpdater* fake = nullptr;
  std::unique_ptr<AppUpdates> updates;

  // `prepare` is captured by reference and may be a temporary, so the factory must run inside this
  // constructor and not later.
  explicit Harness(const QVariantMap& info, const std::function<void(FakeUpdater&)>& prepare = {}) {
    updates = std::make_unique<AppUpdates>(info, [&](const UpdateConfiguration& configuration) {
      given = configuration;
      auto updater = std::make_unique<FakeUpdater>();
      // Runs before AppUpdates sees the updater, so values such as startThrows or automatic are in
      // place when it subscribes and starts.
      if (prepare) prepare(*updater);
      // Taken before the return moves ownership away, after which `updater` is empty.
      fake = updater.get();
      return updater;
    });
  }
};

// A queued report is an event posted to the receiver, so one pass delivers what was sent before
// the call. It must run on the thread that owns AppUpdates.
void deliverQueuedReports() {
  QCoreApplication::processEvents();
}

TEST(AppUpdates, EndsConstructionInOneOfThreeStates) {
  QVariantMap http = kConfigured;
  // Only the scheme differs from kConfigured, so plain http alone is what makes the configuration
  // unusable.
  http[BuildInformation::updateFeedURLKey] = u"http://updates.example.com/feed.json"_s;

  const Harness notConfigured(http);
  EXPECT_EQ(notConfigured.fake, nullptr) << "no updater without a configuration";
  EXPECT_FALSE(notConfigured.updates->isReady());
  EXPECT_EQ(notConfigured.updates->unavailableReason(), u"此版本尚未开启在线更新。"_s);

  // Here the factory does run, and the exception from the start becomes a reason for the user
  // instead of leaving the constructor. One start is counted, so there is no second attempt.
  const Harness failed(kConfigured, [](FakeUpdater& fake) { fake.startThrows = true; });
  ASSERT_NE(failed.fake, nullptr);
  EXPECT_EQ(failed.fake->starts, 1);
  EXPECT_FALSE(failed.updates->isReady());
  EXPECT_EQ(failed.updates->unavailableReason(), u"更新服务暂时不可用，请重新打开应用后再试。"_s);

  const Harness ready(kConfigured);
  ASSERT_NE(ready.fake, nullptr);
  EXPECT_TRUE(ready.updates->isReady());
  EXPECT_EQ(ready.updates->unavailableReason(), std::nullopt);
  // `given` is what the factory received; comparing it with make over the same map ties both to
  // one way of validating.
  EXPECT_EQ(ready.given, UpdateConfiguration::make(kConfigured)) << "the updater gets the validated values";
}

TEST(AppUpdates, MirrorsTheUpdatersSettingsFromTheSubscriptionOnAndAnnouncesOnlyChanges) {
  // Set before the subscription, so the true read below comes without any report and without the
  // event loop.
  Harness harness(kConfigured, [](FakeUpdater& fake) { fake.automatic = true; });
  AppUpdates& updates = *harness.updates;
  EXPECT_TRUE(updates.automaticallyChecksForUpdates()) << "the value at subscription shows at once";
  EXPECT_FALSE(updates.canCheckForUpdates());
  // Attached after construction, so the initial values are not counted, only later changes.
  QSignalSpy canCheckSpy(&updates, &AppUpdates::canCheckForUpdatesChanged);
  QSignalSpy automaticSpy(&updates, &AppUpdates::automaticallyChecksForUpdatesChanged);

  harness.fake->reportCanCheck(true);
  EXPECT_FALSE(updates.canCheckForUpdates()) << "reports arrive queued, through the event loop";
  deliverQueuedReports();
  EXPECT_TRUE(updates.canCheckForUpdates());
  harness.fake->reportCanCheck(true);
  deliverQueuedReports();
  EXPECT_EQ(canCheckSpy.size(), 1) << "the same value again announces nothing";

  // The fake records the request but reports nothing back, which is why the mirrored value stays
  // true until reportAutomatic is called by hand.
  updates.setAutomaticallyChecksForUpdates(false);
  EXPECT_EQ(harness.fake->automaticRequests, std::vector<bool>{false});
  EXPECT_TRUE(updates.automaticallyChecksForUpdates()) << "the field waits for the updater's report";
  harness.fake->reportAutomatic(false);
  deliverQueuedReports();
  EXPECT_FALSE(updates.automaticallyChecksForUpdates());
  EXPECT_EQ(automaticSpy.size(), 1);
}

TEST(AppUpdates, ReportsFromAnotherThreadArriveOnTheControllersThread) {
  Harness harness(kConfigured);
  AppUpdates& updates = *harness.updates;
  QThread* seenOn = nullptr;
  // The direct connection runs the lambda on whichever thread emits the signal. A default
  // connection would move the call to the thread of `updates` and so hide an emission on the
  // worker.
  QObject::connect(
      &updates, &AppUpdates::canCheckForUpdatesChanged, &updates, [&] { seenOn = QThread::currentThread(); },
      Qt::DirectConnection);
  std::thread worker([&] { harness.fake->reportCanCheck(true); });
  // Joined first, so the report is already queued when the events are processed and the two
  // threads never use the fake at once.
  worker.join();
  deliverQueuedReports();
  EXPECT_TRUE(updates.canCheckForUpdates());
  EXPECT_EQ(seenOn, QCoreApplication::instance()->thread());
}

TEST(AppUpdates, PassesRequestsOnOnlyWhenReady) {
  // An available update and, below, a reported ability to check remove the other grounds for
  // holding a request back, leaving the failed start as the cause.
  Harness failed(kConfigured, [](FakeUpdater& fake) {
    fake.startThrows = true;
    fake.current.stage = UpdateStage::available;
  });
  failed.fake->reportCanCheck(true);
  deliverQueuedReports();
  EXPECT_TRUE(failed.updates->canCheckForUpdates()) << "the subscription stays in place";
  failed.updates->checkForUpdates();
  failed.updates->setAutomaticallyChecksForUpdates(true);
  failed.updates->installUpdate();
  EXPECT_EQ(failed.fake->checks, 0);
  EXPECT_TRUE(failed.fake->automaticRequests.empty());
  EXPECT_EQ(failed.fake->installs, 0);

  Harness ready(kConfigured);
  ready.updates->checkForUpdates();
  EXPECT_EQ(ready.fake->checks, 0) << "the updater cannot check yet";
  ready.fake->reportCanCheck(true);
  deliverQueuedReports();
  ready.updates->checkForUpdates();
  // No offer was reported to this updater, yet the request is passed on: whether there is anything
  // to install is left to the updater.
  ready.updates->installUpdate();
  EXPECT_EQ(ready.fake->checks, 1);
  EXPECT_EQ(ready.fake->installs, 1);
}

// From a check until the stage it led to ends, no new check starts, whatever the updater reports: the
// commands are disabled and a request does not reach the updater.
TEST(AppUpdates, NoCheckStartsFromACheckUntilTheStageItLedToEnds) {
  struct StageCase {
    UpdateStage stage;
    bool canCheck;
  };
  // The order matters for the count of changes. Starting from true, the value turns false at
  // checking, true at upToDate, false at downloading and true at failed, which makes 4
  // announcements for 8 stages.
  const std::vector<StageCase> cases = {
      {UpdateStage::idle, true},       {UpdateStage::checking, false},    {UpdateStage::upToDate, true},
      {UpdateStage::available, true},  {UpdateStage::downloading, false}, {UpdateStage::installing, false},
      {UpdateStage::installed, false}, {UpdateStage::failed, true},
  };
  // The updater says throughout that it can check, so each false in the table comes from the stage
  // alone.
  Harness harness(kConfigured, [](FakeUpdater& fake) { fake.canCheck = true; });
  deliverQueuedReports();
  QSignalSpy announced(harness.updates.get(), &AppUpdates::canCheckForUpdatesChanged);
  bool was = harness.updates->canCheckForUpdates();
  ASSERT_TRUE(was);
  int changes = 0;
  for (const StageCase& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.stage));
    UpdateStatus status;
    status.stage = test.stage;
    harness.fake->reportStatus(status);
    deliverQueuedReports();
    EXPECT_EQ(harness.updates->canCheckForUpdates(), test.canCheck);
    if (test.canCheck != was) ++changes;
    was = test.canCheck;
    // The fake's counter runs on across the cases, so each case looks at the difference.
    const int before = harness.fake->checks;
    harness.updates->checkForUpdates();
    EXPECT_EQ(harness.fake->checks - before, test.canCheck ? 1 : 0);
  }
  EXPECT_EQ(announced.size(), changes) << "announced once per change";
}

TEST(AppUpdates, MirrorsTheStateOfTheLastCheck) {
  Harness harness(kConfigured);
  QSignalSpy spy(harness.updates.get(), &AppUpdates::updateStatusChanged);
  const UpdateStatus available{
      UpdateStage::available,
      UpdateOffer{u"1.3.0"_s, 43, QUrl(u"https://updates.example.com/a.tar.gz"_s), 10, std::string(64, 'a')},
      LocalizedText(u"发现新版本 %@，可以安装。"_s, {u"1.3.0"_s}), true};
  // Signals are public in Qt, so the test can emit the fake's own; the whole status travels in it
  // and must arrive equal, offer and message included.
  emit harness.fake->statusChanged(available);
  deliverQueuedReports();
  EXPECT_EQ(harness.updates->updateStatus(), available);
  EXPECT_EQ(spy.size(), 1);
}

struct VersionCase {
  QVariantMap info;
  QString line;
};

TEST(AppUpdates, TheVersionLineShowsADashForWhatIsMissing) {
  // In the last case the version is the number 12, not a string: a value of the wrong type counts
  // as missing and is not converted to text.
  const std::vector<VersionCase> cases = {
      {{{BuildInformation::versionKey, u"1.2.0"_s}, {BuildInformation::buildNumberKey, u"42"_s}},
       u"1.2.0 (42)"_s},
      {{}, u"— (—)"_s},
      {{{BuildInformation::versionKey, u"1.2.0"_s}}, u"1.2.0 (—)"_s},
      {{{BuildInformation::versionKey, 12}, {BuildInformation::buildNumberKey, u"42"_s}}, u"— (42)"_s},
  };
  for (const VersionCase& test : cases) EXPECT_EQ(AppUpdates::versionLine(test.info), test.line);
}

// The settings page never shows "— (—)": a program built without a version says in words that it is
// self-built, and from which commit where the build knew it.
TEST(AppUpdates, TheSettingsLineNamesAReleaseByItsVersionAndASelfBuiltProgramByItsCommit) {
  struct Case {
    const char* name;
    QVariantMap info;
    LocalizedText text;
  };
  // A version or a build number is enough for the release form, and the commit is then left out
  // even when it is known. Only without both does the commit decide, and local changes alter the
  // sentence.
  const std::vector<Case> cases = {
      {"a release",
       {{BuildInformation::versionKey, u"1.2.0"_s}, {BuildInformation::buildNumberKey, u"42"_s},
        {BuildInformation::commitKey, u"0123456789ab"_s}},
       LocalizedText(u"%@"_s, {u"1.2.0 (42)"_s})},
      {"a build number alone", {{BuildInformation::buildNumberKey, u"42"_s}}, LocalizedText(u"%@"_s, {u"— (42)"_s})},
      {"self-built at a commit", {{BuildInformation::commitKey, u"0123456789ab"_s}},
       LocalizedText(u"自行构建的程序（提交 %@）"_s, {u"0123456789ab"_s})},
      {"self-built with local changes",
       {{BuildInformation::commitKey, u"0123456789ab"_s}, {BuildInformation::localChangesKey, u"yes"_s}},
       LocalizedText(u"自行构建的程序（提交 %@，另有未提交的修改）"_s, {u"0123456789ab"_s})},
      {"self-built, commit unknown", {}, LocalizedText(u"自行构建的程序（构建时未记录提交）"_s)},
  };
  // The calls to L10n::tr below name no language, so the test sets one for them.
  const testing::ScopedLanguage english(AppLanguage::english);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(AppUpdates::versionText(test.info), test.text);
    // None of these maps has a feed address, so AppUpdates never needs the empty pointer this
    // factory would give.
    const AppUpdates updates(test.info, [](const UpdateConfiguration&) { return std::unique_ptr<Updater>(); });
    EXPECT_EQ(updates.version(), test.text);
    EXPECT_FALSE(L10n::tr(updates.version()).contains(u"— (—)"_s));
  }
  // This very build: a checkout of git names its commit.
  const QVariantMap built = BuildInformation::current();
  // Depends on how the tests were built: a build with a version, or one that knows no commit,
  // checks nothing here.
  if (!built.contains(BuildInformation::versionKey) && built.contains(BuildInformation::commitKey)) {
    EXPECT_TRUE(L10n::tr(AppUpdates::versionText(built)).contains(built.value(BuildInformation::commitKey).toString()));
  }
}

TEST(AppUpdates, ASelfBuiltProgramSaysOnlineUpdatesAreNotEnabled) {
  const QVariantMap info = BuildInformation::current();
  if (info.contains(BuildInformation::updateFeedURLKey)) GTEST_SKIP() << "built with an update feed";
  // Calling the factory at all is the failure; the null return only satisfies its type.
  const AppUpdates updates(info, [](const UpdateConfiguration&) -> std::unique_ptr<Updater> {
    ADD_FAILURE() << "no updater is made without a configuration";
    return nullptr;
  });
  EXPECT_FALSE(updates.isReady());
  EXPECT_EQ(updates.unavailableReason(), u"此版本尚未开启在线更新。"_s);
}

}  // namespace
}  // namespace lumarc
