// The skills page in the window: searching and checking, removing and restoring through the confirmation,
// the detail column and the shortcut to a new skill.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/IdentifierLine.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Skills/SkillDetailColumn.hpp"
#include "LumarcApp/Views/Skills/SkillEditorSheet.hpp"
#include "LumarcAppViewsTests/Skills/SkillsFixture.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

class SkillsPage : public testing::SkillsFixture {
 protected:
  QString matchCount() { return window->find<TokenLabel>(u"skills.matchCount"_s)->text(); }
  QPushButton& removeChecked() { return *window->find<QPushButton>(u"skills.removeChecked"_s); }
};

TEST_F(SkillsPage, SearchingKeepsTheChecksAndRemovalAsksFirst) {
  EXPECT_EQ(matchCount(), u"3 个匹配"_s);
  clickCheckBox("alpha");
  clickCheckBox("beta");
  EXPECT_TRUE(isChecked("alpha"));
  EXPECT_TRUE(isChecked("beta"));
  EXPECT_EQ(model->selectedSkillID(), QString::fromStdString(personal.id)) << "a check box does not select";

  // Typed key by key into the field, so the path from the field to the model's query is tested
  // too.
  QTest::keyClicks(window->find<QLineEdit>(u"skills.search"_s), u"bet"_s);
  EXPECT_EQ(model->query(), u"bet"_s);
  EXPECT_EQ(matchCount(), u"1 个匹配"_s);
  EXPECT_TRUE(isChecked("alpha")) << "a skill the search hides stays checked";
  // Still two, alpha and beta, although the search now shows beta alone.
  EXPECT_EQ(removeChecked().text(), u"移除勾选项（2）"_s);

  // Escape (the cancel answer) keeps everything.
  std::vector<ConfirmationRequest> asked;
  {
    // Returning false is the cancel answer. The request is kept so that its wording can be checked
    // after the click.
    const ConfirmationDialog::StandIn cancel([&](const ConfirmationRequest& request) {
      asked.push_back(request);
      return false;
    });
    removeChecked().click();
  }
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, u"从技能库移除？"_s);
  EXPECT_TRUE(asked[0].message.contains(u"alpha、beta"_s)) << asked[0].message.toStdString();
  EXPECT_TRUE(isChecked("alpha"));
  EXPECT_EQ(model->snapshot().catalog.entries.size(), 3u);

  {
    // Agrees only when the confirming button has the expected text. With another text the answer
    // is no, nothing is removed and the checks below fail.
    const ConfirmationDialog::StandIn confirm(
        [](const ConfirmationRequest& request) { return request.confirm == u"移除"_s; });
    removeChecked().click();
  }
  // The message is kept as an untranslated key with a placeholder; the number that fills it is
  // checked separately in the next line.
  EXPECT_EQ(model->actionMessage().key(), u"已从技能库移除 %@ 个技能；已部署的项目文件保持不变"_s);
  EXPECT_EQ(model->actionMessage().arguments().at(0).raw(), u"2"_s);
  EXPECT_TRUE(page->listColumn().checkedIDs().empty());
  EXPECT_FALSE(removeChecked().isEnabled());

  // The source skill was hidden, not deleted: it can be restored.
  auto* restore = window->find<QPushButton>(u"skills.restoreHidden"_s);
  ASSERT_TRUE(restore->isVisible());
  // One and not two: alpha was a personal skill and is gone from the library, while beta of the
  // local source is merely hidden.
  EXPECT_EQ(restore->text(), u"恢复隐藏条目（1）"_s);
  restore->click();
  EXPECT_EQ(model->hiddenSkillCount(), 0);
  EXPECT_FALSE(restore->isVisible());
  // The search still holds "bet" from above and is cleared before the last look at the catalogue.
  model->updateQuery({});
  EXPECT_NO_FATAL_FAILURE(entry("beta"));
}

