// What the window says after each thing the user does on the projects page, read from the window itself:
// the status line under the page shows the model's message in the user's language, in red for a failure,
// and the next operation replaces it. A preview refused because of a hand edit inside the project's managed
// rules names the file and says how to go on.

#include <gtest/gtest.h>

#include <QLabel>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <tuple>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Plans/PlanConfirmation.hpp"
#include "LumarcApp/Views/Window/StatusLine.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ShownPart.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/Window/HandEditedRules.hpp"
#include "LumarcAppViewsTests/Window/InterruptedWrite.hpp"
#include "LumarcCore/Support/PlatformError.hpp"
#include "LumarcCoreTests/TestSupport/WriteObstacle.hpp"

namespace lumarc {
namespace {

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;

// The texts the window shows outside any sheet.
QStringList windowTexts(MainWindow& window) {
  QStringList texts;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->isVisible() && label->window() == &window) texts.append(label->text());
  }
  return texts;
}

void approve(testing::ProjectsWindowRig& rig) {
  PlanSheet* sheet = rig.sheet();
  ASSERT_NE(sheet, nullptr);
  QTest::mouseClick(&sheet->approveButton(), Qt::LeftButton);
  ASSERT_NE(sheet->confirmation(), nullptr);
  QTest::mouseClick(&sheet->confirmation()->confirmButton(), Qt::LeftButton);
  QApplication::processEvents();
}

struct Step {
  const char* name;
  std::function<void(testing::ProjectsWindowRig&)> act;
  // The message the window must show afterwards, in its key's words.
  std::function<LocalizedText(testing::ProjectsWindowRig&)> says;
  bool failure;
};

TEST(StatusLine, EachOperationSaysWhatHappenedWhereTheUserLooks) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);  // the rig's preferences decide the language
    const fs::path agents = rig.folder("alpha") / "AGENTS.md";
    const std::vector<Step> steps = {
        {"a folder that is gone",
         [](testing::ProjectsWindowRig& rig) {
           rig.nextFolder(rig.homes.temp / "gone");
           rig.click(u"projects.addProject"_s);
         },
         [](testing::ProjectsWindowRig&) {
           return LocalizedText(u"找不到项目目录，请重新选择一个本机文件夹。"_s);
         },
         true},
        {"registering",
         [](testing::ProjectsWindowRig& rig) {
           rig.nextFolder(rig.folder("alpha"));
           rig.click(u"projects.addProject"_s);
         },
         [](testing::ProjectsWindowRig&) {
           return LocalizedText(u"已添加 %@；未修改项目文件"_s, {u"alpha"_s});
         },
         false},
        {"a draft edit",
         [](testing::ProjectsWindowRig& rig) {
           rig.model().toggleSkill(rig.skill);
           rig.model().toggleInstructionID("base-zh");
         },
         [](testing::ProjectsWindowRig&) { return LocalizedText(u"草稿已保存；尚未写入项目"_s); }, false},
        {"a preview", [](testing::ProjectsWindowRig& rig) { rig.click(u"projects.previewChanges"_s); },
         [](testing::ProjectsWindowRig&) { return LocalizedText(u"已生成变更计划；等待本机人工批准"_s); },
         false},
        {"an approval", approve,
         [](testing::ProjectsWindowRig&) {
           return LocalizedText(u"文件已写入并核对，仍需在 AI 工具中确认加载状态。"_s);
         },
         false},
        {"nothing to change",
         [](testing::ProjectsWindowRig& rig) { rig.click(u"projects.previewChanges"_s); },
         [](testing::ProjectsWindowRig&) {
           return LocalizedText(u"没有需要写入的变更，请先调整项目草稿。"_s);
         },
         false},
        {"a hand edit inside the managed rules",
         [agents](testing::ProjectsWindowRig& rig) {
           testing::editInsideTheBlock(agents);
           rig.click(u"projects.previewChanges"_s);
         },
         // The file named whole, its project's folder with it.
         [](testing::ProjectsWindowRig& rig) {
           return LocalizedText(
               u"%@ 中由鸾匣维护的规则块在鸾匣之外被修改，已暂停写入。请打开这个文件核对改动：要保留的内容请移到标记之外，或把标记之间恢复原样，然后重新预览变更。"_s,
               {QString::fromStdString((std::filesystem::path(rig.model().projects()[0].path) / "AGENTS.md").string())});
         },
         true},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.name) + (language == AppLanguage::english ? " (English)" : " (Chinese)"));
      step.act(rig);
      const QString expected = L10n::tr(step.says(rig));
      EXPECT_TRUE(windowTexts(rig.window()).contains(expected))
          << "expected \"" << expected.toStdString() << "\" among:\n"
          << windowTexts(rig.window()).join(u'\n').toStdString();
      const QString tone = step.failure ? u"window.status.failure"_s : u"window.status.message"_s;
      const auto* line = rig.window().findChild<QWidget*>(tone);
      EXPECT_TRUE(line != nullptr && line->isVisible()) << "shown as " << tone.toStdString();
      if (rig.sheet() != nullptr && std::string(step.name) == "a preview") continue;
      EXPECT_EQ(rig.sheet(), nullptr) << "no sheet stays open";
    }
    if (language == AppLanguage::english) {
      testing::saveScreenshots(rig.window(), u"window-hand-edited-rules"_s, rig.window().size());
      testing::expectTextWholeEverywhere(rig.window(), u"window-hand-edited-rules"_s);
    }
  }
}

