#include "LumarcApp/Views/DesignSystem/FolderChooser.hpp"

#include <QFileDialog>
#include <QListView>
#include <QTreeView>

namespace lumarc {

QStringList FolderChooser::chooseFolders(QWidget& parent, bool multiple, const QString& title,
                                         const QString& acceptText) {
  if (const Choose& choose = StandIn::current()) return choose(multiple);

  QFileDialog dialog(&parent, title);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (!acceptText.isEmpty()) dialog.setLabelText(QFileDialog::Accept, acceptText);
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

std::optional<Path> FolderChooser::chooseFolder(QWidget& parent, const QString& title,
                                                const QString& acceptText) {
  const QStringList folders = chooseFolders(parent, false, title, acceptText);
  if (folders.isEmpty()) return std::nullopt;
  return Path(folders.first().toStdString());
}

}  // namespace lumarc
