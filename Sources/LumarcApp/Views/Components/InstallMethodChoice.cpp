/*
 * Offers the install methods as checkable buttons and keeps in method_ which one is chosen. A
 * click and a caller's change both go through setMethod, which stores the method and has
 * showChoice redraw the buttons from it; only the click handler emits methodChosen. Drawing a
 * single button is left to the free function showChosen, which other views can call too.
 */
#include "LumarcApp/Views/Components/InstallMethodChoice.hpp"

#include <utility>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// A button's index in buttons_ is its method's index here, so showChoice depends on the two arrays
// having the same order and size.
constexpr std::array<std::pair<SkillInstallMethod, const char16_t*>, 2> kMethods = {
    std::pair{SkillInstallMethod::symlink, u"软链接（推荐）"},
    std::pair{SkillInstallMethod::copy, u"复制独立文件"}};

}  // namespace

InstallMethodChoice::InstallMethodChoice(const QString& objectNamePrefix, SkillInstallMethod chosen, QWidget* parent)
    : QWidget(parent), method_(chosen) {
  setAccessibleName(L10n::text(u"技能安装方式"_s));
  auto* line = new FlowLayout(8, this);
  line->setContentsMargins(0, 0, 0, 0);
  for (std::size_t index = 0; index < kMethods.size(); ++index) {
    const SkillInstallMethod method = kMethods[index].first;
    auto* button =
        new ActionButton(L10n::text(QString::fromUtf16(kMethods[index].second)), ActionButton::Style::plain, {}, this);
    button->setObjectName(objectNamePrefix + QString::fromUtf8(toString(method)));
    button->setCheckable(true);
    connect(button, &QPushButton::clicked, this, [this, method] {
      // Compared before setMethod overwrites method_; a click on the method already chosen
      // therefore emits nothing.
      const bool changed = method != method_;
      setMethod(method);
      if (changed) emit methodChosen(method);
    });
    line->addWidget(button);
    buttons_[index] = button;
  }
  showChoice();
}

void InstallMethodChoice::setMethod(SkillInstallMethod method) {
  method_ = method;
  showChoice();
}

void InstallMethodChoice::showChoice() {
  for (std::size_t index = 0; index < kMethods.size(); ++index) {
    ActionButton* button = buttons_[index];
    const bool chosen = kMethods[index].first == method_;
    // A click on the checked button would uncheck it: the state is always the chosen method's.
    showChosen(*button, chosen);
  }
}

void showChosen(ActionButton& button, bool chosen) {
  // Must come before setChecked, which does nothing on a button that is not checkable.
  button.setCheckable(true);
  button.setChecked(chosen);
  button.setSymbol(chosen ? u"checkmark.circle.fill"_s : u"circle"_s);
  if (chosen) {
    button.setTint(AppColor::accentText);
    button.setSymbolTint(AppColor::accentText);
  } else {
    button.setTint(AppColor::ink);
    button.setSymbolTint(SystemColor::secondary);
  }
  button.setAccessibleDescription(chosen ? L10n::text(u"已选择"_s) : QString());
}

}  // namespace lumarc
