// The preset MCP connection form: how typed arguments and names become lists, what the host and transport
// pickers offer, and what reaches the editor on save.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Presets/PresetMCPForm.hpp"
#include "LumarcApp/Views/Presets/PresetMCPFormText.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/Screenshots.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc {
namespace {

using namespace Qt::Literals::StringLiterals;
using Texts = std::vector<std::string>;

TEST(PresetMCPFormText, SplitsArgumentsAtLineFeedsAndNamesAtCommas) {
  struct Case {
    QString typed;
    Texts arguments;
  };
  // Only a line feed separates arguments and only empty lines are dropped, so a carriage return or
  // a line of spaces stays part of the result.
  for (const Case& item : {Case{u"--port\n\n8080\n"_s, {"--port", "8080"}},
                           Case{u"--a\r\n--b\r\n"_s, {"--a\r", "--b\r"}},  // pasted Windows lines
                           Case{u"   \nx"_s, {"   ", "x"}},                 // a line of spaces survives here
                           Case{u""_s, {}}}) {
    EXPECT_EQ(formArguments(item.typed), item.arguments) << item.typed.toStdString();
  }
  // The parts are trimmed and blank ones dropped, but order and repeats are kept: " A ", " ", "B",
  // "A" give A, B, A. The repeat goes only when the form saves.
  EXPECT_EQ(formEnvironmentNames(u" A , ,B,A"_s), (Texts{"A", "B", "A"}));
  EXPECT_EQ(formEnvironmentNames(u"\tTOKEN_NAME\t"_s), Texts{"TOKEN_NAME"});
  // The way back, used to fill the fields from lists: one argument to a line, names joined by a
  // comma and a space.
  EXPECT_EQ(formArgumentsText({"--port", "8080"}), u"--port\n8080"_s);
  EXPECT_EQ(formEnvironmentText({"A", "B"}), u"A, B"_s);
}

// Shows a form whose editor is played by the callback: it records each draft it is handed and
// returns the answer the test has set, nullopt to accept or a message to refuse. The callback uses
// received and answer, so both are declared before the form. The parent comes first too, so the
// form is destroyed before it.
struct Form {
  explicit Form(MCPConfigurationDraft initial = {"", MCPHost::codex, MCPConfigurationScope::user, "stdio", "", {}, {}})
      : form(std::move(initial), [this](const MCPConfigurationDraft& draft) {
          received.push_back(draft);
          return answer;
        }, &parent) {
    parent.resize(800, 600);
    parent.show();
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  template <class Widget>
  Widget& find(const QString& name) {
    auto* found = form.findChild<Widget*>(name);
    if (found == nullptr) throw std::runtime_error("no " + name.toStdString());
    return *found;
  }
  // Clears first, because typed keys would be added to what the field already holds.
  void type(const QString& name, const QString& text) {
    find<QLineEdit>(name).clear();
    QTest::keyClicks(&find<QLineEdit>(name), text);
  }
  // Setting the index in code does not emit activated, which Qt keeps for a choice made by the
  // user, so the signal is emitted by hand to run whatever listens to it.
  void choose(const QString& name, int index) {
    auto& picker = find<QComboBox>(name);
    picker.setCurrentIndex(index);
    emit picker.activated(index);
  }
  QStringList options(const QString& name) {
    QStringList texts;
    auto& picker = find<QComboBox>(name);
    for (int index = 0; index < picker.count(); ++index) texts << picker.itemText(index);
    return texts;
  }

  const testing::ScopedLanguage chinese{AppLanguage::chinese};
  QWidget parent;
  std::vector<MCPConfigurationDraft> received;
  std::optional<QString> answer;
  PresetMCPForm form;
};

TEST(PresetMCPForm, SavesTheNormalisedDraftOrShowsTheFirstProblem) {
  Form form;
  // Name and command are both empty, but only the name is reported, and the draft never reaches
  // the callback.
  form.find<QPushButton>(u"presets.mcp.save"_s).click();
  EXPECT_EQ(form.form.error(), u"名称只能包含字母、数字、点、下划线或连字符。"_s);
  EXPECT_TRUE(form.received.empty());
  EXPECT_TRUE(form.form.isVisible());

  form.type(u"presets.mcp.name"_s, u" srv "_s);
  form.type(u"presets.mcp.command"_s, u"/usr/bin/srv"_s);
  // Of these lines only two survive: the empty one is dropped when the text is split, and the line
  // of spaces on saving.
  form.find<QPlainTextEdit>(u"presets.mcp.arguments"_s).setPlainText(u"--port\n\n8080\n   \n"_s);
  form.type(u"presets.mcp.environment"_s, u" A , ,B,A"_s);
  QTest::keyClick(&form.form, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(form.received.size(), 1u);
  EXPECT_EQ(form.received[0].name, "srv");
  EXPECT_EQ(form.received[0].args, (Texts{"--port", "8080"}));
  // The second A is removed here, though formEnvironmentNames keeps it.
  EXPECT_EQ(form.received[0].envKeys, (Texts{"A", "B"}));
  EXPECT_FALSE(form.form.isVisible()) << "accepted: the form closes";
}

TEST(PresetMCPForm, KeepsTheEditorsRefusalUntilTheNextSave) {
  Form form({"srv", MCPHost::codex, MCPConfigurationScope::user, "stdio", "/bin/srv", {}, {}});
  // Stands for the editor's refusal of a duplicate; the draft itself is valid, so it gets as far
  // as the callback.
  form.answer = u"这个连接已添加，请核对 AI 工具、使用范围和名称。"_s;
  form.find<QPushButton>(u"presets.mcp.save"_s).click();
  EXPECT_TRUE(form.form.isVisible());
  EXPECT_EQ(form.find<TokenLabel>(u"presets.mcp.error"_s).text(), *form.answer);
  form.type(u"presets.mcp.name"_s, u"other"_s);
  EXPECT_EQ(form.find<TokenLabel>(u"presets.mcp.error"_s).text(), *form.answer) << "editing does not clear it";
  testing::saveScreenshots(form.form, u"preset-mcp-form-error"_s, form.form.sizeHint());
}

TEST(PresetMCPForm, OffersProjectScopeOnlyForClaudeCodeAndRelabelsTheAddress) {
  Form form;
  EXPECT_EQ(form.options(u"presets.mcp.scope"_s), QStringList{u"用户"_s});
  form.choose(u"presets.mcp.host"_s, 1);
  EXPECT_EQ(form.options(u"presets.mcp.scope"_s), (QStringList{u"项目"_s, u"用户"_s}));
  // Project is listed first for this host, so index 0 selects it.
  form.choose(u"presets.mcp.scope"_s, 0);
  EXPECT_EQ(form.form.draft().scope, MCPConfigurationScope::project);
  // Codex does not offer project scope, so the choice just made cannot be kept.
  form.choose(u"presets.mcp.host"_s, 0);
  EXPECT_EQ(form.form.draft().scope, MCPConfigurationScope::user) << "back to Codex: user scope";
  EXPECT_EQ(form.options(u"presets.mcp.scope"_s), QStringList{u"用户"_s});

  // With a name filled in, the missing address becomes the first problem to report.
  form.type(u"presets.mcp.name"_s, u"web"_s);
  form.choose(u"presets.mcp.transport"_s, 1);
  form.form.attemptSave();
  EXPECT_EQ(form.form.error(), u"请填写服务地址。"_s);

  // A stored Codex draft at project scope is shown as it stands, not replaced by the first option.
  Form stored({"old", MCPHost::codex, MCPConfigurationScope::project, "stdio", "/bin/old", {}, {}});
  EXPECT_EQ(stored.find<QComboBox>(u"presets.mcp.scope"_s).currentText(), u"项目"_s);
  // The draft keeps project scope as well, so opening and saving an old connection does not
  // silently move it.
  EXPECT_EQ(stored.form.draft().scope, MCPConfigurationScope::project);
}

}  // namespace
}  // namespace lumarc
