#include "LumarcApp/Views/MCP/MCPConfigSheet.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/State/MCPServerRow.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/MCP/MCPDraftText.hpp"
#include "LumarcCore/MCP/MCPConfigurationManager.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kMargin = 26;
constexpr int kSpacing = 16;
constexpr QSize kSheetSize{600, 620};
// The two long labels wrap inside this, so the fields keep most of the sheet's width.
constexpr int kLabelWidth = 190;
constexpr const char* kTransports[] = {"stdio", "streamable-http"};

MCPConfigurationDraft initialDraft(const std::optional<MCPObservedServer>& server) {
  MCPConfigurationDraft draft;
  draft.host = MCPHost::codex;
  draft.scope = MCPConfigurationScope::user;
  draft.transport = "stdio";
  if (!server) return draft;
  draft.name = server->name;
  draft.host = server->host;
  draft.scope = server->scope;
  draft.transport = server->transport;
  draft.commandOrURL = server->command;
  return draft;
}

TokenLabel* fieldLabel(QWidget* parent) { return new TokenLabel({}, AppFont::body(), AppColor::ink, parent); }

// What an edit cannot change is read, not greyed out: the value in the text colour, selectable, with no field
// around it that would look editable.
TokenLabel* lockedValue(const QString& text, const QString& name, QWidget* parent) {
  auto* value = new TokenLabel(text, AppFont::body(), AppColor::ink, parent);
  value->setObjectName(name);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return value;
}

bool isProgram(const MCPConfigurationDraft& draft) { return draft.transport == "stdio"; }

}  // namespace

MCPConfigSheet::MCPConfigSheet(AppModel& model, std::optional<MCPObservedServer> existingServer, QWidget* parent)
    : QDialog(parent), model_(model), existingServer_(std::move(existingServer)), draft_(initialDraft(existingServer_)) {
  setObjectName(u"mcp.sheet"_s);
  setWindowModality(Qt::WindowModal);
  setFixedSize(kSheetSize);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  stack->setSpacing(kSpacing);

  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  title_ = new TokenLabel({}, AppFont::semibold(AppFont::title()), AppColor::ink, this);
  subtitle_ = new TokenLabel({}, AppFont::body(), SystemColor::secondary, this);
  subtitle_->setWordWrap(true);
  titles->addWidget(title_);
  titles->addWidget(subtitle_);
  header->addLayout(titles, 1);
  mode_ = new StatusBadge({}, BadgeTone::warning, this);
  mode_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  header->addWidget(mode_);
  stack->addLayout(header);

  buildForm(stack);

  issues_ = new QWidget(this);
  issues_->setObjectName(u"mcp.sheet.issues"_s);
  auto* issueColumn = new QVBoxLayout(issues_);
  issueColumn->setContentsMargins(0, 0, 0, 0);
  issueColumn->setSpacing(4);
  stack->addWidget(issues_);
  projectWarning_ = new SymbolLabel(u"exclamationmark.triangle"_s, {}, AppFont::secondary(), SystemColor::orange, this);
  projectWarning_->setObjectName(u"mcp.sheet.projectWarning"_s);
  stack->addWidget(projectWarning_);
  codexNote_ = new SymbolLabel(u"info.circle"_s, {}, AppFont::secondary(), SystemColor::secondary, this);
  codexNote_->setObjectName(u"mcp.sheet.codexNote"_s);
  stack->addWidget(codexNote_);
  error_ = new TokenLabel({}, AppFont::secondary(), SystemColor::red, this);
  error_->setObjectName(u"mcp.sheet.error"_s);
  error_->setWordWrap(true);
  error_->hide();
  stack->addWidget(error_);
  stack->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // Return never presses a button of this sheet (action buttons are never a dialog's default).
  cancel_ = new ActionButton({}, ActionButton::Style::plain, {}, this);
  cancel_->setObjectName(u"mcp.sheet.cancel"_s);
  save_ = new ActionButton({}, ActionButton::Style::prominent, {}, this);
  save_->setObjectName(u"mcp.sheet.save"_s);
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);
  stack->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, &MCPConfigSheet::save);

  retranslate();
}

