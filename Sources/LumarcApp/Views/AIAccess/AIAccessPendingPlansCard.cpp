/*
 * Shows the model's pending plans as a counted list and hides itself when there are none. The card
 * keeps no plans: showPlans() reads them from the model, drops the old rows and has planRow()
 * build new ones. It runs at the end of construction, on a language change, and whenever its owner
 * calls it after the model's plans changed.
 */
#include "LumarcApp/Views/AIAccess/AIAccessPendingPlansCard.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "LumarcApp/Model/Plans/PlanName.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/PlanPresentation.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 10;
constexpr int kRowSpacing = 4;

// Texts are rendered while the row is built and no label is kept for later, so a row is never
// updated in place: a changed plan or language needs a new one.
QWidget* planRow(AppModel& model, const StoredDeploymentPlan& plan, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(kRowSpacing);
  // A plan that can no longer be approved is marked as such before its name.
  const bool blocked = isBlockedPlan(model, plan);
  if (blocked) texts->addWidget(blockedPlanMark(row));
  // Named by what it does, where and when: two plans of one project differ there, never by their folder.
  const PlanName name = PlanName::of(plan);
  TokenLabel* title = wrappedLabel(name.title, AppFont::semibold(AppFont::body()), AppColor::ink, row);
  title->setObjectName(u"aiAccess.planTitle"_s);
  texts->addWidget(title);
  texts->addWidget(wrappedLabel(name.context, AppFont::secondary(), SystemColor::secondary, row));
  // The project path is data: shown as it stands, and it may be copied.
  QFont pathFont = AppFont::code();
  // Takes the code font at the metadata font's size. This relies on that font being sized in
  // pixels, since Qt's pixelSize() returns -1 for one sized in points.
  pathFont.setPixelSize(AppFont::metadata().pixelSize());
  TokenLabel* path = wrappedLabel(QString::fromStdString(plan.plan.projectPath), pathFont, SystemColor::secondary, row);
  path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  texts->addWidget(path);
  // How long it may be approved, only for a plan that can be.
  if (!blocked) {
    texts->addWidget(new TokenLabel(L10n::tr(LocalizedText(u"有效至 %@"_s, {L10n::date(plan.expiresAt)})),
                                    AppFont::secondary(), SystemColor::secondary, row));
  }
  // A null result means there is nothing to note, and the row gets no extra line.
  if (QWidget* changed = changedPlanNote(model, plan, row)) texts->addWidget(changed);
  // The texts have stretch 1 and the buttons 0, so long names and paths wrap in the width the
  // buttons leave over.
  line->addLayout(texts, 1);
  line->addWidget(listedPlanButtons(model, plan, u"aiAccess."_s, L10n::text(u"审阅计划"_s), false, row), 0,
                  Qt::AlignVCenter);
  return row;
}

}  // namespace

AIAccessPendingPlansCard::AIAccessPendingPlansCard(AppModel& model, QWidget* parent)
    : SurfaceCard(false, parent), model_(model) {
  setObjectName(u"aiAccess.pendingPlans"_s);
  QVBoxLayout* stack = contentLayout();
  stack->setSpacing(kSpacing);
  auto* header = new QHBoxLayout;
  heading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  count_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  count_->setObjectName(u"aiAccess.pendingCount"_s);
  header->addWidget(heading_, 0, Qt::AlignVCenter);
  header->addStretch(1);
  header->addWidget(count_, 0, Qt::AlignVCenter);
  stack->addLayout(header);
  rows_ = new QVBoxLayout;
  rows_->setSpacing(kSpacing);
  stack->addLayout(rows_);
  showPlans();
}

void AIAccessPendingPlansCard::showPlans() {
  const std::vector<StoredDeploymentPlan>& plans = model_.pendingPlans();
  setVisible(!plans.empty());
  heading_->setText(L10n::text(u"待本机审阅的计划"_s));
  count_->setText(L10n::tr(LocalizedText(u"%@ 个"_s, {plans.size()})));
  // The old rows go before the new ones are added; otherwise a list of two plans that shrinks to
  // one would show three rows.
  discardWidgets(*rows_);
  for (const StoredDeploymentPlan& plan : plans) rows_->addWidget(planRow(model_, plan, this));
}

void AIAccessPendingPlansCard::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  // The rows hold rendered names, dates and button titles, so setting the heading and count again
  // would not be enough.
  if (event->type() == QEvent::LanguageChange) showPlans();
}

}  // namespace lumarc