TEST_F(SkillsPage, TheDetailShowsWhereASkillLivesAndWhyOneIsBlocked) {
  auto* detail = &page->detailColumn();
  ASSERT_NE(detail->details(), nullptr);
  EXPECT_FALSE(detail->details()->isExpanded());
  // The group starts folded, and a click on its header unfolds it.
  QTest::mouseClick(detail->details()->header(), Qt::LeftButton);
  EXPECT_TRUE(detail->details()->isExpanded());
  const auto* storage = window->find<IdentifierLine>(u"skills.detail.storagePath"_s);
  // The expected path is tidied as text, without asking the disk, to match the form the line
  // shows.
  EXPECT_EQ(storage->valueLabel().identifier(),
            QString::fromStdString((homes.dataRoot() / "skills" / personal.path).lexically_normal().string()));
  EXPECT_EQ(window->find<QPushButton>(u"skills.detail.edit"_s)->text(), u"编辑技能"_s);

  clickRow("beta");
  // A source skill names the source it came from, whole in the tooltip when cut.
  EXPECT_EQ(window->find<IdentifierLine>(u"skills.detail.origin"_s)->valueLabel().identifier(),
            QString::fromStdString((homes.temp / "source").string()));

  clickRow("broken");
  EXPECT_EQ(model->selectedSkillID(), u"builtin/broken"_s);
  auto* edit = window->find<QPushButton>(u"skills.detail.edit"_s);
  EXPECT_EQ(edit->text(), u"复制并编辑"_s);
  // The fixture marks this entry as blocked, so even a copy is refused.
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_NE(window->window().findChild<QWidget*>(u"skills.detail.reasons"_s), nullptr);
  // The built-in entry shows a relative path, where the personal skill above showed a full one
  // under the data root.
  EXPECT_EQ(window->find<IdentifierLine>(u"skills.detail.storagePath"_s)->valueLabel().identifier(), u"skills/broken"_s);
  EXPECT_EQ(window->find<StatusBadge>(u"skills.blockedCount"_s)->text(), u"1 个暂不可用"_s);

  // The excluded paths are listed with the separator of the language shown.
  const auto excludedLine = [&] {
    // Collects each label that names the excluded file. Comparing with a list of one also proves
    // that the line appears once. The labels are searched again on each call, so the second call
    // reads the page after the language switch.
    QStringList found;
    for (const auto* label : window->window().findChildren<TokenLabel*>()) {
      if (label->text().contains(u"cache.bin"_s)) found << label->text();
    }
    return found;
  };
  EXPECT_EQ(excludedLine(), QStringList{u"排除路径：cache.bin、build/out.o"_s});
  window->preferences().setLanguage(AppLanguage::english);
  EXPECT_EQ(excludedLine(), QStringList{u"Excluded paths: cache.bin, build/out.o"_s});
}

TEST_F(SkillsPage, CtrlNOpensTheEditorOnTheTemplateAndClearsAnOldError) {
  // An error left from before, which opening the editor has to clear from both the model and the
  // page.
  model->setLibraryError(u"earlier"_s);
  EXPECT_TRUE(window->find<TokenLabel>(u"skills.error"_s)->isVisible());
  QTest::keyClick(&window->window(), Qt::Key_N, Qt::ControlModifier);
  SkillEditorSheet* editor = page->editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->draft().document, SkillsView::newSkillTemplate());
  // Pins the template's length, so that a change to its text is noticed here.
  EXPECT_EQ(editor->draft().document.size(), 86u);
  EXPECT_TRUE(editor->draft().slug.empty());
  EXPECT_FALSE(model->libraryError().has_value());
  EXPECT_FALSE(window->find<TokenLabel>(u"skills.error"_s)->isVisible());
  editor->reject();
  EXPECT_EQ(page->editor(), nullptr);
}

