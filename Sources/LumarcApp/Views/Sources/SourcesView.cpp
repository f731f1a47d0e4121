/*
 * Builds a two-column page: a card listing the stored source previews on the left, the selected
 * one's detail on the right, and a red error line above both. The model holds the data; its change
 * signals make the page discard the affected widgets and build them again. A row click therefore
 * only sets the selected id in the model, and the redraw follows from the signal. Editing,
 * deleting, synchronising and importing start here from a row's menu or the detail's signals. The
 * two sheets are kept in guarded pointers, so a second one of the same kind is not opened while
 * the first is up.
 */
#include "LumarcApp/Views/Sources/SourcesView.hpp"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <QFuture>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/ConfirmationDialog.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Sources/SourceEditorSheet.hpp"
#include "LumarcApp/Views/Sources/SourcePreviewDetail.hpp"
#include "LumarcApp/Views/Sources/SourceSkillImportSheet.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 18;
// The widest the list card may get; past that, extra page width goes to the detail column.
constexpr int kListWidth = 320;
// In a narrow window the list gives up width before the detail's cards are cut.
constexpr int kListMinimumWidth = 280;
// A ceiling rather than a fixed height: the scroll area asks for less when its rows need less.
constexpr int kListHeight = 620;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// The list's scroll area asks for the height of the rows it holds now, up to its maximum, worked out afresh
// whenever its content's layout changes (QScrollArea keeps the first size it measured, so rows added after
// that, by a refresh or a change of language, would be squeezed into a one-row area that scrolls).
class SourceListArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

  // Wrapped text can need more height at the current viewport width than the plain hint says, so
  // the larger of the two counts. With no frame and the 620 maximum set below, content 150 high
  // asks for 150 and content 900 high asks for 620 and scrolls.
  QSize sizeHint() const override {
    const QWidget* content = widget();
    if (content == nullptr) return QScrollArea::sizeHint();
    int height = content->sizeHint().height();
    if (content->hasHeightForWidth()) height = std::max(height, content->heightForWidth(viewport()->width()));
    const int frame = 2 * frameWidth();
    return {content->sizeHint().width() + frame, std::min(height + frame, maximumHeight())};
  }

 protected:
  // QScrollArea installs itself as event filter on its content widget, so the content's
  // LayoutRequest arrives here. updateGeometry() makes the surrounding layout ask for sizeHint()
  // again. The event still goes on to the base class, which needs it to resize the content.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
};

}  // namespace

QString SourcesView::repositoryName(const QString& canonicalURL) {
  // A local folder is named by its whole path: its leading "/" says it is one.
  if (canonicalURL.startsWith(u'/')) {
    // The size check keeps the root folder: "/" stays "/", while "/srv/skills/" becomes
    // "/srv/skills".
    QString path = canonicalURL;
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
  }
  // Strict parsing rejects malformed text instead of repairing it, and such text is then shown as
  // it came.
  const QUrl url(canonicalURL, QUrl::StrictMode);
  if (!url.isValid()) return canonicalURL;
  // Percent escapes stay encoded, so a "%20" in the address reads "%20" in the list. A path of
  // "/owner/repo/" gives "owner/repo"; an address without a path gives an empty name.
  QString path = url.path(QUrl::FullyEncoded);
  while (path.startsWith(u'/')) path.remove(0, 1);
  while (path.endsWith(u'/')) path.chop(1);
  return path;
}

