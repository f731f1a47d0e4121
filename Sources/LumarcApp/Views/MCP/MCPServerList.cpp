#include "LumarcApp/Views/MCP/MCPServerList.hpp"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "LumarcApp/Model/AppModel.hpp"
#include "LumarcApp/Model/L10n.hpp"
#include "LumarcApp/Model/UserFacingText.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolButton.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 12;
constexpr int kSearchButton = 24;
constexpr int kNarrowestText = 60;
constexpr int kBadgeWidth = 96;
const QString kRowSymbol = u"point.3.connected.trianglepath.dotted"_s;

}  // namespace

std::vector<MCPServerRecord> filteredMCPServers(const std::vector<MCPServerRecord>& rows, const QString& query) {
  const QString needle = query.trimmed();
  if (needle.isEmpty()) return rows;
  std::vector<MCPServerRecord> kept;
  for (const MCPServerRecord& row : rows) {
    for (const std::string* field : {&row.name, &row.host, &row.scope, &row.command}) {
      if (QString::fromStdString(*field).contains(needle, Qt::CaseInsensitive)) {
        kept.push_back(row);
        break;
      }
    }
  }
  return kept;
}

QString mcpStateText(const std::string& state) {
  if (state == "管理器受管") return u"由鸾匣管理"_s;
  if (state == "仅观察") return u"已有配置"_s;
  return u"配置状态待检查"_s;
}

BadgeTone mcpListTone(const std::string& state) {
  return state == "管理器受管" ? BadgeTone::positive : BadgeTone::warning;
}

MCPServerList::MCPServerList(AppModel& model, QWidget* parent) : SurfaceCard(false, parent), model_(model) {
  setObjectName(u"mcp.list"_s);
  setFixedWidth(320);
  QVBoxLayout* stack = contentLayout();
  stack->setSpacing(kSpacing);
  heading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  stack->addWidget(heading_);

  auto* searchRow = new QWidget(this);
  searchRow->setObjectName(u"mcp.searchRow"_s);
  auto* line = new QHBoxLayout(searchRow);
  line->setContentsMargins(8, 8, 8, 8);
  focusButton_ = new SymbolButton(u"magnifyingglass"_s, kSearchButton, 14, SystemColor::secondary, searchRow);
  search_ = new QLineEdit(searchRow);
  search_->setObjectName(u"mcp.search"_s);
  search_->setFrame(false);
  clearButton_ = new SymbolButton(u"xmark.circle.fill"_s, kSearchButton, 14, SystemColor::secondary, searchRow);
  clearButton_->setObjectName(u"mcp.search.clear"_s);
  clearButton_->hide();
  line->addWidget(focusButton_);
  line->addWidget(search_, 1);
  line->addWidget(clearButton_);
  searchRow->setAutoFillBackground(true);
  searchRow->setBackgroundRole(QPalette::Window);
  stack->addWidget(searchRow);
  focusAction_ = new QAction(this);
  focusAction_->setObjectName(u"mcp.search.focus"_s);
  focusAction_->setShortcut(QKeySequence::Find);
  focusAction_->setShortcutContext(Qt::WindowShortcut);
  addAction(focusAction_);

  emptyLine_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  emptyLine_->setWordWrap(true);
  stack->addWidget(emptyLine_);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  rows_ = new QWidget;
  auto* rowColumn = new QVBoxLayout(rows_);
  rowColumn->setContentsMargins(0, 0, 0, 0);
  rowColumn->setSpacing(kSpacing);
  rowColumn->addStretch(1);
  scroll_->setWidget(rows_);
  rows_->setAutoFillBackground(false);
  stack->addWidget(scroll_, 1);
  stack->addWidget(new Divider(this));
  note_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  note_->setWordWrap(true);
  stack->addWidget(note_);

  const auto focusSearch = [this] { search_->setFocus(Qt::ShortcutFocusReason); };
  connect(focusAction_, &QAction::triggered, this, focusSearch);
  connect(focusButton_, &SymbolButton::clicked, this, focusSearch);
  connect(clearButton_, &SymbolButton::clicked, this, [this] {
    search_->clear();
    query_.clear();
    emit queryChanged();
    showRows();
  });
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
    query_ = text;
    emit queryChanged();
    showRows();
  });
  connect(&model_, &AppModel::mcpServersChanged, this, &MCPServerList::buildRows);
  connect(&model_, &AppModel::selectedMCPIDChanged, this, &MCPServerList::showRows);
  retranslate();
}

