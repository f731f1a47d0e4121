/*
 * Builds the list card and keeps it in step with the application model. An edit of the search, its
 * clear button, a change of the model's servers and a change of language lead to showRows, which
 * filters the servers by query_ and hands the result to the row model. Selection makes a round
 * trip: a click or activation writes the id to the application model, and that model's change
 * signal moves the mark in the list. The card itself keeps no copy of the servers or of the
 * selection.
 */
#include "LumarcApp/Views/MCP/MCPServerList.hpp"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/FieldBox.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/SymbolButton.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/MCP/MCPServerListModel.hpp"
#include "LumarcApp/Views/MCP/MCPServerRowDelegate.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 12;
constexpr int kSearchButton = 24;

// A row's height follows its wrapped path at the list's width: a new width lays the rows out again before
// they are next drawn (a list view of its own would only do so for a new height).
class RowListView : public QListView {
 public:
  using QListView::QListView;

 protected:
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      const auto* resize = static_cast<QResizeEvent*>(event);
      // Row heights depend on the width alone, so a change of height needs no new layout. The
      // layout is only scheduled here, and the event still goes on to the base class.
      if (resize->size().width() != resize->oldSize().width()) scheduleDelayedItemsLayout();
    }
    return QListView::viewportEvent(event);
  }
};

}  // namespace

std::vector<MCPServerRecord> filteredMCPServers(const std::vector<MCPServerRecord>& rows, const QString& query) {
  const QString needle = query.trimmed();
  if (needle.isEmpty()) return rows;
  std::vector<MCPServerRecord> kept;
  for (const MCPServerRecord& row : rows) {
    // Each field is searched by itself, so a query cannot match across the end of one and the
    // start of the next. The scope is compared as the record stores it, not as the localized text
    // the row draws.
    for (const std::string* field : {&row.name, &row.host, &row.scope, &row.command}) {
      if (QString::fromStdString(*field).contains(needle, Qt::CaseInsensitive)) {
        kept.push_back(row);
        // Without this a row matching in two fields, say name and command, would be listed twice.
        break;
      }
    }
  }
  return kept;
}

// Returns the untranslated source sentence; callers pass it through L10n::text before showing it.
QString mcpStateText(const std::string& state) {
  if (state == "管理器受管") return u"由鸾匣管理"_s;
  if (state == "仅观察") return u"已有配置"_s;
  return u"配置状态待检查"_s;
}

BadgeTone mcpStateTone(const std::string& state) {
  return state == "管理器受管" ? BadgeTone::positive : BadgeTone::warning;
}

