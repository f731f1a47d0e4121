/*
 * Lays out the settings page and ties its controls to two objects that outlive no call here by
 * themselves: the preferences and the updates, both held by reference. A user's choice goes to one
 * of these objects, and its change signal brings the new value back to the controls. The
 * constructor makes the widgets first, mostly without text, then connects them, and last calls
 * showPreferences and retranslate to fill them. A LanguageChange event runs retranslate again,
 * which renews the texts without rebuilding the page.
 */
#include "LumarcApp/Views/Settings/SettingsView.hpp"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "LumarcApp/Model/Preferences/AppPreferences.hpp"
#include "LumarcApp/Model/Updates/AppUpdates.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/Components/ObservedToggle.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Settings/PreferenceRow.hpp"
#include "LumarcApp/Views/Settings/UpdateControls.hpp"
#include "LumarcApp/Views/Settings/UpdatePresentation.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 18;

// The pickers list the choices in the order of their enumerations.
template <class Choice, std::size_t count>
int indexOf(const std::array<Choice, count>& all, Choice choice) {
  // The third choice of the array gives 2. A choice that is not in the array gives the array's
  // size, one past the last valid index.
  return static_cast<int>(std::find(all.begin(), all.end(), choice) - all.begin());
}

// Starts empty; the text comes later from retranslate or showUpdateStatus.
TokenLabel* note(QWidget* parent) {
  auto* label = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

SettingsView::SettingsView(AppPreferences& preferences, AppUpdates& updates, QWidget* parent)
    : SteadyScrollArea(parent), preferences_(preferences), updates_(updates) {
  setObjectName(u"page.settings"_s);
  plainScrolling(*this);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  auto* content = new QWidget;
  viewport()->setAutoFillBackground(false);
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSpacing);
  header_ = new PageHeader(u"SETTINGS"_s, {}, {}, content);
  stack->addWidget(header_);
  // Also sets appearance_ and language_, so it has to run before the connections below use them.
  preferencesCard_ = makePreferencesCard();
  stack->addWidget(preferencesCard_);
  preferencesNote_ = note(content);
  stack->addWidget(preferencesNote_);
  stack->addWidget(makeUpdateCard());
  footer_ = new SymbolLabel(u"lock.shield"_s, {}, AppFont::metadata(), SystemColor::secondary, content);
  stack->addWidget(footer_);
  stack->addStretch(1);
  setWidget(content);
  // setWidget gives the content a background of its own; the page lies on the detail column's.
  content->setAutoFillBackground(false);

  // The picker's index is used as a position in kAllAppAppearances, so the options in
  // makePreferencesCard must keep that array's order and number. An index outside the array, -1
  // included once it is cast to an unsigned type, makes at() throw.
  connect(appearance_, &PreferenceRow::optionChosen, this, [this](int index) {
    preferences_.setAppearance(kAllAppAppearances.at(static_cast<std::size_t>(index)));
  });
  connect(language_, &PreferenceRow::optionChosen, this, [this](int index) {
    preferences_.setLanguage(kAllAppLanguages.at(static_cast<std::size_t>(index)));
  });
  // No loop arises from this: setting a row's index from showPreferences does not send
  // optionChosen, so nothing is written back to the preferences.
  connect(&preferences_, &AppPreferences::appearanceChanged, this, &SettingsView::showPreferences);
  connect(&preferences_, &AppPreferences::languageChanged, this, &SettingsView::showPreferences);

  // The request goes to the updates object, and the toggle is set from that object's change
  // signal, so it follows the setting also when something else changes it.
  connect(automaticUpdates_, &ObservedToggle::toggleRequested, &updates_,
          &AppUpdates::setAutomaticallyChecksForUpdates);
  connect(&updates_, &AppUpdates::automaticallyChecksForUpdatesChanged, automaticUpdates_,
          &ObservedToggle::setChecked);
  connect(checkForUpdates_, &QPushButton::clicked, &updates_, &AppUpdates::checkForUpdates);
  connect(&updates_, &AppUpdates::canCheckForUpdatesChanged, checkForUpdates_, &QPushButton::setEnabled);
  connect(&updates_, &AppUpdates::updateStatusChanged, this, &SettingsView::showUpdateStatus);

  // Both calls need all the widgets in place: retranslate touches parts of each card, and through
  // showUpdateStatus the status line too.
  showPreferences();
  retranslate();
}

