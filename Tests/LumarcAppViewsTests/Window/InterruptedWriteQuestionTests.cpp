// The question an interrupted write puts to the user about their own file, as the window draws it: a warning
// that waits for an answer (orange, led by a warning symbol, on a panel of its own) with two buttons of the
// window's usual size, which stays on every page and under every later message until the user has chosen.
// Pictured beside the stop of a hand edit inside the managed rules, at both window sizes, in both languages.

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Window/StatusLine.hpp"
#include "LumarcAppTests/TestSupport/PlanFixtures.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Contrast.hpp"
#include "LumarcAppViewsTests/TestSupport/DrawnPadding.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ShownPart.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/Window/HandEditedRules.hpp"
#include "LumarcAppViewsTests/Window/InterruptedWrite.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// A window whose start-up met an interrupted write of the project folder "beta" (not registered), so that
// the projects the test registers are free to be written.
struct QuestionRig {
  testing::InterruptedWrite write;
  testing::ProjectsWindowRig rig{{}, [this](const testing::ModelHomes& homes) {
                                   write.leaveIn(homes, homes.temp / "projects" / "beta");
                                 }};

  StatusLine& line() {
    auto* found = dynamic_cast<StatusLine*>(rig.window().findChild<QWidget*>(u"window.status"_s));
    EXPECT_NE(found, nullptr);
    return *found;
  }
};

TEST(InterruptedWriteQuestion, IsAWarningWithButtonsOfTheWindowsUsualSize) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  QuestionRig world;
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    SCOPED_TRACE(testing::nameOf(scheme));
    const testing::ScopedAppearance appearance(scheme);
    testing::settleLayouts();
    const auto& panel = world.rig.named(u"window.status.question"_s);
    ASSERT_TRUE(panel.isVisible());
    const auto& text = world.rig.named<TokenLabel>(u"window.status.questionText"_s);
    EXPECT_EQ(text.color(), SystemColor::orange);
    EXPECT_TRUE(text.text().contains(QString::fromStdString(world.write.agents.string())));
    // Read on the panel's tint: the panel's own colour a little inside its edge, beside the symbol.
    const QImage drawn = testing::rendered(world.rig.window());
    const QColor tint = drawn.pixelColor(panel.mapTo(&world.rig.window(), QPoint(4, panel.height() / 2)));
    EXPECT_GE(testing::contrast(SystemColor::orange.resolved(scheme), tint), 4.5) << tint.name().toStdString();
    // What each choice does, in ink of the appearance shown, as readable on the tint.
    const auto& choices = world.rig.named<TokenLabel>(u"window.status.questionChoices"_s);
    EXPECT_EQ(choices.palette().color(QPalette::WindowText), AppColor::ink.resolved(scheme));
    EXPECT_GE(testing::contrast(choices.palette().color(QPalette::WindowText), tint), 4.5);
    // The symbol view is a plain widget class: qobject_cast cannot tell it, so look at every widget.
    std::vector<const SymbolView*> marks;
    for (const QWidget* widget : panel.findChildren<QWidget*>()) {
      if (const auto* mark = dynamic_cast<const SymbolView*>(widget)) marks.push_back(mark);
    }
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks.front()->symbol().name(), u"exclamationmark.triangle"_s);
    for (const QString& name : {u"window.status.keepFiles"_s, u"window.status.putOriginalBack"_s}) {
      auto& button = world.rig.named<QPushButton>(name);
      ASSERT_TRUE(button.isVisible()) << name.toStdString();
      const testing::SidePadding padding = testing::drawnSidePadding(button);
      EXPECT_GE(padding.least(), testing::kUsualButtonSidePadding)
          << name.toStdString() << ": " << padding.left << " and " << padding.right << " px beside its text";
    }
  }
}

