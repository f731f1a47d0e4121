// A row of buttons on a card (a preset's actions, the user-level card's ways to the MCP and plugin pages), in
// the window at both sizes and in both languages: each button at its whole label, on one line while they fit
// and carried over to the next otherwise, never a button alone on its line while the one after it would fit
// beside it.

#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppViewsTests/TestSupport/ModelWindow.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

struct ButtonRow {
  const char* what;
  NavigationItem section;
  std::vector<const char*> buttons;
  // The gap the row leaves between two buttons.
  int spacing;
};

TEST(ButtonRow, ButtonsShareALineWhileTheyFitAndEachKeepsItsWholeLabel) {
  const ButtonRow rows[] = {
      {"a preset's actions", NavigationItem::presets, {"presets.chooseProject", "presets.edit", "presets.duplicate"}, 10},
      {"the user level's other pages", NavigationItem::globalConfiguration,
       {"global.manageMCP", "global.managePlugins"}, 10},
  };
  testing::ModelHomes homes;
  const std::unique_ptr<AppModel> model = homes.model(std::nullopt);
  model->setSelectedPresetID(u"frontend-workbench"_s);
  for (const ButtonRow& row : rows) {
    testing::ModelWindow window(*model, row.section);
    for (const QSize size : testing::kWindowSizes) {
      for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
        SCOPED_TRACE(std::string(row.what) + (language == AppLanguage::english ? ", en at " : ", zh at ") +
                     std::to_string(size.width()));
        window.preferences().setLanguage(language);
        window.window().resize(size);
        testing::settleLayouts();
        std::vector<const QPushButton*> buttons;
        for (const char* name : row.buttons) {
          buttons.push_back(window.find<QPushButton>(QLatin1String(name)));
          ASSERT_NE(buttons.back(), nullptr) << name;
          EXPECT_GE(buttons.back()->width(), buttons.back()->sizeHint().width())
              << buttons.back()->text().toStdString() << ": its whole label";
        }
        // The row they stand in is as wide as the card leaves them.
        const QWidget* holder = buttons.front()->parentWidget();
        ASSERT_NE(holder, nullptr);
        for (std::size_t index = 1; index < buttons.size(); ++index) {
          const QPushButton& before = *buttons[index - 1];
          const QPushButton& button = *buttons[index];
          if (button.y() == before.y()) continue;
          EXPECT_GT(before.geometry().right() + 1 + row.spacing + button.width(), holder->contentsRect().width())
              << button.text().toStdString() << " carried over though it fits beside " << before.text().toStdString();
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumarc
