/*
 * Turns one preview record into a scrolling column of cards, built once in the constructor.
 * Enabled states, and the choice between an import and a view button, are read from the model at
 * that moment; nothing here listens for later changes, so a changed model state shows only in a
 * newly built detail. The static functions derive groups and wording from the record alone, and
 * the card builders put them on screen. Edit, delete and import clicks leave as signals carrying
 * the record, while revealing the checkout and opening a library skill are carried out directly.
 */
#include "LumarcApp/Views/Sources/SourcePreviewDetail.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <map>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/FlowLayout.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/IdentifierLine.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/FileRevealer.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Components/FittingColumn.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }
// The count is in graphemes, not bytes, so the cut does not fall inside a multi-byte character.
QString firstCharacters(const std::string& value, std::size_t count) {
  return fromStd(std::string(text::graphemePrefix(value, count)));
}

// A commit as far as a person tells one from another (the sources list shows as many).
constexpr qsizetype kShownCommitDigits = 12;

// A candidate's background: the primary colour at a faint opacity on a rounded rectangle.
class CandidateTile : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is looked up in the palette at each paint instead of being stored, so the tile
    // follows a change of appearance.
    QColor fill = AppColor::ink.in(palette());
    fill.setAlphaF(0.035);
    fillRounded(painter, QRectF(rect()), 9, fill);
  }
};

}  // namespace

// The initialisers depend on the order in which the header declares the members: preview_ must
// come before installed_ and licences_, which are computed from it. They read preview_ and not the
// parameter, which has been moved from by then.
SourcePreviewDetail::SourcePreviewDetail(AppModel& model, SourcePreviewRecord preview, QWidget* parent)
    : SteadyScrollArea(parent),
      model_(model),
      preview_(std::move(preview)),
      installed_(model_.isInstalledSkillsSource(preview_)),
      licences_(model_.sourceLicenses(preview_)) {
  setObjectName(u"sources.detail"_s);
  plainScrolling(*this);
  viewport()->setAutoFillBackground(false);
  // At least as high as its wrapped texts need at its width, so that the cards scroll instead of squeezing.
  auto* content = new FittingColumn;
  QVBoxLayout* stack = stackedColumn(content, 16);
  stack->addWidget(makeSourceCard(content));
  stack->addWidget(makeFoldersCard(content));
  stack->addWidget(makeSkillsCard(content));
  // Takes up the spare height when the viewport is taller than the cards, so that they stay at the
  // top at their own height.
  stack->addStretch(1);
  setWidget(content);
  // Must follow setWidget, which switches the widget's background filling on; set earlier, it
  // would be undone and the column would cover the page's background.
  content->setAutoFillBackground(false);
}

QSize SourcePreviewDetail::minimumSizeHint() const {
  const QSize area = SteadyScrollArea::minimumSizeHint();
  // There is no widget until the constructor has built the column, and a layout may ask for the
  // hint at any time.
  if (widget() == nullptr) return area;
  // The scroll bar's width is counted even while the bar is hidden, so that its appearance does
  // not cut the cards. With a content minimum of 400, a bar of 14 and a frame of 1, the width is
  // 400 + 14 + 2 = 416. The height stays the scroll area's own, because the column can scroll
  // vertically.
  const int bar = verticalScrollBar()->sizeHint().width();
  return {std::max(area.width(), widget()->minimumSizeHint().width() + bar + 2 * frameWidth()), area.height()};
}

// Counts by linear search in a vector, adding a group when its key is first met. The paths
// "skills/a", "skills/b/" and "c" give (".", 1) and ("skills", 2). Each candidate lands in exactly
// one group, so the counts add up to the number of candidates.
std::vector<std::pair<std::string, int>> SourcePreviewDetail::folderGroups(const SourcePreviewRecord& preview) {
  std::vector<std::pair<std::string, int>> groups;
  for (const SourceSkillCandidate& candidate : preview.candidates) {
    std::string path = candidate.path;
    while (!path.empty() && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    // Trailing slashes are gone by now, so "skills/pdf/" yields "skills". A path with no slash, an
    // empty one, or one whose last slash is its first character, such as "/pdf", has no parent to
    // name and falls under ".".
    std::string key = slash == std::string::npos || slash == 0 ? std::string(".") : path.substr(0, slash);
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& group) { return group.first == key; });
    if (found == groups.end()) {
      groups.emplace_back(std::move(key), 1);
    } else {
      ++found->second;
    }
  }
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return text::less(a.first, b.first); });
  return groups;
}