QStringList shownBadges(testing::ProjectsWindowRig& rig) {
  QStringList texts;
  // The badge is a plain widget class: qobject_cast cannot tell it, so look at every widget.
  for (const QWidget* widget : rig.page().findChildren<QWidget*>()) {
    const auto* badge = dynamic_cast<const StatusBadge*>(widget);
    if (badge != nullptr && badge->isVisibleTo(&rig.window())) texts << badge->text();
  }
  return texts;
}

// After a refused preview the header names the file in conflict instead of calling the record valid and the
// draft empty, on every visit, until a preview passes.
TEST(ProjectHeader, ARefusedPreviewShowsTheConflictUntilAPreviewPasses) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    SCOPED_TRACE(language == AppLanguage::english ? "English" : "Chinese");
    testing::ScopedLanguage chosen(language);
    testing::ProjectsWindowRig rig;
    rig.preferences().setLanguage(language);
    testing::refuseForAHandEdit(rig);
    const auto expectConflict = [&] {
      const QStringList badges = shownBadges(rig);
      EXPECT_TRUE(badges.contains(L10n::tr(LocalizedText(u"%@ 有冲突，需先核对"_s, {u"AGENTS.md"_s}))))
          << badges.join(u'|').toStdString();
      EXPECT_FALSE(badges.contains(L10n::text(u"配置记录有效"_s))) << badges.join(u'|').toStdString();
      EXPECT_FALSE(badges.contains(L10n::tr(LocalizedText(u"草稿 %@ 项变更"_s, {0}))))
          << badges.join(u'|').toStdString();
      const auto* conflict =
          dynamic_cast<StatusBadge*>(rig.page().findChild<QWidget*>(u"projects.conflict"_s));
      ASSERT_NE(conflict, nullptr);
      EXPECT_EQ(conflict->tone(), BadgeTone::warning);
    };
    expectConflict();
    if (language == AppLanguage::english) {
      testing::saveScreenshots(rig.window(), u"window-project-conflict-english"_s, rig.window().size());
    } else {
      testing::saveScreenshots(rig.window(), u"window-project-conflict"_s, rig.window().size());
    }
    testing::saveScreenshots(
        rig.window(),
        u"window-project-conflict-%1-1080"_s.arg(language == AppLanguage::english ? u"en"_s : u"zh"_s),
        testing::kWindowSizes.front());
    rig.model().setSection(NavigationItem::skills);
    rig.model().setSection(NavigationItem::projects);
    QApplication::processEvents();
    expectConflict();

    // The block put back as it was written: the next preview passes and the header is in order again.
    const fs::path agents = rig.folder("alpha") / "AGENTS.md";
    std::string text = testing::readFile(agents);
    text.erase(text.find("Edited by hand.\n"), std::string("Edited by hand.\n").size());
    testing::writeFile(agents, text);
    rig.click(u"projects.previewChanges"_s);
    EXPECT_EQ(rig.page().findChild<QWidget*>(u"projects.conflict"_s), nullptr);
    EXPECT_TRUE(shownBadges(rig).contains(L10n::text(u"配置记录有效"_s)))
        << shownBadges(rig).join(u'|').toStdString();
  }
}