// Labels are created empty and get their texts from retranslate() at the end. makeListCard() has
// to run before the connections and the first refresh, because it creates add_ and the list
// widgets which the handlers use.
SourcesView::SourcesView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(u"page.sources"_s);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSpacing);
  header_ = new PageHeader(u"SOURCE REGISTRY"_s, {}, {}, this);
  stack->addWidget(header_);
  error_ = new TokenLabel({}, AppFont::secondary(), SystemColor::red, this);
  error_->setObjectName(u"sources.error"_s);
  error_->setWordWrap(true);
  stack->addWidget(error_);
  auto* columns = new QHBoxLayout;
  columns->setSpacing(kSpacing);
  // Top alignment lets the card keep the height it asks for instead of stretching down the page.
  // The columns share width 1 to 2 until the card reaches its maximum.
  columns->addWidget(makeListCard(), 1, Qt::AlignTop);
  detailHost_ = new QVBoxLayout;
  columns->addLayout(detailHost_, 2);
  stack->addLayout(columns, 1);

  connect(add_, &QPushButton::clicked, this, [this] { openEditor(SourceEditorDraft()); });
  connect(&model_, &AppModel::sourcePreviewsChanged, this, [this] {
    showList();
    showDetail();
  });
  // The list is rebuilt as well as the detail, because the selected look and the checkmark are
  // fixed when a row is made.
  connect(&model_, &AppModel::selectedPreviewIDChanged, this, [this] {
    showList();
    showDetail();
  });
  // The rows need no rebuild here: their menu asks the model whether it is working at the moment
  // it opens.
  connect(&model_, &AppModel::isWorkingChanged, this, [this] {
    add_->setEnabled(!model_.isWorking());
    showDetail();
  });
  connect(&model_, &AppModel::snapshotChanged, this, &SourcesView::showDetail);
  connect(&model_, &AppModel::sourceOriginsChanged, this, &SourcesView::showDetail);
  connect(&model_, &AppModel::sourceImportErrorChanged, this, &SourcesView::showError);

  // Every visit reads the stored previews again.
  model_.refreshSourcePreviews();
  // Draws the list, the detail and the error line once, whether or not the refresh above emitted a
  // signal.
  retranslate();
}

// Creates the list's fixed frame and sets the members that showList() and retranslate() fill
// later: the title, the add button, the count and the rows layout.
QWidget* SourcesView::makeListCard() {
  auto* card = new SurfaceCard(false, this);
  card->setMinimumWidth(kListMinimumWidth);
  card->setMaximumWidth(kListWidth);
  card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The title and "add" share a line while it holds both, as a narrow window's list does not.
  auto* headerRow = new QWidget(card);
  auto* header = new FlowLayout(8, headerRow);
  listTitle_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, headerRow);
  add_ = new ActionButton({}, ActionButton::Style::plain, u"plus"_s, headerRow);
  add_->setObjectName(u"sources.add"_s);
  add_->setFlat(true);
  add_->setMinimumHeight(32);
  // Sets the starting state; isWorkingChanged reports only later changes.
  add_->setEnabled(!model_.isWorking());
  header->addWidget(listTitle_);
  header->addWidget(add_);
  card->contentLayout()->addWidget(headerRow);

  auto* scroll = new SourceListArea(card);
  // The content follows the viewport's width, so with horizontal scrolling off the rows must
  // shrink to fit instead of running out of reach.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setObjectName(u"sources.list"_s);
  scroll->setMaximumHeight(kListHeight);
  // A short list (or the empty one) has nothing to scroll.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(12);
  auto* countRow = new QHBoxLayout;
  countTitle_ = new TokenLabel({}, AppFont::semibold(AppFont::secondary()), AppColor::ink, content);
  count_ = new TokenLabel({}, AppFont::code(), SystemColor::secondary, content);
  count_->setObjectName(u"sources.count"_s);
  countRow->addWidget(countTitle_);
  countRow->addStretch(1);
  countRow->addWidget(count_);
  stack->addLayout(countRow);
  // The rows have a host and layout of their own, so showList() can empty them without touching
  // the count line above.
  rowsHost_ = new QWidget(content);
  rows_ = new QVBoxLayout(rowsHost_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(12);
  stack->addWidget(rowsHost_);
  stack->addStretch(1);
  // The scroll area takes ownership of the content here, which is why it was made without a
  // parent. Its layout has to be in place before this call.
  scroll->setWidget(content);
  // Must follow setWidget(), which turns background filling on; otherwise the content would paint
  // over the card's surface.
  content->setAutoFillBackground(false);
  card->contentLayout()->addWidget(scroll);
  return card;
}

