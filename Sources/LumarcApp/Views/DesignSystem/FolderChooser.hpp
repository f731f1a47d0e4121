#pragma once

// The one way a page or sheet asks for folders: the platform's folder dialog (folders only, no files),
// window-modal, with no title or start folder of its own. An empty list means the user cancelled.
//
// Tests give the next answer with a FolderChooser::StandIn, which is asked instead of the user (and may
// return several folders at once). Main thread only.

#include <QStringList>
#include <functional>

class QWidget;

namespace lumarc {

class FolderChooser {
 public:
  using Choose = std::function<QStringList(bool multiple)>;

  // Absolute paths of the chosen folders, in the dialog's order; at most one unless `multiple`.
  static QStringList chooseFolders(QWidget& parent, bool multiple);

  class StandIn {
   public:
    explicit StandIn(Choose choose);
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

   private:
    Choose previous_;
  };

 private:
  static Choose& standIn();
};

}  // namespace lumarc
