#include "LumarcApp/Views/DesignSystem/FolderChooser.hpp"

#include <QFileDialog>
#include <QListView>
#include <QTreeView>
#include <utility>

#include "LumarcApp/Views/DesignSystem/MainThread.hpp"

namespace lumarc {

FolderChooser::Choose& FolderChooser::standIn() {
  // Set only by tests, through StandIn, on the main thread.
  static Choose replacement;
  return replacement;
}

FolderChooser::StandIn::StandIn(Choose choose) : previous_(std::exchange(standIn(), std::move(choose))) {}

FolderChooser::StandIn::~StandIn() { standIn() = std::move(previous_); }

QStringList FolderChooser::chooseFolders(QWidget& parent, bool multiple) {
  assertMainThread();
  if (const Choose& choose = standIn()) return choose(multiple);

  QFileDialog dialog(&parent);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (multiple) {
    // Qt's own dialog chooses one folder unless its views allow extended selection.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    for (auto* view : dialog.findChildren<QListView*>()) view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (auto* view : dialog.findChildren<QTreeView*>()) view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  QStringList folders = dialog.selectedFiles();
  if (!multiple && folders.size() > 1) folders = folders.mid(0, 1);
  return folders;
}

}  // namespace lumarc