TEST_F(SkillsPage, TheSummaryNoteStaysWholeBelowItsButtonsInBothLanguagesAndSizes) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    window->preferences().setLanguage(language);
    // Three combinations of appearance and size in each of two languages make six layouts.
    for (const auto& [scheme, size] : {std::pair{ColorScheme::light, QSize(1080, 700)},
                                       std::pair{ColorScheme::dark, QSize(1080, 700)},
                                       std::pair{ColorScheme::dark, QSize(1280, 820)}}) {
      SCOPED_TRACE(size.width());
      SCOPED_TRACE(testing::nameOf(scheme));
      const testing::ScopedAppearance appearance(scheme);
      window->window().resize(size);
      // Qt posts layout requests as events, and handling one may post another, so a single turn
      // may not be enough before measuring.
      for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
      QWidget* shown = &window->window();
      const auto* note = window->find<TokenLabel>(u"skills.detail.note"_s);
      ASSERT_NE(note, nullptr);
      // The height the wrapped text needs at its present width; a smaller label would cut off its
      // last lines.
      EXPECT_GE(note->height(), note->heightForWidth(note->width())) << note->text().toStdString();
      for (const QString& name : {u"skills.detail.edit"_s, u"skills.detail.remove"_s}) {
        const auto* button = window->find<QPushButton>(name);
        // The note and the buttons may have different parents, so both are mapped to the window
        // before comparing. The note's top must not lie above a button's bottom edge.
        EXPECT_GE(note->mapTo(shown, QPoint(0, 0)).y(), button->mapTo(shown, QPoint(0, button->height())).y())
            << name.toStdString();
      }
    }
  }
}

TEST_F(SkillsPage, Screenshots) {
  clickCheckBox("alpha");
  // The SKILL.md pane arrives after the page is shown; the pictures are of the page once it has.
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  testing::saveScreenshots(window->window(), u"skills-page"_s);
  window->preferences().setLanguage(AppLanguage::english);
  // New texts change the sizes of the labels, so the layout has to settle again before the
  // picture.
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  testing::saveScreenshots(window->window(), u"skills-page-en"_s);
  EXPECT_EQ(matchCount(), u"Matches: 3"_s);
  testing::expectTextWholeEverywhere(window->window(), u"skills-page"_s);
  // The blocked skill shows reasons and excluded paths that alpha does not have, so its texts are
  // checked separately.
  clickRow("broken");
  testing::expectTextWholeEverywhere(window->window(), u"skills-page-blocked"_s);
}

// The selected row is marked across its whole width, its check box included, as every other list marks it.
TEST_F(SkillsPage, TheSelectionSpansTheWholeRow) {
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const testing::ScopedAppearance appearance(scheme);
    const QRect row = rowRect("alpha");
    const QRect check = SkillRowDelegate::checkBoxRect(row);
    // Alpha is already selected by the fixture, so the list can be drawn without a click.
    const QImage drawn = testing::rendered(*list().viewport());
    // Resolved for the scheme of this turn, as the expected colour differs between light and dark.
    const QColor soft = AppColor::accentSoft.resolved(scheme);
    // Left of the check box and below it, inside the row's rounded edge.
    for (const QPoint point : {QPoint(row.left() + 3, row.center().y()), QPoint(check.center().x(), row.bottom() - 12),
                               QPoint(row.right() - 12, row.center().y())}) {
      // A small tolerance is allowed, as drawn pixels need not match the colour exactly.
      EXPECT_TRUE(testing::near(testing::pixel(drawn, point), soft, 6))
          << testing::nameOf(scheme) << " at " << point.x() << "," << point.y() << ": "
          << testing::pixel(drawn, point).name().toStdString();
    }
  }
}

// A bar that cannot move only takes room and suggests there is more to see.
TEST_F(SkillsPage, TheColumnsShowAScrollBarOnlyWhenTheyScroll) {
  for (const QSize size : testing::kWindowSizes) {
    SCOPED_TRACE(size.width());
    window->window().resize(size);
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    const auto* detail = window->find<QScrollArea>(u"skills.detail"_s);
    // The casts give the list and the detail pane one common type, which the braced list needs.
    for (const QAbstractScrollArea* area : {static_cast<const QAbstractScrollArea*>(&list()),
                                            static_cast<const QAbstractScrollArea*>(detail)}) {
      const QScrollBar* bar = area->verticalScrollBar();
      // A scroll bar's range ends at 0 when the content fits, so a maximum above 0 means there is
      // something to scroll.
      EXPECT_EQ(bar->isVisible(), bar->maximum() > 0) << area->objectName().toStdString();
    }
  }
  // Checked at the last size of the loop, which the window still has.
  EXPECT_FALSE(list().verticalScrollBar()->isVisible()) << "three skills fit";
}

}  // namespace
}  // namespace lumarc
