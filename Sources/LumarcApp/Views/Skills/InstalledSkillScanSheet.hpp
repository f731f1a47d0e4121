#pragma once

// The sheet that collects skills already installed for the hosts into the library. It lists every skill
// folder the model's scan finds in the hosts' skill folders and in the folders the user adds, with its
// state; the user checks the collectable ones (content known, not managed, not yet collected, no issue)
// and "收录所选技能" hands them to the model, which copies them into the library as one local source. The
// installed folders are never changed.
//
//   skills.scan.addFolder   "添加扫描目录…": folders from FolderChooser, then a scan
//   skills.scan.rescan      "重新扫描"
//   skills.scan.selectAll   "全选可收录项"
//   skills.scan.check.<path>  one check box per folder, enabled only for a collectable one
//   skills.scan.import      "收录所选技能": closes the sheet on success
//   skills.scan.cancel      "取消" (Esc)
//
// The scan runs as one of the model's long tasks, so a large folder never freezes the window; the tool row
// and the import are disabled meanwhile. A failed scan keeps the earlier list and shows why; a failed
// import keeps the sheet with its list and checks. While importing nothing can be pressed and the sheet
// cannot be closed. Main thread only.

#include <QDialog>
#include <QFuture>
#include <set>
#include <vector>

#include "LumarcCore/SkillSources/InstalledSkillScan.hpp"

class QVBoxLayout;

namespace lumarc {

class ActionButton;
class AppModel;
class TokenLabel;

class InstalledSkillScanSheet : public QDialog {
  Q_OBJECT

 public:
  explicit InstalledSkillScanSheet(AppModel& model, QWidget* parent = nullptr);

  const std::vector<InstalledSkillObservation>& items() const noexcept { return items_; }
  const std::set<std::string>& selected() const noexcept { return selected_; }
  // The scan or import started last, finished once its result is shown (tests wait on it).
  QFuture<void> lastTask() const { return lastTask_; }

  void scan();
  void addFolders();
  void selectAllCollectable();
  void importSelected();

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showItems();
  void showState();
  QWidget* row(const InstalledSkillObservation& item, QWidget* parent);

  AppModel& model_;
  std::vector<InstalledSkillObservation> items_;
  std::set<std::string> selected_;
  std::vector<Path> roots_;
  std::optional<QString> error_;
  bool scanning_ = false;
  bool importing_ = false;
  bool scannedOnce_ = false;
  QFuture<void> lastTask_;

  QWidget* toolRow_;
  QWidget* list_;
  QVBoxLayout* rows_;
  TokenLabel* errorLabel_;
  ActionButton* cancel_;
  ActionButton* import_;
};

}  // namespace lumarc
