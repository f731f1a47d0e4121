/*
 * Runs the form for one MCP connection around a single draft. Name, command, host, scope and
 * transport are written to the draft as the user changes them, while arguments and environment
 * names are parsed from their fields only in attemptSave. Saving goes through the draft's own
 * checks, then the caller's function, and the dialog closes only when neither reports a problem.
 * Errors are kept as text keys, so a language change can show the current one again in the new
 * language.
 */
#include "LumarcApp/Views/Presets/PresetMCPForm.hpp"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Presets/PresetMCPFormText.hpp"
#include "LumarcApp/Views/Components/PresetWidgets.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kWidth = 560;
constexpr int kArgumentsHeight = 70;
// Serves both as the text of a transport choice and as the value that showCommandLabel compares
// with the draft.
const QString kStdio = u"stdio"_s;

TokenLabel* fieldLabel(QWidget* parent) {
  return new TokenLabel({}, AppFont::secondary(), AppColor::ink, parent);
}

}  // namespace

// The draft must be in place before buildForm, which reads the starting values from it.
// retranslate comes last because it sets texts on widgets that buildForm creates, and it also
// fills the scope picker, which buildForm leaves empty.
PresetMCPForm::PresetMCPForm(MCPConfigurationDraft initial, Save save, QWidget* parent)
    : QDialog(parent), draft_(std::move(initial)), save_(std::move(save)) {
  setObjectName(u"presets.mcp"_s);
  setWindowModality(Qt::WindowModal);
  setFixedWidth(kWidth);
  buildForm();
  retranslate();
}

void PresetMCPForm::buildForm() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  title_ = new TokenLabel({}, AppFont::title(), AppColor::ink, this);
  column->addWidget(title_);

  auto* form = new QFormLayout;
  name_ = new QLineEdit(QString::fromStdString(draft_.name), this);
  name_->setObjectName(u"presets.mcp.name"_s);
  host_ = new QComboBox(this);
  host_->setObjectName(u"presets.mcp.host"_s);
  for (const MCPHost host : kAllMCPHosts) host_->addItem(QString::fromUtf8(displayName(host)));
  // The index has to follow the order of kAllMCPHosts, since the handler below turns a chosen
  // index back into a host through that same list.
  host_->setCurrentIndex(draft_.host == MCPHost::codex ? 0 : 1);
  scope_ = new QComboBox(this);
  scope_->setObjectName(u"presets.mcp.scope"_s);
  transport_ = new QComboBox(this);
  transport_->setObjectName(u"presets.mcp.transport"_s);
  // These entries are not translated, because the chosen item's text is stored in the draft as it
  // stands.
  transport_->addItems({kStdio, u"streamable-http"_s});
  // A stored transport outside the two choices stays what it is until the user picks one.
  if (transport_->findText(QString::fromStdString(draft_.transport)) < 0) {
    transport_->addItem(QString::fromStdString(draft_.transport));
  }
  transport_->setCurrentText(QString::fromStdString(draft_.transport));
  command_ = new QLineEdit(QString::fromStdString(draft_.commandOrURL), this);
  command_->setObjectName(u"presets.mcp.command"_s);
  arguments_ = new QPlainTextEdit(formArgumentsText(draft_.args), this);
  arguments_->setObjectName(u"presets.mcp.arguments"_s);
  arguments_->setFont(AppFont::code());
  arguments_->setFixedHeight(kArgumentsHeight);
  // Tab moves to the next field, so it does not end up as a character inside an argument.
  arguments_->setTabChangesFocus(true);
  environment_ = new QLineEdit(formEnvironmentText(draft_.envKeys), this);
  environment_->setObjectName(u"presets.mcp.environment"_s);

  nameLabel_ = fieldLabel(this);
  hostLabel_ = fieldLabel(this);
  scopeLabel_ = fieldLabel(this);
  transportLabel_ = fieldLabel(this);
  commandLabel_ = fieldLabel(this);
  environmentLabel_ = fieldLabel(this);
  form->addRow(nameLabel_, name_);
  form->addRow(hostLabel_, host_);
  form->addRow(scopeLabel_, scope_);
  form->addRow(transportLabel_, transport_);
  form->addRow(commandLabel_, command_);
  auto* argumentsColumn = new QVBoxLayout;
  argumentsColumn->setSpacing(6);
  argumentsLabel_ = fieldLabel(this);
  argumentsColumn->addWidget(argumentsLabel_);
  argumentsColumn->addWidget(arguments_);
  // The label sits above the box in a row of its own, which gives the arguments the full width of
  // the form.
  form->addRow(argumentsColumn);
  form->addRow(environmentLabel_, environment_);
  column->addLayout(form);

  note_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  note_->setWordWrap(true);
  column->addWidget(note_);
  errorLabel_ = new TokenLabel({}, AppFont::secondary(), SystemColor::red, this);
  errorLabel_->setObjectName(u"presets.mcp.error"_s);
  errorLabel_->setWordWrap(true);
  column->addWidget(errorLabel_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(u"presets.mcp.cancel"_s);
  // Push buttons in a dialog are auto-default unless told otherwise, so Return in a text field
  // could press this one and drop the input.
  cancel_->setAutoDefault(false);
  saveButton_ = new ActionButton({}, ActionButton::Style::prominent, {}, this);
  saveButton_->setObjectName(u"presets.mcp.save"_s);
  buttons->addWidget(cancel_);
  buttons->addWidget(saveButton_);
  column->addLayout(buttons);

  auto* saveShortcut = new QAction(this);
  saveShortcut->setShortcut(QKeySequence::Save);
  // The shortcut works only once the action is added to a widget; being its child is not enough.
  addAction(saveShortcut);
  connect(saveShortcut, &QAction::triggered, this, &PresetMCPForm::attemptSave);
  connect(saveButton_, &QPushButton::clicked, this, &PresetMCPForm::attemptSave);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  // textEdited fires for typing but not for setText, so only the user's own changes reach the
  // draft.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { draft_.name = text.toStdString(); });
  connect(command_, &QLineEdit::textEdited, this,
          [this](const QString& text) { draft_.commandOrURL = text.toStdString(); });
  connect(host_, &QComboBox::activated, this, [this](int index) {
    const MCPHost chosen = kAllMCPHosts.at(static_cast<std::size_t>(index));
    // Picking the same host again changes nothing, so a Codex draft stored at project scope keeps
    // that scope.
    if (chosen == draft_.host) return;
    draft_.host = chosen;
    // The scope is set before showScopes, which reads it to decide what to offer. Going from
    // Claude Code at project scope to Codex leaves just the user entry; going back keeps user
    // scope and offers both.
    if (chosen == MCPHost::codex) draft_.scope = MCPConfigurationScope::user;
    showScopes();
  });
  connect(scope_, &QComboBox::activated, this, [this](int index) {
    // Reads the item's data, not its text, which is translated, nor its index, which shifts when
    // the project entry is absent.
    draft_.scope = scope_->itemData(index).toString() == u"project"_s ? MCPConfigurationScope::project
                                                                      : MCPConfigurationScope::user;
  });
  connect(transport_, &QComboBox::activated, this, [this](int index) {
    draft_.transport = transport_->itemText(index).toStdString();
    showCommandLabel();
  });
}