QString SourcePreviewDetail::sourceIdentifier(const SourcePreviewRecord& preview) {
  const QString identifier = fromStd(preview.namespace_);
  if (!preview.canonicalURL.starts_with('/')) return identifier;
  // Normalising works on the text alone and never touches the disk, so a folder that has since
  // been removed still gets its name: "/srv/a/../shared" becomes "/srv/shared".
  const std::filesystem::path folder = std::filesystem::path(preview.canonicalURL).lexically_normal();
  // "/srv/shared/" names its folder in the component before the final slash.
  const std::string shown = (folder.has_filename() ? folder : folder.parent_path()).filename().string();
  // The root folder "/" has no last component, which leaves shown empty. A folder named like the
  // namespace would only print the same word twice.
  if (shown.empty() || shown == preview.namespace_) return identifier;
  return L10n::tr(LocalizedText(u"%@ · 标识 %@"_s, {fromStd(shown), identifier}));
}

// Compares whole strings, so a stored warning that differs by one character gets the last, general
// line; the wording here must change together with the wording of the warnings it matches. The
// stored text itself is never returned. The results are lookup texts, which makeFoldersCard passes
// through L10n::text.
QString SourcePreviewDetail::warningLine(const std::string& warning) {
  if (warning == "内容指纹与许可提示不等于安全、合规或模型行为审核。") {
    return u"内容指纹和许可提示不代表已完成安全、合规或行为审查。"_s;
  }
  if (warning == "预览只 clone 固定提交并读取文本，不执行仓库脚本、hooks、postinstall 或子模块。") {
    return u"来源预览只读取固定版本的文本，不运行仓库脚本或读取子模块。"_s;
  }
  return u"来源包含无法识别的提示，请先核对仓库内容和许可，不要直接启用。"_s;
}

