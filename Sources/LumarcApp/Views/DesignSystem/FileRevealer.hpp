#pragma once

// Shows a file or folder in the user's file manager, selected, without opening it: the freedesktop file
// manager interface (D-Bus org.freedesktop.FileManager1.ShowItems on the session bus) is asked first; when
// no file manager answers, the folder that contains the item is opened instead. The item itself is never
// opened (a script or a document must not run or launch from a "show" button) and no shell is involved.
//
//   FileRevealer::reveal(path);     returns at once; the fallback, when needed, follows from the event loop
//
// Tests put a stand-in in place for the life of a FileRevealer::StandIn, which receives every path instead
// and reveals nothing. Main thread only.

#include <QString>
#include <functional>

namespace lumarc {

class FileRevealer {
 public:
  using Reveal = std::function<void(const QString& path)>;

  static void reveal(const QString& path);

  // Replaces the real revealer while it lives; the previous one comes back afterwards.
  class StandIn {
   public:
    explicit StandIn(Reveal reveal);
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

   private:
    Reveal previous_;
  };

 private:
  static Reveal& standIn();
  static void showItem(const QString& path);
  static void openContainingFolder(const QString& path);
};

}  // namespace lumarc
