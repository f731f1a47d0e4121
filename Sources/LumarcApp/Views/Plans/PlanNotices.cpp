#include "LumarcApp/Views/Plans/PlanNotices.hpp"

#include <QEvent>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

// Closer than the spacing of a page: the notices are read as one box.
constexpr int kNoticeSpacing = 4;
constexpr int kSpreadSlack = 4;

QStringList linesOf(const QString& text) {
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// One line per note, each led by its own symbol: a note's wrapped lines stay under its own text, and the next
// note starts with a symbol of its own.
QWidget* noteLabel(const QString& symbol, const QStringList& lines, AdaptiveColor color, const QString& name,
                   QWidget& parent) {
  auto* notes = new QWidget(&parent);
  notes->setObjectName(name);
  auto* stack = new QVBoxLayout(notes);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kNoticeSpacing);
  for (const QString& line : lines) {
    auto* label = new SymbolLabel(symbol, line, AppFont::secondary(), color, notes);
    label->setObjectName(u"plan.note"_s);
    label->setWordWrap(true);
    stack->addWidget(label);
  }
  return notes;
}

}  // namespace

PlanNotices::PlanNotices(const PlanReview& review, QWidget* parent) : QScrollArea(parent) {
  setObjectName(u"plan.notices"_s);
  plainScrolling(*this);
  auto* box = new QWidget;
  auto* stack = new QVBoxLayout(box);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kNoticeSpacing);
  stack->addWidget(new TokenLabel(L10n::text(u"批准前须知"_s), AppFont::semibold(AppFont::secondary()),
                                  SystemColor::secondary, box));
  // Every note that asks for care is in view. The informing notes past the first fold, and so do the three
  // promises, which are the same for every plan of a kind, once the notes that ask for care outnumber
  // kFirstNotes and need their room, or the list of changes does.
  const QStringList warnings = linesOf(review.warnings);
  const QStringList information = linesOf(review.information);
  // A list of more changes than a few needs every line the neutral part can give up: the promises and every
  // informing note fold, and the notes that ask for care stay.
  const auto changes = std::count_if(review.changes.begin(), review.changes.end(),
                                     [](const PlanChangeRow& row) { return !row.projectState; });
  const bool longList = changes > kFewChanges;
  const bool folds = longList || warnings.size() + information.size() > kFirstNotes + 1;
  const bool promisesFold = folds && (longList || warnings.size() > kFirstNotes);
  const qsizetype firstInformation =
      longList ? 0 : folds ? std::max<qsizetype>(0, kFirstNotes - warnings.size()) : information.size();
  const QStringList rest = information.mid(firstInformation);
  QWidget* folded = folds ? new QWidget : nullptr;
  if (folded != nullptr) {
    auto* foldedStack = new QVBoxLayout(folded);
    foldedStack->setContentsMargins(0, 0, 0, 0);
    foldedStack->setSpacing(kNoticeSpacing);
  }
  const QStringList promises = {review.firstNotice, L10n::text(u"AI 不能代替你批准计划"_s), review.thirdNotice};
  for (const QString& notice : promises) {
    QWidget& owner = promisesFold ? *folded : *box;
    auto* line =
        new SymbolLabel(u"checkmark.shield"_s, notice, AppFont::secondary(), SystemColor::secondary, &owner);
    line->setWordWrap(true);
    owner.layout()->addWidget(line);
  }
  if (!warnings.isEmpty()) {
    stack->addWidget(
        noteLabel(u"exclamationmark.triangle"_s, warnings, SystemColor::orange, u"plan.warnings"_s, *box));
  }
  if (firstInformation > 0) {
    stack->addWidget(noteLabel(u"info.circle"_s, information.mid(0, firstInformation), SystemColor::secondary,
                               u"plan.information"_s, *box));
  }
  if (!rest.isEmpty()) {
    folded->layout()->addWidget(
        noteLabel(u"info.circle"_s, rest, SystemColor::secondary, u"plan.information.more"_s, *folded));
  }
  if (folded != nullptr) {
    const qsizetype hidden = rest.size() + (promisesFold ? promises.size() : 0);
    auto* title = new TokenLabel(L10n::tr(LocalizedText(u"还有 %@ 条"_s, {hidden})), AppFont::secondary(),
                                 AppColor::accentText);
    more_ = new DisclosureGroup(title, folded, box);
    more_->setObjectName(u"plan.notes.more"_s);
    connect(more_, &DisclosureGroup::expandedChanged, this, [this](bool expanded) {
      // Once the box has grown to its share of the sheet, the opened notes are scrolled into view.
      if (expanded && !spread_) {
        QMetaObject::invokeMethod(
            this, [this] { ensureWidgetVisible(more_->content(), 0, 0); }, Qt::QueuedConnection);
      }
    });
    stack->addWidget(more_);
  }
  // Any height beyond the lines' own stays below them.
  stack->addStretch(1);
  setWidget(box);
  box->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  box->installEventFilter(this);
}

