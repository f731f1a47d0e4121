/*
 * Shows the fragments the page hands over as a column of rows and reports typing and clicks back
 * through signals. show() rebuilds all rows, while the message label and the stretch at the end of
 * the same layout stay for the life of the list. Any change of the search text, typed or set by
 * code, passes through one handler that switches the clear button and emits queryChanged. The list
 * keeps no fragments and no selection, so the page has to call show() again after either changes.
 */
#include "LumarcApp/Views/Templates/TemplateList.hpp"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Editors/TemplateEditorDraft.hpp"
#include "LumarcApp/Views/Components/FieldBox.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/SymbolButton.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Builds a row whose icon and colour are fixed by `selected` at this moment. Moving the mark means
// making the rows again, which show() does.
SelectionRow* templateRow(const TemplateRecord& record, bool selected, QWidget* parent) {
  auto* row = new SelectionRow(parent);
  row->setObjectName(u"templates.row."_s + QString::fromStdString(record.id));
  row->setSelected(selected);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(8, 8, 8, 8);
  line->setSpacing(10);
  line->addWidget(new SymbolView(selected ? u"text.badge.checkmark"_s : u"text.alignleft"_s, 18,
                                 selected ? AppColor::accentText : SystemColor::secondary, row),
                  0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* title = new TokenLabel(displayedTemplateTitle(record), AppFont::semibold(AppFont::body()), AppColor::ink, row);
  title->setWordWrap(true);
  texts->addWidget(title);
  // Two lines at most; the detail shows the whole purpose.
  auto* purpose =
      new LineLimitedLabel(displayedTemplatePurpose(record), AppFont::secondary(), SystemColor::secondary, 2, row);
  texts->addWidget(purpose);
  line->addLayout(texts, 1);
  // The row is made of separate labels, so it takes the shown title as its own name for assistive
  // tools.
  row->setAccessibleName(title->text());
  return row;
}

}  // namespace

TemplateList::TemplateList(QWidget* parent) : QWidget(parent) {
  setFixedWidth(width);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  heading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  column->addWidget(heading_);

  auto* box = new FieldBox(this);
  box->setObjectName(u"templates.searchBox"_s);
  auto* searchRow = new QHBoxLayout(box);
  searchRow->setContentsMargins(8, 8, 8, 8);
  magnifier_ = new SymbolButton(u"magnifyingglass"_s, 22, 16, SystemColor::secondary, box);
  search_ = new QLineEdit(box);
  search_->setObjectName(u"templates.search"_s);
  box->setLine(*search_);
  clear_ = new SymbolButton(u"xmark.circle.fill"_s, 22, 14, SystemColor::secondary, box);
  clear_->setObjectName(u"templates.clearSearch"_s);
  // Hidden to match the empty field; the textChanged handler shows it from the first character on.
  clear_->hide();
  searchRow->addWidget(magnifier_);
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(clear_);
  column->addWidget(box);

  auto* scroll = new QScrollArea(this);
  plainScrolling(*scroll);
  auto* holder = new QWidget;
  rows_ = new QVBoxLayout(holder);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  message_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, holder);
  message_->setObjectName(u"templates.listMessage"_s);
  message_->setWordWrap(true);
  message_->setContentsMargins(0, 12, 0, 12);
  // These two items, the message and the stretch, are the ones show() leaves in place. Another
  // fixed item in this layout would need the count there changed.
  rows_->addWidget(message_);
  rows_->addStretch(1);
  scroll->setWidget(holder);
  // QScrollArea::setWidget() turns the widget's background filling on, so switching it off has to
  // come after that call. The area also owns the holder from then on, which is why it was made
  // without a parent.
  holder->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  column->addWidget(new Divider(this));
  note_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  note_->setWordWrap(true);
  column->addWidget(note_);

  auto* find = new QAction(this);
  find->setShortcut(QKeySequence::Find);
  find->setShortcutContext(Qt::WindowShortcut);
  addAction(find);
  connect(find, &QAction::triggered, search_, [this] { search_->setFocus(Qt::ShortcutFocusReason); });
  connect(magnifier_, &SymbolButton::clicked, search_, [this] { search_->setFocus(Qt::ShortcutFocusReason); });
  connect(clear_, &SymbolButton::clicked, search_, [this] { setQuery({}); });
  // textChanged, unlike textEdited, also fires for setQuery(). The page relies on this when it
  // clears the query from code.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clear_->setVisible(!text.isEmpty());
    emit queryChanged(text);
  });
  retranslate();
}

QString TemplateList::query() const {
  return search_->text();
}

// QLineEdit emits nothing when the text stays the same, so setting the current query again does
// not reach queryChanged.
void TemplateList::setQuery(const QString& query) {
  search_->setText(query);
}

// Hides QWidget::show(). Old rows are deleted at once, so this must not run directly from a row's
// click; the page answers a click with a queued refresh, after the row's signal has returned.
void TemplateList::show(const std::vector<TemplateRecord>& matches, const QString& selectedID) {
  // Rows sit before the message; the stretch stays last.
  while (rows_->count() > 2) {
    // takeAt() only takes the item out of the layout; the row and its item must both be deleted.
    // With three old rows the count goes from 5 to 2.
    QLayoutItem* item = rows_->takeAt(0);
    delete item->widget();
    delete item;
  }
  int position = 0;
  for (const TemplateRecord& record : matches) {
    const QString id = QString::fromStdString(record.id);
    SelectionRow* row = templateRow(record, id == selectedID, rows_->parentWidget());
    // The id is captured by value because the record belongs to the caller's list and may be gone
    // when the click comes.
    connect(row, &SelectionRow::clicked, this, [this, id] { emit templateClicked(id); });
    // Inserting at 0, 1 and so on keeps the order of the matches: with two rows the message moves
    // to index 2 and the stretch to 3.
    rows_->insertWidget(position++, row);
  }
  message_->setVisible(matches.empty());
  // With no rows, an empty query means the library itself is empty; otherwise the search found
  // nothing.
  message_->setText(L10n::text(search_->text().isEmpty() ? u"还没有片段，点击“新增片段”开始。"_s
                                                        : u"没有匹配的片段，换个关键词或清空搜索。"_s));
}

// Leaves out the rows and the message, whose texts are set in show(). The caller has to call
// show() afterwards to have them in the new language.
void TemplateList::retranslate() {
  heading_->setText(L10n::text(u"AGENTS 片段"_s));
  magnifier_->setAccessibleName(L10n::text(u"搜索片段"_s));
  magnifier_->setToolTip(L10n::text(u"搜索片段"_s));
  clear_->setAccessibleName(L10n::text(u"清空搜索"_s));
  clear_->setToolTip(L10n::text(u"清空搜索"_s));
  search_->setPlaceholderText(L10n::text(u"搜索名称、说明或正文"_s));
  note_->setText(L10n::text(u"写入片段不会改变 AI 工具读取其他规则文件的顺序。"_s));
}

}  // namespace lumarc