QWidget* SourcePreviewDetail::makeSourceCard(QWidget* parent) {
  auto* card = new SurfaceCard(true, parent);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(9);
  auto* top = new QHBoxLayout;
  auto* names = new QVBoxLayout;
  names->setSpacing(4);
  // An address has no spaces to wrap at: a long one loses its leading folders, and a last folder too long
  // even alone is cut in its own middle, so that the title names the source by what tells it apart and the
  // badge and the actions beside and below it stay in the card. The whole address is its tooltip and copy.
  auto* address = new IdentifierLabel(installed_ ? L10n::text(u"已安装的技能"_s) : fromStd(preview_.canonicalURL),
                                      AppFont::semibold(AppFont::title()), AppColor::ink, Qt::ElideLeft, card);
  address->setObjectName(u"sources.detail.address"_s);
  // With an ignored horizontal policy the label's size hint does not count, so a long address
  // cannot widen the card; the stretch given to the names column hands it the width the badge
  // leaves.
  address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  names->addWidget(address);
  top->addLayout(names, 1);
  auto* badge = new StatusBadge(L10n::text(u"已配置来源"_s), BadgeTone::neutral, card);
  badge->setObjectName(u"sources.detail.badge"_s);
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  top->addWidget(badge, 0, Qt::AlignTop);
  stack->addLayout(top);
  stack->addWidget(new Divider(card));
  // One key column for the card's lines, wide enough for their keys in the language shown.
  const QStringList keys{L10n::text(u"来源标识"_s), L10n::text(u"版本"_s), L10n::text(u"许可线索"_s),
                         L10n::text(u"创建时间"_s)};
  const int keyWidth = KeyValueLine::keyColumnWidth(keys);
  // For installed skills the title shows a fixed name, so the record's address moves down to this
  // line; other sources already have it in the title.
  auto* identifier =
      new IdentifierLine(keys[0], installed_ ? fromStd(preview_.canonicalURL) : sourceIdentifier(preview_), true, card);
  identifier->setObjectName(u"sources.detail.identifier"_s);
  // The version a person tells apart by its first digits, as the list names it; whole in the tooltip and the copy.
  auto* version = new IdentifierLine(keys[1], {}, true, card);
  version->setObjectName(u"sources.detail.version"_s);
  // The line is created without a value because the shortened form is set on its label: a 40-digit
  // commit shows as its first 12 digits.
  version->valueLabel().setShortenedIdentifier(fromStd(preview_.resolvedCommit), kShownCommitDigits);
  for (IdentifierLine* line : {identifier, version}) {
    line->setKeyWidth(keyWidth);
    stack->addWidget(line);
  }
  auto* licence = new KeyValueLine(keys[2], L10n::tr(licences_.verdict), false, card);
  licence->setObjectName(u"sources.detail.licence"_s);
  licence->setShownWhole(true);
  auto* created = new KeyValueLine(keys[3], L10n::date(preview_.createdAt), false, card);
  for (KeyValueLine* line : {licence, created}) {
    line->setKeyWidth(keyWidth);
    stack->addWidget(line);
  }

  // Read once for the edit, more and delete controls, so that they agree with each other. The
  // reveal button is not bound to it, since it starts no work in the model.
  const bool working = model_.isWorking();
  auto* reveal = new ActionButton(L10n::text(u"在文件管理器中显示预览文件"_s), ActionButton::Style::plain, {}, card);
  reveal->setObjectName(u"sources.preview.reveal"_s);
  reveal->setMinimumHeight(32);
  stack->addWidget(reveal, 0, Qt::AlignLeft);
  connect(reveal, &QPushButton::clicked, this, [this] {
    // The checkout the import reads, named by the id: preview.json's own path is not trusted.
    const Path checkout =
        model_.runtimePaths().applicationSupportRoot() / "cache" / "sources" / preview_.id.string() / "checkout";
    FileRevealer::reveal(fromStd(checkout.string()));
  });

  auto* actions = new QHBoxLayout;
  auto* edit = new ActionButton(L10n::text(u"编辑来源"_s), ActionButton::Style::plain, u"pencil"_s, card);
  edit->setObjectName(u"sources.preview.edit"_s);
  edit->setMinimumHeight(32);
  edit->setEnabled(!working);
  // The signal passes a reference to this widget's own record. A receiver that needs the record
  // after this detail is gone has to copy it.
  connect(edit, &QPushButton::clicked, this, [this] { emit editRequested(preview_); });
  // An ActionButton tints its symbol again on every change of appearance; a symbol drawn once would keep the
  // colour of the appearance the page was built in.
  auto* more = new ActionButton(L10n::text(u"更多操作"_s), ActionButton::Style::plain, u"ellipsis"_s, card);
  more->setObjectName(u"sources.preview.more"_s);
  more->setToolTip(L10n::text(u"更多操作"_s));
  more->setAccessibleName(L10n::text(u"更多操作"_s));
  more->setMinimumHeight(32);
  more->setEnabled(!working);
  // The button is the menu's parent and so deletes it; setMenu alone does not transfer ownership.
  auto* menu = new QMenu(more);
  QAction* remove = menu->addAction(buttonText(L10n::text(u"删除来源"_s)));
  remove->setObjectName(u"sources.preview.delete"_s);
  // Tinted as the menu opens, in the appearance shown then.
  connect(menu, &QMenu::aboutToShow, menu, [menu, remove] {
    remove->setIcon(QIcon(Symbol::named(u"trash"_s).pixmap({15, 15}, SystemColor::red.in(menu->palette()),
                                                          menu->devicePixelRatioF())));
  });
  remove->setEnabled(!working);
  connect(remove, &QAction::triggered, this, [this] { emit deleteRequested(preview_); });
  more->setMenu(menu);
  actions->addWidget(edit);
  actions->addStretch(1);
  actions->addSpacing(8);
  actions->addWidget(more);
  stack->addLayout(actions);
  stack->addWidget(wrappedLabel(L10n::text(u"同步完成的技能已在技能库中，可到项目页选择并预览变更。"_s), AppFont::secondary(),
                           SystemColor::secondary, card));
  return card;
}

