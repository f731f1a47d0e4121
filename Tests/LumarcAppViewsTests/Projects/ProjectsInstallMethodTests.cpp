// The install method on the projects page: the chosen one drawn as chosen in either appearance, the draft's
// line saying which method its next plan uses for every project, and pictures of both at the window's sizes.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kSymlink = u"projects.installMethod.symlink"_s;
const QString kCopy = u"projects.installMethod.copy"_s;

// Two projects registered, the first shown.
void registerTwo(testing::ProjectsWindowRig& rig) {
  rig.nextFolder(rig.folder("website"));
  rig.click(u"projects.addProject"_s);
  rig.nextFolder(rig.folder("api-server"));
  rig.click(u"projects.addProject"_s);
  rig.model().setSelectedProjectID(QString::fromStdString(rig.model().projects()[0].id));
  testing::settleLayouts();
}

// The pixels of the button's inside (its frame, where an outline or focus ring lies, left out) drawn in the
// accent colour of the appearance: its text and mark when it is the chosen one.
int accentPixelsInside(QPushButton& button, ColorScheme scheme) {
  const QImage image = testing::rendered(button);
  const QColor accent = AppColor::accentText.resolved(scheme);
  const qreal ratio = image.devicePixelRatio();
  const int inset = qRound(4 * ratio);
  int count = 0;
  for (int y = inset; y < image.height() - inset; ++y) {
    for (int x = inset; x < image.width() - inset; ++x) {
      if (testing::near(image.pixelColor(x, y), accent, 6)) ++count;
    }
  }
  return count;
}

TEST(ProjectsInstallMethod, TheChosenMethodIsDrawnCheckedInBothAppearances) {
  testing::ProjectsWindowRig rig;
  registerTwo(rig);
  for (const SkillInstallMethod method : {SkillInstallMethod::symlink, SkillInstallMethod::copy}) {
    if (method == SkillInstallMethod::copy) rig.click(kCopy);
    auto& chosen = rig.named<QPushButton>(method == SkillInstallMethod::copy ? kCopy : kSymlink);
    auto& other = rig.named<QPushButton>(method == SkillInstallMethod::copy ? kSymlink : kCopy);
    EXPECT_EQ(rig.model().skillInstallMethod(), method);
    EXPECT_TRUE(chosen.isChecked());
    EXPECT_FALSE(other.isChecked());
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
      const testing::ScopedAppearance appearance(scheme);
      testing::settleLayouts();
      const std::string state = std::string(testing::nameOf(scheme)) + " " + chosen.objectName().toStdString();
      EXPECT_GT(accentPixelsInside(chosen, scheme), 20) << "the chosen one is drawn as chosen, " << state;
      EXPECT_EQ(accentPixelsInside(other, scheme), 0) << "the other is not, " << state;
    }
  }
  // A second click on the chosen method keeps it chosen.
  rig.click(kCopy);
  EXPECT_TRUE(rig.named<QPushButton>(kCopy).isChecked());
  EXPECT_EQ(rig.model().skillInstallMethod(), SkillInstallMethod::copy);
}

