/*
 * Builds the two menus of a window's menu bar and ties their entries to the window, its state and
 * the update controller. Menus and actions are made without text and titled afterwards by
 * retranslate, so the first build and a later change of language share one path. An entry that
 * leads to a section only writes that section to MainWindowState; the page follows from there.
 */
#include "LumarcApp/Views/Window/AppMenus.hpp"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// The settings section, whose key is a comma, gives "Ctrl+,".
QKeySequence withControl(NavigationItem section) {
  return QKeySequence(u"Ctrl+"_s + keyboardShortcut(section));
}

}  // namespace

AppMenus::AppMenus(QMainWindow& window, MainWindowState& state, AppUpdates& updates)
    : QObject(&window),
      applicationMenu_(window.menuBar()->addMenu(QString())),
      goMenu_(window.menuBar()->addMenu(QString())) {
  applicationMenu_->setObjectName(u"menu.application"_s);
  goMenu_->setObjectName(u"menu.go"_s);
  buildApplicationMenu(window, state, updates);
  buildGoMenu(state);
  // Last, because it uses the actions that the two builders have just made.
  retranslate();
}

void AppMenus::buildApplicationMenu(QMainWindow& window, MainWindowState& state, AppUpdates& updates) {
  settings_ = applicationMenu_->addAction(QString());
  settings_->setObjectName(u"menu.settings"_s);
  settings_->setShortcut(withControl(NavigationItem::settings));
  connect(settings_, &QAction::triggered, &state, [&state] { state.setSection(NavigationItem::settings); });

  checkForUpdates_ = applicationMenu_->addAction(QString());
  checkForUpdates_->setObjectName(u"menu.checkForUpdates"_s);
  // The signal connected below brings later values only, so the present one is read here.
  checkForUpdates_->setEnabled(updates.canCheckForUpdates());
  connect(&updates, &AppUpdates::canCheckForUpdatesChanged, checkForUpdates_, &QAction::setEnabled);
  // The controller checks only when it is ready and a check can start; otherwise this does nothing.
  connect(checkForUpdates_, &QAction::triggered, &updates, &AppUpdates::checkForUpdates);

  applicationMenu_->addSeparator();
  quit_ = applicationMenu_->addAction(QString());
  quit_->setObjectName(u"menu.quit"_s);
  quit_->setShortcut(QKeySequence::Quit);
  quit_->setMenuRole(QAction::QuitRole);
  // Goes through the window's close event, as its close button does, instead of ending the event
  // loop directly.
  connect(quit_, &QAction::triggered, &window, &QMainWindow::close);
}

void AppMenus::buildGoMenu(MainWindowState& state) {
  bool first = true;
  for (const NavigationGroup& group : navigationGroups()) {
    if (!first) goMenu_->addSeparator();
    first = false;
    for (const NavigationItem section : group.items) {
      QAction* action = goMenu_->addAction(QString());
      action->setObjectName(u"menu.go."_s + QString::fromLatin1(toString(section)));
      action->setShortcut(withControl(section));
      // Lets retranslate find the entry's title again without a second list of sections.
      action->setData(static_cast<int>(section));
      connect(action, &QAction::triggered, &state, [&state, section] { state.setSection(section); });
    }
  }
}

// This class listens for no language change itself: whoever owns it must call this again after
// one.
void AppMenus::retranslate() {
  applicationMenu_->setTitle(buttonText(L10n::text(u"鸾匣"_s)));
  goMenu_->setTitle(buttonText(L10n::text(u"前往"_s)));
  settings_->setText(buttonText(L10n::text(u"设置"_s)));
  checkForUpdates_->setText(buttonText(L10n::text(u"检查更新…"_s)));
  quit_->setText(buttonText(L10n::text(u"退出鸾匣"_s)));
  for (QAction* action : goMenu_->actions()) {
    // Separators are in the list too and carry no section; their empty data would read as 0.
    if (action->isSeparator()) continue;
    action->setText(buttonText(title(static_cast<NavigationItem>(action->data().toInt()))));
  }
}

}  // namespace lumarc
