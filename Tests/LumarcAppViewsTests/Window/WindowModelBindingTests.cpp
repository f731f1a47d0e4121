// The window on the application model: what the user picks reaches the model, what the model decides reaches
// the window, and neither echoes the other.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcApp/Views/Window/DetailView.hpp"
#include "LumarcApp/Views/Window/SidebarView.hpp"
#include "LumarcApp/Views/Window/WindowModelBinding.hpp"
#include "LumarcAppViewsTests/TestSupport/WindowRig.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::WindowRig;

// Builds a catalog whose entries have different IDs, so that they cannot be taken for one skill: a
// count of 3 gives skill-0, skill-1 and skill-2, and 0 gives an empty catalog.
AppSnapshot snapshotWithSkills(int count) {
  AppSnapshot snapshot;
  for (int index = 0; index < count; ++index) {
    SkillEntry entry;
    entry.id = "skill-" + std::to_string(index);
    entry.slug = entry.id;
    entry.declaredName = entry.id;
    snapshot.catalog.entries.push_back(entry);
  }
  return snapshot;
}

// The section is set before binding, so the first checks cover the copy made on binding and the
// later ones the changes that follow. The test runs no event loop between setting and checking, so
// a binding that delivered changes through queued connections would fail here.
TEST(WindowModelBinding, TheWindowStartsFromTheModelAndFollowsIt) {
  AppModel model(snapshotWithSkills(3));
  model.setSection(NavigationItem::mcp);
  WindowRig rig;
  bindWindowState(rig.state(), model);

  EXPECT_EQ(rig.state().section(), NavigationItem::mcp);
  EXPECT_EQ(rig.state().skillCount(), 3);
  EXPECT_EQ(rig.window().content()->detail()->page()->objectName(), u"page.mcp"_s);

  model.setSection(NavigationItem::skills);
  model.setSnapshot(snapshotWithSkills(5));
  model.setPlanPresented(true);
  EXPECT_EQ(rig.state().section(), NavigationItem::skills);
  EXPECT_EQ(rig.state().skillCount(), 5);
  EXPECT_TRUE(rig.state().planPresented());
  EXPECT_EQ(rig.window().content()->detail()->page()->objectName(), u"page.skills"_s);
}

// The spies are attached after binding, so the initial copy is not counted. One signal on each
// side for one click means that the change does not come back as a second one.
TEST(WindowModelBinding, WhatTheUserPicksReachesTheModelOnce) {
  AppModel model(snapshotWithSkills(1));
  WindowRig rig;
  bindWindowState(rig.state(), model);
  QSignalSpy modelSections(&model, &AppModel::sectionChanged);
  QSignalSpy windowSections(&rig.state(), &MainWindowState::sectionChanged);
  QSignalSpy modelSheets(&model, &AppModel::planPresentedChanged);

  QTest::mouseClick(rig.window().content()->sidebar()->settingsRow(), Qt::LeftButton);
  EXPECT_EQ(model.section(), NavigationItem::settings);
  EXPECT_EQ(modelSections.count(), 1);
  EXPECT_EQ(windowSections.count(), 1);

  // The sheet closing writes false back to the model, and only once.
  model.setPlanPresented(true);
  // Two signals are expected in all: the model's own change to true, then the window's false. A
  // third would mean that the value was echoed.
  rig.state().setPlanPresented(false);
  EXPECT_FALSE(model.planPresented());
  EXPECT_EQ(modelSheets.count(), 2);
}

// The model holds an optional request or draft, the window only a flag. A value that is present
// shows the sheet even when it is default-made, as both are here; closing the sheet must empty the
// optional, not just lower the flag.
TEST(WindowModelBinding, ThePresetSheetsShowWhileTheModelHoldsARequestAndDropItWhenClosed) {
  AppModel model(snapshotWithSkills(1));
  WindowRig rig;
  bindWindowState(rig.state(), model);

  model.setPresetSelection(PresetSelectionRequest{});
  model.setPresetEditor(PresetEditorDraft());
  EXPECT_TRUE(rig.state().presetSelectionPresented());
  EXPECT_TRUE(rig.state().presetEditorPresented());

  // Attached once the request is already set, so the only change it may count is the drop.
  QSignalSpy selections(&model, &AppModel::presetSelectionChanged);
  rig.state().setPresetSelectionPresented(false);
  rig.state().setPresetEditorPresented(false);
  EXPECT_FALSE(model.presetSelection().has_value());
  EXPECT_FALSE(model.presetEditor().has_value());
  EXPECT_EQ(selections.count(), 1) << "the request is dropped once";
}

}  // namespace
}  // namespace lumarc
