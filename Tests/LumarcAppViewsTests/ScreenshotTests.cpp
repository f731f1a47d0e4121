// Pictures of the design system and the sidebar, light and dark, for a person to look at (build/screenshots).
// Each test checks only that both pictures were written and show something.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>

#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/SkillSearchField.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Sidebar/SidebarList.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Returns void because gtest's ASSERT macros leave the function with a bare return. A failed
// ASSERT therefore ends this helper and not the test that called it, so the English sidebar is
// still drawn when the Chinese one fails here. The count comes first because the two reads below
// index the list.
void expectPictures(const QStringList& paths, QSize size) {
  ASSERT_EQ(paths.size(), 2) << "both appearances saved";
  QImage light(paths[0]);
  QImage dark(paths[1]);
  // A picture that cannot be loaded is a null QImage of size 0 x 0, so this also catches a light
  // file that is missing or unreadable.
  EXPECT_EQ(light.size(), size);
  // Compares the pixels: a widget drawn the same in both appearances fails here.
  EXPECT_NE(light, dark);
}

// The row comes back without a parent; the layout the caller adds it to gives it one, and with it
// an owner. An empty `badge`, the default, leaves the badge out.
SelectionRow* listRow(const QString& title, const QString& detail, bool selected, const QString& badge = {}) {
  auto* row = new SelectionRow;
  row->setSelected(selected);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 10, 12, 10);
  line->setSpacing(10);
  line->addWidget(new SymbolView(u"wand.and.stars"_s, 18, AppColor::accentText));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(new TokenLabel(title, AppFont::semibold(AppFont::secondary()), AppColor::ink));
  texts->addWidget(new TokenLabel(detail, AppFont::metadata(), SystemColor::secondary));
  // The stretch hands spare width to the texts, which pushes a badge to the right edge of the row.
  line->addLayout(texts, 1);
  if (!badge.isEmpty()) line->addWidget(new StatusBadge(badge, BadgeTone::positive));
  return row;
}

