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

QStringList linesOf(const QString& text) {
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

SymbolLabel* noteLabel(const QString& symbol, const QStringList& lines, AdaptiveColor color,
                       const QString& name, QWidget& parent) {
  auto* label = new SymbolLabel(symbol, lines.join(u'\n'), AppFont::secondary(), color, &parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// The notes of one tone, split into those shown at once and those behind "还有 N 条".
struct Notes {
  QStringList first;
  QStringList rest;
};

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
  for (const QString& notice :
       {review.firstNotice, L10n::text(u"AI 不能代替你批准计划"_s), review.thirdNotice}) {
    auto* line =
        new SymbolLabel(u"checkmark.shield"_s, notice, AppFont::secondary(), SystemColor::secondary, box);
    line->setWordWrap(true);
    stack->addWidget(line);
  }

  // The notes that ask for care come first, so that they are among those shown at once.
  const QStringList warnings = linesOf(review.warnings);
  const QStringList information = linesOf(review.information);
  const bool folds = warnings.size() + information.size() > kFirstNotes + 1;
  const qsizetype firstWarnings = folds ? std::min(warnings.size(), kFirstNotes) : warnings.size();
  const qsizetype firstInformation = folds ? kFirstNotes - firstWarnings : information.size();
  const Notes care{warnings.mid(0, firstWarnings), warnings.mid(firstWarnings)};
  const Notes inform{information.mid(0, firstInformation), information.mid(firstInformation)};
  if (!care.first.isEmpty()) {
    stack->addWidget(
        noteLabel(u"exclamationmark.triangle"_s, care.first, SystemColor::orange, u"plan.warnings"_s, *box));
  }
  if (!inform.first.isEmpty()) {
    stack->addWidget(
        noteLabel(u"info.circle"_s, inform.first, SystemColor::secondary, u"plan.information"_s, *box));
  }
  if (folds) {
    auto* rest = new QWidget;
    auto* restStack = new QVBoxLayout(rest);
    restStack->setContentsMargins(0, 0, 0, 0);
    restStack->setSpacing(kNoticeSpacing);
    if (!care.rest.isEmpty()) {
      restStack->addWidget(noteLabel(u"exclamationmark.triangle"_s, care.rest, SystemColor::orange,
                                     u"plan.warnings.more"_s, *rest));
    }
    if (!inform.rest.isEmpty()) {
      restStack->addWidget(noteLabel(u"info.circle"_s, inform.rest, SystemColor::secondary,
                                     u"plan.information.more"_s, *rest));
    }
    const qsizetype hidden = care.rest.size() + inform.rest.size();
    auto* title = new TokenLabel(L10n::tr(LocalizedText(u"还有 %@ 条"_s, {hidden})), AppFont::secondary(),
                                 AppColor::accentText);
    more_ = new DisclosureGroup(title, rest, box);
    more_->setObjectName(u"plan.notes.more"_s);
    connect(more_, &DisclosureGroup::expandedChanged, this, [this](bool expanded) {
      // Once the box has grown to its share of the sheet, the opened notes are scrolled into view.
      if (expanded) {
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

QSize PlanNotices::sizeHint() const {
  const QWidget* box = widget();
  if (box == nullptr) return QScrollArea::sizeHint();
  // The height at the width the box gets while it fits, which is when its whole height matters. (Its size
  // hint wraps the lines into a narrower guess of QLabel's and asks for more.)
  const int height =
      box->hasHeightForWidth() ? box->heightForWidth(width() - 2 * frameWidth()) : box->sizeHint().height();
  return {box->sizeHint().width(), std::min(height, maximumHeight())};
}

QSize PlanNotices::minimumSizeHint() const {
  // The whole box while it fits: the notes are never the part of the sheet that gives way.
  return {0, sizeHint().height()};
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
