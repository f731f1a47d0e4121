#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"

namespace lumarc {

void announceLanguageChange() {
  assertMainThread();
  // English and Chinese are drawn in different families; every widget takes its family from this font.
  if (QApplication::font() != AppFont::applicationFont()) {
    QApplication::setFont(AppFont::applicationFont());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationFontChange);
  }
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window, &event);
  }
}

}  // namespace lumarc
