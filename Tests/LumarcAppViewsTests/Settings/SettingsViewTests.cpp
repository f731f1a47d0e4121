/*
 * Exercises the settings view through its real widgets, checking that choices reach the
 * preferences, that clicks reach a fake updater, and that changes on either side come back to the
 * screen. A test builds a SettingsPage, finds controls by object name, acts on them, then reads
 * labels, option texts, the stored file or rendered pixels. Picker choices go through choose(),
 * while updater changes are reported by the fake and need a turn of the event loop before the
 * widgets are checked. Texts are compared in Chinese and English, because the open page has to
 * follow a change of language.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ObservedToggle.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Settings/SettingsView.hpp"
#include "LumarcAppViewsTests/TestSupport/PreferencesRig.hpp"
#include "LumarcAppViewsTests/TestSupport/UpdatesRig.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PreferencesRig;
using testing::UpdatesRig;

// The settings page on its own, shown at a page's size over the test's preferences and update controller.
struct SettingsPage {
  // `stored` is the text the preferences start from, in the form the restart test passes. It is in
  // place before the view is constructed, so the view has to show it without any change signal.
  explicit SettingsPage(UpdatesRig rig = UpdatesRig::notConfigured(), const std::string& stored = {})
      : preferences(stored), updates(std::move(rig)), view(preferences.preferences(), updates.updates()) {
    // EXPECT is used because gtest's ASSERT macros return from the function and cannot stand in a
    // constructor; a page that fails to show is recorded and the test goes on.
    EXPECT_TRUE(testing::showActive(view, {904, 772}));
  }

  // Both the object name and the widget type must match. A miss throws, so the test fails with the
  // name it looked for instead of following a null pointer.
  template <class Widget>
  Widget& find(const QString& name) {
    auto* found = view.findChild<Widget*>(name);
    if (found == nullptr) throw std::runtime_error("no " + name.toStdString());
    return *found;
  }
  QComboBox& appearance() { return find<QComboBox>(u"settings.appearance"_s); }
  QComboBox& language() { return find<QComboBox>(u"settings.language"_s); }
  ObservedToggle& toggle() { return find<ObservedToggle>(u"settings.automaticUpdates"_s); }
  QPushButton& checkButton() { return find<QPushButton>(u"settings.checkForUpdates"_s); }
  TokenLabel& status() { return find<TokenLabel>(u"settings.updateStatus"_s); }

  // Chooses the option at `index` as the user does: the pop-up's own activation.
  static void choose(QComboBox& picker, int index) {
    // QComboBox::setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice,
    // so the signal is sent by hand once the new index is in place.
    picker.setCurrentIndex(index);
    emit picker.activated(index);
  }

  // The order of these members matters: the view is built from objects that the two rigs provide,
  // so it must be constructed after them and destroyed before them.
  PreferencesRig preferences;
  UpdatesRig updates;
  SettingsView view;
};

QStringList optionTexts(const QComboBox& picker) {
  QStringList texts;
  for (int index = 0; index < picker.count(); ++index) texts << picker.itemText(index);
  return texts;
}

TEST(SettingsView, ASelfBuiltProgramSaysUpdatesAreNotEnabledAndOffersNoControl) {
  struct Case {
    const char* name;
    // A function rather than a finished rig, because the page takes its rig by move and each case
    // needs a fresh one.
    UpdatesRig (*rig)();
    QString reason;
  };
  const Case cases[] = {
      {"not configured", &UpdatesRig::notConfigured, u"此版本尚未开启在线更新。"_s},
      {"service failed", &UpdatesRig::failing, u"更新服务暂时不可用，请重新打开应用后再试。"_s},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    SettingsPage page(test.rig());
    EXPECT_FALSE(page.toggle().isEnabled());
    EXPECT_FALSE(page.checkButton().isEnabled());
    EXPECT_TRUE(page.status().isVisible());
    EXPECT_EQ(page.status().text(), test.reason);
    page.preferences.preferences().setLanguage(AppLanguage::english);
    EXPECT_EQ(page.status().text(), L10n::text(test.reason, AppLanguage::english));
    // Guards the check above, which would also pass if the English text were the same as the
    // Chinese one.
    EXPECT_NE(page.status().text(), test.reason);
  }
}

TEST(SettingsView, AReadyServiceDecidesWhatTheToggleAndTheButtonShow) {
  // With both flags false the toggle is still enabled and only the button is off: permission to
  // check now does not govern the automatic setting.
  SettingsPage page(UpdatesRig::ready(/*canCheck=*/false, /*automatic=*/false));
  testing::FakeUpdater& fake = page.updates.fake();
  EXPECT_FALSE(page.status().isVisible());
  EXPECT_TRUE(page.toggle().isEnabled());
  EXPECT_FALSE(page.checkButton().isEnabled());

  // A click asks for the new value; the mark stays until the service reports it.
  QTest::mouseClick(&page.toggle(), Qt::LeftButton, {}, QPoint(8, page.toggle().height() / 2));
  // Comparing the whole vector checks the value and the number of requests: one click on a toggle
  // that is off asks for true exactly once.
  EXPECT_EQ(fake.automaticRequests, std::vector<bool>{true});
  EXPECT_FALSE(page.toggle().isChecked());
  fake.reportAutomatic(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(page.toggle().isChecked());

  fake.reportCanCheck(true);
  QCoreApplication::processEvents();
  // Fatal, because a click on a disabled button does nothing and the count below would then fail
  // for a misleading reason.
  ASSERT_TRUE(page.checkButton().isEnabled());
  QTest::mouseClick(&page.checkButton(), Qt::LeftButton);
  EXPECT_EQ(fake.checks, 1);
}