void MCPConfigSheet::buildForm(QVBoxLayout* stack) {
  const bool editing = existingServer_.has_value();
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
  nameLabel_ = fieldLabel(this);
  name_ = new QLineEdit(QString::fromStdString(draft_.name), this);
  name_->setObjectName(u"mcp.sheet.name"_s);

  hostLabel_ = fieldLabel(this);
  host_ = new QComboBox(this);
  host_->setObjectName(u"mcp.sheet.host"_s);
  for (const MCPHost host : kAllMCPHosts) host_->addItem(QString::fromUtf8(displayName(host)));
  host_->setCurrentIndex(draft_.host == MCPHost::codex ? 0 : 1);

  scopeLabel_ = fieldLabel(this);
  scope_ = new QComboBox(this);
  scope_->setObjectName(u"mcp.sheet.scope"_s);

  transportLabel_ = fieldLabel(this);
  transport_ = new QComboBox(this);
  transport_->setObjectName(u"mcp.sheet.transport"_s);
  for (const char* transport : kTransports) transport_->addItem(QString::fromUtf8(transport));
  transport_->setCurrentIndex(draft_.transport == "streamable-http" ? 1 : 0);

  // The server being edited keeps its name, host, scope and transport: they are shown as its values.
  if (editing) {
    for (QWidget* field : std::initializer_list<QWidget*>{name_, host_, scope_, transport_}) field->hide();
    scopeValue_ = lockedValue({}, u"mcp.sheet.scopeValue"_s, this);
    form->addRow(nameLabel_, lockedValue(name_->text(), u"mcp.sheet.nameValue"_s, this));
    form->addRow(hostLabel_, lockedValue(host_->currentText(), u"mcp.sheet.hostValue"_s, this));
    form->addRow(scopeLabel_, scopeValue_);
    form->addRow(transportLabel_, lockedValue(transport_->currentText(), u"mcp.sheet.transportValue"_s, this));
  } else {
    form->addRow(nameLabel_, name_);
    form->addRow(hostLabel_, host_);
    form->addRow(scopeLabel_, scope_);
    form->addRow(transportLabel_, transport_);
  }

  commandLabel_ = fieldLabel(this);
  command_ = new QLineEdit(shownMCPCommand(draft_.commandOrURL), this);
  command_->setObjectName(u"mcp.sheet.command"_s);
  form->addRow(commandLabel_, command_);

  replace_ = new QCheckBox(this);
  replace_->setObjectName(u"mcp.sheet.replaceArguments"_s);
  replaceNote_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  replaceNote_->setWordWrap(true);
  argumentsLabel_ = fieldLabel(this);
  argumentsLabel_->setObjectName(u"mcp.sheet.argumentsLabel"_s);
  argumentsLabel_->setWordWrap(true);
  argumentsLabel_->setFixedWidth(kLabelWidth);
  arguments_ = new QPlainTextEdit(this);
  arguments_->setObjectName(u"mcp.sheet.arguments"_s);
  arguments_->setTabChangesFocus(true);
  arguments_->setFixedHeight(72);
  environmentLabel_ = fieldLabel(this);
  environmentLabel_->setObjectName(u"mcp.sheet.environmentLabel"_s);
  environmentLabel_->setWordWrap(true);
  environmentLabel_->setFixedWidth(kLabelWidth);
  // The field and, for an address, what becomes of the one variable it names.
  environmentField_ = new QWidget(this);
  auto* environmentColumn = new QVBoxLayout(environmentField_);
  environmentColumn->setContentsMargins(0, 0, 0, 0);
  environmentColumn->setSpacing(4);
  environment_ = new QLineEdit(environmentField_);
  environment_->setObjectName(u"mcp.sheet.environment"_s);
  tokenNote_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, environmentField_);
  tokenNote_->setObjectName(u"mcp.sheet.tokenNote"_s);
  tokenNote_->setWordWrap(true);
  environmentColumn->addWidget(environment_);
  environmentColumn->addWidget(tokenNote_);
  // Arguments belong to a program: an address takes none, so an HTTP server is never offered the box.
  if (editing && existingServer_->transport == "stdio") {
    form->addRow(replace_);
    form->addRow(replaceNote_);
  } else {
    replace_->hide();
    replaceNote_->hide();
  }
  form->addRow(argumentsLabel_, arguments_);
  // An edit keeps the entry's names unseen, except where they cannot all stay: a Codex HTTP server takes one
  // token variable, and an owned entry of the earlier form may name several. The user then sees them and
  // keeps one.
  const bool choosingTokenVariable = editing && existingServer_->host == MCPHost::codex &&
                                     existingServer_->transport == "streamable-http" &&
                                     existingServer_->envKeys.size() > 1;
  if (!editing || choosingTokenVariable) {
    form->addRow(environmentLabel_, environmentField_);
  } else {
    environmentLabel_->hide();
    environmentField_->hide();
  }
  if (choosingTokenVariable) {
    draft_.envKeys = existingServer_->envKeys;
    QStringList names;
    for (const std::string& name : draft_.envKeys) names << QString::fromStdString(name);
    environment_->setText(names.join(u", "_s));
    showValidation_ = true;
  }
  stack->addLayout(form);

  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    draft_.name = text.toStdString();
    showState();
  });
  connect(host_, &QComboBox::activated, this, [this](int index) {
    draft_.host = kAllMCPHosts.at(static_cast<std::size_t>(index));
    if (draft_.host == MCPHost::codex) draft_.scope = MCPConfigurationScope::user;
    showScopes();
    showState();
  });
  connect(scope_, &QComboBox::activated, this, [this](int index) {
    draft_.scope = *parseMCPConfigurationScope(scope_->itemData(index).toString().toStdString());
    showState();
  });
  connect(transport_, &QComboBox::activated, this, [this](int index) {
    draft_.transport = kTransports[index];
    // An address takes no arguments: what was typed for a program waits, unused, until stdio is chosen again.
    draft_.args = isProgram(draft_) ? mcpArgumentsFromText(arguments_->toPlainText()) : std::vector<std::string>{};
    retranslate();
  });
  connect(command_, &QLineEdit::textEdited, this, [this](const QString& text) {
    draft_.commandOrURL = typedMCPCommand(text);
    showState();
  });
  connect(replace_, &QCheckBox::toggled, this, [this](bool on) {
    replaceArguments_ = on;
    showState();
  });
  connect(arguments_, &QPlainTextEdit::textChanged, this, [this] {
    if (isProgram(draft_)) draft_.args = mcpArgumentsFromText(arguments_->toPlainText());
    showState();
  });
  connect(environment_, &QLineEdit::textEdited, this, [this](const QString& text) {
    draft_.envKeys = mcpEnvironmentNamesFromText(text);
    showState();
  });
  showScopes();
}

