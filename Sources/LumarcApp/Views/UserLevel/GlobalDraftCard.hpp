#pragma once

// The draft card of the user-level page: what the shown host should load for the current user. Ticking
// only saves the host's draft; "预览变更" ("global.preview") asks for the user-level plan and hands it to the
// plan sheet. The skill list follows the page's own search text (the configuration model's `query`, not the
// skills page's); ticked ids the library or the templates no longer know are listed with a remove button,
// whatever the search shows.
//
// Enabling: skill boxes ("global.skill.<id>") and fragment boxes need an inspection of the host; a blocked
// skill can be unticked but never ticked; the preview needs an inspection and no running model work. The
// install-method picker, the search, the take-over box and the remove buttons are always usable.
// Failures of the configuration model are shown in red under the first note ("global.error").
//
// Each skill row names the skill as the skill chooser does (its name, then its source as the user knows it),
// with the library id under them as a copyable detail, and the description on one line. Only the
// rows in view are made (GlobalSkillList): a tick or an inspection shows the state on them again, a change of
// the search or the library replaces them. The fragments are made again whenever the draft, the inspection
// or the templates change, and all texts on a language change. Main thread only.

#include <QString>
#include <vector>

#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/UserLevel/GlobalSkillList.hpp"
#include "LumarcCore/Records/Catalog.hpp"

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

namespace lumarc {

class AppModel;
class SkillSearchField;
class TokenLabel;

class GlobalDraftCard : public SurfaceCard {
  Q_OBJECT

 public:
  explicit GlobalDraftCard(AppModel& model, QWidget* parent = nullptr);

  // The height the skill list takes in the page: none without matches, 90 per match.
  static int skillListHeight(std::size_t matches);
  const GlobalSkillList& skillList() const noexcept { return *skillList_; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showDraft();
  void showSkills();
  QWidget* makeSkillRow(const SkillEntry& skill, QWidget* parent);
  void showSkillState(QWidget& row, const SkillEntry& skill) const;
  void showFragments();
  void showState();
  void retranslate();

  AppModel& model_;
  TokenLabel* heading_;
  QPushButton* preview_;
  TokenLabel* firstNote_;
  TokenLabel* error_;
  TokenLabel* methodLabel_;
  QComboBox* method_;
  TokenLabel* methodNote_;
  SkillSearchField* search_;
  GlobalSkillList* skillList_;
  TokenLabel* noMatch_;
  QWidget* unavailableSkills_;
  TokenLabel* fragmentsHeading_;
  QWidget* fragments_;
  QWidget* unavailableFragments_;
  QCheckBox* takeOver_;
  TokenLabel* takeOverText_;
  TokenLabel* takeOverNote_;
};

}  // namespace lumarc
