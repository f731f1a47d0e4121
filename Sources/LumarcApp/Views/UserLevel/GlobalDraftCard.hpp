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
// The card rebuilds its lists whenever the draft, the inspection, the search or the library changes, and all
// texts on a language change. Main thread only.

#include <QString>
#include <vector>

#include "LumarcApp/Views/Components/SurfaceCard.hpp"

class QCheckBox;
class QComboBox;
class QPushButton;
class QScrollArea;

namespace lumarc {

class AppModel;
class SkillSearchField;
class TokenLabel;

class GlobalDraftCard : public SurfaceCard {
  Q_OBJECT

 public:
  explicit GlobalDraftCard(AppModel& model, QWidget* parent = nullptr);

  // The height the skill list takes: none without matches, 90 per match up to 280.
  static int skillListHeight(std::size_t matches);
  const QScrollArea& skillList() const noexcept { return *skillScroll_; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showDraft();
  void showSkills();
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
  QScrollArea* skillScroll_;
  QWidget* skillRows_;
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
