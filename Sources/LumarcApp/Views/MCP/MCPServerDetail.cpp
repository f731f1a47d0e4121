#include "LumarcApp/Views/MCP/MCPServerDetail.hpp"

#include <algorithm>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/State/MCPServerRow.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/NameBesideAction.hpp"
#include "LumarcApp/Views/Components/NameLabel.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/MCP/MCPServerList.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

TokenLabel* secondaryNote(const QString& text, QWidget* parent) {
  return wrappedLabel(text, AppFont::secondary(), SystemColor::secondary, parent);
}

}  // namespace

MCPServerDetail::MCPServerDetail(AppModel& model, QWidget* parent)
    : DetailPane(Scrolling::withColumn, u"point.3.connected.trianglepath.dotted"_s, u"mcp.empty"_s, parent),
      model_(model) {
  setObjectName(u"mcp.detail"_s);
  render();
}

void MCPServerDetail::show(const std::optional<MCPServerRecord>& row) {
  row_ = row;
  failure_.reset();
  render();
}

void MCPServerDetail::showFailure(const std::optional<QString>& sentence) {
  failure_ = sentence;
  render();
}

void MCPServerDetail::render() {
  setEmptyTexts(L10n::text(u"选择一个 MCP 服务"_s),
                L10n::text(u"从左侧选择服务查看配置，或点击「添加 MCP 服务」创建连接计划。"_s));
  if (!row_) {
    showEmpty();
    return;
  }
  auto* cards = new QWidget;
  QVBoxLayout* column = detailColumn(*cards);
  const MCPServerRecord& row = *row_;
  const QString note = L10n::text(QString::fromStdString(row.note));
  const QString state = L10n::text(mcpStateText(row.state));

  SurfaceCard* identity = detailCard(true, 10, cards);
  // The name reads whole, never broken at its hyphens: the state's badge goes under a name too long to
  // stand beside it.
  auto* name = new NameLabel(QString::fromStdString(row.name), AppFont::semibold(AppFont::title()), AppColor::ink);
  name->setObjectName(u"mcp.detail.name"_s);
  auto* top = new NameBesideAction(name, StatusBadge::fixed(state, mcpStateTone(row.state), identity), identity);
  identity->contentLayout()->addWidget(top);
  // The note reads across the card's width, under the name and its state: beside the state's badge it was
  // squeezed into a narrow column of many short lines.
  TokenLabel* noteLine = secondaryNote(note, identity);
  noteLine->setObjectName(u"mcp.note"_s);
  identity->contentLayout()->addWidget(noteLine);
  identity->contentLayout()->addWidget(new Divider(identity));
  auto* badgeRow = new QWidget(identity);
  auto* badges = new FlowLayout(8, badgeRow);
  badges->addWidget(StatusBadge::fixed(QString::fromStdString(row.transport), BadgeTone::accent, badgeRow));
  // The scope's word stands in a badge; the file it names ("User · /home/…/config.toml") follows on a line of
  // its own, cut in the middle where it is long, rather than shortening the badge.
  const QString scope = UserFacingText::localizedScope(row.scope);
  const qsizetype separator = scope.indexOf(u" · "_s);
  badges->addWidget(StatusBadge::fixed(separator < 0 ? scope : scope.left(separator), BadgeTone::neutral, badgeRow));
  badges->addWidget(StatusBadge::fixed(QString::fromStdString(row.host), BadgeTone::neutral, badgeRow));
  identity->contentLayout()->addWidget(badgeRow);
  if (separator >= 0) {
    auto* file = new IdentifierLabel(scope.mid(separator + 3), AppFont::code(), SystemColor::secondary, identity);
    file->setObjectName(u"mcp.scopeFile"_s);
    identity->contentLayout()->addWidget(file);
  }
  column->addWidget(identity);

  SurfaceCard* connection = detailCard(false, 10, cards);
  connection->contentLayout()->addWidget(new TokenLabel(L10n::text(u"连接预览"_s), AppFont::heading(), AppColor::ink, connection));
  const bool stdio = row.transport == "stdio";
  const QString previewText = stdio ? model_.mcpCommandPreview(row) : shownMCPCommand(row.command);
  // A command wraps at its spaces; an address has none to wrap at and is cut in the middle instead (whole in
  // its tooltip and when copied), so that it never widens the card past the page.
  const bool oneWord = !previewText.contains(u' ');
  TokenLabel* preview = oneWord ? new IdentifierLabel(previewText, AppFont::code(), AppColor::ink, connection)
                                : new TokenLabel(previewText, AppFont::code(), AppColor::ink, connection);
  preview->setObjectName(u"mcp.preview"_s);
  if (!oneWord) {
    preview->setWordWrap(true);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  if (stdio) {
    // Contents margins, not QLabel's margin: the one-line label cuts its text to its contents rectangle.
    preview->setContentsMargins(12, 12, 12, 12);
    preview->setAutoFillBackground(true);
    QPalette shade = preview->palette();
    QColor fill = AppColor::ink.in(shade);
    fill.setAlphaF(0.05);
    shade.setColor(QPalette::Window, fill);
    preview->setPalette(shade);
  }
  connection->contentLayout()->addWidget(preview);
  const std::optional<MCPObservedServer> observed = model_.selectedMCPObservation();
  const bool observedHere = observed && observed->id() == row.id;
  // A name whose value the file keeps in clear is no reference: it is named in the warning below instead.
  QStringList references;
  for (const std::string& key : row.envKeys) {
    if (observedHere && std::ranges::find(observed->plainTextEntries, "env." + key) !=
                            observed->plainTextEntries.end()) {
      continue;
    }
    references << QString::fromStdString(key);
  }
  if (!references.isEmpty()) {
    auto* environment = new SymbolLabel(
        u"key"_s, L10n::tr(LocalizedText(u"环境变量引用：%@（只保存名称）"_s, {references.join(L10n::text(u"、"_s))})),
        AppFont::secondary(), SystemColor::secondary, connection);
    environment->setObjectName(u"mcp.environment"_s);
    environment->setWordWrap(true);
    connection->contentLayout()->addWidget(environment);
  }
  // The page's "references only" badge is gone while an entry keeps a value; this says which.
  if (observedHere) {
    if (const QString sentence = mcpPlainTextEntriesSentence(*observed); !sentence.isEmpty()) {
      auto* plainText = new SymbolLabel(u"exclamationmark.triangle"_s, sentence, AppFont::secondary(),
                                        SystemColor::orange, connection);
      plainText->setObjectName(u"mcp.plainTextEntries"_s);
      plainText->setWordWrap(true);
      connection->contentLayout()->addWidget(plainText);
    }
  }
  column->addWidget(connection);

  SurfaceCard* actions = detailCard(false, 10, cards);
  actions->contentLayout()->addWidget(new TokenLabel(L10n::text(u"操作"_s), AppFont::heading(), AppColor::ink, actions));
  auto* buttons = new QHBoxLayout;
  auto* rescan = new ActionButton(L10n::text(u"重新扫描"_s), ActionButton::Style::prominent, {}, actions);
  rescan->setObjectName(u"mcp.rescan"_s);
  connect(rescan, &QPushButton::clicked, this, [this, row] { model_.refreshMCPStatus(row); });
  buttons->addWidget(rescan);
  // An entry the program cannot change in place offers no edit: its note says where to change it.
  if (const std::optional<MCPObservedServer> observed = model_.selectedMCPObservation();
      observed && !observed->readOnly) {
    auto* edit = new ActionButton(L10n::text(u"编辑…"_s), ActionButton::Style::plain, {}, actions);
    edit->setObjectName(u"mcp.edit"_s);
    auto* remove = new ActionButton(L10n::text(u"删除…"_s), ActionButton::Style::destructive, {}, actions);
    remove->setObjectName(u"mcp.delete"_s);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    connect(edit, &QPushButton::clicked, this, [this, server = *observed] { emit editRequested(server); });
    connect(remove, &QPushButton::clicked, this, [this, server = *observed] { emit deleteRequested(server); });
  }
  buttons->addStretch(1);
  actions->contentLayout()->addLayout(buttons);
  actions->contentLayout()->addWidget(secondaryNote(
      L10n::text(u"编辑和删除只影响选中的服务，保留其他配置。用户级配置会影响该工具的全部项目；修改前须预览并批准计划。"_s),
      actions));
  if (failure_) {
    auto* failure = new TokenLabel(*failure_, AppFont::secondary(), SystemColor::red, actions);
    failure->setObjectName(u"mcp.error"_s);
    failure->setWordWrap(true);
    actions->contentLayout()->addWidget(failure);
  }
  column->addWidget(actions);
  column->addStretch(1);
  showDetail(cards);
}

void MCPServerDetail::changeEvent(QEvent* event) {
  DetailPane::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) render();
}

}  // namespace lumarc
