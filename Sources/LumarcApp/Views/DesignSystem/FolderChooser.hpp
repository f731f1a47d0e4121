#pragma once

// The one way a page or sheet asks for folders: the platform's folder dialog (folders only, no files),
// window-modal, opening in the user's home folder; the caller may give its window title and the text of its
// accept button. An empty list (or none) means the user cancelled.
//
// Tests give the next answer with a FolderChooser::StandIn, which is asked instead of the user (and may
// return several folders at once). Main thread only.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "LumarcApp/Views/DesignSystem/StandIn.hpp"
#include "LumarcCore/Support/Fs.hpp"

class QFileDialog;
class QWidget;

namespace lumarc {

class FolderChooser {
 public:
  using Choose = std::function<QStringList(bool multiple)>;

  // Absolute paths of the chosen folders, in the dialog's order; at most one unless `multiple`.
  static QStringList chooseFolders(QWidget& parent, bool multiple, const QString& title = {},
                                   const QString& acceptText = {});
  // The one chosen folder; none when cancelled.
  static std::optional<Path> chooseFolder(QWidget& parent, const QString& title = {},
                                          const QString& acceptText = {});

  // The dialog chooseFolders shows, ready to run.
  static std::unique_ptr<QFileDialog> dialog(QWidget& parent, bool multiple, const QString& title = {},
                                             const QString& acceptText = {});

  using StandIn = lumarc::StandIn<Choose>;
};

}  // namespace lumarc
