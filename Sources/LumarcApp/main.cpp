// The program's entry. Before anything of the data root is touched, the program makes sure it is the only
// one running for this user: a second launch is refused (a message box in the chosen language, the same
// message on the standard error, a non-zero status) and runs nothing else. A data root that cannot be made
// or locked refuses the launch the same way. Then it builds the application model and shows its one window,
// bound to the model, in the chosen appearance and language, where the user left it; closing the window ends
// the program.

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <iostream>
#include <optional>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/State/InstallMethodPreference.hpp"
#include "LumarcApp/Model/Preferences/AppPreferences.hpp"
#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Preferences/ApplicationSettings.hpp"
#include "LumarcApp/Model/Updates/BuildInformation.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcApp/Model/Updates/LinuxUpdater.hpp"
#include "LumarcApp/Views/DesignSystem/AppPreferencesModifier.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/Window/FirstFrameReport.hpp"
#include "LumarcApp/Views/Window/MainWindow.hpp"
#include "LumarcApp/Views/Window/MainWindowState.hpp"
#include "LumarcApp/Views/Window/WindowModelBinding.hpp"
#include "LumarcApp/Views/Window/WindowPlacement.hpp"
#include "LumarcCore/Records/RuntimePaths.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"

namespace {

using namespace lumarc;
using namespace Qt::Literals::StringLiterals;

constexpr int kRefusedStatus = 1;

// Says why this launch cannot go on, on the standard error and in a message box, and gives the status to
// end with.
int refuseLaunch(const QString& message, FirstFrameReport& report) {
  std::cerr << message.toStdString() << std::endl;
  QMessageBox box(QMessageBox::Warning, L10n::text(u"鸾匣"_s), message);
  box.setObjectName(u"launch.refused"_s);
  box.setTextFormat(Qt::PlainText);
  box.addButton(buttonText(L10n::text(u"好"_s)), QMessageBox::AcceptRole);
  report.watch(box);
  box.exec();
  return kRefusedStatus;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(u"Lumarc"_s);

  AppPreferences preferences(openApplicationSettings());
  const LanguageSource::Following language = LanguageSource::follow(preferences);
  AppPreferencesModifier appearance(application, preferences);
  FirstFrameReport firstFrame(FirstFrameReport::modeFromEnvironment());

  const Path dataRoot = LumarcRuntimePaths::standardApplicationSupportRoot();
  std::optional<SingleInstanceLock> instance;
  try {
    instance = SingleInstanceLock::tryAcquire(dataRoot);
  } catch (const std::exception& error) {
    // The technical reason goes to the standard error for whoever looks into it; the sentence names the
    // folder.
    std::cerr << error.what() << std::endl;
    return refuseLaunch(
        L10n::tr(LocalizedText(u"鸾匣无法使用数据文件夹 %@，请确认它是一个你可以写入的文件夹。"_s,
                               {QString::fromStdString(dataRoot.string())})),
        firstFrame);
  }
  if (!instance) return refuseLaunch(L10n::text(u"鸾匣已在运行，请使用已经打开的窗口。"_s), firstFrame);

  const QVariantMap build = BuildInformation::current();
  AppUpdates updates(build, LinuxUpdater::factoryForThisProgram(build));
  // The model is built only now, under the lock: a refused launch must not have read anything of the data root.
  AppModel model;
  keepInstallMethod(preferences, model);
  MainWindowState state;
  bindWindowState(state, model);
  MainWindow window(state, preferences, updates, model);
  WindowPlacement placement(window, preferences);
  firstFrame.watch(window);
  placement.show();
  return application.exec();
}
