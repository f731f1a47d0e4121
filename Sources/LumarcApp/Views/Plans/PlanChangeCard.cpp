/*
 * Builds a change's card and a section's box from texts that are already prepared: the
 * constructors create and fill the child labels once, so other row data needs a new widget. Both
 * get the same background from paintPlanPanel, the card in its own paintEvent and the box through
 * PlanDisclosure's.
 */
#include "LumarcApp/Views/Plans/PlanChangeCard.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Components/PathLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kPadding = 10;
constexpr int kLineSpacing = 4;

// The label is returned without a parent, so the caller has to hand it on, as PlanContentBox does
// to PlanDisclosure.
PathLabel* contentLines(const QStringList& lines) {
  auto* body = new PathLabel(lines.join(u'\n'), AppFont::code(), AppColor::ink);
  body->setObjectName(u"plan.content.lines"_s);
  return body;
}

}  // namespace

PlanChangeCard::PlanChangeCard(const PlanChangeRow& row, QWidget* parent)
    : QWidget(parent),
      badge_(new StatusBadge(row.actionText, row.tone, this)),
      path_(new PathLabel(row.path, AppFont::semibold(AppFont::code()), AppColor::ink, this)),
      hash_(new PathLabel(row.hashLine, AppFont::metadata(), SystemColor::secondary, this)) {
  setObjectName(u"plan.change"_s);
  // Keeps the code font's face and takes only the size from metadata(), which must be set in
  // pixels: pixelSize() is -1 for a font sized in points.
  QFont hashFont = AppFont::code();
  hashFont.setPixelSize(AppFont::metadata().pixelSize());
  hash_->setFont(hashFont);
  hash_->setObjectName(u"plan.change.hashes"_s);
  hash_->setToolTip(row.hashDetail);
  path_->setObjectName(u"plan.change.path"_s);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  stack->setSpacing(kLineSpacing);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  first->addWidget(badge_, 0, Qt::AlignTop);
  first->addWidget(path_, 1);
  stack->addLayout(first);
  auto* summary = new TokenLabel(row.summary, AppFont::secondary(), SystemColor::secondary, this);
  summary->setWordWrap(true);
  stack->addWidget(summary);
  stack->addWidget(hash_);
}

void PlanChangeCard::paintEvent(QPaintEvent*) {
  paintPlanPanel(*this);
}

// Counts list entries, not rows on screen: 12 start open, 13 closed, however far they wrap.
PlanContentBox::PlanContentBox(const QString& heading, const QStringList& lines, QWidget* parent)
    : PlanDisclosure(heading, contentLines(lines), lines.size() <= kOpenLines, parent) {
  setObjectName(u"plan.content"_s);
}

}  // namespace lumarc
