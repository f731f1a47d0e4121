// The question of an interrupted write beside the projects page in the smallest windows: a long question (a
// write of many skill folders) keeps to the room the page leaves it. The page's columns keep in view what they
// lead with (the list of projects and its add button; without a project the way on, every button of it whole,
// and nothing of either column scrolled; with one, its name, folder and "Preview Changes"); the question
// scrolls its sentences in one bar of its own, at least four lines of them in view, above its buttons, which
// stay whole. Both languages, both appearances, at 1080×700 and 1280×800; pictured.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Projects/ProjectRail.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ShownPart.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/Window/InterruptedWrite.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

const QList<QSize> kSmallWindows{{1080, 700}, {1280, 800}};

// The vertical scroll bars a user sees in `root`.
std::vector<const QScrollBar*> shownVerticalBars(const QWidget& root) {
  std::vector<const QScrollBar*> bars;
  for (const QScrollBar* bar : root.findChildren<QScrollBar*>()) {
    if (bar->orientation() == Qt::Vertical && bar->isVisible()) bars.push_back(bar);
  }
  return bars;
}

bool scrolls(const QScrollArea& area) { return area.verticalScrollBar()->isVisible(); }

// The question, at its end as the wheel brings it there: it has one scroll bar, its last line shows above its
// buttons, which are whole.
void expectQuestionInItsRoom(testing::ProjectsWindowRig& rig, const std::string& state) {
  const QWidget& window = rig.window();
  const QWidget& question = rig.named(u"window.status.question"_s);
  const auto& sentences = rig.named<QScrollArea>(u"window.status.questionScroll"_s);
  ASSERT_TRUE(question.isVisible()) << state;
  const std::vector<const QScrollBar*> bars = shownVerticalBars(question);
  EXPECT_LE(bars.size(), 1u) << "one scroll bar for the question, " << state;
  if (bars.size() == 1) {
    EXPECT_EQ(bars.front(), sentences.verticalScrollBar()) << state;
  }
  // A few lines of it read at once, not a slit.
  EXPECT_GE(sentences.viewport()->height(), 4 * sentences.fontMetrics().lineSpacing())
      << "the question's sentences, " << state;
  for (const QString& choice : {u"window.status.keepFiles"_s, u"window.status.putOriginalBack"_s}) {
    EXPECT_TRUE(testing::wholeInView(rig.named(choice), window)) << choice.toStdString() << ", " << state;
  }
  QScrollBar& bar = *sentences.verticalScrollBar();
  bar.setValue(bar.maximum());
  testing::settleLayouts();
  const auto& choices = rig.named<TokenLabel>(u"window.status.questionChoices"_s);
  const int lastLine = choices.mapTo(&window, QPoint(0, choices.height() - 1)).y();
  EXPECT_EQ(testing::shownPart(choices, window).bottom(), lastLine) << "the last line in view, " << state;
  EXPECT_LT(lastLine, rig.named(u"window.status.keepFiles"_s).mapTo(&window, QPoint(0, 0)).y()) << state;
  bar.setValue(0);
  testing::settleLayouts();
}

struct PageState {
  const char* name;
  std::function<void(testing::ProjectsWindowRig&)> arrange;
  // What of the page must stand whole in view beside the question.
  std::vector<QString> whole;
  // Whether the columns hold more than their lead (the notes under the list, the project's cards): that part
  // may scroll in its column.
  bool lengthens;
};

const std::vector<PageState> kPageStates = {
    {"no project",
     [](testing::ProjectsWindowRig&) {},
     {u"projects.chooseFolder"_s, u"projects.browseSkills"_s, u"projects.browsePresets"_s, u"projects.addProject"_s},
     false},
    {"two projects, one shown",
     [](testing::ProjectsWindowRig& rig) {
       for (const char* name : {"alpha", "website"}) {
         rig.nextFolder(rig.folder(name));
         rig.click(u"projects.addProject"_s);
       }
     },
     {u"projects.detail.name"_s, u"projects.detail.path"_s, u"projects.previewChanges"_s, u"projects.addProject"_s},
     true},
};

TEST(QuestionBesidePage, ALongQuestionLeavesTheProjectsPageItsColumnsAndButtonsWhole) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const QString languageName = language == AppLanguage::chinese ? u"zh"_s : u"en"_s;
    for (const PageState& page : kPageStates) {
      for (const QSize size : kSmallWindows) {
        const std::string state = languageName.toStdString() + ", " + page.name + ", at " +
                                  std::to_string(size.width()) + "×" + std::to_string(size.height());
        SCOPED_TRACE(state);
        testing::ScopedLanguage chosen(language);
        testing::InterruptedWrite write;
        testing::ProjectsWindowRig rig({}, [&write](const testing::ModelHomes& homes) {
          write.leaveManyIn(homes, homes.temp / "projects" / "beta");
        });
        rig.preferences().setLanguage(language);
        rig.window().resize(size);
        page.arrange(rig);
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
          const testing::ScopedAppearance appearance(scheme);
          testing::settleLayouts();
          const std::string shown = state + ", " + testing::nameOf(scheme);
          const QWidget& window = rig.window();
          ProjectsView& projects = rig.page();
          // No column scrolls what it leads with: the list of projects with its add button, and the detail's
          // way on without a project or the project's name, folder and "Preview Changes".
          std::vector<QString> whole = page.whole;
          for (const ProjectRecord& project : rig.model().projects())
            whole.push_back(u"projects.project."_s + QString::fromStdString(project.id));
          for (const QString& name : whole) {
            const QWidget& part = rig.named(name);
            EXPECT_TRUE(testing::wholeInView(part, window))
                << name.toStdString() << ", " << shown << ": " << testing::shownPart(part, window).height()
                << " of " << part.height() << " px in view";
          }
          // Without a project the page's columns hold all they have: no bar but the question's, if it has one.
          if (!page.lengthens) {
            const auto& rail = *projects.findChild<QScrollArea*>(u"projects.railArea"_s);
            EXPECT_FALSE(scrolls(rail)) << shown << ": " << rail.viewport()->height() << " px for "
                                        << projects.rail().height();
            EXPECT_FALSE(scrolls(projects.detailArea()))
                << shown << ": " << projects.detailArea().viewport()->height() << " px";
            EXPECT_LE(shownVerticalBars(window).size(), 1u) << shown;
          }
          expectQuestionInItsRoom(rig, shown);
        }
        const QString picture = u"window-question-beside-page-%1-%2-%3x%4"_s.arg(
            languageName, page.lengthens ? u"project"_s : u"empty"_s, QString::number(size.width()),
            QString::number(size.height()));
        testing::saveScreenshots(rig.window(), picture, size);
        testing::expectTextWhole(rig.window(), picture);
      }
    }
  }
}

}  // namespace
}  // namespace lumarc