struct Leaving {
  const char* name;
  std::function<void(testing::ProjectsWindowRig&)> act;
};

// A failure on one page does not follow the user: it goes when they move to another section, or when the
// next operation succeeds even without a message of its own.
TEST(StatusLine, AFailureGoesWhenTheUserMovesOnOrTheNextOperationSucceeds) {
  const std::vector<Leaving> ways = {
      {"another section",
       [](testing::ProjectsWindowRig& rig) { rig.model().setSection(NavigationItem::aiAccess); }},
      {"a menu's section",
       [](testing::ProjectsWindowRig& rig) { rig.state().setSection(NavigationItem::mcp); }},
      {"a re-read of the hosts' configurations that succeeds",
       [](testing::ProjectsWindowRig& rig) { rig.model().refreshMCPConfigurations(); }},
  };
  for (const Leaving& way : ways) {
    SCOPED_TRACE(way.name);
    testing::ProjectsWindowRig rig;
    testing::refuseForAHandEdit(rig);
    auto* line = dynamic_cast<StatusLine*>(rig.window().findChild<QWidget*>(u"window.status"_s));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->showsFailure());
    ASSERT_FALSE(line->text().isEmpty());
    way.act(rig);
    QApplication::processEvents();
    EXPECT_TRUE(line->text().isEmpty()) << line->text().toStdString();
    EXPECT_FALSE(line->showsFailure());
  }
}

// A success speaks of the page it was given on as much as a failure does: "preset saved" on the MCP page or
// "files written" on the plugins page would tell of something that did not happen there. It stays while the
// user stays in the section and goes when they move to another, by the sidebar, a menu or a page's button.
TEST(StatusLine, ASuccessStaysOnItsPageAndDoesNotFollowTheUserToAnother) {
  struct Success {
    const char* name;
    std::function<void(testing::ProjectsWindowRig&)> achieve;
    NavigationItem to;
  };
  const auto presetSaved = [](testing::ProjectsWindowRig& rig) {
    rig.model().setSection(NavigationItem::presets);
    rig.model().setActionMessage(LocalizedText(u"预设已保存；可随时用于项目草稿。"_s));
  };
  const auto filesWritten = [](testing::ProjectsWindowRig& rig) {
    rig.model().setActionMessage(LocalizedText(u"文件已写入并核对，仍需在 AI 工具中确认加载状态。"_s));
  };
  const std::vector<Success> successes = {
      {"a project added, then the skills page",
       [](testing::ProjectsWindowRig& rig) {
         rig.nextFolder(rig.folder("alpha"));
         rig.click(u"projects.addProject"_s);
       },
       NavigationItem::skills},
      {"a preset saved, then the MCP page",
       presetSaved,
       NavigationItem::mcp},
      {"a preset saved, then the sources page",
       presetSaved,
       NavigationItem::sources},
      {"files written, then AI access",
       filesWritten,
       NavigationItem::aiAccess},
      {"files written, then plugins",
       filesWritten,
       NavigationItem::plugins},
      {"files written, then settings",
       filesWritten,
       NavigationItem::settings},
  };
  for (const Success& success : successes) {
    SCOPED_TRACE(success.name);
    testing::ProjectsWindowRig rig;
    success.achieve(rig);
    QApplication::processEvents();
    auto* line = dynamic_cast<StatusLine*>(rig.window().findChild<QWidget*>(u"window.status"_s));
    ASSERT_NE(line, nullptr);
    const QString said = line->text();
    ASSERT_FALSE(said.isEmpty());
    ASSERT_FALSE(line->showsFailure());
    rig.model().setSection(rig.model().section());
    QApplication::processEvents();
    EXPECT_EQ(line->text(), said) << "the same section keeps its message";
    rig.state().setSection(success.to);
    QApplication::processEvents();
    EXPECT_TRUE(line->text().isEmpty()) << line->text().toStdString();
    EXPECT_TRUE(rig.model().actionMessage().key().isEmpty());
  }
}