// A choice must read as a button where it stands: its edge or its face 3:1 at least against the question's
// tinted panel, in both appearances (a face in the button colour alone measured 1.08:1 in the dark one).
TEST(InterruptedWriteQuestion, ItsButtonsStandOutFromThePanelInBothAppearances) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  QuestionRig world;
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    testing::settleLayouts();
    for (const QString& name : {u"window.status.keepFiles"_s, u"window.status.putOriginalBack"_s}) {
      SCOPED_TRACE(name.toStdString() + " in " + testing::nameOf(scheme));
      const auto& button = world.rig.named<QPushButton>(name);
      ASSERT_TRUE(button.isVisible());
      const testing::ButtonOnGround drawn = testing::buttonOnGround(world.rig.window(), button);
      EXPECT_GE(drawn.ratio(), 3.0) << "edge " << drawn.edge.name().toStdString() << ", face "
                                    << drawn.face.name().toStdString() << " on "
                                    << drawn.ground.name().toStdString();
    }
  }
}

struct LaterMessage {
  const char* name;
  std::function<void(testing::ProjectsWindowRig&)> act;
  // What the line under the question says then; empty for nothing.
  LocalizedText says;
};

TEST(InterruptedWriteQuestion, StaysUnderEveryLaterMessageUntilTheUserChooses) {
  testing::ScopedLanguage chinese(AppLanguage::chinese);
  QuestionRig world;
  const QString asked = world.line().question();
  ASSERT_FALSE(asked.isEmpty());
  const std::vector<LaterMessage> later = {
      {"a project added",
       [](testing::ProjectsWindowRig& rig) {
         rig.nextFolder(rig.folder("alpha"));
         rig.click(u"projects.addProject"_s);
       },
       LocalizedText(u"已添加 %@；未修改项目文件"_s, {u"alpha"_s})},
      {"another section", [](testing::ProjectsWindowRig& rig) { rig.state().setSection(NavigationItem::skills); },
       LocalizedText()},
      {"a failure",
       [](testing::ProjectsWindowRig& rig) {
         rig.state().setSection(NavigationItem::projects);
         rig.nextFolder(rig.homes.temp / "gone");
         rig.click(u"projects.addProject"_s);
       },
       LocalizedText(u"找不到项目目录，请重新选择一个本机文件夹。"_s)},
      {"a message set by any operation",
       [](testing::ProjectsWindowRig& rig) {
         rig.model().setActionMessage(LocalizedText(u"草稿已保存；尚未写入项目"_s));
       },
       LocalizedText(u"草稿已保存；尚未写入项目"_s)},
  };
  for (const LaterMessage& message : later) {
    SCOPED_TRACE(message.name);
    message.act(world.rig);
    QApplication::processEvents();
    EXPECT_EQ(world.line().question(), asked);
    EXPECT_TRUE(world.rig.named(u"window.status.keepFiles"_s).isVisible());
    EXPECT_TRUE(world.rig.named(u"window.status.putOriginalBack"_s).isVisible());
    EXPECT_EQ(world.line().text(), message.says.key().isEmpty() ? QString() : L10n::tr(message.says));
  }

  world.rig.click(u"window.status.keepFiles"_s);
  EXPECT_TRUE(world.line().question().isEmpty());
  EXPECT_FALSE(world.rig.named(u"window.status.keepFiles"_s).isVisible());
  // What the choice did, in the line the question leaves.
  EXPECT_TRUE(world.line().text().contains(QString::fromStdString(world.write.agents.string())))
      << world.line().text().toStdString();
}

TEST(InterruptedWriteQuestion, PicturedBesideTheStopOfAHandEditedRulesBlock) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    for (const QSize size : testing::kWindowSizes) {
      const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
      SCOPED_TRACE(languageName.toStdString() + " at " + std::to_string(size.width()));
      testing::ScopedLanguage chosen(language);
      QuestionRig world;
      world.rig.preferences().setLanguage(language);
      world.rig.window().resize(size);
      testing::refuseForAHandEdit(world.rig);
      testing::settleLayouts();
      EXPECT_FALSE(world.line().question().isEmpty());
      EXPECT_TRUE(world.line().showsFailure());
      EXPECT_TRUE(world.rig.named(u"window.status.failure"_s).isVisible());
      // The two warnings name the file; the page beside them still shows which project the user is in: the
      // button turned off under the refused preview must not have scrolled the detail past the project's name.
      EXPECT_TRUE(testing::wholeInView(world.rig.named(u"projects.detail.name"_s), world.rig.window()));
      const QString picture = u"window-question-beside-stop-%1-%2"_s.arg(languageName).arg(size.width());
      testing::saveScreenshots(world.rig.window(), picture, size);
      testing::expectTextWhole(world.rig.window(), picture);
    }
  }
}