TEST(SettingsView, PickersWriteThePreferencesAndShowChangesMadeElsewhere) {
  SettingsPage page;
  AppPreferences& preferences = page.preferences.preferences();
  // This order gives the indexes used in these tests their meaning: 0 follows the system, 1 is
  // light, 2 is dark.
  EXPECT_EQ(optionTexts(page.appearance()), (QStringList{u"跟随系统"_s, u"日间模式"_s, u"夜间模式"_s}));
  EXPECT_EQ(page.appearance().accessibleName(), u"外观"_s);

  SettingsPage::choose(page.appearance(), 2);
  EXPECT_EQ(preferences.appearance(), AppAppearance::dark);
  EXPECT_NE(page.preferences.file().text().find("app.appearance=dark"), std::string::npos);

  // The spy starts after the choice above, so the one signal it expects belongs to setAppearance()
  // alone.
  QSignalSpy writes(&preferences, &AppPreferences::appearanceChanged);
  preferences.setAppearance(AppAppearance::light);
  EXPECT_EQ(page.appearance().currentIndex(), 1);
  EXPECT_EQ(writes.count(), 1) << "showing the change wrote nothing back";
}

TEST(SettingsView, ChoosingEnglishRendersThePageAnewButKeepsTheLanguageNames) {
  SettingsPage page;
  // The reference is taken before the switch and read after it, so the page has to update this
  // same header rather than replace it.
  const PageHeader& header = page.view.header();
  EXPECT_EQ(header.titleLabel().text(), u"设置"_s);
  EXPECT_EQ(optionTexts(page.language()), (QStringList{u"跟随系统"_s, u"中文"_s, u"English"_s}));

  SettingsPage::choose(page.language(), 2);
  EXPECT_EQ(page.preferences.preferences().language(), AppLanguage::english);
  EXPECT_EQ(header.eyebrowLabel().text(), u"SETTINGS"_s);
  EXPECT_EQ(header.titleLabel().text(), u"Settings"_s);
  EXPECT_EQ(page.checkButton().text(), u"Check for Updates…"_s);
  EXPECT_EQ(page.language().accessibleName(), L10n::text(u"语言"_s));
  const QStringList options = optionTexts(page.language());
  // Languages are listed under their own names, so entries 1 and 2 stay as they were while entry
  // 0, an ordinary phrase, is translated.
  EXPECT_EQ(options.mid(1), (QStringList{u"中文"_s, u"English"_s}));
  EXPECT_NE(options[0], u"跟随系统"_s);
  // Renewing the option texts must not lose the selected entry.
  EXPECT_EQ(page.language().currentIndex(), 2);
}

TEST(SettingsView, StoredChoicesShowInThePickersAfterARestart) {
  SettingsPage page(UpdatesRig::notConfigured(), "[General]\napp.appearance=dark\napp.language=en\n");
  EXPECT_EQ(page.appearance().currentIndex(), 2);
  EXPECT_EQ(page.language().currentIndex(), 2);
  EXPECT_EQ(page.find<TokenLabel>(u"settings.updateStatus"_s).text(),
            u"Online updates are not enabled for this build."_s);
}

TEST(SettingsView, SwitchingTheAppearanceRepaintsTheCardsInTheTokenColours) {
  SettingsPage page;
  const SurfaceCard& card = page.view.preferencesCard();
  // The whole view is rendered, so the point, 8 in from the card's left edge and halfway down, is
  // converted to the view's coordinates.
  const QPoint inside = card.mapTo(&page.view, QPoint(8, card.height() / 2));
  // Dark comes first, so the step to light is a real change whatever scheme the page started in.
  for (const auto& [option, fill] :
       {std::pair{2, QColor(0x2B, 0x29, 0x27)}, std::pair{1, QColor(0xFF, 0xFD, 0xFA)}}) {
    SettingsPage::choose(page.appearance(), option);
    EXPECT_EQ(testing::pixel(testing::rendered(page.view), inside), fill) << "option " << option;
  }
}

}  // namespace
}  // namespace lumarc
