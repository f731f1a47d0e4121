/*
 * Drives the Linux updater through AppUpdates against the HTTPS server, signed feeds and temporary
 * install folder of an UpdateRig. A test arranges the rig, takes a snapshot of the installed tree,
 * makes the updater, runs a check and, where there is an offer, an installation. It then compares
 * the status, the tree, the folders left beside it, the relaunches and, in places, the requests
 * the server saw. Limits and the disk's size are set on the rig before makeUpdates, while the
 * server's answers may be replaced between two checks. Work goes on in the background, so tests
 * wait for a state instead of expecting it right after a call.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QSslSocket>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Updates/BuildInformation.hpp"
#include "LumarcApp/Model/Updates/UpdateFeed.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppTests/TestSupport/UpdateRig.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::HttpResponse;
using testing::TarItem;
using testing::TreeSnapshot;
using testing::UpdateRig;

// Packs the items as a tar and compresses it, the form in which the server offers a build.
QByteArray archiveOf(const std::vector<TarItem>& items) {
  return QByteArray::fromStdString(testing::gzip(testing::tarOf(items)));
}

QByteArray nextBuildArchive() {
  return archiveOf(UpdateRig::nextBuildItems());
}

class LinuxUpdaterTest : public ::testing::Test {
 protected:
  // The rig serves over HTTPS, so without TLS no test could get as far as its feed. A skip in
  // SetUp also keeps the test body from running.
  void SetUp() override {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "Qt has no TLS backend here";
  }
};

TEST_F(LinuxUpdaterTest, VerifiesInstallsAndRelaunchesANewerSignedBuild) {
  UpdateRig rig;
  // The installed program is build 42, so 43 is the smallest number that counts as newer.
  rig.publishBuild(43, nextBuildArchive());
  const TreeSnapshot before = rig.installedTree();
  const auto updates = rig.makeUpdates();
  ASSERT_TRUE(updates->isReady());

  ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates));
  const UpdateStatus found = updates->updateStatus();
  ASSERT_EQ(found.stage, UpdateStage::available) << found.message.key().toStdString();
  // Checked with ASSERT because the lines below read through the optional.
  ASSERT_TRUE(found.offer);
  EXPECT_EQ(found.offer->version, u"1.3.0"_s);
  EXPECT_EQ(found.offer->build, 43);
  EXPECT_TRUE(found.userInitiated);
  EXPECT_EQ(rig.installedTree(), before) << "nothing is installed before the user asks";
  EXPECT_TRUE(rig.relaunched().empty());

  // Attached after the check, so it records the installation's reports alone.
  QSignalSpy reports(updates.get(), &AppUpdates::updateStatusChanged);
  ASSERT_TRUE(UpdateRig::installToTheEnd(*updates));
  EXPECT_EQ(updates->updateStatus().stage, UpdateStage::installed)
      << updates->updateStatus().message.key().toStdString();
  // Only the stage and the received bytes are kept, which is enough to show both the order of the
  // steps and the download's progress.
  std::vector<std::pair<UpdateStage, std::int64_t>> stages;
  for (const QList<QVariant>& report : reports) {
    const auto status = report.at(0).value<UpdateStatus>();
    stages.emplace_back(status.stage, status.receivedBytes);
  }
  // The download reports its start at 0 and its end at the full signed length; the count goes back
  // to 0 once installing begins.
  const std::vector<std::pair<UpdateStage, std::int64_t>> expectedStages = {
      {UpdateStage::downloading, 0},
      {UpdateStage::downloading, found.offer->archiveLength},
      {UpdateStage::installing, 0},
      {UpdateStage::installed, 0},
  };
  EXPECT_EQ(stages, expectedStages) << "the download's progress, then the installation";
  const TreeSnapshot expected = rig.nextBuildTree();
  EXPECT_EQ(rig.installedTree(), expected) << TreeSnapshot::differences(expected, rig.installedTree());
  // One relaunch, at the same path as before: the new build takes the old one's place and does not
  // live in a folder of its own.
  EXPECT_EQ(rig.relaunched(), std::vector<Path>{rig.installFolder() / "bin/lumarc"});
  EXPECT_TRUE(rig.leftovers().empty());
  // The check fetches the feed and then its signature; the archive is asked for only after
  // installUpdate. Each address is asked for once.
  EXPECT_EQ(rig.server().requests(),
            (QStringList{u"/feed.json"_s, u"/feed.json.sig"_s, u"/lumarc.tar.gz"_s}));
}

// One way for a check or an installation to end without a new build. `arrange` changes a fresh rig
// before the updater is made; stage and message are what the user must see afterwards.
struct RefusalCase {
  const char* what;
  std::function<void(UpdateRig&)> arrange;
  UpdateStage stage;
  LocalizedText message;
};

// Takes the sentence from the error itself, so the tables name a reason and do not repeat its
// wording.
LocalizedText sentence(UpdateError::Reason reason) {
  return UpdateError(reason).text();
}

// Works on its own copy and flips one bit, so the length stays the same and only a signature or a
// digest can tell the difference. The index must lie within the bytes.
QByteArray flippedByte(QByteArray bytes, qsizetype index) {
  bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
  return bytes;
}

// Every case leaves the program as it was and nothing beside it.
void expectUntouched(const UpdateRig& rig, const TreeSnapshot& before, const char* what) {
  EXPECT_EQ(rig.installedTree(), before) << what << "\n"
                                         << TreeSnapshot::differences(before, rig.installedTree());
  // Compared with an empty list, not tested with empty(), so that a failure prints the names of
  // what was left.
  EXPECT_EQ(rig.leftovers(), std::vector<std::string>{}) << what;
  EXPECT_TRUE(rig.relaunched().empty()) << what;
}

TEST_F(LinuxUpdaterTest, ACheckOffersOnlyANewerBuildOfAFeedThatVerifies) {
  using Reason = UpdateError::Reason;
  // The cases capture this by reference; it is declared before them and outlives their calls.
  const QByteArray archive = nextBuildArchive();
  // Names the running build, also when the feed holds build 41: the message tells what the user
  // has, not what the server offers.
  const LocalizedText upToDate(u"当前已是最新版本 %@。"_s, {u"1.2.0 (42)"_s});
  const std::vector<RefusalCase> cases = {
      {"an older build", [&](UpdateRig& rig) { rig.publishBuild(41, archive); }, UpdateStage::upToDate,
       upToDate},
      {"the running build", [&](UpdateRig& rig) { rig.publishBuild(42, archive); }, UpdateStage::upToDate,
       upToDate},
      {"a feed changed after it was signed",
       [&](UpdateRig& rig) {
         // The signature is made over the feed as it was, and only then is the version replaced.
         // Both version strings have five characters, so the length gives nothing away. The case
         // depends on the feed containing 1.3.0, for otherwise nothing would change.
         const QByteArray feed = rig.feedFor(43, archive);
         rig.publishFeed(QByteArray(feed).replace("1.3.0", "1.9.0"), rig.key().sign(feed));
       },
       UpdateStage::failed, sentence(Reason::signatureInvalid)},
      {"a signature changed",
       [&](UpdateRig& rig) {
         const QByteArray feed = rig.feedFor(43, archive);
         // The feed is intact here and the signature keeps its length; one changed bit in it must
         // be enough to refuse.
         rig.publishFeed(feed, flippedByte(rig.key().sign(feed), 10));
       },
       UpdateStage::failed, sentence(Reason::signatureInvalid)},
      {"a feed signed with another key",
       [&](UpdateRig& rig) {
         const QByteArray feed = rig.feedFor(43, archive);
         // This signature is genuine for these bytes, but made with a key other than the one the
         // program was configured with.
         rig.publishFeed(feed, testing::SigningKey::generate().sign(feed));
       },
       UpdateStage::failed, sentence(Reason::signatureInvalid)},
      {"a signature cut short",
       [&](UpdateRig& rig) {
         const QByteArray feed = rig.feedFor(43, archive);
         rig.publishFeed(feed, rig.key().sign(feed).left(63));
       },
       UpdateStage::failed, sentence(Reason::signatureInvalid)},
      {"a signature with a line end, announced",
       [&](UpdateRig& rig) {
         const QByteArray feed = rig.feedFor(43, archive);
         // A surplus byte counts as an invalid signature, not as an answer that is too large, and
         // the line end is not trimmed away.
         rig.publishFeed(feed, rig.key().sign(feed) + "\n");
       },
       UpdateStage::failed, sentence(Reason::signatureInvalid)},
      {"a signature with a line end, not announced",
       [&](UpdateRig& rig) {
         rig.publishBuild(43, archive);
         const QByteArray feed = rig.feedFor(43, archive);
         // Replaces only the signature's answer from publishBuild. Without an announced length the
         // surplus byte shows up only while reading, yet the user must get the same sentence as in
         // the case before.
         rig.server().serve(u"/feed.json.sig"_s, HttpResponse::unannounced(rig.key().sign(feed) + "\n"));
       },
       UpdateStage::failed, sentence(Reason::signatureInvalid)},
      {"a signed document that is no feed",
       [&](UpdateRig& rig) { rig.publishFeed(R"({"version": "1.3.0", "build": 43})"); }, UpdateStage::failed,
       sentence(Reason::feedInvalid)},
      {"a signed feed naming an archive over plain http",
       [&](UpdateRig& rig) { rig.publishFeed(rig.feedFor(43, archive).replace("https://", "http://")); },
       UpdateStage::failed, sentence(Reason::feedInvalid)},
      {"the feed not found",
       [](UpdateRig& rig) { rig.server().serve(u"/feed.json"_s, HttpResponse::notFound()); },
       UpdateStage::failed, sentence(Reason::serverRefused)},
      {"the signature not found",
       [&](UpdateRig& rig) {
         rig.publishBuild(43, archive);
         rig.server().serve(u"/feed.json.sig"_s, HttpResponse::notFound());
       },
       UpdateStage::failed, sentence(Reason::serverRefused)},
      {"a redirect to plain http",
       [&](UpdateRig& rig) {
         rig.publishBuild(43, archive);
         // The first address is HTTPS and everything behind it is published properly, so the step
         // down to plain http is the one reason to refuse.
         rig.server().serve(u"/feed.json"_s, HttpResponse::redirect(rig.server().plainUrl(u"/feed.json"_s)));
       },
       UpdateStage::failed, sentence(Reason::insecureRedirect)},
      {"a feed over the size limit, announced",
       [&](UpdateRig& rig) { rig.publishFeed(QByteArray(UpdateFeed::maximumFeedLength + 1, ' ')); },
       UpdateStage::failed, sentence(Reason::tooLarge)},
      {"a feed over the size limit, not announced",
       [&](UpdateRig& rig) {
         rig.publishBuild(43, archive);
         // One byte over the limit and no length announced: the updater has to count what it
         // receives and cannot rely on a header.
         rig.server().serve(u"/feed.json"_s,
                            HttpResponse::unannounced(QByteArray(UpdateFeed::maximumFeedLength + 1, ' ')));
       },
       UpdateStage::failed, sentence(Reason::tooLarge)},
      {"a server that never answers",
       [&](UpdateRig& rig) {
         // Shortened so that the silent server is given up after 0.3 seconds and the test does not
         // wait for the usual limit.
         rig.inactivityLimit = std::chrono::milliseconds(300);
         rig.server().serve(u"/feed.json"_s, HttpResponse::stalled());
       },
       UpdateStage::failed, sentence(Reason::timedOut)},
      {"a certificate the updater does not trust",
       [&](UpdateRig& rig) {
         rig.publishBuild(43, archive);
         // The updater is told to trust the certificate of a different, newly generated server, so
         // the connection to the rig's server fails before any file is read.
         rig.trusted = QList<QSslCertificate>{testing::ServerIdentity::generate().certificate};
       },
       UpdateStage::failed, sentence(Reason::serverUntrusted)},
  };
  for (const RefusalCase& test : cases) {
    // A new rig for each case, so no answer, limit or folder carries over to the next.
    UpdateRig rig;
    test.arrange(rig);
    // Taken after `arrange`, so that whatever a case does to the rig belongs to the state that
    // must survive.
    const TreeSnapshot before = rig.installedTree();
    const auto updates = rig.makeUpdates();
    ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates)) << test.what;
    EXPECT_EQ(updates->updateStatus().stage, test.stage) << test.what;
    EXPECT_EQ(updates->updateStatus().message, test.message)
        << test.what << ": " << updates->updateStatus().message.key().toStdString();
    // Neither a failure nor an up-to-date answer may carry an offer, or the install command would
    // have something to act on.
    EXPECT_EQ(updates->updateStatus().offer, std::nullopt) << test.what;
    updates->installUpdate();  // nothing to install: ignored
    expectUntouched(rig, before, test.what);
  }
}

TEST_F(LinuxUpdaterTest, FollowsARedirectThatStaysOnHttps) {
  UpdateRig rig;
  rig.publishBuild(43, nextBuildArchive());
  // Must equal, byte for byte, the feed that publishBuild signed, since the signature served is
  // the one made there. That works only because building the archive twice gives the same bytes.
  const QByteArray feed = rig.feedFor(43, nextBuildArchive());
  // Only the feed moves. Nothing is served at "/moved/feed.json.sig", so the signature has to be
  // asked for beside the original address and not beside the place the redirect led to.
  rig.server().serve(u"/feed.json"_s, HttpResponse::redirect(rig.server().url(u"/moved/feed.json"_s)));
  rig.server().serve(u"/moved/feed.json"_s, HttpResponse::ok(feed));
  const auto updates = rig.makeUpdates();
  ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates));
  EXPECT_EQ(updates->updateStatus().stage, UpdateStage::available)
      << updates->updateStatus().message.key().toStdString();
}

// Release addresses that redirect: the feed and the archive behind chains of redirects, as a "latest"
// address sent on to a versioned one and then to a storage host. Each hop is checked like the first address;
// the sixth is refused, and so is one to plain http anywhere on the way. The limits of a fetch hold for the
// whole chain.

// The hops of a chain of `count` redirects from `path`: "/hop-1<path>" ... "/hop-<count><path>".
QStringList hopsOf(const QString& path, int count) {
  QStringList hops;
  // Counts from 1, so a count of 0 gives an empty list.
  for (int hop = 1; hop <= count; ++hop) hops.push_back(u"/hop-%1"_s.arg(hop) + path);
  return hops;
}

// Serves `path` as the start of `count` redirects, each hop with another of the redirect statuses, and the
// last hop with `last`. `relative`: each Location names only the path, as many servers send it.
void serveRedirects(UpdateRig& rig, const QString& path, int count, HttpResponse last, bool relative = false) {
  // Taken in turn, so a chain of five meets each status once and a sixth redirect starts again
  // with 302.
  static constexpr int kStatuses[] = {302, 301, 307, 308, 303};
  const QStringList hops = hopsOf(path, count);
  // `from` is the address that gets the next answer. With a count of 2 the path answers 302 to hop
  // 1, hop 1 answers 301 to hop 2, and hop 2 gives `last`: three addresses for two redirects.
  QString from = path;
  for (qsizetype hop = 0; hop < hops.size(); ++hop) {
    HttpResponse redirect = HttpResponse::redirect(rig.server().url(hops[hop]));
    redirect.status = kStatuses[hop % std::size(kStatuses)];
    // Replaces all headers, so the absolute Location set by redirect() is gone and the updater
    // must resolve the path against the address it has just asked.
    if (relative) redirect.headers = {{"Location", hops[hop].toUtf8()}};
    rig.server().serve(from, redirect);
    from = hops[hop];
  }
  // With a count of 0 the loop does not run and the path itself answers with `last`.
  rig.server().serve(from, std::move(last));
}

TEST_F(LinuxUpdaterTest, TheFeedAndTheArchiveBehindUpToFiveRedirectsAreFetchedAndInstalled) {
  struct ChainCase {
    const char* what;
    QString path;
    int count;
    bool relative;
  };
  // Five is the longest chain that is still followed; the test after this one shows that the sixth
  // redirect is refused. Each chain also exists for both files, since the check fetches one and
  // the installation the other.
  const std::vector<ChainCase> cases = {
      {"the feed behind 2 redirects", u"/feed.json"_s, 2, false},
      {"the feed behind 3 redirects", u"/feed.json"_s, 3, false},
      {"the feed behind 5 redirects", u"/feed.json"_s, 5, false},
      {"the feed behind 3 redirects to paths", u"/feed.json"_s, 3, true},
      {"the archive behind 2 redirects", u"/lumarc.tar.gz"_s, 2, false},
      {"the archive behind 3 redirects", u"/lumarc.tar.gz"_s, 3, false},
      {"the archive behind 5 redirects", u"/lumarc.tar.gz"_s, 5, false},
      {"the archive behind 3 redirects to paths", u"/lumarc.tar.gz"_s, 3, true},
  };
  const QByteArray archive = nextBuildArchive();
  for (const ChainCase& test : cases) {
    SCOPED_TRACE(test.what);
    UpdateRig rig;
    rig.publishBuild(43, archive);
    // The end of the chain must give exactly what was signed: the feed for its own address,
    // otherwise the archive whose length and digest the feed states.
    const QByteArray body = test.path == u"/feed.json"_s ? rig.feedFor(43, archive) : archive;
    // Comes after publishBuild because it replaces the answer at the same path; the other way
    // round the redirects would be overwritten.
    serveRedirects(rig, test.path, test.count, HttpResponse::ok(body), test.relative);
    const auto updates = rig.makeUpdates();

    ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates));
    ASSERT_EQ(updates->updateStatus().stage, UpdateStage::available)
        << updates->updateStatus().message.key().toStdString();
    ASSERT_TRUE(UpdateRig::installToTheEnd(*updates));
    EXPECT_EQ(updates->updateStatus().stage, UpdateStage::installed)
        << updates->updateStatus().message.key().toStdString();
    EXPECT_EQ(rig.installedTree(), rig.nextBuildTree());
    EXPECT_TRUE(rig.leftovers().empty());

    // Every hop asked for once, in order, between the other files.
    QStringList expected{u"/feed.json"_s, u"/feed.json.sig"_s, u"/lumarc.tar.gz"_s};
    const QStringList hops = hopsOf(test.path, test.count);
    // The hops belong right after the address they start from. For the archive, at index 2, two
    // hops go in at 3 and 4, the end of the list; for the feed, at index 0, they go in at 1 and 2,
    // ahead of the signature.
    const qsizetype at = expected.indexOf(test.path) + 1;
    for (qsizetype hop = 0; hop < hops.size(); ++hop) expected.insert(at + hop, hops[hop]);
    EXPECT_EQ(rig.server().requests(), expected);
  }
}

// Every refusal on the way leaves the program as it was and the offer, if any, standing for another try.
TEST_F(LinuxUpdaterTest, AChainTooLongOrLeavingHttpsOrBreakingALimitOnTheWayIsRefused) {
  // Hides the type of the same name above. Here `arrange` is also given the true body of the file,
  // and the stage is left out because each case ends in failed.
  struct RefusalCase {
    const char* what;
    QString path;
    std::function<void(UpdateRig&, const QByteArray& body)> arrange;
    UpdateError::Reason reason;
    QString neverAsked;  // a hop the refusal comes before
  };
  // A chain of 6 is refused when hop 5 answers with the sixth redirect, so hops 1 to 5 are asked
  // for and hop 6 is not.
  const std::vector<RefusalCase> cases = {
      {"the feed behind 6 redirects", u"/feed.json"_s,
       [](UpdateRig& rig, const QByteArray& body) {
         serveRedirects(rig, u"/feed.json"_s, 6, HttpResponse::ok(body));
       },
       UpdateError::Reason::tooManyRedirects, u"/hop-6/feed.json"_s},
      {"the archive behind 6 redirects", u"/lumarc.tar.gz"_s,
       [](UpdateRig& rig, const QByteArray& body) {
         serveRedirects(rig, u"/lumarc.tar.gz"_s, 6, HttpResponse::ok(body));
       },
       UpdateError::Reason::tooManyRedirects, u"/hop-6/lumarc.tar.gz"_s},
      {"the feed sent to plain http at the third hop", u"/feed.json"_s,
       [](UpdateRig& rig, const QByteArray&) {
         // Two hops on HTTPS come first, and the third redirect leaves it. Three is within the
         // limit of five, so the reason can only be the plain address.
         serveRedirects(rig, u"/feed.json"_s, 2, HttpResponse::redirect(rig.server().plainUrl(u"/feed.json"_s)));
       },
       UpdateError::Reason::insecureRedirect, {}},
      {"the archive sent to plain http at the third hop", u"/lumarc.tar.gz"_s,
       [](UpdateRig& rig, const QByteArray&) {
         serveRedirects(rig, u"/lumarc.tar.gz"_s, 2,
                        HttpResponse::redirect(rig.server().plainUrl(u"/lumarc.tar.gz"_s)));
       },
       UpdateError::Reason::insecureRedirect, {}},
      {"the feed over its size behind 2 redirects", u"/feed.json"_s,
       [](UpdateRig& rig, const QByteArray&) {
         // The feed's size limit must still apply to the answer at the end of a chain, and must be
         // noticed while reading because no length is announced.
         serveRedirects(rig, u"/feed.json"_s, 2,
                        HttpResponse::unannounced(QByteArray(UpdateFeed::maximumFeedLength + 1, ' ')));
       },
       UpdateError::Reason::tooLarge, {}},
      {"an archive changed in transit behind 2 redirects", u"/lumarc.tar.gz"_s,
       [](UpdateRig& rig, const QByteArray& body) {
         QByteArray changed = body;
         // One bit in the middle changes while the length stays as signed, so the digest is what
         // gives it away.
         changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x01);
         serveRedirects(rig, u"/lumarc.tar.gz"_s, 2, HttpResponse::ok(changed));
       },
       UpdateError::Reason::archiveMismatch, {}},
      {"an archive that stalls behind 2 redirects", u"/lumarc.tar.gz"_s,
       [](UpdateRig& rig, const QByteArray&) {
         // The same limit governs the feed and its signature, which must still arrive before the
         // archive stalls.
         rig.inactivityLimit = std::chrono::milliseconds(1000);
         serveRedirects(rig, u"/lumarc.tar.gz"_s, 2, HttpResponse::stalled());
       },
       UpdateError::Reason::timedOut, {}},
      {"an archive that trickles behind 2 redirects", u"/lumarc.tar.gz"_s,
       [](UpdateRig& rig, const QByteArray& body) {
         // Bytes keep arriving every 200 ms, so the server is never silent long enough to time
         // out. The lowered time limit and the high demanded rate are what end the download, hence
         // tooSlow and not timedOut.
         rig.checkTimeLimit = std::chrono::milliseconds(2000);
         rig.minimumArchiveRate = 1 << 20;
         serveRedirects(rig, u"/lumarc.tar.gz"_s, 2, HttpResponse::trickling(body, std::chrono::milliseconds(200)));
       },
       UpdateError::Reason::tooSlow, {}},
  };
  const QByteArray archive = nextBuildArchive();
  for (const RefusalCase& test : cases) {
    SCOPED_TRACE(test.what);
    UpdateRig rig;
    // Publishes a complete, valid build first, so `arrange` spoils one file and the rest stays in
    // order.
    rig.publishBuild(43, archive);
    test.arrange(rig, test.path == u"/feed.json"_s ? rig.feedFor(43, archive) : archive);
    const TreeSnapshot before = rig.installedTree();
    const auto updates = rig.makeUpdates();

    ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates));
    // Cases on the archive's path must first pass the check and reach an offer, because the
    // archive is fetched by the installation. Cases on the feed's path have already failed by now.
    if (test.path == u"/lumarc.tar.gz"_s) {
      ASSERT_EQ(updates->updateStatus().stage, UpdateStage::available)
          << updates->updateStatus().message.key().toStdString();
      ASSERT_TRUE(UpdateRig::installToTheEnd(*updates));
    }
    EXPECT_EQ(updates->updateStatus().stage, UpdateStage::failed);
    EXPECT_EQ(updates->updateStatus().message, sentence(test.reason))
        << updates->updateStatus().message.key().toStdString();
    // Empty for cases that end at the last hop, where no later address exists to look for.
    if (!test.neverAsked.isEmpty()) {
      EXPECT_FALSE(rig.server().requests().contains(test.neverAsked));
    }
    // Waits, as the report that a check is possible again may arrive after the one about the
    // failure.
    EXPECT_TRUE(UpdateRig::waitUntil([&] { return updates->canCheckForUpdates(); }));
    EXPECT_EQ(rig.installedTree(), before) << TreeSnapshot::differences(before, rig.installedTree());
    EXPECT_TRUE(rig.leftovers().empty());
    EXPECT_TRUE(rig.relaunched().empty());
  }
}

TEST_F(LinuxUpdaterTest, TooManyRedirectsHasACodeAndASentenceOfItsOwn) {
  const UpdateError refused(UpdateError::Reason::tooManyRedirects);
  EXPECT_EQ(refused.code(), "UPDATE_TOO_MANY_REDIRECTS");
  // The key is the sentence in its source language, and the limit of 5 is written into it. A
  // change of the limit needs a change of this text too.
  EXPECT_EQ(refused.text().key(), u"更新服务器把请求转到别的地址超过 5 次（重定向太多），已停止更新。"_s);
}

// A cancel during a hop ends the chain: no later hop is asked for and the offer stands again.
TEST_F(LinuxUpdaterTest, ACancelDuringAChainEndsItAndTheOfferStandsAgain) {
  UpdateRig rig;
  rig.publishBuild(43, nextBuildArchive());
  // Hop 1 redirects and hop 2 accepts the request but sends nothing, which holds the download
  // inside the chain for as long as the test needs.
  serveRedirects(rig, u"/lumarc.tar.gz"_s, 2, HttpResponse::stalled());
  const TreeSnapshot before = rig.installedTree();
  const auto updates = rig.makeUpdates();
  ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates));
  ASSERT_EQ(updates->updateStatus().stage, UpdateStage::available);

  updates->installUpdate();
  // installUpdate returns before the download is done. Only once the server has seen the request
  // for hop 2 is it certain that the cancel meets the chain and not the time before it.
  ASSERT_TRUE(UpdateRig::waitUntil(
      [&] { return rig.server().requests().contains(u"/hop-2/lumarc.tar.gz"_s); }));
  updates->cancelUpdate();
  // A cancelled download is no failure: the stage goes back to available, so the user can try
  // again without another check.
  ASSERT_TRUE(UpdateRig::waitUntil([&] { return updates->updateStatus().stage == UpdateStage::available; }));
  EXPECT_TRUE(UpdateRig::waitUntil([&] { return updates->canCheckForUpdates(); }));
  EXPECT_EQ(rig.installedTree(), before);
  EXPECT_TRUE(rig.leftovers().empty());
}

TEST_F(LinuxUpdaterTest, InstallsOnlyAnArchiveOfTheSignedLengthAndDigestThatUnpacksSafely) {
  using Reason = UpdateError::Reason;
  const QByteArray archive = nextBuildArchive();
  // Makes a step that changes the archive's answer and leaves the signed feed alone, so length or
  // digest no longer match. The body is captured by value, since the step runs after this lambda
  // has returned.
  auto serving = [](QByteArray body, bool announced = true) {
    return [body, announced](UpdateRig& rig) {
      rig.server().serve(u"/lumarc.tar.gz"_s,
                         announced ? HttpResponse::ok(body) : HttpResponse::unannounced(body));
    };
  };
  // Publishes a feed made for these very items. Signature, length and digest all agree, so only
  // the examination while unpacking can refuse the archive.
  auto signedArchive = [](std::vector<TarItem> items) {
    return [items](UpdateRig& rig) { rig.publishBuild(43, archiveOf(items)); };
  };
  std::vector<TarItem> escaping = UpdateRig::nextBuildItems();
  // The path climbs two levels, which takes it out of the folder the build is unpacked into.
  escaping.push_back({"../../escaped", '0', "outside\n"});
  std::vector<TarItem> linked = UpdateRig::nextBuildItems();
  // Type '2' is a symbolic link in a tar, and the last value is its target.
  linked.push_back({"share/lumarc/link", '2', "", 0777, "/etc/passwd"});
  std::vector<TarItem> withoutProgram = UpdateRig::nextBuildItems();
  // Removes the second item, which has to be the program. If nextBuildItems changes its order,
  // this case would drop another file and no longer test what it says.
  withoutProgram.erase(withoutProgram.begin() + 1);

  const std::vector<RefusalCase> cases = {
      {"an archive changed in transit", serving(flippedByte(archive, archive.size() / 2)),
       UpdateStage::failed, sentence(Reason::archiveMismatch)},
      {"an archive longer than signed, announced", serving(archive + "x"), UpdateStage::failed,
       sentence(Reason::archiveMismatch)},
      {"an archive longer than signed, not announced", serving(archive + "x", false), UpdateStage::failed,
       sentence(Reason::archiveMismatch)},
      {"an archive shorter than signed", serving(archive.chopped(1)), UpdateStage::failed,
       sentence(Reason::archiveMismatch)},
      {"the archive not found",
       [](UpdateRig& rig) { rig.server().serve(u"/lumarc.tar.gz"_s, HttpResponse::notFound()); },
       UpdateStage::failed, sentence(Reason::serverRefused)},
      {"the archive redirected to plain http",
       [](UpdateRig& rig) {
         // The address redirected to need not exist, as the updater must refuse before asking for
         // it.
         rig.server().serve(u"/lumarc.tar.gz"_s,
                            HttpResponse::redirect(rig.server().plainUrl(u"/a.tar.gz"_s)));
       },
       UpdateStage::failed, sentence(Reason::insecureRedirect)},
      {"an archive that stalls",
       [](UpdateRig& rig) {
         // Long enough for the feed and its signature, which the same limit governs, on a busy machine.
         rig.inactivityLimit = std::chrono::milliseconds(1000);
         rig.server().serve(u"/lumarc.tar.gz"_s, HttpResponse::stalled());
       },
       UpdateStage::failed, sentence(Reason::timedOut)},
      {"a signed archive with an entry leaving the install folder", signedArchive(escaping),
       UpdateStage::failed, sentence(Reason::archiveInvalid)},
      {"a signed archive with a symbolic link", signedArchive(linked), UpdateStage::failed,
       sentence(Reason::archiveInvalid)},
      {"a signed archive without the program", signedArchive(withoutProgram), UpdateStage::failed,
       sentence(Reason::archiveInvalid)},
      {"an install folder shared with another program",
       [](UpdateRig& rig) {
         // A file that the installed build does not own. The check still finds the update; it is
         // the installation that examines the folder and declines to replace it.
         rig.fileManager.writeNewFile(rig.installFolder() / "bin/other-tool", "x", 0755);
       },
       UpdateStage::failed, sentence(Reason::locationUnsupported)},
  };
  for (const RefusalCase& test : cases) {
    UpdateRig rig;
    rig.publishBuild(43, archive);
    test.arrange(rig);
    const TreeSnapshot before = rig.installedTree();
    const auto updates = rig.makeUpdates();
    ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates)) << test.what;
    // Each case here must get past the check, or the installation below would have nothing to
    // install and the test would show nothing about it.
    ASSERT_EQ(updates->updateStatus().stage, UpdateStage::available) << test.what;
    ASSERT_TRUE(UpdateRig::installToTheEnd(*updates)) << test.what;
    EXPECT_EQ(updates->updateStatus().stage, test.stage) << test.what;
    // The sentence's key: a refusal of the install folder names an entry of this rig's temporary folder.
    EXPECT_EQ(updates->updateStatus().message.key(), test.message.key())
        << test.what << ": " << updates->updateStatus().message.key().toStdString();
    EXPECT_TRUE(UpdateRig::waitUntil([&] { return updates->canCheckForUpdates(); })) << test.what;
    expectUntouched(rig, before, test.what);
  }
}

TEST_F(LinuxUpdaterTest, ACancelledDownloadLeavesNothingBehindAndTheOfferStandsAgain) {
  UpdateRig rig;
  rig.publishBuild(43, nextBuildArchive());
  // The archive never arrives, so the download stays open until it is cancelled.
  rig.server().serve(u"/lumarc.tar.gz"_s, HttpResponse::stalled());
  const TreeSnapshot before = rig.installedTree();
  const auto updates = rig.makeUpdates();
  ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates));
  // Kept as a copy to compare with, since the status changes with the download and must come back
  // with the same offer and message.
  const UpdateStatus offered = updates->updateStatus();
  ASSERT_EQ(offered.stage, UpdateStage::available);

  updates->installUpdate();
  // Waits for three signs of a download in progress: the stage, the blocked check and the request
  // at the server. Cancelling sooner could meet an installation that has not yet asked for
  // anything.
  ASSERT_TRUE(UpdateRig::waitUntil([&] {
    return updates->updateStatus().stage == UpdateStage::downloading && !updates->canCheckForUpdates() &&
           rig.server().requests().contains(u"/lumarc.tar.gz"_s);
  }));
  // Shows that there is something to clear away, so the later check for leftovers is not passed
  // merely because no folder was ever made.
  EXPECT_EQ(rig.leftovers().size(), 1u) << "the download's working folder";
  updates->cancelUpdate();
  ASSERT_TRUE(UpdateRig::waitUntil([&] { return updates->updateStatus().stage == UpdateStage::available; }));
  EXPECT_EQ(updates->updateStatus().offer, offered.offer);
  EXPECT_EQ(updates->updateStatus().message, offered.message);
  EXPECT_TRUE(UpdateRig::waitUntil([&] { return updates->canCheckForUpdates(); }));
  expectUntouched(rig, before, "cancelled");
}

// A name the install record could not give back is refused at unpacking; nothing of it is installed, so the
// next update is not blocked by an entry the record does not list.
TEST_F(LinuxUpdaterTest, ANameWithAControlCharacterIsRefusedAndTheNextUpdateInstalls) {
  // Appends to a complete build, so the added entry is the only thing wrong with the archive.
  auto withExtra = [](std::vector<TarItem> extra) {
    std::vector<TarItem> items = UpdateRig::nextBuildItems();
    items.insert(items.end(), extra.begin(), extra.end());
    return items;
  };
  // In the last case the tar entry's own name is harmless. The 'x' entry before it is a pax header
  // whose path replaces that name, so names have to be examined after the replacement and not as
  // they stand in the header.
  const std::vector<std::pair<const char*, std::vector<TarItem>>> cases = {
      {"a line feed", withExtra({{"share/lumarc/a\nb.txt", '0', "x\n"}})},
      {"a carriage return at the end", withExtra({{"share/lumarc/notes.txt\r", '0', "x\n"}})},
      {"a line feed in a pax path",
       withExtra({{"PaxHeader/c", 'x', testing::paxRecord("path", "share/lumarc/c\nd.txt")},
                  {"share/lumarc/c", '0', "x\n"}})},
  };
  for (const auto& [what, items] : cases) {
    UpdateRig rig;
    rig.publishBuild(43, archiveOf(items));
    const TreeSnapshot before = rig.installedTree();
    auto updates = rig.makeUpdates();
    ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates)) << what;
    ASSERT_EQ(updates->updateStatus().stage, UpdateStage::available) << what;
    ASSERT_TRUE(UpdateRig::installToTheEnd(*updates)) << what;
    EXPECT_EQ(updates->updateStatus().stage, UpdateStage::failed) << what;
    EXPECT_EQ(updates->updateStatus().message, sentence(UpdateError::Reason::archiveInvalid))
        << what << ": " << updates->updateStatus().message.key().toStdString();
    expectUntouched(rig, before, what);

    // The program as the user reopens it, the failure no longer on show.
    rig.publishBuild(43, nextBuildArchive());
    // The old updater must be gone before the new one is made. A plain assignment would build the
    // new one first and leave two at work on the same install folder for a moment.
    updates.reset();
    updates = rig.makeUpdates();
    ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates)) << what;
    ASSERT_TRUE(UpdateRig::installToTheEnd(*updates)) << what;
    EXPECT_EQ(updates->updateStatus().stage, UpdateStage::installed)
        << what << ": " << updates->updateStatus().message.key().toStdString();
    // The whole tree must match the new build, so a remnant of the refused archive would show up
    // here as well.
    EXPECT_EQ(rig.installedTree(), rig.nextBuildTree()) << what;
  }
}

// A server that sends a byte now and then keeps no check, and no download, running for ever: each ends in
// its time with a sentence, the user may check again, and the automatic checks go on (the next one finds
// the server mended).
TEST_F(LinuxUpdaterTest, ATricklingServerEndsInItsTimeAndTheNextAutomaticCheckRuns) {
  const QByteArray archive = nextBuildArchive();
  // Five bytes a second: often enough not to look silent, but much too slow to finish.
  constexpr std::chrono::milliseconds kByteInterval(200);
  struct TrickleCase {
    const char* what;
    QString path;
    bool install;  // the trickle is met by the download, not the check
  };
  const std::vector<TrickleCase> cases = {
      {"the feed", u"/feed.json"_s, false},
      {"the signature", u"/feed.json.sig"_s, false},
      {"the archive", u"/lumarc.tar.gz"_s, true},
  };
  for (const TrickleCase& test : cases) {
    UpdateRig rig;
    // About ten bytes arrive within this limit, far fewer than the feed or the signature has, so
    // both are cut off by the time allowed and not by silence.
    rig.checkTimeLimit = std::chrono::milliseconds(2000);
    // Demands a rate that a trickle cannot come near, so the time granted to the small archive is
    // short.
    rig.minimumArchiveRate = 1 << 20;
    // Long enough for a loaded machine to show the failure before the next check replaces it.
    rig.automaticCheckInterval = std::chrono::milliseconds(5000);
    rig.publishBuild(43, archive);
    const QByteArray feed = rig.feedFor(43, archive);
    const QByteArray body = test.path == u"/feed.json"_s      ? feed
                            : test.path == u"/feed.json.sig"_s ? rig.key().sign(feed)
                                                               : archive;
    rig.server().serve(test.path, HttpResponse::trickling(body, kByteInterval));
    const TreeSnapshot before = rig.installedTree();
    const auto updates = rig.makeUpdates();
    // Switched on before the check that the user starts, so the test can show that its failure
    // does not stop the schedule.
    updates->setAutomaticallyChecksForUpdates(true);
    ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates)) << test.what;
    if (test.install) {
      ASSERT_EQ(updates->updateStatus().stage, UpdateStage::available) << test.what;
      ASSERT_TRUE(UpdateRig::installToTheEnd(*updates)) << test.what;
    }
    EXPECT_EQ(updates->updateStatus().stage, UpdateStage::failed) << test.what;
    EXPECT_EQ(updates->updateStatus().message, sentence(UpdateError::Reason::tooSlow))
        << test.what << ": " << updates->updateStatus().message.key().toStdString();
    EXPECT_TRUE(UpdateRig::waitUntil([&] { return updates->canCheckForUpdates(); })) << test.what;
    expectUntouched(rig, before, test.what);

    // The same address now answers properly; nothing else on the rig changes and the user asks for
    // nothing more.
    rig.server().serve(test.path, HttpResponse::ok(body));
    EXPECT_TRUE(UpdateRig::waitUntil([&] {
      const UpdateStatus& status = updates->updateStatus();
      // The second condition matters for the archive, where the user's own check had already led
      // to an available update. Only an automatic check gives this stage with userInitiated false.
      return status.stage == UpdateStage::available && !status.userInitiated;
    })) << test.what << ": " << updates->updateStatus().message.key().toStdString();
  }
}

TEST_F(LinuxUpdaterTest, AUserCancelsACheckAndMayCheckAgain) {
  UpdateRig rig;
  rig.server().serve(u"/feed.json"_s, HttpResponse::stalled());
  const auto updates = rig.makeUpdates();
  // A request made before the updater can check would be dropped, and the wait below would then
  // never see the stage checking.
  ASSERT_TRUE(UpdateRig::waitUntil([&] { return updates->canCheckForUpdates(); }));
  updates->checkForUpdates();
  ASSERT_TRUE(UpdateRig::waitUntil([&] {
    return updates->updateStatus().stage == UpdateStage::checking && !updates->canCheckForUpdates() &&
           rig.server().requests().contains(u"/feed.json"_s);
  }));
  updates->cancelUpdate();
  // With no earlier result to return to, a cancelled check ends in idle and not in failed, so no
  // error is shown for what the user chose to do.
  ASSERT_TRUE(UpdateRig::waitUntil([&] {
    return updates->updateStatus().stage == UpdateStage::idle && updates->canCheckForUpdates();
  })) << updates->updateStatus().message.key().toStdString();

  // Replaces the stalled answer, so the second check can reach its end and prove that the first
  // left nothing blocked.
  rig.publishBuild(43, nextBuildArchive());
  ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates));
  EXPECT_EQ(updates->updateStatus().stage, UpdateStage::available)
      << updates->updateStatus().message.key().toStdString();
  EXPECT_TRUE(rig.leftovers().empty());
}

// The disk keeps its reserve (2 % of a 1 GiB disk is below the least, 64 MiB): an update it cannot hold is
// refused before the download or before the file that would not fit, saying how much room it needs (the
// archive's files, the archive itself and the reserve) against the room there is (the archive counted).
TEST_F(LinuxUpdaterTest, AnUpdateTheDiskCannotHoldIsRefusedBeforeTheDiskFillsSayingWhatItNeeds) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  std::vector<TarItem> large = UpdateRig::nextBuildItems();
  // Zeros compress to almost nothing: eight files of 1 MiB travel in an archive of about 30 KiB.
  // That lets the second case pass the download and run out of room while unpacking.
  for (int index = 0; index < 8; ++index) {
    large.push_back({"share/lumarc/zeros-" + std::to_string(index), '0', std::string(kMiB, '\0')});
  }
  const QByteArray largeArchive = archiveOf(large);
  struct RoomCase {
    const char* what;
    std::uint64_t available;
    LocalizedText::Argument needs;  // what the sentence says the update needs, and what there is
    LocalizedText::Argument has;
  };
  // What is needed is rounded up and what there is rounded down. In the first case 64 MiB and
  // about 30 KiB reads as 65 MiB while 64 MiB and one byte reads as 64 MiB, so the sentence never
  // sets two equal numbers against each other. In the second, 8 + 64 MiB and a little reads as 73
  // MiB.
  const std::vector<RoomCase> cases = {
      // The archive (about 30 KiB) and the reserve.
      {"no room for the download", 64 * kMiB + 1, u"65 MiB"_s, u"64 MiB"_s},
      // Five of the eight files fit above the reserve, the sixth does not: the eight files (8 MiB and a
      // little), the archive and the reserve are needed, with 70 MiB free and the archive beside it.
      {"no room for the unpacked files", 70 * kMiB, u"73 MiB"_s, u"70 MiB"_s},
  };
  for (const RoomCase& test : cases) {
    UpdateRig rig;
    // Gives the same free space however much has been written, on a disk of 1 GiB. The amount is
    // copied into the function, so it does not depend on the loop's variable.
    rig.diskSpace = [available = test.available](const Path&) { return DiskSpace{available, std::uint64_t{1} << 30}; };
    rig.publishBuild(43, largeArchive);
    const TreeSnapshot before = rig.installedTree();
    const auto updates = rig.makeUpdates();
    ASSERT_TRUE(UpdateRig::checkToTheEnd(*updates)) << test.what;
    // A check needs no room for the archive, so a full disk shows only once the user installs.
    ASSERT_EQ(updates->updateStatus().stage, UpdateStage::available) << test.what;
    ASSERT_TRUE(UpdateRig::installToTheEnd(*updates)) << test.what;
    const UpdateStatus& status = updates->updateStatus();
    EXPECT_EQ(status.stage, UpdateStage::failed) << test.what;
    // Takes the wording from the reason and puts in this case's two sizes, so the numbers are
    // compared along with the sentence.
    EXPECT_EQ(status.message, LocalizedText(sentence(UpdateError::Reason::notEnoughRoom).key(), {test.needs, test.has}))
        << test.what << ": " << status.message.key().toStdString();
    expectUntouched(rig, before, test.what);
  }
}

TEST_F(LinuxUpdaterTest, AtStartWhatAnInterruptedInstallationLeftBesideTheProgramIsRemoved) {
  UpdateRig rig;
  // Lies beside the install folder, not in it, under the name of a working folder: this is how a
  // start recognises what an interrupted installation left.
  const Path working = rig.installFolder().parent_path() / ".Lumarc.update-0b5c1f5e-8a3d-4c1e-9f2a-6d7e8f901234";
  rig.fileManager.createDirectories(working / "build/bin");
  rig.fileManager.writeNewFile(working / "build/bin/lumarc", "#!/bin/sh\necho 1.1.0\n", 0755);
  const TreeSnapshot before = rig.installedTree();
  const auto updates = rig.makeUpdates();
  // No wait is needed: the folder is already gone when makeUpdates returns, before any event is
  // processed.
  ASSERT_TRUE(updates->isReady());
  EXPECT_TRUE(rig.leftovers().empty());
  EXPECT_EQ(rig.installedTree(), before);
}

// An update kept the previous program whole: the start after it says when, beside which folder and why,
// names the kept folder for the window to reveal (its own name is an id nobody recognises), and the start
// after that removes it.
TEST_F(LinuxUpdaterTest, AtStartTheUserHearsOfTheKeptPreviousProgramOnce) {
  UpdateRig rig;
  const Path parent = rig.installFolder().parent_path();
  // The prefix marks a previous program that the user has not yet been told about; the rest is an
  // id.
  const Path kept = parent / ".Lumarc.kept-0b5c1f5e-8a3d-4c1e-9f2a-6d7e8f901234";
  rig.fileManager.createDirectories(kept / "libexec/lumarc");
  const std::chrono::sys_seconds keptAt{std::chrono::seconds(1'772'000'000)};
  // Comes after the folders are created, because adding an entry sets the time anew. The message
  // takes its date from this time, and the fixed value makes it comparable.
  std::filesystem::last_write_time(kept.string(), std::chrono::file_clock::from_sys(keptAt));
  // The same id under another prefix. Renaming the folder is how the first start records that the
  // user has been told, and the next start removes what bears this name.
  const Path told = parent / ".Lumarc.previous-0b5c1f5e-8a3d-4c1e-9f2a-6d7e8f901234";
  {
    const auto updates = rig.makeUpdates();
    ASSERT_TRUE(updates->isReady());
    ASSERT_TRUE(UpdateRig::waitUntil([&] { return updates->updateStatus().stage == UpdateStage::kept; }));
    // The arguments are the time the program was kept and the install folder it lies beside; the
    // hidden folder itself is not named in the sentence.
    EXPECT_EQ(updates->updateStatus().message,
              LocalizedText(u"上次更新有文件未能放回安装文件夹，旧版本已于 %@ 整个保留在 %@ 旁边的一个隐藏文件夹中。请取出你需要的文件；下次打开鸾匣时会删除它。"_s,
                            {keptAt, QString::fromStdString(rig.installFolder().string())}));
    EXPECT_FALSE(L10n::tr(updates->updateStatus().message, AppLanguage::english).contains(u"0b5c1f5e"_s));
    // Holds the name after the renaming, so the window reveals a folder that exists.
    EXPECT_EQ(updates->updateStatus().keptFolder, QString::fromStdString(told.string()));
  EXPECT_FALSE(updates->updateStatus().offer);
    EXPECT_TRUE(UpdateRig::waitUntil([&] { return updates->canCheckForUpdates(); }));
    EXPECT_EQ(rig.leftovers(), std::vector<std::string>{told.filename().string()});
  }
  // The first updater has ended with its block, so this counts as the next start of the program on
  // the same rig.
  const auto again = rig.makeUpdates();
  ASSERT_TRUE(again->isReady());
  // Read without waiting: no message about the kept folder is shown a second time, and the folder
  // is already removed.
  EXPECT_EQ(again->updateStatus().stage, UpdateStage::idle);
  EXPECT_TRUE(rig.leftovers().empty());
}

TEST_F(LinuxUpdaterTest, AutomaticChecksAreKeptInTheSettingsAndRunOnTheirOwn) {
  UpdateRig rig;
  rig.publishBuild(43, nextBuildArchive());
  // Lets the first automatic check run as soon as the setting is on, where the test would
  // otherwise have to sit out the delay.
  rig.firstAutomaticCheckDelay = std::chrono::milliseconds(0);
  {
    const auto updates = rig.makeUpdates();
    EXPECT_FALSE(updates->automaticallyChecksForUpdates()) << "off until the user turns them on";
    updates->setAutomaticallyChecksForUpdates(true);
    // The setter only passes the request on, so the value turns true when the updater reports it.
    ASSERT_TRUE(UpdateRig::waitUntil([&] { return updates->automaticallyChecksForUpdates(); }));
    ASSERT_TRUE(
        UpdateRig::waitUntil([&] { return updates->updateStatus().stage == UpdateStage::available; }));
    EXPECT_FALSE(updates->updateStatus().userInitiated);
  }
  // Opened after the updater is destroyed, so what is read is what was stored and not what it held
  // in memory.
  const auto stored = rig.settings().open();
  EXPECT_EQ(stored->value(LinuxUpdater::automaticChecksKey).toBool(), true);
  // The time of the last check is kept as ISO text, and an absent or garbled entry would give an
  // invalid date.
  EXPECT_TRUE(
      QDateTime::fromString(stored->value(LinuxUpdater::lastCheckTimeKey).toString(), Qt::ISODate).isValid());

  const auto reopened = rig.makeUpdates();
  // Needs no wait, in contrast to the setter above: the stored value is already there when
  // AppUpdates subscribes.
  EXPECT_TRUE(reopened->automaticallyChecksForUpdates()) << "kept across restarts";
  reopened->setAutomaticallyChecksForUpdates(false);
  ASSERT_TRUE(UpdateRig::waitUntil([&] { return !reopened->automaticallyChecksForUpdates(); }));
  // By the time the change is reported it has also been stored, so the settings can be read at
  // once.
  EXPECT_EQ(rig.settings().open()->value(LinuxUpdater::automaticChecksKey).toBool(), false);
}

TEST_F(LinuxUpdaterTest, AProgramOutsideAnInstallFolderOfItsOwnCannotBeUpdated) {
  // Lends only its address and public key, which make the configuration valid. The program to
  // update is the running test itself, not the one in the rig's install folder.
  UpdateRig rig;
  // The tests run from the build folder, not from "<install>/bin".
  const AppUpdates updates(
      {{BuildInformation::updateFeedURLKey, rig.server().url(u"/feed.json"_s).toString()},
       {BuildInformation::updatePublicKeyKey, QString::fromLatin1(rig.key().publicKey().toBase64())},
       {BuildInformation::buildNumberKey, u"42"_s}},
      LinuxUpdater::factoryForThisProgram({{BuildInformation::buildNumberKey, u"42"_s}}));
  EXPECT_FALSE(updates.isReady());
  // This is the sentence for a start that failed, not the one for a build without updates, which
  // shows that the configuration was accepted and the program's location was refused.
  EXPECT_EQ(updates.unavailableReason(), u"更新服务暂时不可用，请重新打开应用后再试。"_s);
}

}  // namespace
}  // namespace lumarc