// The question takes a good part of the window's height while it waits: every page keeps its texts whole
// beside it (a page scrolls or gives way; none is squeezed until its texts are cut).
TEST(InterruptedWriteQuestion, EveryPageStaysWholeBesideIt) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const std::string languageName = language == AppLanguage::chinese ? "zh" : "en";
    testing::ScopedLanguage chosen(language);
    QuestionRig world;
    world.rig.preferences().setLanguage(language);
    world.rig.window().resize(testing::kWindowSizes.front());
    for (const NavigationItem section : kAllNavigationItems) {
      world.rig.state().setSection(section);
      testing::settleLayouts();
      ASSERT_FALSE(world.line().question().isEmpty());
      testing::expectTextWhole(world.rig.window(), QString::fromStdString(languageName + " on page " +
                                                                         std::to_string(static_cast<int>(section))));
    }
  }
}

// A long question (a project deep in folders, named three times over) at the smallest window: every line of
// it stands above its buttons, none drawn under them, and all of it can be brought into view, beside the page's
// way on, whole. Both languages, pictured.
TEST(InterruptedWriteQuestion, ALongQuestionStandsWholeAboveItsButtons) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
    testing::ScopedLanguage chosen(language);
    testing::InterruptedWrite write;
    testing::ProjectsWindowRig rig({}, [&write](const testing::ModelHomes& homes) {
      write.leaveIn(homes, homes.temp / "projects" / "clients" / "northwind-traders" / "services" /
                               "customer-portal-web-frontend" / "packages" / "design-system-tokens");
    });
    rig.preferences().setLanguage(language);
    rig.window().resize(testing::kWindowSizes.front());
    testing::settleLayouts();
    const auto& choices = rig.named<TokenLabel>(u"window.status.questionChoices"_s);
    const auto& keep = rig.named(u"window.status.keepFiles"_s);
    ASSERT_TRUE(choices.isVisible());
    EXPECT_GE(choices.height(), choices.heightForWidth(choices.width())) << "every line of the choices has room";
    const QWidget& window = rig.window();
    EXPECT_LE(testing::shownPart(choices, window).bottom(), keep.mapTo(&window, QPoint(0, 0)).y())
        << "no line drawn under the buttons";
    EXPECT_TRUE(testing::wholeInView(keep, window)) << "the buttons";
    for (const QString& button : {u"projects.chooseFolder"_s, u"projects.browseSkills"_s, u"projects.browsePresets"_s})
      EXPECT_TRUE(testing::wholeInView(rig.named(button), window)) << button.toStdString();
    // Brought to its end, as the wheel does: the last line shows, above the buttons.
    auto& sentences = rig.named<QAbstractScrollArea>(u"window.status.questionScroll"_s);
    sentences.verticalScrollBar()->setValue(sentences.verticalScrollBar()->maximum());
    testing::settleLayouts();
    const int lastLine = choices.mapTo(&window, QPoint(0, choices.height() - 1)).y();
    EXPECT_EQ(testing::shownPart(choices, window).bottom(), lastLine) << "the last line is in view";
    EXPECT_LT(lastLine, keep.mapTo(&window, QPoint(0, 0)).y()) << "the last line ends above the buttons";
    sentences.verticalScrollBar()->setValue(0);
    const QString picture = u"window-question-long-%1-1080"_s.arg(languageName);
    testing::saveScreenshots(rig.window(), picture, testing::kWindowSizes.front());
    testing::expectTextWhole(rig.window(), picture);
  }
}

