/*
 * Shows everything known about the selected skill, or an empty state when the selection matches no
 * catalogue entry. Each change of selection, snapshot or origins runs rebuild, which looks the
 * entry up anew and builds a new page of cards from it. Two things carry over from page to page:
 * the reading pane, kept while skill and content hash stay the same, and whether the details are
 * open. The new page is therefore completed before the old one is let go. Edit and removal are
 * only requested by signal.
 */
#include "LumarcApp/Views/Skills/SkillDetailColumn.hpp"

#include <QEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/Components/IdentifierLine.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/Components/NameBesideAction.hpp"
#include "LumarcApp/Views/Components/NameLabel.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Components/FittingColumn.hpp"
#include "LumarcApp/Views/Skills/SkillContentView.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;
using Field = UserFacingText::MetadataField;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

TokenLabel* note(const QString& text, QWidget* parent, AdaptiveColor color = SystemColor::secondary) {
  auto* label = wrappedLabel(text, AppFont::secondary(), color, parent);
  // With Minimum the label's size hint is also its least height, so a layout short of room cannot
  // squeeze the text below it.
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  return label;
}

// Maps the stored word to a colour. Any word other than these two, including an unknown one, gets
// the warning tone, so a new state is never shown as positive by default.
BadgeTone integrityTone(const std::string& integrity) {
  if (integrity == "blocked") return BadgeTone::danger;
  if (integrity == "snapshotted") return BadgeTone::positive;
  return BadgeTone::warning;
}

}  // namespace

SkillDetailColumn::SkillDetailColumn(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  layers_ = new QStackedLayout(this);
  empty_ = new EmptyState(u"wand.and.stars"_s, {}, {}, this);
  empty_->setObjectName(u"skills.detail.empty"_s);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(u"skills.detail"_s);
  plainScrolling(*scroll_);
  scroll_->viewport()->setAutoFillBackground(false);
  // Both layers live as long as the column; rebuild only chooses which of them is current.
  layers_->addWidget(empty_);
  layers_->addWidget(scroll_);

  connect(&model_, &AppModel::selectedSkillIDChanged, this, &SkillDetailColumn::rebuild);
  connect(&model_, &AppModel::snapshotChanged, this, &SkillDetailColumn::rebuild);
  connect(&model_, &AppModel::sourceOriginsChanged, this, &SkillDetailColumn::rebuild);
  rebuild();
}

DisclosureGroup* SkillDetailColumn::details() const { return details_; }

SkillContentView* SkillDetailColumn::contentView() const { return content_; }

// Returns nothing both when no skill is selected and when the selected id is not in the present
// snapshot, for instance after a removal; rebuild treats the two alike. The entry is returned as a
// copy, so it stays valid if the snapshot is replaced.
std::optional<SkillEntry> SkillDetailColumn::selectedEntry() const {
  const std::optional<QString>& selected = model_.selectedSkillID();
  if (!selected) return std::nullopt;
  const std::string id = selected->toStdString();
  const auto& entries = model_.snapshot().catalog.entries;
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const SkillEntry& e) { return e.id == id; });
  if (found == entries.end()) return std::nullopt;
  return *found;
}

QString SkillDetailColumn::storagePath(const SkillEntry& entry) const {
  // For these sources the entry's path is shown as it stands. For the library's own source and ids
  // that begin with "source-" it is taken as relative to the "skills" folder under the application
  // support root.
  if (entry.sourceId != SkillLibraryStore::sourceID && !entry.sourceId.starts_with("source-")) {
    return fromStd(entry.path);
  }
  QString path = fromStd((model_.runtimePaths().applicationSupportRoot() / "skills" / entry.path).string());
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  return path;
}

// Safe to run at any number of signals in a row, because it derives the page from the model each
// time and carries over only the reading pane and the open details.
void SkillDetailColumn::rebuild() {
  const std::optional<SkillEntry> entry = selectedEntry();
  if (!entry) {
    empty_->setTexts(L10n::text(u"没有匹配的技能"_s), L10n::text(u"请清空搜索，或到「技能来源」预览其他仓库。"_s));
    layers_->setCurrentWidget(empty_);
    if (content_) discardWidget(*content_);
    contentIdentity_.clear();
    return;
  }

  // The reading pane lives on while it shows the same content; a new skill or new content starts afresh.
  const QString identity = fromStd(entry->id) + u":"_s + fromStd(entry->contentHash);
  if (content_ && identity != contentIdentity_) {
    discardWidget(*content_);
    content_ = nullptr;
  }
  if (!content_) content_ = new SkillContentView(model_);
  contentIdentity_ = identity;
  // Taken out of the old page first, because deleting a widget deletes its children and would take
  // the pane along.
  content_->setParent(nullptr);

  // At least as high as its wrapped texts need at its width: the scroll area scrolls rather than squeezing
  // the summary's note into the buttons above it.
  auto* page = new FittingColumn;
  QVBoxLayout* stack = stackedColumn(page, 16);
  // Reads the open state of the old details group, so it has to run while the previous page still
  // exists.
  stack->addWidget(makeSummaryCard(*entry, page));
  content_->setParent(page);
  stack->addWidget(content_);
  if (entry->isBlocked()) stack->addWidget(makeReasonsCard(*entry, page));
  stack->addStretch(1);
  // setWidget would delete the page it replaces at once. Taking the page out first leaves its
  // deletion to deleteLater below, so a handler still running in one of its widgets can finish.
  QWidget* previous = scroll_->takeWidget();
  scroll_->setWidget(page);
  // Has to follow setWidget, which turns the background fill on for the widget it is given.
  page->setAutoFillBackground(false);
  if (previous) previous->deleteLater();
  // A widget taken from one parent to another is hidden by the move.
  content_->setVisible(true);
  layers_->setCurrentWidget(scroll_);
}