void PlanNotices::fit(int share, int limit, int spare) {
  if (more_ != nullptr) {
    // Spread once the blank holds what the lines take beyond the header they replace (and a few pixels more,
    // so that a line's height rounded otherwise does not fold them again at once); kept while the list still
    // lacks nothing.
    const int header = more_->header()->height() > 0 ? more_->header()->height() : more_->header()->sizeHint().height();
    const bool room = spread_ ? spare >= 0 : spare >= foldedHeight() - header + kSpreadSlack;
    if (room != spread_) spread(room);
  }
  if (share == share_ && limit == limit_) return;
  share_ = share;
  limit_ = limit;
  updateGeometry();
}

int PlanNotices::foldedHeight() const {
  const QWidget* folded = more_->content();
  const int width = widget()->width() > 0 ? widget()->width() : viewport()->width();
  return folded->hasHeightForWidth() ? folded->heightForWidth(width) : folded->sizeHint().height();
}

void PlanNotices::spread(bool spread) {
  if (spread) {
    openedBefore_ = more_->isExpanded();
    spread_ = true;
    more_->header()->hide();
    more_->setExpanded(true);
  } else {
    spread_ = false;
    more_->header()->show();
    more_->setExpanded(openedBefore_);
  }
  updateGeometry();
}

int PlanNotices::wholeHeight() const {
  const QWidget* box = widget();
  // The height at the width the box gets while it fits, which is when its whole height matters. (Its size
  // hint wraps the lines into a narrower guess of QLabel's and asks for more.)
  return box->hasHeightForWidth() ? box->heightForWidth(width() - 2 * frameWidth()) : box->sizeHint().height();
}

int PlanNotices::mustSeeHeight() const {
  // Spread lines are read as any other: they are not what the reviewer opened.
  if (more_ == nullptr || !more_->isExpanded() || spread_) return wholeHeight();
  const QWidget* opened = more_->content();
  const int width = opened->width();
  const int openedHeight = opened->hasHeightForWidth() && width > 0 ? opened->heightForWidth(width)
                                                                    : opened->sizeHint().height();
  return wholeHeight() - openedHeight;
}

QSize PlanNotices::sizeHint() const {
  const QWidget* box = widget();
  if (box == nullptr) return QScrollArea::sizeHint();
  const int mustSee = mustSeeHeight();
  const int height = std::min({wholeHeight(), std::max(share_, mustSee), limit_, maximumHeight()});
  return {box->sizeHint().width(), height};
}

QSize PlanNotices::minimumSizeHint() const {
  if (widget() == nullptr) return QScrollArea::minimumSizeHint();
  // What must be read before approving is never the part of the sheet that gives way while there is room.
  return {0, std::min({mustSeeHeight(), limit_, maximumHeight()})};
}

void PlanNotices::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // The wrapped lines need another height at another width.
  if (event->size().width() != event->oldSize().width()) updateGeometry();
}

bool PlanNotices::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace lumarc