MCPServerList::MCPServerList(AppModel& model, QWidget* parent) : SurfaceCard(false, parent), model_(model) {
  setObjectName(u"mcp.list"_s);
  setFixedWidth(320);
  QVBoxLayout* stack = contentLayout();
  stack->setSpacing(kSpacing);
  heading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  stack->addWidget(heading_);

  auto* searchRow = new FieldBox(this);
  searchRow->setObjectName(u"mcp.searchRow"_s);
  auto* line = new QHBoxLayout(searchRow);
  line->setContentsMargins(8, 8, 8, 8);
  focusButton_ = new SymbolButton(u"magnifyingglass"_s, kSearchButton, 14, SystemColor::secondary, searchRow);
  search_ = new QLineEdit(searchRow);
  search_->setObjectName(u"mcp.search"_s);
  searchRow->setLine(*search_);
  clearButton_ = new SymbolButton(u"xmark.circle.fill"_s, kSearchButton, 14, SystemColor::secondary, searchRow);
  clearButton_->setObjectName(u"mcp.search.clear"_s);
  clearButton_->hide();
  line->addWidget(focusButton_);
  line->addWidget(search_, 1);
  line->addWidget(clearButton_);
  stack->addWidget(searchRow);
  focusAction_ = new QAction(this);
  focusAction_->setObjectName(u"mcp.search.focus"_s);
  focusAction_->setShortcut(QKeySequence::Find);
  // With the action added to this card, window context lets the shortcut work wherever the focus
  // is in the active window, not only inside the list.
  focusAction_->setShortcutContext(Qt::WindowShortcut);
  addAction(focusAction_);

  emptyLine_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  emptyLine_->setWordWrap(true);
  stack->addWidget(emptyLine_);
  rows_ = new MCPServerListModel(this);
  view_ = new RowListView(this);
  view_->setObjectName(u"mcp.rows"_s);
  view_->setModel(rows_);
  view_->setItemDelegate(new MCPServerRowDelegate(view_));
  view_->setFrameShape(QFrame::NoFrame);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The view's own selection stays off because the selected row is the application model's: the
  // delegate draws it from SelectedRole. The current row still follows the keyboard, so activation
  // works.
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->viewport()->setAutoFillBackground(false);
  view_->setAutoFillBackground(false);
  stack->addWidget(view_, 1);
  stack->addWidget(new Divider(this));
  note_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  note_->setWordWrap(true);
  stack->addWidget(note_);

  const auto focusSearch = [this] { search_->setFocus(Qt::ShortcutFocusReason); };
  connect(focusAction_, &QAction::triggered, this, focusSearch);
  connect(focusButton_, &SymbolButton::clicked, this, focusSearch);
  connect(clearButton_, &SymbolButton::clicked, this, [this] {
    search_->clear();
    // QLineEdit::clear does not emit textEdited, which reports only the user's edits, so the
    // query, the signal and the rows are brought up to date by hand.
    query_.clear();
    emit queryChanged();
    showRows();
  });
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
    query_ = text;
    // Emitted once query_ is set, so that a listener calling query() reads the new text.
    emit queryChanged();
    showRows();
  });
  const auto selectRow = [this](const QModelIndex& index) {
    // The model is told first: whoever handles serverChosen then finds the new selection already
    // in place.
    model_.setSelectedMCPID(index.data(MCPServerListModel::ServerIDRole).toString());
    emit serverChosen();
  };
  connect(view_, &QListView::clicked, this, selectRow);
  connect(view_, &QListView::activated, this, selectRow);
  connect(&model_, &AppModel::mcpServersChanged, this, &MCPServerList::showRows);
  // A new selection only moves the mark; the rows are neither filtered nor built again.
  connect(&model_, &AppModel::selectedMCPIDChanged, this, [this] { rows_->setSelectedID(model_.selectedMCPID()); });
  // Gives the labels their first texts and, through showRows, fills the list. It must come last,
  // since it touches widgets created above.
  retranslate();
}

void MCPServerList::showRows() {
  // Tested untrimmed: a field holding only spaces filters nothing, yet it can still be cleared.
  clearButton_->setVisible(!query_.isEmpty());
  const std::vector<MCPServerRecord> shown = filteredMCPServers(model_.mcpServers(), query_);
  // Set before the rows, so that the reset below already draws the right one as selected.
  rows_->setSelectedID(model_.selectedMCPID());
  // The rows of servers that keep a credential in clear carry a mark (the detail says where it is).
  QSet<QString> plainText;
  // Collects the ids from the servers of every inspected file, whether the search shows them or
  // not; setRows looks up only the ids of the rows it is given.
  for (const MCPConfigurationInspection& file : model_.mcpConfigInspections()) {
    for (const MCPObservedServer& server : file.servers) {
      if (server.plainTextCredential) plainText.insert(QString::fromStdString(server.id()));
    }
  }
  rows_->setRows(shown, plainText);
  emptyLine_->setVisible(shown.empty());
  emptyLine_->setText(query_.isEmpty() ? L10n::text(u"还没有 MCP 服务。点击「添加 MCP 服务」开始配置。"_s)
                                       : L10n::text(u"没有匹配的 MCP 服务，请调整搜索条件。"_s));
}

void MCPServerList::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void MCPServerList::retranslate() {
  heading_->setText(L10n::text(u"已发现的服务"_s));
  view_->setAccessibleName(heading_->text());
  search_->setPlaceholderText(L10n::text(u"搜索名称、工具或路径"_s));
  focusButton_->setAccessibleName(L10n::text(u"搜索 MCP 服务"_s));
  focusButton_->setToolTip(focusButton_->accessibleName());
  clearButton_->setAccessibleName(L10n::text(u"清空搜索"_s));
  clearButton_->setToolTip(clearButton_->accessibleName());
  note_->setText(L10n::text(u"「由鸾匣管理」表示配置由鸾匣写入，仍需在 AI 工具中确认服务是否加载。"_s));
  // The row model stores finished, translated texts, so a new language means building the rows
  // again.
  showRows();
}

}  // namespace lumarc