void MCPServerList::buildRows() {
  QLayout* column = rows_->layout();
  while (column->count() > 1) delete column->takeAt(0)->widget();
  built_.clear();
  int index = 0;
  for (const MCPServerRecord& server : model_.mcpServers()) {
    auto* row = new SelectionRow(rows_);
    row->setObjectName(u"mcp.row."_s + QString::fromStdString(server.id));
    row->setAccessibleName(QString::fromStdString(server.name));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 8, 6, 8);
    line->setSpacing(10);
    auto* symbol = new SymbolView(kRowSymbol, 16, SystemColor::secondary, row);
    line->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = new TokenLabel(QString::fromStdString(server.name), AppFont::semibold(AppFont::body()),
                                AppColor::ink, row);
    name->setMinimumWidth(kNarrowestText);
    texts->addWidget(name);
    // A path may break after any "/" here (a zero-width space, for display only): a long one is never cut.
    QString scope = UserFacingText::localizedScope(server.scope);
    scope.replace(u'/', u"/\u200B"_s);
    auto* where = new TokenLabel(QString::fromStdString(server.host) + u" · "_s + scope, AppFont::secondary(),
                                 SystemColor::secondary, row);
    where->setWordWrap(true);
    where->setMinimumWidth(kNarrowestText);  // the list is as wide as its card, whatever the path
    texts->addWidget(where);
    line->addLayout(texts, 1);
    auto* badge = new StatusBadge(L10n::text(mcpStateText(server.state)), mcpListTone(server.state), row);
    // The card is narrow: a long state word is cut short (the tooltip holds it) before the path is squeezed.
    badge->setMaximumWidth(kBadgeWidth);
    line->addWidget(badge, 0, Qt::AlignTop);
    connect(row, &SelectionRow::clicked, this,
            [this, id = QString::fromStdString(server.id)] { model_.setSelectedMCPID(id); });
    static_cast<QVBoxLayout*>(column)->insertWidget(index++, row);
    built_.push_back({server, row, symbol, false});
  }
  showRows();
}

void MCPServerList::showRows() {
  clearButton_->setVisible(!query_.isEmpty());
  const std::string selected = model_.selectedMCPID().toStdString();
  const QString needle = query_.trimmed();
  bool anyShown = false;
  for (Row& row : built_) {
    const bool shown = needle.isEmpty() || !filteredMCPServers({row.server}, needle).empty();
    markSelected(row, row.server.id == selected);
    row.widget->setVisible(shown);
    anyShown = anyShown || shown;
  }
  emptyLine_->setVisible(!anyShown);
  emptyLine_->setText(query_.isEmpty() ? L10n::text(u"还没有 MCP 服务。点击「添加 MCP 服务」开始配置。"_s)
                                       : L10n::text(u"没有匹配的 MCP 服务，请调整搜索条件。"_s));
}

void MCPServerList::markSelected(Row& row, bool selected) {
  if (row.selected == selected) return;
  row.selected = selected;
  row.widget->setSelected(selected);
  auto* symbol = new SymbolView(kRowSymbol, 16, selected ? AppColor::accentText : SystemColor::secondary, row.widget);
  static_cast<QBoxLayout*>(row.widget->layout())->replaceWidget(row.symbol, symbol);
  delete row.symbol;
  row.symbol = symbol;
}

void MCPServerList::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void MCPServerList::retranslate() {
  heading_->setText(L10n::text(u"已发现的服务"_s));
  search_->setPlaceholderText(L10n::text(u"搜索名称、工具或路径"_s));
  focusButton_->setAccessibleName(L10n::text(u"搜索 MCP 服务"_s));
  focusButton_->setToolTip(focusButton_->accessibleName());
  clearButton_->setAccessibleName(L10n::text(u"清空搜索"_s));
  clearButton_->setToolTip(clearButton_->accessibleName());
  note_->setText(L10n::text(u"「由鸾匣管理」表示配置由鸾匣写入，仍需在 AI 工具中确认服务是否加载。"_s));
  buildRows();
}

}  // namespace lumarc
