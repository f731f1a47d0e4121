#pragma once

// The choice between the two ways a skill is installed, "软链接（推荐）" and "复制独立文件": two checkable buttons
// side by side while they fit (the second under the first in a narrow column), exactly one of them checked.
// The checked one is drawn as chosen in either appearance, not by an outline that could be keyboard focus: a
// filled check mark before its text, both in the accent colour; the other has an empty circle in the
// secondary colour. The buttons are named `<objectNamePrefix>symlink` and `<objectNamePrefix>copy`.
//
// A click on the other button checks it and emits methodChosen; setMethod (the caller's own state changing)
// checks without emitting.

#include <QWidget>
#include <array>

#include "LumarcCore/Transactions/DeploymentPlan.hpp"

namespace lumarc {

class ActionButton;

// How a button of a choice is drawn, here and wherever the window offers one (the hosts a project's draft
// writes for): checked, with a filled check mark and its text in the accent colour while chosen; unchecked,
// with an empty circle in the secondary colour and its text in ink otherwise.
void showChosen(ActionButton& button, bool chosen);

class InstallMethodChoice : public QWidget {
  Q_OBJECT

 public:
  InstallMethodChoice(const QString& objectNamePrefix, SkillInstallMethod chosen, QWidget* parent = nullptr);

  SkillInstallMethod method() const noexcept { return method_; }
  void setMethod(SkillInstallMethod method);

 signals:
  void methodChosen(SkillInstallMethod method);

 private:
  void showChoice();

  SkillInstallMethod method_;
  std::array<ActionButton*, 2> buttons_{};
};

}  // namespace lumarc
