/*
 * Closes a dialog through its cancel flow only once hasUnsavedChanges() says no or the user
 * confirms; abandoned() runs just before the closing in both cases.
 */
#include "LumarcApp/Views/Components/GuardedSheet.hpp"

#include <QCloseEvent>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

void GuardedSheet::reject() {
  if (!hasUnsavedChanges()) {
    abandoned();
    dismiss();
    return;
  }
  const ConfirmationRequest request{
      L10n::text(u"放弃未保存的修改？"_s), {}, L10n::text(u"放弃修改"_s), L10n::text(u"继续编辑"_s)};
  ConfirmationDialog::ask(*this, request, [this](bool confirmed) {
    if (!confirmed) return;
    abandoned();
    dismiss();
  });
}

void GuardedSheet::closeEvent(QCloseEvent* event) {
  if (hasUnsavedChanges()) {
    // The window stays open for now; the answer to the question decides whether dismiss() closes
    // it.
    event->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(event);
}

void GuardedSheet::dismiss() {
  // Calling reject() here would start the cancel flow again.
  QDialog::done(QDialog::Rejected);
}

}  // namespace lumarc
