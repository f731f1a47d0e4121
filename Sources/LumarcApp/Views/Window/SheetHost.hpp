#pragma once

// One sheet that belongs to the whole window (the plan review, the preset selection, the preset editor),
// driven by one field of the window's state:
//
//   field becomes true   ->  the sheet opens, window-modal over the window (QDialog::open)
//   the sheet finishes   ->  false is written back to the field (whatever closed it: its button, Escape,
//                            the window manager); nothing else runs
//   field becomes false  ->  an open sheet is closed
//
// A sheet given no maker is a placeholder that says plainly that the sheet is not built yet. A field that is already true when the host is made opens the sheet at once.
// Main thread only.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace lumarc {

class SheetHost : public QObject {
  Q_OBJECT

 public:
  struct Sheet {
    QString identifier;  // the dialog's objectName
    QString titleKey;
    // Makes the real sheet, parented to the window; none shows the placeholder that says the sheet is not
    // built yet.
    std::function<QDialog*(QWidget& window)> make;
  };

  SheetHost(QWidget& window, Sheet sheet, std::function<void(bool)> writeBack);

  void present(bool presented);
  // The open sheet, none while closed.
  QDialog* dialog() const { return dialog_.data(); }

 private:
  QWidget& window_;
  Sheet sheet_;
  std::function<void(bool)> writeBack_;
  QPointer<QDialog> dialog_;
};

}  // namespace lumarc
