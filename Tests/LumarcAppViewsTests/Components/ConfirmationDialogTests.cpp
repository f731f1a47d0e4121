#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

class Confirmation : public ::testing::Test {
 protected:
  // A googletest constructor can't use the ASSERT macros, so a page that fails to become active is
  // reported and the test body still runs.
  Confirmation() { EXPECT_TRUE(testing::showActive(page, {480, 320})); }

  ConfirmationDialog* ask(const ConfirmationRequest& request) {
    return ConfirmationDialog::ask(page, request, [this](bool confirmed) { answers.push_back(confirmed); });
  }
  // Deferred deletions are asked for by type because processEvents() called outside an event loop
  // leaves them pending.
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // The fields are title, message, confirm and cancel, in that order.
  const ConfirmationRequest removal{u"删除这个片段？"_s, u"片段将从本机片段库删除。"_s, u"Skills & Rules"_s,
                                    u"先不删"_s};
  QWidget page;
  std::vector<bool> answers;
};

TEST_F(Confirmation, ShowsTheRequestAsPassedWithARedDestructiveButtonAndNoDefault) {
  ConfirmationDialog* dialog = ask(removal);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(page.findChild<ConfirmationDialog*>(u"confirmation"_s), dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->windowTitle(), removal.title);
  EXPECT_EQ(dialog->findChild<TokenLabel*>(u"confirmation.title"_s)->text(), removal.title);
  EXPECT_EQ(dialog->findChild<TokenLabel*>(u"confirmation.message"_s)->text(), removal.message);
  EXPECT_EQ(dialog->destructiveButton()->text(), u"Skills && Rules"_s) << "an & is shown, not a mnemonic";
  EXPECT_EQ(dialog->cancelButton()->text(), removal.cancel);
  // The expected red is worked out from the button's own palette, so this holds in whichever
  // appearance the test runs.
  EXPECT_EQ(dialog->destructiveButton()->palette().color(QPalette::ButtonText),
            SystemColor::red.in(dialog->destructiveButton()->palette()));
  // Both flags matter: Qt turns autoDefault on for push buttons inside a dialog, and Return would
  // then press the focused one.
  for (QPushButton* button : {dialog->destructiveButton(), dialog->cancelButton()}) {
    EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->objectName().toStdString();
  }

  // Return answers nothing, wherever the focus is.
  dialog->destructiveButton()->setFocus();
  QTest::keyClick(dialog->destructiveButton(), Qt::Key_Return);
  // Enter goes to the dialog itself, where QDialog would click a default button if there were one.
  QTest::keyClick(dialog, Qt::Key_Enter);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(dialog->isVisible());
  dialog->cancelButton()->click();
}

// Opened in light and drawn in dark (the system's appearance changed while it was open): the destructive
// button's red is the dark one, not the light red it was built with on a dark button.
TEST_F(Confirmation, TheDestructiveRedFollowsAnAppearanceSwitchWhileOpen) {
  ConfirmationDialog* dialog = ask(removal);
  ASSERT_NE(dialog, nullptr);
  const auto* destructive = dialog->findChild<QPushButton*>(u"confirmation.destructive"_s);
  ASSERT_NE(destructive, nullptr);
  {
    const testing::ScopedAppearance dark(ColorScheme::dark);
    // Lets events queued by the switch arrive before the palette is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(destructive->palette().color(QPalette::ButtonText), SystemColor::red.resolved(ColorScheme::dark));
  }
  dialog->reject();
  settle();
}

TEST_F(Confirmation, WithoutAMessageOnlyTheTitleIsShown) {
  ConfirmationDialog* dialog = ask({u"放弃未保存的修改？"_s, {}, u"放弃修改"_s, u"继续编辑"_s});
  ASSERT_NE(dialog, nullptr);
  // An empty message leaves the label out altogether, rather than adding a blank one.
  EXPECT_EQ(dialog->findChild<TokenLabel*>(u"confirmation.message"_s), nullptr);
  dialog->cancelButton()->click();
}

TEST_F(Confirmation, OnlyTheDestructiveButtonConfirmsAndEachWayOutAnswersOnce) {
  const struct {
    const char* way;
    std::function<void(ConfirmationDialog&)> act;
    bool confirmed;
  } cases[] = {
      {"destructive button", [](ConfirmationDialog& dialog) { dialog.destructiveButton()->click(); }, true},
      {"space on the destructive button",
       [](ConfirmationDialog& dialog) { QTest::keyClick(dialog.destructiveButton(), Qt::Key_Space); }, true},
      {"cancel button", [](ConfirmationDialog& dialog) { dialog.cancelButton()->click(); }, false},
      {"Escape", [](ConfirmationDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, false},
      {"the window manager's close button", [](ConfirmationDialog& dialog) { dialog.close(); }, false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.way);
    // The cases share one fixture, so answers of the case before must not count here.
    answers.clear();
    // A QPointer turns null when its object is destroyed, so it can still be compared after
    // settle(), when a raw pointer would dangle.
    const QPointer<ConfirmationDialog> dialog = ask(removal);
    ASSERT_NE(dialog, nullptr);
    each.act(*dialog);
    // Comparing the whole vector catches a missing answer as well as a second one: {false, false}
    // fails for Escape.
    EXPECT_EQ(answers, std::vector<bool>{each.confirmed});
    settle();
    EXPECT_EQ(dialog, nullptr) << "the dialog deletes itself";
  }
}

TEST_F(Confirmation, AStandInAnswersInAdvanceAndNothingOpens) {
  std::vector<ConfirmationRequest> asked;
  {
    const ConfirmationDialog::StandIn refuse([&](const ConfirmationRequest& request) {
      asked.push_back(request);
      return false;
    });
    {
      const ConfirmationDialog::StandIn accept([](const ConfirmationRequest&) { return true; });
      EXPECT_EQ(ask(removal), nullptr);
    }
    EXPECT_EQ(ask(removal), nullptr) << "the outer stand-in is back";
  }
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, removal.title);
  EXPECT_EQ(asked[0].confirm, removal.confirm);
  EXPECT_EQ(page.findChild<ConfirmationDialog*>(), nullptr);

  ConfirmationDialog* dialog = ask(removal);
  ASSERT_NE(dialog, nullptr) << "without a stand-in the user is asked";
  dialog->cancelButton()->click();
}

}  // namespace
}  // namespace lumarc
