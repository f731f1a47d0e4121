// Every button of the pages a user works on, over real-length content, at both window sizes and in both
// languages: its text keeps room on either side ("全选匹配项", "使用预设…", "用于项目…" and "复制为新预设" were
// drawn with 1–3 px between their text and their edge).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QFontMetrics>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"
#include "LumarcAppViewsTests/TestSupport/ModelWindow.hpp"
#include "LumarcAppViewsTests/TestSupport/RealContent.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// What a button leaves beside its text on each side (the platform's button alone left 4 beside a long text).
constexpr int kLeastSidePadding = ActionButton::textSidePadding;

class ButtonPadding : public ::testing::TestWithParam<NavigationItem> {};

TEST_P(ButtonPadding, EveryTextButtonKeepsRoomBesideItsText) {
  testing::RealContent content;
  content.model().setSection(GetParam());
  testing::ModelWindow window(content.model(), GetParam());
  content.selectEverything();
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
    window.preferences().setLanguage(language);
    for (const QSize size : testing::kWindowSizes) {
      window.window().resize(size);
      testing::settleLayouts();
      for (const QAbstractButton* button : window.window().findChildren<QAbstractButton*>()) {
        // The window's own buttons, segments and flat links apart.
        const auto* action = qobject_cast<const ActionButton*>(button);
        if (action == nullptr || action->buttonStyle() == ActionButton::Style::flat || action->isCheckable() ||
            !button->isVisibleTo(&window.window()) || button->text().isEmpty())
          continue;
        const QString text = QString(button->text()).replace(u"&&"_s, u"&"_s);
        const int symbol = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const int side = (button->width() - symbol - QFontMetrics(button->font()).horizontalAdvance(text)) / 2;
        EXPECT_GE(side, kLeastSidePadding) << text.toStdString() << " (" << button->objectName().toStdString()
                                           << ") at " << size.width() << (language == AppLanguage::chinese ? " zh" : " en");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Window, ButtonPadding,
                         ::testing::Values(NavigationItem::skills, NavigationItem::projects, NavigationItem::presets),
                         [](const ::testing::TestParamInfo<NavigationItem>& info) {
                           switch (info.param) {
                             case NavigationItem::skills:
                               return std::string("skills");
                             case NavigationItem::projects:
                               return std::string("projects");
                             default:
                               return std::string("presets");
                           }
                         });

}  // namespace
}  // namespace lumarc