QWidget* SourcePreviewDetail::makeFoldersCard(QWidget* parent) {
  auto* card = new SurfaceCard(false, parent);
  card->setObjectName(u"sources.detail.folders"_s);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(10);
  auto* title = new QHBoxLayout;
  title->addWidget(new TokenLabel(L10n::text(u"文件夹"_s), AppFont::heading(), AppColor::ink, card));
  title->addStretch(1);
  title->addWidget(new TokenLabel(
      L10n::tr(LocalizedText(u"%@ 个 SKILL.md"_s, {QString::number(preview_.candidates.size())})), AppFont::secondary(),
      SystemColor::secondary, card));
  stack->addLayout(title);
  // The copies of installed skills lie in folders named by their content hashes: one group, named for them.
  const std::vector<std::pair<std::string, int>> groups =
      installed_ ? std::vector<std::pair<std::string, int>>{{"", static_cast<int>(preview_.candidates.size())}}
                 : folderGroups(preview_);
  for (const auto& [key, count] : groups) {
    auto* row = new QHBoxLayout;
    auto* folder =
        new IdentifierLabel(installed_ ? L10n::text(u"已安装的技能"_s) : fromStd(key), AppFont::code(), AppColor::ink, card);
    folder->setObjectName(u"sources.detail.folder"_s);
    folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(folder, 1);
    row->addWidget(new TokenLabel(QString::number(count), AppFont::code(), AppColor::ink, card));
    stack->addLayout(row);
  }
  // Each text goes through warningLine before translation, so a stored warning does not reach the
  // screen word for word.
  for (const std::string& warning : preview_.warnings) {
    stack->addWidget(wrappedLabel(L10n::text(warningLine(warning)), AppFont::secondary(), SystemColor::secondary, card));
  }
  return card;
}

QWidget* SourcePreviewDetail::makeSkillsCard(QWidget* parent) {
  auto* card = new SurfaceCard(false, parent);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(12);
  stack->addWidget(new TokenLabel(L10n::text(u"发现的技能"_s), AppFont::heading(), AppColor::ink, card));
  // With no candidates, the card ends with this placeholder and the early return skips the sorting
  // and the rows.
  if (preview_.candidates.empty()) {
    auto* empty = new EmptyState(u"doc.questionmark"_s, L10n::text(u"没有找到 SKILL.md"_s),
                                 L10n::text(u"请检查仓库链接、分支或标签，再重新预览。技能库未改变。"_s), card);
    empty->setMinimumHeight(180);
    stack->addWidget(empty);
    return card;
  }
  // Sorts a copy: preview_ is const, and the signals send it on with its candidates in their
  // recorded order. Candidates with equal paths keep that order too.
  std::vector<SourceSkillCandidate> candidates = preview_.candidates;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const SourceSkillCandidate& a, const SourceSkillCandidate& b) { return text::less(a.path, b.path); });
  for (const SourceSkillCandidate& candidate : candidates) stack->addWidget(candidateRow(candidate, card));
  return card;
}

