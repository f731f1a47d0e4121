#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "LumarcApp/Views/DesignSystem/MainThread.hpp"

namespace lumarc {

void announceLanguageChange() {
  assertMainThread();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window, &event);
  }
}

}  // namespace lumarc
