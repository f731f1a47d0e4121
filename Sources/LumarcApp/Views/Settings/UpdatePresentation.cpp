#include "LumarcApp/Views/Settings/UpdatePresentation.hpp"

#include <QPointer>
#include <algorithm>

#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kWhole = 100;

int percentOf(const UpdateStatus& status) {
  const std::int64_t length = status.offer ? status.offer->archiveLength : 0;
  if (length <= 0) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(status.receivedBytes * kWhole / length, 0, kWhole));
}

}  // namespace

UpdatePresentation UpdatePresentation::of(const AppUpdates& updates) {
  UpdatePresentation shown;
  if (const std::optional<QString>& reason = updates.unavailableReason()) {
    shown.text = L10n::text(*reason);
    return shown;
  }
  const UpdateStatus& status = updates.updateStatus();
  if (status.stage != UpdateStage::idle) shown.text = L10n::tr(status.message);
  switch (status.stage) {
    case UpdateStage::checking:
      // A server that answers slowly holds the check until its time runs out: the user need not wait.
      shown.busy = true;
      shown.offersCancel = true;
      shown.cancelText = L10n::text(u"取消检查"_s);
      break;
    case UpdateStage::installing:
      shown.busy = true;
      break;
    case UpdateStage::available:
      shown.offersInstall = true;
      break;
    case UpdateStage::downloading:
      shown.offersCancel = true;
      shown.cancelText = L10n::text(u"取消下载"_s);
      shown.percent = percentOf(status);
      break;
    case UpdateStage::failed:
      // The sentence says what stopped; the user also needs to hear that the program still works and
      // what is left to try (an offer means the installation stopped, none means the check did).
      shown.failure = true;
      shown.text +=
          QChar(u'\n') + L10n::text(status.offer ? u"当前版本照常可用；可以再次检查更新，然后重新安装。"_s
                                                 : u"当前版本照常可用；可以稍后再次检查更新。"_s);
      break;
    case UpdateStage::idle:
    case UpdateStage::upToDate:
    case UpdateStage::installed:
    case UpdateStage::kept:
      break;
  }
  return shown;
}

void askToInstallUpdate(QWidget& parent, AppUpdates& updates) {
  const std::optional<UpdateOffer>& offer = updates.updateStatus().offer;
  if (updates.updateStatus().stage != UpdateStage::available || !offer) return;
  const ConfirmationRequest request{
      L10n::tr(LocalizedText(u"安装新版本 %@ 并重新打开鸾匣？"_s, {offer->version})),
      L10n::text(u"鸾匣会下载新版本并核对签名，然后替换当前程序并重新打开；安装不成功时，当前程序保持不变。"_s),
      L10n::text(u"安装并重新打开"_s),
      L10n::text(u"取消"_s),
  };
  // The controller outlives every window, but the answer may come after the offer changed.
  const QString version = offer->version;
  ConfirmationDialog::ask(parent, request, [&updates, version](bool confirmed) {
    const std::optional<UpdateOffer>& current = updates.updateStatus().offer;
    if (confirmed && current && current->version == version) updates.installUpdate();
  });
}

}  // namespace lumarc