// Stacks the candidate's facts from top to bottom and leaves out lines that have nothing to say.
// Notes are orange and leave the import possible; issues are red and also disable the import
// button. The candidate reference points into a vector local to makeSkillsCard, so nothing that
// runs later may hold on to it.
QWidget* SourcePreviewDetail::candidateRow(const SourceSkillCandidate& candidate, QWidget* parent) {
  auto* tile = new CandidateTile(parent);
  QVBoxLayout* stack = stackedColumn(tile, 6);
  stack->setContentsMargins(11, 11, 11, 11);
  const QString path = fromStd(candidate.path);

  auto* top = new QHBoxLayout;
  // A long name without spaces is cut at its end (whole in its tooltip) rather than widening the card.
  auto* name = new OneLineLabel(fromStd(candidate.declaredName), AppFont::semibold(AppFont::body()), AppColor::ink, tile);
  name->setObjectName(u"sources.candidate.name"_s);
  top->addWidget(name);
  auto* id = new IdentifierLabel(fromStd(candidate.id), AppFont::code(), SystemColor::secondary, tile);
  // The id gives way first: its size hint is ignored and it takes only the width left between the
  // name and the button.
  id->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  top->addWidget(id, 1);
  // A value means this candidate is already in the library, and the row then offers to open that
  // entry instead of importing again.
  if (const std::optional<QString> imported = model_.importedSkillID(preview_, candidate)) {
    auto* view = new ActionButton(L10n::text(u"在技能库查看"_s), ActionButton::Style::plain, {}, tile);
    view->setObjectName(u"sources.view."_s + path);
    // Copies the id into the handler, since the optional ends with this block. Inside the lambda,
    // id is that string and not the label declared above.
    connect(view, &QPushButton::clicked, this, [this, id = *imported] { model_.showLibrarySkill(id); });
    top->addWidget(view);
  } else {
    auto* add = new ActionButton(L10n::text(u"加入技能库…"_s), ActionButton::Style::plain, {}, tile);
    add->setObjectName(u"sources.import."_s + path);
    // All three conditions must hold: an idle model, no issues and a known content hash. A
    // candidate with one issue therefore shows a disabled button, and the reason stands in red at
    // the foot of its tile.
    add->setEnabled(!model_.isWorking() && candidate.issues.empty() && !candidate.contentHash.empty());
    // The path is captured by value because the candidate no longer exists when the click comes.
    connect(add, &QPushButton::clicked, this, [this, path = candidate.path] { emit importRequested(preview_, path); });
    top->addWidget(add);
  }
  stack->addLayout(top);
  // Installed skills are stored in folders named by content hashes, so their paths would tell the
  // reader nothing.
  if (!installed_) {
    auto* pathLabel = new IdentifierLabel(path, AppFont::code(), SystemColor::secondary, tile);
    pathLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    stack->addWidget(pathLabel);
  }
  if (!candidate.description.empty()) {
    auto* description =
        new LineLimitedLabel(fromStd(candidate.description), AppFont::secondary(), SystemColor::secondary, 3, tile);
    stack->addWidget(description);
  }
  for (const std::string& note : candidate.notes) {
    stack->addWidget(wrappedLabel(L10n::text(fromStd(note)), AppFont::secondary(), SystemColor::orange, tile));
  }
  // Licence lines are looked up by the candidate's path exactly as recorded; a candidate without
  // an entry gets no line.
  if (const auto licence = licences_.candidates.find(candidate.path); licence != licences_.candidates.end()) {
    auto* line = wrappedLabel(L10n::tr(licence->second), AppFont::secondary(), SystemColor::secondary, tile);
    line->setObjectName(u"sources.candidate.licence"_s);
    stack->addWidget(line);
  }
  // The fingerprint and the counts carry over to a second line in a narrow card.
  auto* factsRow = new QWidget(tile);
  auto* facts = new FlowLayout(6, factsRow);
  // A 64-digit fingerprint shows as its first 16 characters and an ellipsis. An empty one is
  // stated in words, and it also keeps the import button above disabled.
  const QString hash = candidate.contentHash.empty() ? L10n::text(u"无内容指纹"_s)
                                                     : firstCharacters(candidate.contentHash, 16) + u"…"_s;
  facts->addWidget(new TokenLabel(hash, AppFont::code(), SystemColor::secondary, factsRow));
  facts->addWidget(new TokenLabel(
      L10n::tr(LocalizedText(u"· %@ 文件 · %@"_s,
                             {QString::number(candidate.fileCount), L10n::byteCount(candidate.bytes)})),
      AppFont::metadata(), SystemColor::secondary, factsRow));
  stack->addWidget(factsRow);
  for (const std::string& issue : candidate.issues) {
    stack->addWidget(
        wrappedLabel(UserFacingText::sourceCandidateIssue(issue), AppFont::secondary(), SystemColor::red, tile));
  }
  return tile;
}

}  // namespace lumarc