// A "放回原内容" killed after it had kept the user's first edit of AGENTS.md, the user having edited it and
// CLAUDE.md again since: the next question names that copy on a line of its own and where each new edit would
// be kept, at the end. At the smallest window every line of it can be brought into view above the buttons
// (by the wheel where the window has no room for all of it) and none is drawn under them. Both languages,
// pictured.
TEST(InterruptedWriteQuestion, AfterAPutBackCutShortEveryLineOfTheNextQuestionCanBeReached) {
  namespace fs = std::filesystem;
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
    SCOPED_TRACE(languageName.toStdString());
    testing::ScopedLanguage chosen(language);
    testing::InterruptedWrite write;
    fs::path firstCopy;
    testing::ProjectsWindowRig rig({}, [&](const testing::ModelHomes& homes) {
      const fs::path project = homes.temp / "projects" / "clients" / "northwind-traders" / "services" /
                               "customer-portal-web-frontend" / "packages" / "design-system-tokens";
      write.leaveIn(homes, project);
      const FileTransactionExecutor executor(homes.paths().operationsRoot(), std::nullopt);
      const fs::path folder = homes.paths().operationsRoot() / write.operation.string();
      FileTransactionJournal journal = decodeFileTransactionJournal(testing::readFile(folder / "journal.json"));
      journal.state = FileTransactionJournalState::rollingBack;
      firstCopy = write.currentCopy();
      testing::writeFile(firstCopy, "# Rules\nEdited by hand first.\n");
      journal.steps[0].keptCopies = std::vector<std::string>{firstCopy.string()};
      testing::writeFile(folder / "backup/CLAUDE.md", "# Claude\n");
      journal.steps.emplace_back("CLAUDE.md", FileTransactionAction::update,
                                 executor.currentContentHash(folder / "backup/CLAUDE.md"), std::string(64, 'c'),
                                 FileTransactionStepState::applied);
      testing::writeFile(project / "CLAUDE.md", "# Claude\nEdited by hand too.\n");
      testing::writeFile(folder / "journal.json", encodeFileTransactionJournal(journal));
    });
    rig.preferences().setLanguage(language);
    rig.window().resize(testing::kWindowSizes.front());
    testing::settleLayouts();

    const QWidget& window = rig.window();
    const auto& choices = rig.named<TokenLabel>(u"window.status.questionChoices"_s);
    const auto& keep = rig.named(u"window.status.keepFiles"_s);
    ASSERT_TRUE(choices.isVisible());
    EXPECT_TRUE(choices.text().contains(QString::fromStdString(firstCopy.string()))) << choices.text().toStdString();
    EXPECT_GE(choices.height(), choices.heightForWidth(choices.width())) << "every line of the choices has room";
    EXPECT_TRUE(testing::wholeInView(keep, window)) << "the buttons";
    // Brought to its end, as the wheel does: the last line shows, above the buttons.
    for (QWidget* up = choices.parentWidget(); up != nullptr; up = up->parentWidget()) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      }
    }
    testing::settleLayouts();
    const QRect shown = testing::shownPart(choices, window);
    const int lastLine = choices.mapTo(&window, QPoint(0, choices.height() - 1)).y();
    EXPECT_EQ(shown.bottom(), lastLine) << "the last line is in view";
    EXPECT_LT(lastLine, keep.mapTo(&window, QPoint(0, 0)).y()) << "the last line ends above the buttons";
    const QString picture = u"window-question-after-put-back-cut-%1-1080"_s.arg(languageName);
    testing::saveScreenshots(rig.window(), picture, testing::kWindowSizes.front());
    testing::expectTextWhole(rig.window(), picture);
  }
}

// A write of many skill folders cut short: four written, two it would have made that the disk does not hold,
// three never reached, and AGENTS.md, which the user changed since. The question counts them as the disk has
// them ("其余 3 个从未写入", "（不存在）"), whole, at both window sizes in both languages. Pictured.
TEST(InterruptedWriteQuestion, AWriteOfManyFilesIsCountedAsTheDiskHoldsThem) {
  namespace fs = std::filesystem;
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    for (const QSize size : testing::kWindowSizes) {
      const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
      SCOPED_TRACE(languageName.toStdString() + " at " + std::to_string(size.width()));
      testing::ScopedLanguage chosen(language);
      testing::InterruptedWrite write;
      testing::ProjectsWindowRig rig({}, [&](const testing::ModelHomes& homes) {
        const fs::path project = homes.temp / "projects" / "beta";
        write.leaveManyIn(homes, project);
      });
      rig.preferences().setLanguage(language);
      rig.window().resize(size);
      testing::settleLayouts();

      const QString asked = rig.named<TokenLabel>(u"window.status.questionText"_s).text() + u" "_s +
                            rig.named<TokenLabel>(u"window.status.questionChoices"_s).text();
      const QString never = language == AppLanguage::chinese ? u"其余 3 个从未写入"_s : u"the other 3, never written"_s;
      const QString absent = language == AppLanguage::chinese ? u"（不存在）"_s : u"as it is now: absent"_s;
      EXPECT_TRUE(asked.contains(never)) << asked.toStdString();
      EXPECT_TRUE(asked.contains(absent)) << asked.toStdString();
      EXPECT_TRUE(testing::wholeInView(rig.named(u"window.status.keepFiles"_s), rig.window()));
      const QString picture = u"window-question-many-files-%1-%2"_s.arg(languageName).arg(size.width());
      testing::saveScreenshots(rig.window(), picture, size);
      testing::expectTextWhole(rig.window(), picture);
    }
  }
}

