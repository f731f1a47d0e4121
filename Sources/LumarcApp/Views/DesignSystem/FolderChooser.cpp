#include "LumarcApp/Views/DesignSystem/FolderChooser.hpp"

#include <QFileDialog>
#include <QListView>
#include <QTreeView>

#include "LumarcCore/Records/RuntimePaths.hpp"

namespace lumarc {

std::unique_ptr<QFileDialog> FolderChooser::dialog(QWidget& parent, bool multiple, const QString& title,
                                                   const QString& acceptText) {
  // It opens where the user's folders are, not in whatever folder the program was started from.
  auto dialog = std::make_unique<QFileDialog>(&parent, title, QString::fromStdString(LumarcRuntimePaths::homeDirectory().string()));
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  // An empty text leaves the dialog's own label on the button.
  if (!acceptText.isEmpty()) dialog->setLabelText(QFileDialog::Accept, acceptText);
  if (multiple) {
    // Qt's own dialog chooses one folder unless its views allow extended selection.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // These views exist only in Qt's own dialog, so the native one must be switched off before
    // they are looked up.
    for (auto* view : dialog->findChildren<QListView*>()) view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (auto* view : dialog->findChildren<QTreeView*>()) view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  return dialog;
}

QStringList FolderChooser::chooseFolders(QWidget& parent, bool multiple, const QString& title,
                                         const QString& acceptText) {
  if (const Choose& choose = StandIn::current()) return choose(multiple);

  const std::unique_ptr<QFileDialog> chooser = dialog(parent, multiple, title, acceptText);
  if (chooser->exec() != QDialog::Accepted) return {};
  QStringList folders = chooser->selectedFiles();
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