// Builds the card from top to bottom: name and state, description and notes, the actions, the main
// facts, and last the folded details. The entry belongs to the caller and lives only as long as
// rebuild runs, so whatever is needed later must be copied.
QWidget* SkillDetailColumn::makeSummaryCard(const SkillEntry& entry, QWidget* parent) {
  auto* card = new SurfaceCard(true, parent);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(9);

  // The slug is read as every name is, never broken at its hyphens; the state word is never cut and stands
  // under the slug where the two do not fit side by side.
  auto* slug = new NameLabel(fromStd(entry.slug), AppFont::semibold(AppFont::title()), AppColor::ink);
  slug->setObjectName(u"skills.detail.slug"_s);
  auto* integrity = StatusBadge::fixed(L10n::text(UserFacingText::metadata(entry.integrity, Field::integrity)),
                                       integrityTone(entry.integrity), card);
  stack->addWidget(new NameBesideAction(slug, integrity, card));

  auto* description = new TokenLabel(fromStd(entry.description), AppFont::body(), SystemColor::secondary, card);
  description->setWordWrap(true);
  stack->addWidget(description);
  // Notes that do not block the skill, such as a header the hosts may read otherwise.
  for (const std::string& text : entry.notes) stack->addWidget(note(L10n::text(fromStd(text)), card, SystemColor::orange));

  // Decides the wording of the edit button and whether the note on local storage appears: a skill
  // from the library's own source is edited in place of being copied first.
  const bool personal = entry.sourceId == SkillLibraryStore::sourceID;
  // The two buttons go on two lines where the column is too narrow for both (a small window, a longer
  // language), instead of widening the card past the column.
  auto* actionRow = new QWidget(card);
  auto* actions = new FlowLayout(8, actionRow);
  auto* edit = new ActionButton(L10n::text(personal ? u"编辑技能"_s : u"复制并编辑"_s), ActionButton::Style::plain,
                                u"square.and.pencil"_s, actionRow);
  edit->setObjectName(u"skills.detail.edit"_s);
  // A blocked skill cannot be edited but can still be removed.
  edit->setEnabled(!entry.isBlocked());
  auto* remove = new ActionButton(L10n::text(u"从技能库移除"_s), ActionButton::Style::destructive, u"trash"_s, actionRow);
  remove->setObjectName(u"skills.detail.remove"_s);
  actions->addWidget(edit);
  actions->addWidget(remove);
  stack->addWidget(actionRow);
  // The entry is captured by value, since the click comes long after rebuild's local copy is gone.
  // If the model gives no draft, no request is sent.
  connect(edit, &QPushButton::clicked, this, [this, entry] {
    if (std::optional<SkillEditorDraft> draft = model_.editorDraft(entry)) emit editRequested(*draft);
  });
  // The signal takes a list, so the single skill is sent as a list of one. Nothing is removed
  // here; that is left to whoever receives the request.
  connect(remove, &QPushButton::clicked, this, [this, entry] { emit removalRequested({entry}); });

  if (personal) {
    TokenLabel* saved = note(L10n::text(u"保存在本机。到「项目」选择这个技能，预览变更后再写入项目。"_s), card);
    saved->setObjectName(u"skills.detail.note"_s);
    stack->addWidget(saved);
  }
  stack->addWidget(new Divider(card));
  // A skill that declares no version says so instead of showing an empty value.
  stack->addWidget(new KeyValueLine(L10n::text(u"版本"_s),
                                    entry.declaredVersion ? fromStd(*entry.declaredVersion) : L10n::text(u"未声明"_s),
                                    false, card));
  stack->addWidget(new KeyValueLine(
      L10n::text(u"文件大小"_s),
      L10n::tr(LocalizedText(u"%@ 文件 · %@"_s, {QString::number(entry.fileCount), L10n::byteCount(entry.bytes)})),
      false, card));
  // The licence that holds for the skill, in view: its own where it carries one, else its source's.
  const QString review = L10n::text(UserFacingText::metadata(entry.licenseReview, Field::licenseReview));
  const std::optional<LocalizedText> licence = model_.skillLicense(entry);
  auto* licenceLine = new KeyValueLine(L10n::text(u"许可"_s), licence ? L10n::tr(*licence) : review, false, card);
  licenceLine->setObjectName(u"skills.detail.licence"_s);
  licenceLine->setShownWhole(true);
  stack->addWidget(licenceLine);

  // Made without a parent, as it is filled first and passed to the disclosure group below.
  auto* content = new QWidget;
  QVBoxLayout* lines = stackedColumn(content, 10);
  lines->setContentsMargins(0, 12, 0, 0);
  // Identifiers, hashes and paths have no spaces to wrap at: one line each, cut in the middle when narrow.
  lines->addWidget(new IdentifierLine(L10n::text(u"来源标识"_s), fromStd(entry.sourceId), false, content));
  const auto origin = model_.sourceOrigins().find(entry.id);
  // Only skills with a recorded origin get the three lines on repository, version and path; for
  // others they are left out rather than shown empty.
  if (origin != model_.sourceOrigins().end()) {
    auto* address = new IdentifierLine(L10n::text(u"原始仓库"_s), fromStd(origin->second.url), false, content);
    address->setObjectName(u"skills.detail.origin"_s);
    lines->addWidget(address);
    lines->addWidget(new IdentifierLine(L10n::text(u"来源版本"_s), fromStd(origin->second.commit), true, content));
    lines->addWidget(new IdentifierLine(L10n::text(u"仓内路径"_s), fromStd(origin->second.path), true, content));
  }
  lines->addWidget(new IdentifierLine(L10n::text(u"内容指纹"_s), fromStd(entry.contentHash), true, content));
  lines->addWidget(note(L10n::text(u"内容指纹用于核对文件、路径和执行权限是否改变。"_s), content));
  auto* storage = new IdentifierLine(L10n::text(u"存储路径"_s), storagePath(entry), true, content);
  storage->setObjectName(u"skills.detail.storagePath"_s);
  lines->addWidget(storage);
  if (licence) lines->addWidget(new KeyValueLine(L10n::text(u"许可审查状态"_s), review, false, content));
  lines->addWidget(new KeyValueLine(
      L10n::text(u"技能信息"_s), L10n::text(UserFacingText::metadata(entry.metadataReview, Field::metadataReview)),
      false, content));
  if (!entry.excludedPaths.empty()) {
    QStringList paths;
    for (const std::string& path : entry.excludedPaths) paths.append(fromStd(path));
    // The separator is translated as well, so the paths are joined with the mark the language
    // uses: a and b give "a、b" in Chinese.
    lines->addWidget(note(L10n::tr(LocalizedText(u"排除路径：%@"_s, {paths.join(L10n::text(u"、"_s))})), content));
  }
  auto* label = new TokenLabel(L10n::text(u"详细信息"_s), AppFont::heading(), AppColor::ink);
  // details_ still points to the group on the old page here. Both its state and its skill are read
  // before the pointer is overwritten.
  const bool wasExpanded = details_ && details_->isExpanded();
  const QString previous = details_ ? details_->property("skill").toString() : QString();
  details_ = new DisclosureGroup(label, content, card);
  details_->setObjectName(u"skills.details"_s);
  // Notes which skill the group belongs to, so the next rebuild can tell a refresh of the same
  // skill from a change of selection. Details opened for skill a therefore start closed for skill
  // b.
  details_->setProperty("skill", fromStd(entry.id));
  // Rebuilt for a language change or a reload, the details stay open for the same skill.
  details_->setExpanded(wasExpanded && previous == fromStd(entry.id));
  stack->addWidget(details_);
  return card;
}