// Every component once, laid out like a page.
std::unique_ptr<QWidget> componentGallery() {
  // The page owns the whole gallery: widgets and layouts made with plain `new` below become its
  // descendants once they are added, so anything created here and not added would leak.
  auto page = std::make_unique<QWidget>();
  auto* columns = new QHBoxLayout(page.get());
  columns->setContentsMargins(28, 24, 28, 24);
  columns->setSpacing(24);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  left->setSpacing(18);
  right->setSpacing(18);
  // Stretch 3 to 2: at 1000 px wide, less two margins of 28 and the gap of 24, 920 px remain,
  // about 552 for the left column and 368 for the right, unless a minimum width forces another
  // split.
  columns->addLayout(left, 3);
  columns->addLayout(right, 2);

  left->addWidget(new PageHeader(u"Skill Library"_s, u"技能库"_s, u"查找、阅读和编辑技能；修改只在批准计划后写入项目。"_s));
  left->addWidget(new SkillSearchField);

  auto* card = new SurfaceCard(false);
  card->contentLayout()->addWidget(new TokenLabel(u"技能详情"_s, AppFont::heading(), AppColor::ink));
  card->contentLayout()->addWidget(new KeyValueLine(u"名称"_s, u"review-helper"_s, false));
  // The sample text itself says what to look for in the picture, a cut at the end after two lines;
  // no assertion checks it.
  card->contentLayout()->addWidget(new KeyValueLine(
      u"说明"_s,
      u"在生成计划之前检查每一个目标路径是否安全，把结果写入变更计划的说明里，供本机人工审阅后再批准写入；"
      u"超过两行的说明在结尾截断。"_s,
      false));
  card->contentLayout()->addWidget(
      new KeyValueLine(u"路径"_s, u"/home/someone/projects/example/.agents/skills/review-helper/SKILL.md"_s, true));
  auto* badges = new QHBoxLayout;
  badges->setSpacing(8);
  // Written out by hand, so a tone that is not listed here does not appear in the picture.
  for (const auto& [text, tone] : std::vector<std::pair<QString, BadgeTone>>{{u"中性"_s, BadgeTone::neutral},
                                                                              {u"已启用"_s, BadgeTone::positive},
                                                                              {u"有改动"_s, BadgeTone::warning},
                                                                              {u"已阻止"_s, BadgeTone::danger},
                                                                              {u"个人"_s, BadgeTone::accent}}) {
    badges->addWidget(new StatusBadge(text, tone));
  }
  badges->addStretch(1);
  // Until this call the badges have no parent widget; adding their layout to the card's gives them
  // one.
  card->contentLayout()->addLayout(badges);
  left->addWidget(card);

  auto* emphasised = new SurfaceCard(true);
  emphasised->contentLayout()->addWidget(
      new TokenLabel(u"已生成变更计划；等待本机人工批准"_s, AppFont::body(), AppColor::ink));
  left->addWidget(emphasised);

  auto* open = new DisclosureGroup(new TokenLabel(u"附带文件（2）"_s, AppFont::body(), AppColor::ink),
                                   new TokenLabel(u"scripts/check.sh\nreference.md"_s, AppFont::code(), AppColor::ink));
  open->setExpanded(true);
  left->addWidget(open);
  left->addWidget(new DisclosureGroup(new TokenLabel(u"高级选项"_s, AppFont::body(), AppColor::ink), new QWidget));
  // Takes the spare height, so the left column keeps to the top; on the right the card with the
  // empty state stretches instead.
  left->addStretch(1);

  right->addWidget(listRow(u"review-helper"_s, u"个人技能 · 2 个文件"_s, true, u"已启用"_s));
  right->addWidget(listRow(u"release-notes"_s, u"来自 github.com/example/skills"_s, false));
  right->addWidget(listRow(u"a-very-long-skill-name-that-keeps-going"_s, u"长名称在行内截断"_s, false));
  auto* empty = new SurfaceCard(false);
  empty->contentLayout()->addWidget(new EmptyState(
      u"wand.and.stars"_s, u"没有匹配的技能"_s, u"换个关键词，或清空搜索；也可以到「技能来源」预览其他仓库。"_s));
  right->addWidget(empty, 1);
  return page;
}

TEST(Screenshots, DesignSystemComponents) {
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  // The family follows the language: announced, the gallery is measured in the font it is drawn in.
  announceLanguageChange();
  const std::unique_ptr<QWidget> gallery = componentGallery();
  // Its natural size: as high as its content needs at that width (labels wrap), once its fonts are in place.
  gallery->resize(1000, gallery->heightForWidth(1000));
  gallery->show();
  testing::settleLayouts();
  // Measured again because the first height was taken before the gallery was shown and settled.
  // This second value is both the size asked for and the size the light picture is checked
  // against. It relies on the page's layout having a height for its width; without one QWidget
  // answers -1.
  const QSize size(1000, gallery->heightForWidth(1000));
  expectPictures(testing::saveScreenshots(*gallery, u"components"_s, size), size);
}

TEST(Screenshots, SidebarList) {
  const testing::ScopedLanguage chinese(AppLanguage::chinese);
  // The sidebar's narrowest width, and tall enough for every row.
  const QSize size(320, 620);
  SidebarList sidebar(NavigationItem::mcp, 1000);
  expectPictures(testing::saveScreenshots(sidebar, u"sidebar"_s, size), size);

  // Declared after the Chinese scope, so it is destroyed before it and the two nest properly. The
  // first sidebar is still alive at this point, but its pictures are already saved.
  const testing::ScopedLanguage english(AppLanguage::english);
  SidebarList translated(NavigationItem::skills, 1000);
  expectPictures(testing::saveScreenshots(translated, u"sidebar-english"_s, size), size);
}

}  // namespace
}  // namespace lumarc
