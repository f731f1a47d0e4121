#include "LumarcApp/Views/Window/MainWindow.hpp"

#include <QEvent>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Window/AppMenus.hpp"
#include "LumarcApp/Views/Window/ContentView.hpp"

namespace lumarc {

MainWindow::MainWindow(MainWindowState& state, AppPreferences& preferences, AppUpdates& updates,
                       AppModel& model, QWidget* parent)
    : QMainWindow(parent),
      model_(model),
      content_(new ContentView(state, preferences, updates, model, this)),
      menus_(new AppMenus(*this, state, updates)) {
  setObjectName(QStringLiteral("main"));
  setCentralWidget(content_);
  setMinimumSize(ContentView::minimumWindowSize);
  resize(defaultSize);
  retranslate();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
  // The user comes back from editing their files: a waiting plan that a file changed under is said to be
  // blocked now, not only after the next start.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) model_.refreshPendingPlans();
}

void MainWindow::retranslate() {
  // The translated brand name is the title as it stands; it is not looked up again.
  setWindowTitle(L10n::text(QStringLiteral("鸾匣")));
  menus_->retranslate();
}

}  // namespace lumarc
