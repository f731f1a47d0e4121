#pragma once

// A sheet that never loses an edit silently: Escape, a cancel button wired to reject() and the window
// manager's close button all run one cancel flow. Without unsaved changes the sheet closes at once; with them
// it asks "放弃未保存的修改？" ("放弃修改" closes, "继续编辑" keeps everything as it was). dismiss() closes
// without asking (after a successful save).

#include <QDialog>

namespace lumarc {

class GuardedSheet : public QDialog {
  Q_OBJECT

 public:
  using QDialog::QDialog;

  virtual bool hasUnsavedChanges() const = 0;
  // The cancel flow.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dismiss();
  // Runs when the sheet closes without saving (unchanged, or changes discarded).
  virtual void abandoned() {}
};

}  // namespace lumarc