// An interrupted write left by an earlier run, whose rollback met the user's later edit of AGENTS.md: the
// question under the page names the file, where its original stays and the name its current content would be
// kept under; the two choices stand under it, and one press settles it.
TEST(StatusLine, AnInterruptedWriteOffersBothChoicesAndOnePressSettlesIt) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    SCOPED_TRACE(language == AppLanguage::english ? "English" : "Chinese");
    testing::ScopedLanguage chosen(language);
    testing::InterruptedWrite write;
    testing::ProjectsWindowRig rig({}, [&](const testing::ModelHomes& homes) {
      write.leaveIn(homes, homes.temp / "projects" / "alpha");
    });
    rig.preferences().setLanguage(language);
    QApplication::processEvents();
    auto* line = dynamic_cast<StatusLine*>(rig.window().findChild<QWidget*>(u"window.status"_s));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->question().contains(QString::fromStdString(write.agents.string()))) << line->question().toStdString();
    EXPECT_TRUE(line->question().contains(QString::fromStdString(write.currentCopy().string())));
    EXPECT_TRUE(line->text().isEmpty()) << "the question is not said twice: " << line->text().toStdString();
    EXPECT_TRUE(rig.named(u"window.status.keepFiles"_s).isVisible());
    EXPECT_TRUE(rig.named(u"window.status.putOriginalBack"_s).isVisible());
    const QString picture = language == AppLanguage::english ? u"window-interrupted-write-english"_s
                                                             : u"window-interrupted-write"_s;
    testing::saveScreenshots(rig.window(), picture, rig.window().size());
    testing::expectTextWholeEverywhere(rig.window(), picture);
    // The warning line names the file the user changed; what each choice does to the whole operation (what
    // stays, what goes back, where the current content is kept) stands under it in view before a press,
    // folded under nothing.
    const auto& warning = rig.named<QLabel>(u"window.status.questionText"_s);
    EXPECT_TRUE(warning.text().contains(QString::fromStdString(write.agents.string())));
    const auto& choices = rig.named<QLabel>(u"window.status.questionChoices"_s);
    EXPECT_TRUE(testing::wholeInView(choices, rig.window()));
    for (const QString& said : {L10n::text(u"保留现状"_s), L10n::text(u"放回原内容"_s),
                                QString::fromStdString(write.currentCopy().string()),
                                L10n::tr(LocalizedText(u"%@ 保持现在的样子"_s, {u"AGENTS.md"_s}))}) {
      EXPECT_TRUE(choices.text().contains(said)) << said.toStdString() << " in " << choices.text().toStdString();
    }
    EXPECT_EQ(rig.window().findChild<DisclosureGroup*>(u"window.status.questionDetails"_s), nullptr);

    rig.click(u"window.status.putOriginalBack"_s);
    EXPECT_EQ(testing::readFile(write.agents), "# Rules\n");
    EXPECT_TRUE(line->text().contains(QString::fromStdString(write.agents.string())) &&
                line->text().contains(QString::fromStdString(write.currentCopy().string())))
        << line->text().toStdString();
    EXPECT_TRUE(line->question().isEmpty());
    EXPECT_FALSE(rig.named(u"window.status.keepFiles"_s).isVisible());
    EXPECT_FALSE(rig.named(u"window.status.putOriginalBack"_s).isVisible());
  }
}

