/*
 * Builds the library, the model and the window in that order, then lets tests act on a row by its
 * slug. A slug is looked up in the model's current snapshot, its ID gives the row in the list, and
 * the row's rectangle gives the point to click. The lookup is repeated at each call, so it follows
 * searches and removals; a row the search hides cannot be clicked.
 */
#pragma once

// The skills page over a library with a personal skill ("alpha", with attached files), a skill of a local
// source ("beta") and a blocked built-in skill ("broken"), in the main window. Drives the list's rows as
// the user does: a click on a row's check box or on the row.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "LumarcApp/Views/Skills/SkillListColumn.hpp"
#include "LumarcApp/Views/Skills/SkillListModel.hpp"
#include "LumarcApp/Views/Skills/SkillRowDelegate.hpp"
#include "LumarcApp/Views/Skills/SkillsView.hpp"
#include "LumarcAppTests/TestSupport/LongTasks.hpp"
#include "LumarcAppTests/TestSupport/ModelWorld.hpp"
#include "LumarcAppTests/TestSupport/QtPrinting.hpp"
#include "LumarcAppViewsTests/TestSupport/ModelWindow.hpp"

namespace lumarc::testing {

using namespace Qt::Literals::StringLiterals;

class SkillsFixture : public ModelWorld {
 protected:
  void SetUp() override {
    personal = addPersonalSkill("alpha");
    const std::filesystem::path source = homes.temp / "source";
    writeFile(source / "beta/SKILL.md", skillDocument("beta"));
    SkillEntry broken = skillEntry("builtin/broken", "broken", "A skill that failed its checks");
    broken.sourceId = "builtin";
    broken.integrity = "blocked";
    broken.issues = {CatalogIssue{std::string("scripts/run.sh"), std::string("broken-or-cyclic-link"), std::nullopt}};
    broken.excludedPaths = {"cache.bin", "build/out.o"};
    model = homes.model(snapshotWith({broken}));
    // The task is drained so that beta is in the catalogue before the page is built.
    ASSERT_TRUE(drain(model->previewSource(QString::fromStdString(source.string()), std::nullopt, std::nullopt)));
    // Selected before the window exists, so the page opens on alpha and tests need no first click.
    model->setSelectedSkillID(QString::fromStdString(personal.id));
    window = std::make_unique<ModelWindow>(*model, NavigationItem::skills);
    page = window->find<SkillsView>(u"page.skills"_s);
    ASSERT_NE(page, nullptr);
  }

  // Returns a copy. An unknown slug records a failure and gives an empty entry, so the caller
  // still runs on.
  SkillEntry entry(const std::string& slug) const {
    for (const SkillEntry& candidate : model->snapshot().catalog.entries) {
      if (candidate.slug == slug) return candidate;
    }
    ADD_FAILURE() << "no skill " << slug;
    return {};
  }

  QListView& list() const { return page->listColumn().listView(); }

  // Scrolls the row into view before measuring, as a click outside the viewport would miss it. A
  // row that is not shown records a failure and falls back to row 0.
  QRect rowRect(const std::string& slug) const {
    const std::optional<int> row = page->listColumn().rows().rowOf(QString::fromStdString(entry(slug).id));
    EXPECT_TRUE(row.has_value()) << slug << " is not shown";
    QListView& view = list();
    const QModelIndex index = view.model()->index(row.value_or(0), 0);
    view.scrollTo(index);
    return view.visualRect(index);
  }

  void clickCheckBox(const std::string& slug) {
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, SkillRowDelegate::checkBoxRect(rowRect(slug)).center());
  }

  // Aims at the row's horizontal middle, 20 pixels below its top, to select the row and not toggle
  // its check box.
  void clickRow(const std::string& slug) {
    const QRect rect = rowRect(slug);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, QPoint(rect.center().x(), rect.top() + 20));
  }

  // Asks the column's set of checked IDs and not the visible rows, so it also answers for a skill
  // the search hides.
  bool isChecked(const std::string& slug) const {
    return page->listColumn().checkedIDs().contains(QString::fromStdString(entry(slug).id));
  }

  SkillEntry personal;
  std::unique_ptr<AppModel> model;
  // Built on the model and declared after it, so it is destroyed first.
  std::unique_ptr<ModelWindow> window;
  // Belongs to the window and is valid only while the window lives.
  SkillsView* page = nullptr;
};

}  // namespace lumarc::testing
