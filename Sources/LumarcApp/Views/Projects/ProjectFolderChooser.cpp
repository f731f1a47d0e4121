/*
 * Runs a modal folder dialog and returns the first selected path, or nothing when the dialog is
 * dismissed or reports no selection; the call blocks until the dialog closes.
 */
#include "LumarcApp/Views/Projects/ProjectFolderChooser.hpp"

#include <QFileDialog>

namespace lumarc {

std::optional<Path> askForProjectFolder(QWidget& parent, const QString& title, const QString& acceptText) {
  QFileDialog dialog(&parent, title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setLabelText(QFileDialog::Accept, acceptText);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Path(dialog.selectedFiles().first().toStdString());
}

}  // namespace lumarc