QWidget* SkillDetailColumn::makeReasonsCard(const SkillEntry& entry, QWidget* parent) {
  auto* card = new SurfaceCard(false, parent);
  card->setObjectName(u"skills.detail.reasons"_s);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(9);
  stack->addWidget(new SymbolLabel(u"exclamationmark.triangle.fill"_s, L10n::text(u"暂不可用的原因"_s),
                                   AppFont::heading(), SystemColor::red, card));
  // A skill can be blocked without a listed issue; a general sentence then keeps the card from
  // having a heading and no reason.
  if (entry.issues.empty()) {
    stack->addWidget(note(L10n::text(u"技能文件未通过检查，请核对来源文件后重试。"_s), card));
  }
  for (const CatalogIssue& issue : entry.issues) {
    // The path stands above the text of its own issue, and an issue without a path shows its text
    // alone.
    if (issue.path) stack->addWidget(new IdentifierLine(L10n::text(u"问题路径"_s), fromStd(*issue.path), true, card));
    stack->addWidget(note(L10n::text(UserFacingText::catalogIssue(issue)), card));
  }
  // Closes the card in either case, so the advice on what to do next follows one reason or many.
  stack->addWidget(note(L10n::text(u"请修复来源文件后重新导入，再把技能用于项目。"_s), card));
  return card;
}

void SkillDetailColumn::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Builds the cards again in the new language. The reading pane keeps its identity and is carried
  // over as it is; it renews its texts in its own changeEvent.
  if (event->type() == QEvent::LanguageChange) rebuild();
}

}  // namespace lumarc
