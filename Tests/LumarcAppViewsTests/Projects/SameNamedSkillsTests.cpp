// Two skills of one name from two collections, where a project's skills are chosen: each row keeps the last
// folders of its source's address, which tell them apart, and shows the whole address on hover.

#include <gtest/gtest.h>

#include <QLabel>

#include <QPushButton>
#include <string>
#include <vector>

#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcAppViewsTests/Projects/ProjectsWindowRig.hpp"
#include "LumarcAppViewsTests/TestSupport/SourceSkill.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

const std::string kFolders = "/home/someone/work/collections-of-agent-skills-gathered-over-the-years/public-mirrors";

TEST(SameNamedSkills, EachChooserRowKeepsTheLastFoldersOfItsSourceAndShowsTheWholeAddressOnHover) {
  testing::ProjectsWindowRig rig;
  rig.nextFolder(rig.folder("website"));
  rig.click(u"projects.addProject"_s);
  std::vector<testing::SourceSkill> skills;
  for (const char* collection : {"anthropics-skills", "openai-skills"}) {
    testing::SourceSkill skill = testing::sourceSkill(kFolders + "/" + collection, "skill-creator");
    skill.entry.id = skill.entry.sourceId + "/0123456789ab/skill-creator";
    skills.push_back(skill);
  }
  AppSnapshot snapshot = rig.model().snapshot();
  for (const testing::SourceSkill& skill : skills) snapshot.catalog.entries.push_back(skill.entry);
  rig.model().setSnapshot(snapshot);
  rig.model().setSourcePreviews({skills[0].preview, skills[1].preview});
  rig.model().updateQuery(u"skill-creator"_s);

  for (const QSize size : testing::kWindowSizes) {
    rig.window().resize(size);
    testing::settleLayouts();
    std::vector<QString> shown;
    for (const testing::SourceSkill& skill : skills) {
      const QString address = QString::fromStdString(skill.preview.canonicalURL);
      const std::string state = address.toStdString() + " at " + std::to_string(size.width());
      auto& row = rig.named<QPushButton>(u"projects.skill."_s + QString::fromStdString(skill.entry.id));
      const auto* source = row.findChild<IdentifierLabel*>(u"projects.skillSource"_s);
      ASSERT_NE(source, nullptr);
      const QString collection = address.mid(address.lastIndexOf(u'/'));
      EXPECT_TRUE(source->isCut()) << "the address is longer than the row: " << state;
      EXPECT_TRUE(source->text().startsWith(QChar(0x2026))) << source->text().toStdString();
      EXPECT_TRUE(source->text().endsWith(collection)) << "its last folder whole: " << source->text().toStdString();
      EXPECT_EQ(row.toolTip(), address) << "the whole address where the pointer rests on the row: " << state;
      shown.push_back(source->text());
    }
    EXPECT_NE(shown[0], shown[1]) << "the two rows read differently";
  }
}

// A short name is drawn whole in a row that has room for it, in Chinese too, where the page's font is another
// family than the one the row was first measured in.
TEST(SameNamedSkills, AShortNameIsDrawnWholeInItsChooserRow) {
  testing::ProjectsWindowRig rig;
  rig.nextFolder(rig.folder("website"));
  rig.click(u"projects.addProject"_s);
  AppSnapshot snapshot = rig.model().snapshot();
  for (const char* slug : {"docx", "pdf", "xlsx"}) {
    snapshot.catalog.entries.push_back(
        testing::sourceSkill(kFolders + "/office-skills", slug).entry);
  }
  rig.model().setSnapshot(snapshot);
  rig.model().updateQuery(u""_s);
  for (const QSize size : testing::kWindowSizes) {
    rig.window().resize(size);
    testing::settleLayouts();
    for (const char* slug : {"docx", "pdf", "xlsx"}) {
      const std::string state = std::string(slug) + " at " + std::to_string(size.width());
      QPushButton* row = nullptr;
      for (QPushButton* button : rig.window().findChildren<QPushButton*>()) {
        if (button->objectName().startsWith(u"projects.skill."_s) && button->objectName().endsWith(u'/' + QString::fromLatin1(slug))) row = button;
      }
      ASSERT_NE(row, nullptr) << state;
      const OneLineLabel* name = nullptr;
      // OneLineLabel has no meta-object of its own, so findChildren<OneLineLabel*> would hand out every QLabel.
      for (const QLabel* candidate : row->findChildren<QLabel*>()) {
        const auto* label = dynamic_cast<const OneLineLabel*>(candidate);
        if (label && label->fullText() == QString::fromLatin1(slug)) name = label;
      }
      ASSERT_NE(name, nullptr) << state;
      EXPECT_FALSE(name->isCut()) << "drawn as \"" << name->text().toStdString() << "\": " << state;
    }
  }
}

}  // namespace
}  // namespace lumarc