// The write's backup is gone, so the original cannot be put back: the question offers "保留现状" alone. On
// the projects page and on the MCP page the page keeps its title in view, the sentence names the file and
// the backup by the file it was of (no operation identifier, no path under the operations folder), and only
// the keep button shows. Both languages, both window sizes;
// pictured.
TEST(InterruptedWriteQuestion, OfferingOnlyKeepingTheFilesNamesTheFileBesideThePagesTitle) {
  const QRegularExpression identifier(
      u"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"_s);
  const std::pair<NavigationItem, QString> pages[] = {{NavigationItem::projects, u"projects"_s},
                                                      {NavigationItem::mcp, u"mcp"_s}};
  for (const auto& [section, pageName] : pages) {
    for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
      for (const QSize size : testing::kWindowSizes) {
        const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
        const std::string state =
            pageName.toStdString() + " " + languageName.toStdString() + " at " + std::to_string(size.width());
        SCOPED_TRACE(state);
        testing::ScopedLanguage chosen(language);
        testing::InterruptedWrite write;
        testing::ProjectsWindowRig rig({}, [&write](const testing::ModelHomes& homes) {
          write.leaveIn(homes, homes.temp / "projects" / "beta");
          std::filesystem::remove(homes.paths().operationsRoot() / write.operation.string() /
                                  "backup/AGENTS.md");
        });
        rig.preferences().setLanguage(language);
        rig.window().resize(size);
        rig.state().setSection(section);
        testing::settleLayouts();

        const QWidget& window = rig.window();
        ASSERT_TRUE(rig.named(u"window.status.question"_s).isVisible());
        EXPECT_TRUE(rig.named(u"window.status.keepFiles"_s).isVisible());
        EXPECT_FALSE(rig.named(u"window.status.putOriginalBack"_s).isVisible())
            << "the original cannot go back";
        const auto& text = rig.named<TokenLabel>(u"window.status.questionText"_s);
        const QString agents = QString::fromStdString(write.agents.string());
        EXPECT_TRUE(text.text().contains(agents)) << text.text().toStdString();
        // The missing backup is named by the file it was of, never by the operation's folder.
        EXPECT_FALSE(text.text().contains(identifier)) << text.text().toStdString();
        EXPECT_FALSE(text.text().contains(u"/operations/"_s)) << text.text().toStdString();
        EXPECT_TRUE(testing::wholeInView(text, window)) << "the sentence";
        EXPECT_TRUE(testing::wholeInView(rig.named(u"window.status.keepFiles"_s), window))
            << "the keep button";

        const QWidget& page = rig.named(u"page."_s + pageName);
        const PageHeader* header = nullptr;
        for (QWidget* child : page.findChildren<QWidget*>()) {
          if ((header = dynamic_cast<const PageHeader*>(child)) != nullptr) break;
        }
        ASSERT_NE(header, nullptr) << "the page has a header";
        EXPECT_TRUE(testing::wholeInView(header->titleLabel(), window)) << "the page's title";
        // The page without a project keeps its way on in view beside the question: no button sliced.
        if (section == NavigationItem::projects) {
          for (const QString& button : {u"projects.chooseFolder"_s, u"projects.browseSkills"_s, u"projects.browsePresets"_s})
            EXPECT_TRUE(testing::wholeInView(rig.named(button), window)) << button.toStdString();
        }

        const QString picture =
            u"window-question-keep-only-%1-%2-%3"_s.arg(pageName, languageName).arg(size.width());
        testing::saveScreenshots(rig.window(), picture, size);
        testing::expectTextWhole(rig.window(), picture);
      }
    }
  }
}

}  // namespace
}  // namespace lumarc

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// A write killed before anyone touched its file: the start-up rolls it back and the line under the page says
// it was undone and that its plan waits for an approval again, with no question to answer. The plan is named
// by its title in the window's language, also after a switch of language once started. Both languages, the
// smallest window, pictured.
TEST(InterruptedWriteQuestion, AWriteRolledBackAtStartUpIsSaidUndoneWithItsPlanWaiting) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const AppLanguage other = language == AppLanguage::chinese ? AppLanguage::english : AppLanguage::chinese;
    const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
    SCOPED_TRACE(languageName.toStdString());
    testing::ScopedLanguage chosen(language);
    testing::InterruptedWrite write;
    std::optional<StoredDeploymentPlan> plan;
    testing::ProjectsWindowRig rig({}, [&](const testing::ModelHomes& homes) {
      write.leaveIn(homes, homes.temp / "projects" / "beta", false);
      testing::PlanFixture fixture(homes.temp / "plans", "skill-deployment", *homes.now);
      fixture.change("update", "AGENTS.md", std::string(64, 'a'), std::string(64, 'b'))
          .change("update", "CLAUDE.md", std::string(64, 'a'), std::string(64, 'c'));
      fixture.stored.approvalState = DeploymentApprovalState::approved;
      plan = fixture.save(homes.dataRoot());
      const std::filesystem::path journal = homes.paths().operationsRoot() / write.operation.string() / "journal.json";
      FileTransactionJournal recorded = decodeFileTransactionJournal(testing::readFile(journal));
      recorded.planID = plan->plan.id;
      recorded.planDigest = plan->plan.digest;
      testing::writeFile(journal, encodeFileTransactionJournal(recorded));
    });
    rig.preferences().setLanguage(language);
    rig.window().resize(testing::kWindowSizes.front());
    testing::settleLayouts();
    auto* line = dynamic_cast<StatusLine*>(rig.window().findChild<QWidget*>(u"window.status"_s));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->question().isEmpty());
    EXPECT_EQ(testing::readFile(write.agents), "# Rules\n") << "rolled back";
    const LocalizedText undone(
        u"上次中断的写入“%@”已撤销，它改过的文件都已回到写入前的样子；这份计划重新等待批准，%@ 前可再次审阅。"_s,
        {PlanName::titleOf(*plan), LocalizedText::Argument(plan->expiresAt)});
    const auto titleIn = [&](AppLanguage shownIn) {
      const testing::ScopedLanguage in(shownIn);
      return PlanName::of(*plan).title;
    };
    EXPECT_EQ(line->text(), L10n::tr(undone, language));
    EXPECT_TRUE(line->text().contains(u"“"_s + titleIn(language) + u"”"_s)) << line->text().toStdString();
    EXPECT_FALSE(line->showsFailure());
    const QString picture = u"window-write-undone-at-start-"_s + languageName;
    testing::saveScreenshots(rig.window(), picture, testing::kWindowSizes.front());
    testing::expectTextWhole(rig.window(), picture);

    // Switched once started: the sentence, and the plan's title in it, in the other language.
    rig.preferences().setLanguage(other);
    testing::settleLayouts();
    EXPECT_EQ(line->text(), L10n::tr(undone, other));
    EXPECT_TRUE(line->text().contains(u"“"_s + titleIn(other) + u"”"_s)) << line->text().toStdString();
    EXPECT_NE(titleIn(other), titleIn(language));
    const QString switched =
        u"window-write-undone-at-start-switched-to-"_s + (other == AppLanguage::chinese ? u"zh"_s : u"en"_s);
    testing::saveScreenshots(rig.window(), switched, testing::kWindowSizes.front());

    // The sentence leads to the plan it says waits: its button, beside it, opens that plan for review.
    const auto& review = rig.named(u"window.status.reviewPlan"_s);
    EXPECT_TRUE(testing::wholeInView(review, rig.window())) << "the way to the plan";
    rig.click(u"window.status.reviewPlan"_s);
    ASSERT_TRUE(rig.model().preparedPlan().has_value());
    EXPECT_EQ(rig.model().preparedPlan()->id(), plan->id());
    EXPECT_TRUE(rig.model().planPresented());
  }
}

}  // namespace
}  // namespace lumarc
