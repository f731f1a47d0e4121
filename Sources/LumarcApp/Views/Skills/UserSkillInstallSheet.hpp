#pragma once

// The sheet behind "启用到 AI 工具…": enables the checked library skills at user level for one host. The
// user picks the host ("skills.install.host"), the install method ("skills.install.method") and whether
// folders with the same content are taken over ("skills.install.adopt"); "预览变更" ("skills.install.preview",
// also Return) clears an old library error, closes the sheet and asks the model for the user-level plan,
// which the window's plan sheet then shows (a failure lands in the skills page's error line). "取消" (Esc)
// only closes. The choices start afresh with every presentation. Main thread only.

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;

namespace lumarc {

class AppModel;
class InstallMethodChoice;

class UserSkillInstallSheet : public QDialog {
  Q_OBJECT

 public:
  UserSkillInstallSheet(AppModel& model, std::vector<std::string> skillIDs, QWidget* parent = nullptr);

  const std::vector<std::string>& skillIDs() const noexcept { return skillIDs_; }

 private:
  void preview();

  AppModel& model_;
  const std::vector<std::string> skillIDs_;
  QComboBox* host_;
  InstallMethodChoice* method_;
  QCheckBox* adopt_;
};

}  // namespace lumarc