// The draft's two choices are one kind of thing and are drawn one way: a chosen host looks as the chosen
// method does (checked, the same font, text and mark in the accent colour), an unchosen host as the unchosen
// method, and each choice is led by its key on a line above it, keys and choices in one column. Both languages,
// both appearances.
TEST(ProjectsInstallMethod, TheHostsAndTheMethodAreChosenAlikeEachRowLedByItsKey) {
  testing::ProjectsWindowRig rig;
  registerTwo(rig);
  const QString codex = u"projects.host.Codex"_s;
  if (!rig.model().projects()[0].agents.contains("Codex")) rig.click(codex);
  const std::string claude = "Claude Code";
  if (rig.model().projects()[0].agents.contains(claude)) rig.click(u"projects.host.Claude Code"_s);
  ASSERT_TRUE(rig.model().projects()[0].agents.contains("Codex"));
  ASSERT_FALSE(rig.model().projects()[0].agents.contains(claude));
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    rig.preferences().setLanguage(language);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
      const testing::ScopedAppearance appearance(scheme);
      testing::settleLayouts();
      const std::string state = std::string(testing::nameOf(scheme)) + (language == AppLanguage::english ? " en" : " zh");
      auto& chosenHost = rig.named<QPushButton>(codex);
      auto& otherHost = rig.named<QPushButton>(u"projects.host.Claude Code"_s);
      auto& chosenMethod = rig.named<QPushButton>(kSymlink);
      auto& otherMethod = rig.named<QPushButton>(kCopy);
      for (const auto& [host, method] : {std::pair<QPushButton*, QPushButton*>{&chosenHost, &chosenMethod},
                                          std::pair<QPushButton*, QPushButton*>{&otherHost, &otherMethod}}) {
        const std::string pair = state + " " + host->objectName().toStdString();
        EXPECT_EQ(host->isChecked(), method->isChecked()) << pair;
        EXPECT_EQ(host->font(), method->font()) << pair;
        EXPECT_EQ(host->iconSize(), method->iconSize()) << pair;
        EXPECT_EQ(host->palette().color(QPalette::ButtonText), method->palette().color(QPalette::ButtonText)) << pair;
        EXPECT_EQ(accentPixelsInside(*host, scheme) > 20, accentPixelsInside(*method, scheme) > 20) << pair;
      }
      const auto& hostsKey = rig.named<QLabel>(u"projects.hostsKey"_s);
      const auto& methodKey = rig.named<QLabel>(u"projects.installMethodKey"_s);
      EXPECT_TRUE(methodKey.isVisible()) << state << ": the method's row says what it chooses";
      EXPECT_FALSE(methodKey.text().isEmpty()) << state;
      EXPECT_EQ(hostsKey.mapTo(&rig.window(), QPoint(0, 0)).x(), methodKey.mapTo(&rig.window(), QPoint(0, 0)).x())
          << state;
      EXPECT_LT(hostsKey.mapTo(&rig.window(), QPoint(0, hostsKey.height())).y(),
                chosenHost.mapTo(&rig.window(), QPoint(0, 0)).y())
          << state << ": the key above its choices";
      EXPECT_EQ(chosenHost.mapTo(&rig.window(), QPoint(0, 0)).x(),
                chosenMethod.mapTo(&rig.window(), QPoint(0, 0)).x())
          << state << ": the choices begin in one column";
    }
  }
}

// The method is the window's, not the project's: the line under it says so, for whichever project is shown,
// and the next plan of another project is made with it.
TEST(ProjectsInstallMethod, TheDraftSaysWhichMethodItsNextPlanUsesInEveryProject) {
  testing::ProjectsWindowRig rig;
  rig.preferences().setLanguage(AppLanguage::english);
  registerTwo(rig);
  const auto next = [&] { return rig.named<QLabel>(u"projects.installMethodNext"_s).text(); };
  EXPECT_EQ(next(),
            u"The next plan installs skills as symbolic links; this choice applies to the plans of every project, while user-level skills have their own install method on the User Level page."_s);
  rig.click(kCopy);
  EXPECT_EQ(next(),
            u"The next plan installs skills as independent copies; this choice applies to the plans of every project, while user-level skills have their own install method on the User Level page."_s);

  rig.model().setSelectedProjectID(QString::fromStdString(rig.model().projects()[1].id));
  testing::settleLayouts();
  EXPECT_TRUE(rig.named<QPushButton>(kCopy).isChecked()) << "the other project shows the method it will get";
  EXPECT_EQ(next(),
            u"The next plan installs skills as independent copies; this choice applies to the plans of every project, while user-level skills have their own install method on the User Level page."_s);
  rig.model().toggleSkill(rig.skill);
  rig.model().prepareDeploymentPlan();
  ASSERT_NE(rig.sheet(), nullptr);
  const auto& changes = rig.model().preparedPlan()->plan.changes;
  EXPECT_TRUE(std::any_of(changes.begin(), changes.end(),
                          [](const PlannedChange& change) { return change.unifiedDiff.starts_with("复制 "); }))
      << "the plan copies, as the line said";
}

TEST(ProjectsInstallMethod, PicturesOfTheChosenMethodAtBothWindowSizes) {
  testing::ProjectsWindowRig rig;
  registerTwo(rig);
  rig.click(kCopy);
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    rig.preferences().setLanguage(language);
    for (const QSize size : testing::kWindowSizes) {
      rig.window().resize(size);
      testing::settleLayouts();
      rig.page().detailArea().ensureWidgetVisible(&rig.named<QWidget>(u"projects.installMethodNext"_s), 0, 120);
      const QString name = u"projects-install-method-"_s + (language == AppLanguage::english ? u"en-"_s : u"zh-"_s) +
                           QString::number(size.width());
      const QStringList pictures = testing::saveScreenshots(rig.window(), name, size);
      ASSERT_EQ(pictures.size(), 2);
      EXPECT_NE(QImage(pictures[0]), QImage(pictures[1])) << "light and dark differ";
    }
  }
}

}  // namespace
}  // namespace lumarc