// "项目" only for Claude Code; "用户" always.
void MCPConfigSheet::showScopes() {
  scope_->clear();
  if (draft_.host == MCPHost::claudeCode) scope_->addItem(L10n::text(u"项目"_s), u"project"_s);
  scope_->addItem(L10n::text(u"用户"_s), u"user"_s);
  scope_->setCurrentIndex(scope_->findData(QString::fromUtf8(toString(draft_.scope))));
}

void MCPConfigSheet::showState() {
  const bool editing = existingServer_.has_value();
  const bool argumentsShown = isProgram(draft_) && (!editing || replaceArguments_);
  argumentsLabel_->setVisible(argumentsShown);
  arguments_->setVisible(argumentsShown);
  tokenNote_->setVisible(!isProgram(draft_));

  for (QWidget* row : issues_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete row;
  const std::vector<std::string> issues = draftIssues();
  if (showValidation_) {
    for (const std::string& issue : issues) {
      auto* row = new SymbolLabel(u"exclamationmark.triangle"_s, L10n::text(QString::fromStdString(issue)),
                                  AppFont::secondary(), SystemColor::red, issues_);
      row->setWordWrap(true);  // a sentence that says what to do is longer than the sheet is wide
      issues_->layout()->addWidget(row);
    }
  }
  issues_->setVisible(showValidation_ && !issues.empty());
  projectWarning_->setVisible(draft_.scope == MCPConfigurationScope::project && model_.selectedProjectID().isEmpty());
  codexNote_->setVisible(draft_.host == MCPHost::codex && draft_.scope == MCPConfigurationScope::project);
}

// An edit is judged against the entry it edits, as the model and the core judge it: a command or address left
// as shown, placeholders and all, is the file's own.
std::vector<std::string> MCPConfigSheet::draftIssues() const {
  return existingServer_ ? MCPConfigurationManager::editIssues(*existingServer_, draft_) : draft_.validationIssues();
}

void MCPConfigSheet::save() {
  showValidation_ = true;
  error_->hide();
  showState();
  if (!draftIssues().empty()) return;
  // The checks judge the command trimmed; a padded command must not reach the host's file.
  MCPConfigurationDraft handed = draft_;
  handed.commandOrURL = text::trimWhitespaceAndNewlines(handed.commandOrURL);
  if (model_.makeMCPConfigPlan(handed, existingServer_, false, replaceArguments_)) {
    accept();
    return;
  }
  error_->setText(L10n::tr(model_.actionMessage()));
  error_->show();
}

void MCPConfigSheet::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void MCPConfigSheet::retranslate() {
  setWindowTitle(L10n::text(u"生成 MCP 配置计划"_s));
  title_->setText(L10n::text(u"生成 MCP 配置计划"_s));
  subtitle_->setText(L10n::text(u"填写连接信息和环境变量名称。先预览计划，批准后才会修改 AI 工具配置。"_s));
  mode_->setText(L10n::text(u"计划模式"_s));
  nameLabel_->setText(L10n::text(u"名称"_s));
  hostLabel_->setText(L10n::text(u"AI 工具"_s));
  scopeLabel_->setText(L10n::text(u"使用范围"_s));
  transportLabel_->setText(L10n::text(u"连接方式"_s));
  // "URL" is shown as it stands.
  commandLabel_->setText(draft_.transport == "stdio" ? L10n::text(u"启动命令"_s) : u"URL"_s);
  replace_->setText(buttonText(L10n::text(u"替换启动参数"_s)));
  replaceNote_->setText(L10n::text(u"默认保留现有参数、环境变量和其他配置；开启替换后，空参数表示清空。"_s));
  argumentsLabel_->setText(L10n::text(u"参数（每行一个，保留参数内空格）"_s));
  // A program gets the named variables from the user's environment; an address sends the one it names as its
  // bearer token, and the host writes nothing else of it.
  environmentLabel_->setText(isProgram(draft_) ? L10n::text(u"环境变量名称（逗号分隔）"_s)
                                               : L10n::text(u"Bearer 令牌的环境变量名称"_s));
  tokenNote_->setText(L10n::text(
      u"连接时，这个环境变量的值会作为 Bearer 令牌发送（Authorization 请求头）；只填一个变量名，不要填令牌本身。"_s));
  if (scopeValue_ != nullptr) scopeValue_->setText(L10n::text(QString::fromUtf8(displayName(draft_.scope))));
  // A form row is as high as its field; a label that wraps to more lines than that asks for its own height.
  for (TokenLabel* label : {argumentsLabel_, environmentLabel_}) {
    label->setMinimumHeight(label->heightForWidth(kLabelWidth));
  }
  projectWarning_->setText(L10n::text(u"请先到「项目」添加并选择一个项目，再配置项目连接。"_s));
  codexNote_->setText(L10n::text(u"Codex 目前只支持用户级配置；项目连接请选择 Claude Code。"_s));
  cancel_->setText(buttonText(L10n::text(u"取消"_s)));
  save_->setText(buttonText(L10n::text(u"生成配置计划"_s)));
  showScopes();
  showState();
}

}  // namespace lumarc