// Rebuilds the picker from the draft's host and scope, so it has to run after either is changed in
// code and after a language change.
void PresetMCPForm::showScopes() {
  // Clearing and refilling moves the current index several times; the blocker keeps those steps
  // from being signalled as changes.
  const QSignalBlocker quiet(scope_);
  scope_->clear();
  // "项目" is offered for Claude Code; a stored Codex draft at project scope keeps showing what it holds.
  if (draft_.host == MCPHost::claudeCode || draft_.scope == MCPConfigurationScope::project) {
    scope_->addItem(L10n::text(u"项目"_s), u"project"_s);
  }
  scope_->addItem(L10n::text(u"用户"_s), u"user"_s);
  // The entry looked up is present in each case: project is added above whenever the draft holds
  // it, and user is added unconditionally.
  scope_->setCurrentIndex(scope_->findData(draft_.scope == MCPConfigurationScope::project ? u"project"_s : u"user"_s));
}

// Any transport other than stdio, including an unknown stored one, gets the URL label.
void PresetMCPForm::showCommandLabel() {
  commandLabel_->setText(draft_.transport == kStdio.toStdString() ? L10n::text(u"启动命令"_s) : u"URL"_s);
}

// With no error the label is hidden, so it takes no room in the column.
void PresetMCPForm::showError() {
  errorLabel_->setVisible(error_.has_value());
  if (error_) errorLabel_->setText(L10n::text(*error_));
}

// Shared by the button and the shortcut. Until this runs, draft() does not reflect edits to the
// arguments and environment fields.
void PresetMCPForm::attemptSave() {
  draft_.args = formArguments(arguments_->toPlainText());
  draft_.envKeys = formEnvironmentNames(environment_->text());
  const std::vector<std::string> issues = draft_.validationIssues();
  if (!issues.empty()) {
    // Only the first issue is shown, and returning here means the caller's function is not reached
    // with an invalid draft.
    error_ = QString::fromStdString(issues.front());
    showError();
    return;
  }
  // The caller gets a normalised copy, while draft_ and the fields keep what was typed in case of
  // a refusal. The result replaces any earlier error, so success also clears the message. save_
  // must hold a function, as calling an empty one throws.
  error_ = save_(draft_.normalized());
  showError();
  if (!error_) accept();
}

void PresetMCPForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// Sets each translated text again; the three calls at the end cover the parts that also depend on
// the draft or the current error.
void PresetMCPForm::retranslate() {
  setWindowTitle(L10n::text(u"MCP 连接配置"_s));
  title_->setText(L10n::text(u"MCP 连接配置"_s));
  nameLabel_->setText(L10n::text(u"名称"_s));
  hostLabel_->setText(L10n::text(u"AI 工具"_s));
  scopeLabel_->setText(L10n::text(u"使用范围"_s));
  transportLabel_->setText(L10n::text(u"连接方式"_s));
  argumentsLabel_->setText(L10n::text(u"启动参数（每行一项）"_s));
  environmentLabel_->setText(L10n::text(u"环境变量名称（逗号分隔）"_s));
  note_->setText(L10n::text(u"只填环境变量名称，不填密钥。选择「用户」范围会影响这个 AI 工具的所有项目。"_s));
  cancel_->setText(buttonText(L10n::text(u"取消"_s)));
  saveButton_->setText(buttonText(L10n::text(u"保存连接"_s)));
  showScopes();
  showCommandLabel();
  showError();
}

}  // namespace lumarc