// The card has no parent until the constructor adds it to the page's layout. The options are
// matched to the preference values by position alone, so reordering them here without the arrays
// would store the wrong choice.
SurfaceCard* SettingsView::makePreferencesCard() {
  auto* card = new SurfaceCard(false);
  appearance_ = new PreferenceRow(u"settings.appearance"_s, u"circle.lefthalf.filled"_s, u"外观"_s,
                                  {{u"跟随系统"_s}, {u"日间模式"_s}, {u"夜间模式"_s}}, card);
  // The two language names are shown as they stand, in either language.
  language_ = new PreferenceRow(u"settings.language"_s, u"globe"_s, u"语言"_s,
                                {{u"跟随系统"_s}, {u"中文"_s, false}, {u"English"_s, false}}, card);
  card->contentLayout()->addWidget(appearance_);
  card->contentLayout()->addWidget(new Divider(card));
  card->contentLayout()->addWidget(language_);
  return card;
}

SurfaceCard* SettingsView::makeUpdateCard() {
  auto* card = new SurfaceCard(false);
  updateTitle_ = new SymbolLabel(u"arrow.down.circle"_s, {}, AppFont::heading(), AppColor::ink, card);
  version_ = new KeyValueLine({}, L10n::tr(updates_.version()), false, card);
  automaticUpdates_ = new ObservedToggle(card);
  automaticUpdates_->setObjectName(u"settings.automaticUpdates"_s);
  // The starting states are read directly because the change signals connected later report only
  // changes from then on.
  automaticUpdates_->setChecked(updates_.automaticallyChecksForUpdates());
  automaticUpdates_->setEnabled(updates_.isReady());
  updatesNote_ = note(card);
  checkForUpdates_ = new QPushButton(card);
  checkForUpdates_->setObjectName(u"settings.checkForUpdates"_s);
  checkForUpdates_->setEnabled(updates_.canCheckForUpdates());
  updateStatus_ = note(card);
  updateStatus_->setObjectName(u"settings.updateStatus"_s);
  updateControls_ = new UpdateControls(updates_, u"settings"_s, card);

  QVBoxLayout* stack = card->contentLayout();
  stack->addWidget(updateTitle_);
  stack->addWidget(version_);
  stack->addWidget(automaticUpdates_);
  stack->addWidget(updatesNote_);
  stack->addWidget(checkForUpdates_, 0, Qt::AlignLeft);
  stack->addWidget(updateStatus_);
  stack->addWidget(updateControls_);
  return card;
}

// Sets both pickers whichever preference changed; setting the one that did not change has no
// effect.
void SettingsView::showPreferences() {
  assertMainThread();
  appearance_->setCurrentIndex(indexOf(kAllAppAppearances, preferences_.appearance()));
  language_->setCurrentIndex(indexOf(kAllAppLanguages, preferences_.language()));
}

// Runs on each status change and from retranslate. An empty text hides the label, so that it
// leaves no gap between the button and the update controls.
void SettingsView::showUpdateStatus() {
  assertMainThread();
  const UpdatePresentation shown = UpdatePresentation::of(updates_);
  const QString& text = shown.text;
  updateStatus_->setColor(shown.failure ? SystemColor::red : SystemColor::secondary);
  updateStatus_->setText(text);
  updateStatus_->setVisible(!text.isEmpty());
}

void SettingsView::changeEvent(QEvent* event) {
  SteadyScrollArea::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void SettingsView::retranslate() {
  header_->setTexts(u"SETTINGS"_s, L10n::text(u"设置"_s), L10n::text(u"外观、语言与软件更新"_s));
  preferencesNote_->setText(L10n::text(u"更改立即生效，并在下次打开时保留。"_s));
  updateTitle_->setText(L10n::text(u"软件更新"_s));
  const QString versionKey = L10n::text(u"当前版本"_s);
  // The key's width depends on the language, so the column is measured again from the translated
  // key each time.
  version_->setKeyWidth(KeyValueLine::keyColumnWidth({versionKey}));
  version_->setTexts(versionKey, L10n::tr(updates_.version()));
  automaticUpdates_->setText(buttonText(L10n::text(u"自动检查更新"_s)));
  updatesNote_->setText(L10n::text(u"发现新版本时通知你，由你决定何时安装。更新后应用会重新打开。"_s));
  checkForUpdates_->setText(buttonText(L10n::text(u"检查更新…"_s)));
  // The status text is not a fixed key but is worked out from the current state of the updates, so
  // it is built anew here. During construction this is also its first showing.
  showUpdateStatus();
  footer_->setText(L10n::text(u"写入项目或 AI 工具配置前，都需要你在本机批准。"_s));
}

}  // namespace lumarc