// An interrupted write whose recovery the file system refuses (AGENTS.md marked immutable, or its folder
// read-only): the question names the file and offers a retry and keeping the files, not putting the original
// back; once the obstacle is lifted, one press of the retry finishes the recovery without a restart.
TEST(StatusLine, ARefusedRecoveryOffersARetryThatFinishesOnceTheObstacleIsLifted) {
  testing::InterruptedWrite write;
  std::optional<testing::WriteObstacle> obstacle;
  testing::ProjectsWindowRig rig({}, [&](const testing::ModelHomes& homes) {
    write.leaveIn(homes, homes.temp / "projects" / "alpha", false);
    obstacle.emplace(write.agents);
  });
  if (!obstacle->inPlace())
    GTEST_SKIP() << "neither an immutable file nor a read-only folder can be made here";
  QApplication::processEvents();
  auto* line = dynamic_cast<StatusLine*>(rig.window().findChild<QWidget*>(u"window.status"_s));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->question().contains(QString::fromStdString(write.agents.string())))
      << line->question().toStdString();
  EXPECT_TRUE(rig.named(u"window.status.retryRecovery"_s).isVisible());
  EXPECT_TRUE(rig.named(u"window.status.keepFiles"_s).isVisible());
  EXPECT_FALSE(rig.named(u"window.status.putOriginalBack"_s).isVisible());
  testing::saveScreenshots(rig.window(), u"window-refused-recovery"_s, rig.window().size());
  testing::expectTextWholeEverywhere(rig.window(), u"window-refused-recovery"_s);

  obstacle->lift();
  rig.click(u"window.status.retryRecovery"_s);
  EXPECT_TRUE(line->question().isEmpty()) << line->question().toStdString();
  EXPECT_FALSE(rig.named(u"window.status.retryRecovery"_s).isVisible());
  EXPECT_EQ(testing::readFile(write.agents), "# Rules\n");
}

// The same write with "放回原内容" begun on it before the file system refused: only going on with that choice is
// offered, and one press of the retry finishes it once the obstacle is lifted.
TEST(StatusLine, ABegunChoiceTheStartUpCouldNotFinishOffersOnlyTheRetry) {
  testing::InterruptedWrite write;
  std::optional<testing::WriteObstacle> obstacle;
  testing::ProjectsWindowRig rig({}, [&](const testing::ModelHomes& homes) {
    write.leaveIn(homes, homes.temp / "projects" / "alpha", false);
    const std::filesystem::path journal = homes.paths().operationsRoot() / write.operation.string() / "journal.json";
    FileTransactionJournal begun = decodeFileTransactionJournal(testing::readFile(journal));
    begun.choice = FileTransactionChoice::originalBack;
    testing::writeFile(journal, encodeFileTransactionJournal(begun));
    obstacle.emplace(write.agents);
  });
  if (!obstacle->inPlace())
    GTEST_SKIP() << "neither an immutable file nor a read-only folder can be made here";
  QApplication::processEvents();
  EXPECT_TRUE(rig.named(u"window.status.retryRecovery"_s).isVisible());
  EXPECT_FALSE(rig.named(u"window.status.keepFiles"_s).isVisible());
  EXPECT_FALSE(rig.named(u"window.status.putOriginalBack"_s).isVisible());

  obstacle->lift();
  rig.click(u"window.status.retryRecovery"_s);
  EXPECT_FALSE(rig.named(u"window.status.retryRecovery"_s).isVisible());
  EXPECT_EQ(testing::readFile(write.agents), "# Rules\n");
}

