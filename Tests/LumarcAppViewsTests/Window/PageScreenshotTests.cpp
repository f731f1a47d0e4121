// Every page in the window as the program lays it out (sidebar included), over real-length content, at the
// smallest and the starting window size, in both languages and appearances: each picture is saved as
// page-<page>-<width>-<en|zh>-<light|dark>.png and its texts must all be whole.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <functional>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/NameBesideAction.hpp"
#include "LumarcApp/Views/Components/NameLabel.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcAppViewsTests/TestSupport/ModelWindow.hpp"
#include "LumarcAppViewsTests/TestSupport/RealContent.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

struct Page {
  const char* name;
  NavigationItem section;
  // What a user opens on the page before looking (none: the page as it comes).
  std::function<void(testing::ModelWindow&)> open;
};

void PrintTo(const Page& page, std::ostream* stream) { *stream << page.name; }

class PagePictures : public ::testing::TestWithParam<Page> {};

TEST_P(PagePictures, EveryTextIsWholeAtBothWindowSizes) {
  const Page& page = GetParam();
  testing::RealContent content;
  content.model().setSection(page.section);
  testing::ModelWindow window(content.model(), page.section);
  content.selectEverything();
  if (page.open) page.open(window);
  for (const auto& [language, tag] : {std::pair{AppLanguage::english, "en"}, std::pair{AppLanguage::chinese, "zh"}}) {
    window.preferences().setLanguage(language);
    for (const QSize size : testing::kWindowSizes) {
      const QString name = u"page-"_s + QLatin1String(page.name) + u'-' + QString::number(size.width()) + u'-' +
                           QLatin1String(tag);
      const QStringList paths = testing::saveScreenshots(window.window(), name, size);
      ASSERT_EQ(paths.size(), 2) << name.toStdString();
      // The picture holds the menu bar too; the content is never less than the smallest window's.
      EXPECT_EQ(QImage(paths[0]).width(), size.width());
      // A state word is read whole: no badge is shortened to an ellipsis.
      for (const QWidget* widget : window.window().findChildren<QWidget*>()) {
        // A badge declares no meta-object of its own: it is told apart by its type.
        const auto* badge = dynamic_cast<const StatusBadge*>(widget);
        if (badge != nullptr && badge->isVisibleTo(&window.window()) && !badge->text().isEmpty()) {
          EXPECT_GE(badge->width() + 1, badge->sizeHint().width()) << name.toStdString() << ": " << badge->text().toStdString();
        }
      }
      // A name is read whole: on one line where it has no spaces, never broken at a hyphen, and cut (in the
      // middle) only where the whole row it has is too narrow for it.
      for (const NameLabel* label : window.window().findChildren<NameLabel*>()) {
        if (!label->isVisibleTo(&window.window())) continue;
        const std::string named = name.toStdString() + ": " + label->name().toStdString();
        if (!label->name().contains(u' ')) {
          EXPECT_FALSE(label->text().contains(u'\n')) << named;
        }
        for (const QString& line : label->text().split(u'\n')) EXPECT_FALSE(line.endsWith(u'-')) << named;
        if (label->isCut()) {
          const auto* row = dynamic_cast<const NameBesideAction*>(label->parentWidget());
          EXPECT_TRUE(row != nullptr && label->width() == row->width()) << named << " cut beside something";
        }
      }
      for (const char* titled : {"projects.detail.name", "mcp.detail.name", "skills.detail.slug"}) {
        const auto* title = window.window().findChild<QLabel*>(QLatin1String(titled));
        if (page.section == NavigationItem::projects && QLatin1String(titled) == "projects.detail.name") {
          ASSERT_NE(title, nullptr) << titled;
        }
        if (title == nullptr || !title->isVisibleTo(&window.window()) || title->text().contains(u' ')) continue;
        EXPECT_LT(title->height(), 2 * title->fontMetrics().lineSpacing()) << name.toStdString() << ": " << titled;
      }
      EXPECT_NE(QImage(paths[0]), QImage(paths[1])) << "light and dark differ";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Window, PagePictures,
    ::testing::Values(Page{"user-level", NavigationItem::globalConfiguration, {}},
                      Page{"projects", NavigationItem::projects, {}}, Page{"skills", NavigationItem::skills, {}},
                      Page{"mcp", NavigationItem::mcp, {}},
                      Page{"plugins", NavigationItem::plugins,
                           [](testing::ModelWindow& window) {
                             // The folders the scan read, opened.
                             window.find<DisclosureGroup>(u"plugins.scanRoots"_s)->setExpanded(true);
                           }},
                      Page{"sources", NavigationItem::sources, {}}, Page{"presets", NavigationItem::presets, {}},
                      Page{"templates", NavigationItem::templates, {}},
                      Page{"ai-access", NavigationItem::aiAccess, {}},
                      Page{"settings", NavigationItem::settings, {}}),
    [](const ::testing::TestParamInfo<Page>& info) {
      std::string name = info.param.name;
      std::erase(name, '-');
      return name;
    });

}  // namespace
}  // namespace lumarc
