// A skill's notes that do not block it, where it is chosen: a project's draft and the user level's skills mark
// it with a small orange sign whose tooltip and accessible name say the note, and the row keeps its height.

#include <gtest/gtest.h>

#include <QPushButton>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(SkillNoteMarker, TheDraftsRowOfASkillWithANoteCarriesTheNoteWithoutGrowing) {
  testing::ProjectsWindowRig rig;
  SkillEntry plain = testing::skillEntry("plain", "plain-skill", "A skill whose header reads.");
  SkillEntry noted = testing::skillEntry("noted", "noted-skill", "A skill whose header has a byte-order mark.");
  noted.notes = {"头部无法读取"};
  AppSnapshot snapshot = rig.model().snapshot();
  snapshot.catalog.entries = {plain, noted};
  rig.model().setSnapshot(snapshot);
  rig.nextFolder(rig.folder("alpha"));
  rig.click(u"projects.addProject"_s);
  rig.model().updateQuery(u""_s);
  testing::settleLayouts();

  auto& plainRow = rig.named<QPushButton>(u"projects.skill.plain"_s);
  auto& notedRow = rig.named<QPushButton>(u"projects.skill.noted"_s);
  EXPECT_EQ(plainRow.findChild<SymbolView*>(u"skill.notes"_s), nullptr);
  const auto* marker = notedRow.findChild<SymbolView*>(u"skill.notes"_s);
  ASSERT_NE(marker, nullptr) << "the note is shown where the skill is chosen";
  EXPECT_TRUE(marker->isVisible());
  EXPECT_EQ(marker->accessibleName(), L10n::text(u"头部无法读取"_s));
  EXPECT_EQ(marker->toolTip(), L10n::text(u"头部无法读取"_s));
  EXPECT_TRUE(notedRow.toolTip().endsWith(u'\n' + L10n::text(u"头部无法读取"_s)))
      << "the row takes the pointer for its children, and its tooltip says the note under the address: "
      << notedRow.toolTip().toStdString();
  EXPECT_EQ(notedRow.height(), plainRow.height()) << "the sign does not make the row taller";
  testing::saveScreenshots(rig.window(), u"projects-draft-skill-note"_s, rig.window().size());
}

}  // namespace
}  // namespace lumarc