// Builds one row from the record and the model's present selection. Nothing in it is updated
// later: showList() throws the row away and makes a new one.
QWidget* SourcesView::sourceRow(const SourcePreviewRecord& preview, QWidget* parent) {
  const bool selected = model_.selectedPreviewID() == preview.id;
  auto* row = new SelectionRow(parent);
  row->setObjectName(u"sources.preview."_s + fromStd(preview.id.string()));
  row->setSelected(selected);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(9);
  layout->addWidget(new SymbolView(selected ? u"checkmark.circle.fill"_s : u"circle"_s, 17,
                                   selected ? AppColor::accentText : SystemColor::secondary, row),
                    0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(3);
  // A folder's path or a repository's name has no spaces to wrap at: a long one loses its leading folders (the
  // last ones tell the sources apart) rather than widening the list past its card. The skills the hosts already
  // held are named for what they are, not by the folder the program copied them to.
  const bool installed = model_.isInstalledSkillsSource(preview);
  auto* name = new IdentifierLabel(installed ? L10n::text(u"已安装的技能"_s) : repositoryName(fromStd(preview.canonicalURL)),
                                   AppFont::semibold(AppFont::body()), AppColor::ink, Qt::ElideLeft, row);
  name->setObjectName(u"sources.preview.name"_s);
  // The name's own preferred width is ignored, so it takes what the row has left and elides to
  // that.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // A right click anywhere on the row opens the row's menu, its name included.
  name->setContextMenuPolicy(Qt::NoContextMenu);
  lines->addWidget(name);
  // Shows the first 12 characters of the commit, so a 40-character hash is cut to its first 12,
  // followed by the number of candidates.
  auto* detail = new TokenLabel(
      L10n::tr(LocalizedText(u"%@ · %@ 个技能"_s, {fromStd(std::string(text::graphemePrefix(preview.resolvedCommit, 12))),
                                                QString::number(preview.candidates.size())})),
      AppFont::code(), SystemColor::secondary, row);
  detail->setObjectName(u"sources.preview.detail"_s);
  lines->addWidget(detail);
  layout->addLayout(lines, 1);
  // The id is captured by value, so the handler does not depend on the model's list staying as it
  // was.
  connect(row, &QAbstractButton::clicked, this, [this, id = preview.id] { model_.setSelectedPreviewID(id); });

  row->setContextMenuPolicy(Qt::CustomContextMenu);
  // The whole record is copied into the handler, because the model's list may change before or
  // while the menu is open.
  connect(row, &QWidget::customContextMenuRequested, this, [this, row, preview](const QPoint& position) {
    QMenu menu(row);
    const bool working = model_.isWorking();
    QAction* sync = menu.addAction(buttonText(L10n::text(u"同步来源"_s)));
    QAction* edit = menu.addAction(buttonText(L10n::text(u"编辑来源"_s)));
    QAction* remove = menu.addAction(buttonText(L10n::text(u"删除来源"_s)));
    // Copying the address stays available while the model works, since it changes nothing there.
    for (QAction* action : {sync, edit, remove}) action->setEnabled(!working);
    menu.addSeparator();
    QAction* copy = menu.addAction(buttonText(L10n::text(u"拷贝来源地址"_s)));
    // exec() blocks until the menu closes and returns null when it is dismissed, which matches
    // none of the four actions below.
    QAction* chosen = menu.exec(row->mapToGlobal(position));
    if (chosen == copy) QGuiApplication::clipboard()->setText(fromStd(preview.canonicalURL));
    if (chosen == sync) synchronize(preview);
    if (chosen == edit) openEditor(SourceEditorDraft(preview));
    if (chosen == remove) confirmDeletion(preview);
  });
  return row;
}

// Empties the rows and fills them from the model again. With no previews the count reads 0, a hint
// takes the rows' place and the loop at the end adds nothing.
void SourcesView::showList() {
  discardWidgets(*rows_);
  const auto& previews = model_.sourcePreviews();
  count_->setText(QString::number(previews.size()));
  if (previews.empty()) {
    auto* empty = new TokenLabel(L10n::text(u"还没有技能来源。点「添加技能来源」同步仓库或本地目录。"_s),
                                 AppFont::secondary(), SystemColor::secondary, rowsHost_);
    empty->setObjectName(u"sources.empty"_s);
    empty->setWordWrap(true);
    rows_->addWidget(empty);
  }
  for (const SourcePreviewRecord& preview : previews) rows_->addWidget(sourceRow(preview, rowsHost_));
}

// Replaces the detail widget altogether. Both branches assign detail_ again after the old widget
// is discarded, so the pointer does not outlive this call pointing at it.
void SourcesView::showDetail() {
  if (detail_) discardWidget(*detail_);
  if (const std::optional<SourcePreviewRecord> preview = model_.selectedSourcePreview()) {
    auto* detail = new SourcePreviewDetail(model_, *preview, this);
    connect(detail, &SourcePreviewDetail::editRequested, this,
            [this](const SourcePreviewRecord& record) { openEditor(SourceEditorDraft(record)); });
    connect(detail, &SourcePreviewDetail::deleteRequested, this, &SourcesView::confirmDeletion);
    connect(detail, &SourcePreviewDetail::importRequested, this, &SourcesView::prepareImport);
    detail_ = detail;
  } else {
    auto* empty = new EmptyState(u"arrow.down.doc"_s, L10n::text(u"选择一个来源"_s),
                                 L10n::text(u"选择左侧来源，查看路径、版本和许可审查状态。"_s), this);
    empty->setObjectName(u"sources.detail.empty"_s);
    detail_ = empty;
  }
  detailHost_->addWidget(detail_);
}

// The line stays hidden while the import sheet is open, even if the model has an error. Without an
// error only the visibility changes and the old text stays in the hidden label. Translating on
// each call lets retranslate() reuse this after a language change.
void SourcesView::showError() {
  const std::optional<QString>& error = model_.sourceImportError();
  error_->setVisible(error.has_value() && !importSheet_);
  if (error) error_->setText(L10n::text(*error));
}

SourceEditorSheet* SourcesView::editor() const { return editor_; }

SourceSkillImportSheet* SourcesView::importSheet() const { return importSheet_; }

// Does nothing while an editor is open, so the new draft is dropped then. open() returns at once;
// the sheet deletes itself on closing, which clears the guarded pointer and allows the next one.
void SourcesView::openEditor(const SourceEditorDraft& draft) {
  if (editor_) return;
  editor_ = new SourceEditorSheet(model_, draft, this);
  editor_->setAttribute(Qt::WA_DeleteOnClose);
  editor_->open();
}

void SourcesView::confirmDeletion(const SourcePreviewRecord& preview) {
  const ConfirmationRequest request{
      L10n::text(u"删除这个技能来源？"_s),
      L10n::tr(LocalizedText(u"将删除 %@ 的来源配置、下载缓存和搜索条目。已部署的技能版本和项目配置保留。"_s,
                             {fromStd(preview.canonicalURL)})),
      L10n::text(u"删除来源"_s), L10n::text(u"取消"_s)};
  // The answer comes through a callback, so only the id is captured and not the reference to the
  // record. Declining leaves the model untouched.
  ConfirmationDialog::ask(*this, request, [this, id = preview.id](bool confirmed) {
    if (confirmed) model_.removeSourcePreview(id);
  });
}

// Asks for the source again with its stored address, its requested ref (none if the record has
// none) and its existing id. The empty continuation turns the bool result into the void future
// that lastTask_ holds; prepareImport() overwrites the same member.
void SourcesView::synchronize(const SourcePreviewRecord& preview) {
  const std::optional<QString> ref =
      preview.requestedRef ? std::optional(fromStd(*preview.requestedRef)) : std::nullopt;
  lastTask_ = model_.previewSource(fromStd(preview.canonicalURL), ref, preview.id).then(this, [](bool) {});
}

// The continuation runs on this page's thread, where widgets may be created. Without a draft no
// sheet opens, and a draft that arrives while a sheet is already open is dropped.
void SourcesView::prepareImport(const SourcePreviewRecord& preview, const std::string& path) {
  lastTask_ = model_.prepareSourceSkillImport(preview.id, path)
                  .then(this, [this](std::optional<SourceSkillImportDraft> draft) {
                    if (!draft || importSheet_) return;
                    importSheet_ = new SourceSkillImportSheet(model_, std::move(*draft), this);
                    importSheet_->setAttribute(Qt::WA_DeleteOnClose);
                    // finished arrives before the closed sheet is actually deleted, so the pointer
                    // is cleared by hand. Otherwise showError() would still see an open sheet and
                    // keep the page's error line hidden.
                    connect(importSheet_, &QDialog::finished, this, [this] {
                      importSheet_ = nullptr;
                      showError();
                    });
                    // Called once importSheet_ is set, so that an error already on the page is
                    // hidden behind the sheet.
                    showError();
                    importSheet_->open();
                  });
}

void SourcesView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// Sets the lasting labels anew and rebuilds the rows and the detail, whose texts are fixed when
// they are made. The constructor also uses it for the first fill, so a new text belongs here or in
// one of the three functions it calls.
void SourcesView::retranslate() {
  header_->setTexts(u"SOURCE REGISTRY"_s, L10n::text(u"技能来源"_s),
                    L10n::text(u"配置来源后同步到 ~/.ombrel，全部技能可在技能库搜索；启用时选择软链接或复制。"_s));
  listTitle_->setText(L10n::text(u"技能来源"_s));
  add_->setLabel(L10n::text(u"添加技能来源"_s));
  add_->setToolTip(L10n::text(u"添加技能来源"_s));
  add_->setAccessibleName(L10n::text(u"添加技能来源"_s));
  countTitle_->setText(L10n::text(u"已配置来源"_s));
  showList();
  showDetail();
  showError();
}

}  // namespace lumarc
