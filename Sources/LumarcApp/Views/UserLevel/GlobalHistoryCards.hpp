#pragma once

// The two lower cards of the user-level page, for the host it shows.
//
// GlobalObservationsCard: the host's user-level files as last inspected, each with its badges (managed by this
// system or the user's own, changed outside it, a symbolic link left alone), and "重新扫描", which reads the
// host again and is never disabled.
//
// GlobalHistoryCard: the two ways out of management ("global.restoreBaseline", "global.keepFiles"), allowed
// only while the inspection says something is managed and no model work runs, and the host's recorded
// operations, newest first, each with its state and, when it can be undone, "撤销此次操作…". Every button
// only asks for a plan and hands it to the plan sheet; nothing here writes a file.
//
// Both rebuild on the configuration model's changes and on a language change. Main thread only.

#include <QString>

#include "LumarcApp/Model/Text/BadgeTone.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"

class QPushButton;

namespace lumarc {

class AppModel;
class TokenLabel;

// The title key of a journal state ("applied" 已完成; "rolled-back", "failed-rolled-back" 已恢复; "failed",
// "rolling-back", "applying" 待恢复; anything else 状态待核对) and its tone (positive only for "applied").
QString globalStateTitle(const std::string& state);
BadgeTone globalStateTone(const std::string& state);
// The title key of a recorded action ("baseline", "keepFiles", "undo"; anything else is a deployment).
QString globalActionTitle(const std::string& action);

class GlobalObservationsCard : public SurfaceCard {
  Q_OBJECT

 public:
  explicit GlobalObservationsCard(AppModel& model, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();

  AppModel& model_;
  TokenLabel* heading_;
  QPushButton* rescan_;
  QWidget* files_;
  TokenLabel* note_;
};

class GlobalHistoryCard : public SurfaceCard {
  Q_OBJECT

 public:
  explicit GlobalHistoryCard(AppModel& model, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void placeRestoreButtons();

  AppModel& model_;
  TokenLabel* heading_;
  QWidget* restoreButtons_;
  QPushButton* restoreBaseline_;
  QPushButton* keepFiles_;
  TokenLabel* explanation_;
  TokenLabel* empty_;
  QWidget* operations_;
};

}  // namespace lumarc
