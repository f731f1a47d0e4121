// The template editor: the core's limits as the user types (one boundary table), the text kept exactly as
// typed, the model's refusal and the discard question.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Templates/TemplateEditorSheet.hpp"
#include "LumarcAppTests/TestSupport/ModelHomes.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"
#include "LumarcCoreTests/TestSupport/FileContents.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;

// Opens the editor sheet on a model with its own homes, so a test can type into it, save or close
// it, and then read the issue line, the model or the stored file. The accessors look the widgets
// up by name on every call. `closed` records the end of the sheet separately, because the sheet
// deletes itself on closing and may not be touched after that. The tests cover the checks while
// typing, saving and the question before edits are dropped.
struct Editor {
  explicit Editor(std::optional<TemplateRecord> record = std::nullopt) : model(homes.model(std::nullopt)) {
    window.resize(900, 760);
    window.show();
    sheet = new TemplateEditorSheet(*model, TemplateEditorDraft(record), &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet, &QDialog::finished, [this] { closed = true; });
    sheet->open();
    sheet->activateWindow();
    // Key events and shortcuts depend on the active window, so the tests start only once the sheet
    // has become it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
  }
  template <class Widget = QWidget>
  Widget& find(const QString& name) {
    auto* found = sheet->findChild<Widget*>(name);
    // The function returns a reference and has no null to give; GoogleTest reports the exception
    // as a failure of the running test.
    if (found == nullptr) throw std::runtime_error("no " + name.toStdString());
    return *found;
  }
  QLineEdit& title() { return find<QLineEdit>(u"templates.editor.title"_s); }
  QLineEdit& purpose() { return find<QLineEdit>(u"templates.editor.purpose"_s); }
  QPlainTextEdit& body() { return find<QPlainTextEdit>(u"templates.editor.body"_s); }
  QPushButton& save() { return find<QPushButton>(u"templates.editor.save"_s); }
  TokenLabel& issue() { return find<TokenLabel>(u"templates.editor.issue"_s); }
  // Null while no question is open, which is an expected answer, so this does not go through the
  // throwing find().
  ConfirmationDialog* confirmation() { return sheet->findChild<ConfirmationDialog*>(u"confirmation"_s); }
  void setTitle(const QString& text) {
    title().setText(text);
    // QLineEdit sends textEdited only for typing and not for setText, so the signal is sent by
    // hand to have the text count as the user's.
    emit title().textEdited(text);
  }
  void setPurpose(const QString& text) {
    purpose().setText(text);
    emit purpose().textEdited(text);
  }

  // First among the members, so Chinese is in force before the model and the sheet are built.
  const testing::ScopedLanguage chinese{AppLanguage::chinese};
  // Has to stay above `model`, which the constructor makes from it.
  testing::ModelHomes homes;
  std::unique_ptr<AppModel> model;
  QWidget window;
  TemplateEditorSheet* sheet = nullptr;
  bool closed = false;
};

QString repeated(const QString& piece, int count) {
  QString text;
  for (int index = 0; index < count; ++index) text += piece;
  return text;
}

