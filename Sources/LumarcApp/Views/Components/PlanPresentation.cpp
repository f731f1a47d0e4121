/*
 * Hands a plan to the model for its sheet and builds the widgets that show a plan in a list.
 * Whether a plan is blocked depends on one thing, an entry under its identifier in the model's
 * changedPlans, which the red note and the buttons both look up. They look it up once, while being
 * built, and do not follow later changes, so a list has to build them again when that map changes.
 */
#include "LumarcApp/Views/Components/PlanPresentation.hpp"

#include "LumarcApp/Model/Plans/PlanReview.hpp"
#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/ButtonSideRoom.hpp"
#include "LumarcApp/Views/Components/PathSentenceLabel.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

void presentPlan(AppModel& model, std::optional<StoredDeploymentPlan> plan) {
  if (!plan) return;
  // The plan goes in before the sheet is asked for, so that whatever reacts to the second call
  // already finds it.
  model.setPreparedPlan(std::move(plan));
  model.setPlanPresented(true);
}

QWidget* changedPlanNote(const AppModel& model, const StoredDeploymentPlan& plan, QWidget* parent) {
  const auto found = model.changedPlans().find(plan.id().string());
  // Callers have to check for null before they lay the note out.
  if (found == model.changedPlans().end()) return nullptr;
  // The plan sheet's own line for the plan, so that the list and the sheet never disagree about why. The list is
  // a narrow column: each path takes one line there, cut in its folders, and stands whole in the tooltip.
  const PlanMismatch& mismatch = found->second;
  // The label cuts a path only where the sentence holds exactly these characters, so the paths
  // listed here have to be spelled as planMismatchLine writes them.
  std::vector<QString> paths{QString::fromUtf8(mismatch.path.string())};
  for (const Path& other : mismatch.others) paths.push_back(QString::fromUtf8(other.string()));
  auto* note = new PathSentenceLabel(planMismatchLine(mismatch), std::move(paths), AppFont::secondary(),
                                     SystemColor::red, parent);
  note->setObjectName(u"plan.changedNote"_s);
  return note;
}

bool isBlockedPlan(const AppModel& model, const StoredDeploymentPlan& plan) {
  return model.changedPlans().contains(plan.id().string());
}

QWidget* blockedPlanMark(QWidget* parent) {
  auto* mark = new QWidget(parent);
  mark->setObjectName(u"plan.blockedMark"_s);
  auto* line = new QHBoxLayout(mark);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  // Two pixels larger than the text: 14 beside a 12-pixel font. The font has to be sized in
  // pixels, since pixelSize is -1 for one sized in points.
  const int size = AppFont::secondary().pixelSize() + 2;
  line->addWidget(new SymbolView(u"exclamationmark.triangle"_s, size, SystemColor::red, mark), 0, Qt::AlignVCenter);
  line->addWidget(StatusBadge::fixed(L10n::text(u"无法批准"_s), BadgeTone::danger, mark), 0, Qt::AlignVCenter);
  // Takes up the spare width, so that symbol and badge stay together at the leading edge.
  line->addStretch(1);
  return mark;
}

QWidget* listedPlanButtons(AppModel& model, const StoredDeploymentPlan& plan, const QString& prefix,
                           const QString& review, bool prominentReview, QWidget* parent) {
  auto* buttons = new QWidget(parent);
  auto* column = new QVBoxLayout(buttons);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  const QString id = QString::fromStdString(plan.id().string());
  // Read once, so that the discard button and the look of the review button agree.
  const bool blocked = isBlockedPlan(model, plan);
  if (blocked) {
    auto* discard = new ActionButton(L10n::text(u"放弃计划"_s), ActionButton::Style::prominent, {}, buttons);
    discard->setObjectName(prefix + u"discardPlan."_s + id);
    giveSideRoom(*discard);
    // The handler holds its own copy of the plan, because the caller's reference may be gone by
    // the time of a click. With the model as context, the connection ends with the model.
    QObject::connect(discard, &QPushButton::clicked, &model, [&model, plan] { model.discardPendingPlan(plan); });
    column->addWidget(discard, 0, Qt::AlignRight);
  }
  // A blocked plan ignores both `review` and `prominentReview`: its button is plain, which leaves
  // the discard button as the only prominent one.
  auto* open = new ActionButton(blocked ? L10n::text(u"查看"_s) : review,
                                prominentReview && !blocked ? ActionButton::Style::prominent : ActionButton::Style::plain,
                                {}, buttons);
  // With the prefix "list." and the identifier "7" the name is "list.reviewPlan.7".
  open->setObjectName(prefix + u"reviewPlan."_s + id);
  QObject::connect(open, &QPushButton::clicked, &model, [&model, plan] { presentPlan(model, plan); });
  column->addWidget(open, 0, Qt::AlignRight);
  return buttons;
}

}  // namespace lumarc
