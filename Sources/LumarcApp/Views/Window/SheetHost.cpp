/*
 * Keeps one dialog in step with a boolean: present opens or rejects it, and either way of
 * finishing ends in the one handler that writes false back.
 */
#include "LumarcApp/Views/Window/SheetHost.hpp"

#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/Window/PlaceholderSheet.hpp"

namespace lumarc {

SheetHost::SheetHost(QWidget& window, Sheet sheet, std::function<void(bool)> writeBack)
    : QObject(&window), window_(window), sheet_(std::move(sheet)), writeBack_(std::move(writeBack)) {}

void SheetHost::present(bool presented) {
  assertMainThread();
  if (!presented) {
    if (dialog_) dialog_->reject();
    return;
  }
  if (dialog_) return;
  QDialog* dialog = sheet_.make ? sheet_.make(window_) : new PlaceholderSheet(sheet_.titleKey, &window_);
  dialog->setObjectName(sheet_.identifier);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog_ = dialog;
  connect(dialog, &QDialog::finished, this, [this] {
    // Cleared before the write-back, so a present(false) that it triggers finds no dialog to
    // reject again.
    dialog_ = nullptr;
    writeBack_(false);
  });
  dialog->open();
}

}  // namespace lumarc
