#pragma once

// The controls of an update under way, in one row, for the settings page and the window's update banner
// (UpdatePresentation decides which show): a bar that measures the download or moves while the updater
// works, "安装并重新打开" ("<prefix>.install"; asks first, then installs) and "取消检查" while a check runs or
// "取消下载" while the archive arrives ("<prefix>.cancel").
// The row hides itself while the stage offers none of them. It follows the update controller's status and
// the language; the controller must outlive it. Main thread only.

#include <QWidget>

class QProgressBar;

namespace lumarc {

class ActionButton;
class AppUpdates;

class UpdateControls : public QWidget {
  Q_OBJECT

 public:
  UpdateControls(AppUpdates& updates, const QString& namePrefix, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();
  void retranslate();

  AppUpdates& updates_;
  QProgressBar* progress_;
  ActionButton* install_;
  ActionButton* cancel_;
};

}  // namespace lumarc