// The refused recovery's question in both languages at the smallest and the usual window, for a file marked
// immutable and for one marked append-only: each names the command that lifts its own flag, whole and in view.
TEST(StatusLine, ARefusedRecoveryNamesTheCommandForTheFlagInBothLanguagesAndSizes) {
  using Flag = testing::WriteObstacle::Flag;
  for (const auto& [flag, lifts, suffix] : {std::tuple{Flag::immutable, u"chattr -i"_s, u""_s},
                                            std::tuple{Flag::appendOnly, u"chattr -a"_s, u"-append-only"_s}}) {
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      const testing::ScopedLanguage chosen(language);
      testing::InterruptedWrite write;
      std::optional<testing::WriteObstacle> obstacle;
      testing::ProjectsWindowRig rig({}, [&](const testing::ModelHomes& homes) {
        write.leaveIn(homes, homes.temp / "projects" / "alpha", false);
        obstacle.emplace(write.agents, flag);
      });
      if (!obstacle->immutable()) GTEST_SKIP() << "a file's flags cannot be set here";
      rig.preferences().setLanguage(language);
      QApplication::processEvents();
      auto* line = dynamic_cast<StatusLine*>(rig.window().findChild<QWidget*>(u"window.status"_s));
      ASSERT_NE(line, nullptr);
      EXPECT_TRUE(line->question().contains(lifts)) << line->question().toStdString();
      const QString languageName = language == AppLanguage::english ? u"en"_s : u"zh"_s;
      for (const QSize size : {QSize(1080, 700), QSize(1280, 820)}) {
        const QString picture = u"window-refused-recovery%1-%2-%3"_s.arg(suffix, languageName).arg(size.width());
        testing::saveScreenshots(rig.window(), picture, size);
        EXPECT_TRUE(testing::wholeInView(rig.named<QWidget>(u"window.status.retryRecovery"_s), rig.window()))
            << picture.toStdString();
      }
    }
  }
}

// The same refusal where no flag can be set (no chattr, or a file system without flags): the file system's
// EPERM is played by the model's file manager, which refuses to put the original back over AGENTS.md until the
// obstacle is lifted. The question names the file and the commands that lift either flag, whole and in
// view above the retry, in both languages at the smallest and the usual window; once lifted, one retry finishes
// the recovery.
TEST(StatusLine, ARefusedRecoveryIsAskedAndRetriedWhereNoFlagCanBeSet) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const QString languageName = language == AppLanguage::english ? u"en"_s : u"zh"_s;
    SCOPED_TRACE(languageName.toStdString());
    const testing::ScopedLanguage chosen(language);
    testing::InterruptedWrite write;
    const auto refusing = std::make_shared<std::atomic<bool>>(true);
    // The kernel's answer to putting the original back over AGENTS.md marked immutable: the same call refused
    // on the same path with the same errno, thrown where the call would be made.
    const auto faults = FaultInjector::failingWhere([refusing, &write](std::string_view operation, const Path&) {
      if (refusing->load() && operation == "exchange") throw PlatformError("exchange", write.agents, EPERM);
      return false;
    });
    testing::ProjectsWindowRig rig(
        {},
        [&](const testing::ModelHomes& homes) { write.leaveIn(homes, homes.temp / "projects" / "alpha", false); },
        FileManager(faults));
    rig.preferences().setLanguage(language);
    QApplication::processEvents();
    auto* line = dynamic_cast<StatusLine*>(rig.window().findChild<QWidget*>(u"window.status"_s));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->question().contains(QString::fromStdString(write.agents.string())))
        << line->question().toStdString();
    for (const QString& lifts : {u"chattr -i"_s, u"chattr -a"_s})
      EXPECT_TRUE(line->question().contains(lifts)) << line->question().toStdString();
    EXPECT_FALSE(rig.named(u"window.status.putOriginalBack"_s).isVisible());
    for (const QSize size : testing::kWindowSizes) {
      const QString picture = u"window-refused-recovery-without-flag-%1-%2"_s.arg(languageName).arg(size.width());
      testing::saveScreenshots(rig.window(), picture, size);
      for (const QString& name : {u"window.status.questionText"_s, u"window.status.retryRecovery"_s,
                                  u"window.status.keepFiles"_s})
        EXPECT_TRUE(testing::wholeInView(rig.named<QWidget>(name), rig.window()))
            << picture.toStdString() << " " << name.toStdString();
    }
    rig.window().resize(MainWindow::defaultSize);
    testing::settleLayouts();

    refusing->store(false);
    rig.click(u"window.status.retryRecovery"_s);
    EXPECT_TRUE(line->question().isEmpty()) << line->question().toStdString();
    EXPECT_FALSE(rig.named(u"window.status.retryRecovery"_s).isVisible());
    EXPECT_EQ(testing::readFile(write.agents), "# Rules\n");
  }
}

}  // namespace
}  // namespace lumarc