TEST(TemplateEditorSheet, ChecksTheCoresLimitsAsTheUserTypes) {
  Editor editor;
  // Name and body are both empty at first; the name is the one reported.
  EXPECT_EQ(editor.issue().text(), u"请填写片段名称。"_s);
  EXPECT_EQ(editor.issue().color(), SystemColor::secondary) << "grey, not red";
  EXPECT_FALSE(editor.save().isEnabled());

  const QString family = u"👨\u200D👩\u200D👧"_s;  // one grapheme made of five scalars
  const QString accented = u"e\u0301"_s;            // one grapheme, two scalars
  struct Case {
    const char* what;
    QString title;
    QString purpose;
    QString body;
    std::optional<QString> issue;
  };
  // The name counts graphemes without outer spaces: 80 families are 640 UTF-16 units and still
  // pass. In the purpose a trailing space counts, so 500 letters and a space are one too many. The
  // body counts UTF-8 bytes up to 256 × 1024 = 262144: a Chinese character takes three, so 87381
  // of them and one letter fit exactly, while 87382 make 262146.
  const std::vector<Case> cases = {
      {"80 graphemes of emoji sequences", repeated(family, 80), {}, u"x"_s, std::nullopt},
      {"81 graphemes", repeated(family, 81), {}, u"x"_s, u"片段名称最多 80 个字符。"_s},
      {"80 combined graphemes, spaces around", u"  "_s + repeated(accented, 80) + u"  "_s, {}, u"x"_s, std::nullopt},
      {"500 purpose", u"T"_s, repeated(u"a"_s, 500), u"x"_s, std::nullopt},
      {"501 purpose", u"T"_s, repeated(u"a"_s, 500) + u" "_s, u"x"_s, u"片段说明最多 500 个字符。"_s},
      {"262144 ASCII bytes", u"T"_s, {}, repeated(u"a"_s, 262'144), std::nullopt},
      {"262145 ASCII bytes", u"T"_s, {}, repeated(u"a"_s, 262'145), u"规则正文不能超过 256 KiB，请精简后保存。"_s},
      {"262143 bytes of Chinese + 1", u"T"_s, {}, repeated(u"规"_s, 87'381) + u"a"_s, std::nullopt},
      {"262146 bytes of Chinese", u"T"_s, {}, repeated(u"规"_s, 87'382), u"规则正文不能超过 256 KiB，请精简后保存。"_s},
      {"a marker inside a line", u"T"_s, {}, u"see lumarc:end here"_s,
       u"正文中不用填写起止标记，请移除标记后保存；鸾匣会在写入时自动添加。"_s},
      {"another case is no marker", u"T"_s, {}, u"LUMARC:END"_s, std::nullopt},
      {"only line breaks", u"T"_s, {}, u"\n\n"_s, u"请填写规则正文。"_s},
  };
  // One editor goes through all the cases, so an accepted text also has to clear the issue left by
  // the case before.
  for (const Case& item : cases) {
    editor.setTitle(item.title);
    editor.setPurpose(item.purpose);
    editor.body().setPlainText(item.body);
    EXPECT_EQ(editor.sheet->issue(), item.issue) << item.what;
    EXPECT_EQ(editor.save().isEnabled(), !item.issue.has_value()) << item.what;
  }
  testing::saveScreenshots(*editor.sheet, u"template-editor-issue"_s, editor.sheet->size());
  testing::expectTextWholeEverywhere(*editor.sheet, u"template-editor-issue"_s, {editor.sheet->size()});
}

TEST(TemplateEditorSheet, SavesTheBodyByteForByteAndShowsARefusalUntilTheNextKeystroke) {
  Editor editor;
  // Qt's plain-text export turns a no-break space into a space and U+2028 into a line break. Both
  // are in the text to show that the draft keeps them, along with the tab and the trailing spaces.
  const QString body = u"规则\u00A0一\u2028二\t尾随  \n第二行"_s;
  editor.setTitle(u"Exact"_s);
  editor.body().setPlainText(body);
  QTest::keyClick(&editor.body(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(&editor.body(), Qt::Key_Return);
  EXPECT_FALSE(editor.closed) << "Return in the body inserts a line break";
  EXPECT_EQ(editor.sheet->draft().body, (body + u"\n"_s).toStdString());
  QTest::keyClick(editor.sheet, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(editor.closed);
  // Read from the file itself, so the comparison covers what was written and not only the draft.
  const Json stored = Json::parse(testing::readFile(editor.homes.dataRoot() / "templates.json"));
  EXPECT_EQ(stored["records"][0]["body"].get<std::string>(), (body + u"\n"_s).toStdString());

  Editor clash;
  TemplateEditorDraft taken;
  taken.title = "Taken";
  taken.body = "x";
  ASSERT_TRUE(clash.model->saveTemplate(taken));
  clash.body().setPlainText(u"Body"_s);
  // Differs from the stored "Taken" only in case and still clashes. The check while typing does
  // not report it; the refusal comes from the model on saving.
  clash.setTitle(u"taken"_s);
  clash.save().click();
  EXPECT_FALSE(clash.closed);
  EXPECT_EQ(clash.issue().text(), u"已有同名片段，请换一个名称。"_s);
  // Red marks a refused save, unlike the grey of the hints while typing.
  EXPECT_EQ(clash.issue().color(), SystemColor::red);
  QTest::keyClick(&clash.title(), Qt::Key_X);
  EXPECT_FALSE(clash.model->templateError().has_value()) << "one keystroke clears it";
  EXPECT_FALSE(clash.issue().isVisible()) << "and the draft itself passes the check";
}

TEST(TemplateEditorSheet, AsksBeforeUnsavedEditsGo) {
  {
    Editor editor;
    // The draft is compared by content, so an edit that was undone raises no question.
    QTest::keyClick(&editor.title(), Qt::Key_A);
    QTest::keyClick(&editor.title(), Qt::Key_Backspace);
    QTest::keyClick(editor.sheet, Qt::Key_Escape);
    EXPECT_TRUE(editor.closed) << "typed and deleted again: unchanged";
  }
  Editor editor;
  QTest::keyClicks(&editor.title(), u"Draft"_s);
  editor.sheet->close();
  ASSERT_NE(editor.confirmation(), nullptr);
  testing::saveScreenshots(*editor.confirmation(), u"template-editor-discard"_s, editor.confirmation()->sizeHint());
  editor.confirmation()->cancelButton()->click();
  // The dismissed question has to be really gone, or confirmation() below could find it instead of
  // the new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(editor.closed);
  EXPECT_EQ(editor.title().text(), u"Draft"_s);
  // Escape has to ask just as close() did.
  QTest::keyClick(editor.sheet, Qt::Key_Escape);
  ASSERT_NE(editor.confirmation(), nullptr);
  editor.confirmation()->destructiveButton()->click();
  EXPECT_TRUE(editor.closed);
  EXPECT_FALSE(std::filesystem::exists(editor.homes.dataRoot() / "templates.json"));
}

}  // namespace
}  // namespace lumarc
