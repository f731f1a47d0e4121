#include "LumarcApp/Views/Plans/PlanSheet.hpp"

#include <QEvent>
#include <algorithm>
#include <limits>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/KeyValueLine.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/Components/SymbolLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Plans/PlanChangeCard.hpp"
#include "LumarcApp/Views/Plans/PlanConfirmation.hpp"
#include "LumarcApp/Views/Plans/PlanDisclosure.hpp"
#include "LumarcApp/Views/Plans/PlanNotices.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/ButtonSideRoom.hpp"
#include "LumarcApp/Views/Components/RebuiltContent.hpp"
#include "LumarcApp/Views/Components/ScreenRoom.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kPadding = 26;
// Above and below, a little less: the height goes to the list of changes and the notices.
constexpr int kPaddingAbove = 10;
constexpr int kSpacing = 6;
constexpr int kSectionSpacing = 4;
constexpr int kCardSpacing = 10;
// Room between the cards and the list's scroll bar.
constexpr int kScrollBarRoom = 8;
// Room left beside the sheet inside the window it opens over, and above and below it: the list of changes
// needs the height most.
constexpr int kWindowMargin = 24;
constexpr int kWindowMarginAbove = 4;
// The notes opened in place may make the notices grow to this part of the sheet's height, past which they
// scroll in their own area.
constexpr int kNoticeShareDivisor = 2;
// Change cards made at once, and per later batch.
constexpr std::size_t kFirstCards = 12;
constexpr std::size_t kLaterCards = 40;

}  // namespace

PlanSheet::PlanSheet(AppModel& model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      title_(new TokenLabel({}, AppFont::semibold(AppFont::title()), AppColor::ink, this)),
      subtitle_(wrappedLabel({}, AppFont::body(), SystemColor::secondary, this)),
      badge_(new StatusBadge({}, BadgeTone::warning, this)),
      body_(new QVBoxLayout),
      failureLine_(wrappedLabel({}, AppFont::secondary(), SystemColor::red, this)),
      discard_(new ActionButton({}, ActionButton::Style::prominent, {}, this)),
      cancel_(new QPushButton(this)),
      approve_(new ActionButton({}, ActionButton::Style::prominent, {}, this)),
      expiry_(new QTimer(this)) {
  setObjectName(u"sheet.plan"_s);
  expiry_->setObjectName(u"plan.expiry"_s);
  expiry_->setSingleShot(true);
  // A coarse timer may fire a little early; a redraw before the moment only sets the timer again.
  expiry_->setTimerType(Qt::PreciseTimer);
  connect(expiry_, &QTimer::timeout, this, &PlanSheet::redraw);
  setWindowModality(Qt::WindowModal);
  setMinimumSize(kMinimumSize);
  setSizeGripEnabled(true);
  resize(kSize);
  QFont titleFont = AppFont::title();
  titleFont.setWeight(QFont::Bold);
  title_->setFont(titleFont);

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kPadding, kPaddingAbove, kPadding, kPaddingAbove);
  stack->setSpacing(kSpacing);
  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  titles->addWidget(title_);
  titles->addWidget(subtitle_);
  header->addLayout(titles, 1);
  header->addWidget(badge_, 0, Qt::AlignTop);
  stack->addLayout(header);
  stack->addWidget(new Divider(this));
  body_->setContentsMargins(0, 0, 0, 0);
  stack->addLayout(body_, 1);
  failureLine_->setObjectName(u"plan.failure"_s);
  failureLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stack->addWidget(failureLine_);

  discard_->setObjectName(u"plan.discard"_s);
  cancel_->setObjectName(u"plan.cancel"_s);
  approve_->setObjectName(u"plan.approve"_s);
  // Return presses no button of this sheet.
  for (QPushButton* button : {discard_, cancel_, approve_}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  // The main button's place holds the one way on: approval, or, for a plan that can no longer be approved,
  // taking it away.
  buttons->addWidget(discard_);
  buttons->addWidget(approve_);
  stack->addLayout(buttons);

  connect(discard_, &QPushButton::clicked, this, &PlanSheet::discard);
  connect(cancel_, &QPushButton::clicked, this, &PlanSheet::reject);
  connect(approve_, &QPushButton::clicked, this, &PlanSheet::askToApprove);
  connect(&model_, &AppModel::preparedPlanChanged, this, &PlanSheet::planChanged);
  connect(&model_, &AppModel::isWorkingChanged, this, &PlanSheet::updateButtons);
  redraw();
}

QString PlanSheet::failureText() const {
  return failure_ ? L10n::tr(*failure_) : QString();
}

void PlanSheet::reject() {
  assertMainThread();
  // Clearing the model's field closes the sheet through its host, which rejects it once more.
  if (closing_) return;
  closing_ = true;
  if (confirmation_) confirmation_->reject();
  // Closed by the model (an approval succeeded): the applied plan stays for the pages to read.
  if (model_.planPresented()) model_.cancelPreparedPlan();
  QDialog::reject();
}

void PlanSheet::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) redraw();
}

void PlanSheet::showEvent(QShowEvent* event) {
  // The constructor drew the sheet a moment ago; a sheet shown again is drawn anew (the expiry may have
  // passed). It opens as large as the window it belongs to allows; the user may resize it from there.
  if (shownBefore_) redraw();
  if (!shownBefore_ && parentWidget()) {
    QWidget* window = parentWidget()->window();
    window->installEventFilter(this);
    fitToWindow();
    resize(openingSize(roomOver(*window)));
  }
  QDialog::showEvent(event);
  if (!shownBefore_ && parentWidget()) keepOnScreen();
  shownBefore_ = true;
}

void PlanSheet::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  fitNotices();
}

bool PlanSheet::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && parentWidget() && watched == parentWidget()->window()) fitToWindow();
  // The list and the notices share their height: each new split is a new limit for the notices.
  if (event->type() == QEvent::Resize && (watched == changes_ || watched == notices_)) fitNotices();
  // A card opened or closed in the list changes the blank it leaves; its layout is redone first.
  if (event->type() == QEvent::LayoutRequest && watched == changeList_) {
    QMetaObject::invokeMethod(this, &PlanSheet::fitNotices, Qt::QueuedConnection);
  }
  return QDialog::eventFilter(watched, event);
}

QSize PlanSheet::openingSize(QSize window) {
  const QSize room = window - QSize(2 * kWindowMargin, 2 * kWindowMarginAbove);
  return QSize(std::min(room.width(), kMaximumWidth), room.height())
      .expandedTo(kMinimumSize)
      .boundedTo(window);
}

QSize PlanSheet::roomOver(const QWidget& window) {
  const QScreen* screen = screenOf(window);
  if (screen == nullptr) return window.size();
  return window.size().boundedTo(screen->availableGeometry().marginsRemoved(windowFrame(window)).size());
}

void PlanSheet::keepOnScreen() {
  const QWidget& window = *parentWidget()->window();
  const QScreen* screen = screenOf(window);
  if (screen == nullptr) return;
  // Over the middle of the window, within its screen. The sheet's own frame is not known before it is
  // shown: the window's stands for it.
  const QMargins frame = windowFrame(window);
  QRect wanted(QPoint(), size());
  wanted.moveCenter(window.geometry().center());
  const QRect area = screen->availableGeometry();
  const QRect placed = fitIntoScreens(wanted, frame, {area}, area);
  move(placed.topLeft() - QPoint(frame.left(), frame.top()));
}

void PlanSheet::fitToWindow() {
  const QSize window = roomOver(*parentWidget()->window());
  // A larger sheet would stand out past the window it belongs to; Qt shrinks one that is larger now.
  setMinimumSize(kMinimumSize.boundedTo(window));
  setMaximumSize(window);
}

int PlanSheet::firstItemHeight() const {
  // What leads the list: a plugin's command or a server's entry, else the first card of a file the project
  // holds, else the first of what will be written or run.
  QLayoutItem* item = changeCards_->count() > 0 ? changeCards_->itemAt(0) : changeList_->layout()->itemAt(1);
  const QWidget* first = firstItem_ ? firstItem_.data() : (item != nullptr ? item->widget() : nullptr);
  if (first == nullptr) return 0;
  return first->height() > 0 ? first->height() : first->sizeHint().height();
}

void PlanSheet::fitNotices() {
  if (!notices_) return;
  int limit = QWIDGETSIZE_MAX;
  // Laid out: the notices may take the list's height down to its first card, whole.
  if (changes_ && changeList_ && changes_->height() > 0) {
    const int floor = firstItemHeight() + 2 * changes_->frameWidth();
    limit = std::max(0, notices_->height() + changes_->height() - floor);
  }
  // The blank the list leaves under its cards, once they are all made (a long plan's first batch would
  // leave blank that later ones fill).
  int spare = -1;
  if (changes_ && changeList_ && changes_->height() > 0 && shownChanges_ >= review_.changes.size()) {
    const QWidget* viewport = changes_->viewport();
    const int needed = changeList_->hasHeightForWidth() ? changeList_->heightForWidth(viewport->width())
                                                        : changeList_->sizeHint().height();
    spare = viewport->height() - needed;
  }
  notices_->fit(height() / kNoticeShareDivisor, limit, spare);
}

void PlanSheet::planChanged() {
  failure_.reset();
  redraw();
}

void PlanSheet::redraw() {
  assertMainThread();
  const std::optional<StoredDeploymentPlan>& plan = model_.preparedPlan();
  content_ = plan ? PlanContent::of(*plan) : PlanContent{};
  // Looked at each time the sheet is drawn: a plan kept for later may no longer fit the files by then.
  const std::optional<PlanMismatch> changed = plan && plan->approvalState != DeploymentApprovalState::applied
                                                  ? model_.planMismatchOf(*plan)
                                                  : std::nullopt;
  review_ = PlanReview::of(plan, model_.runtimePaths(), model_.now(), content_.isVerified(), changed);
  setWindowTitle(review_.title);
  title_->setText(review_.title);
  subtitle_->setText(review_.subtitle);
  badge_->setVisible(review_.badge.has_value());
  if (review_.badge) {
    badge_->setText(review_.badge->text);
    badge_->setTone(review_.badge->tone);
  }
  if (section_) {
    body_->removeWidget(section_);
    discardRebuilt(*section_);
    changes_ = nullptr;
    changeList_ = nullptr;
    notices_ = nullptr;
  }
  section_ = plan ? makePlanSection()
                  : new EmptyState(u"doc.badge.gearshape"_s, L10n::text(u"没有可审阅的计划"_s),
                                   L10n::text(u"返回项目页重新生成。"_s), this);
  body_->addWidget(section_, 1);
  failureLine_->setText(failureText());
  failureLine_->setVisible(failure_.has_value());
  discard_->setText(buttonText(L10n::text(u"放弃计划"_s)));
  giveSideRoom(*discard_);
  // An expired plan has no way on in this sheet: the store lets it go, and a new plan is made elsewhere.
  discard_->setVisible(review_.isBlocked() && !review_.expired);
  approve_->setVisible(!review_.isBlocked());
  // A question about approving a plan that cannot be approved any more is no question.
  if (review_.isBlocked() && confirmation_) confirmation_->reject();
  watchExpiry();
  cancel_->setText(buttonText(L10n::text(u"取消"_s)));
  approve_->setText(buttonText(review_.approvalTitle));
  updateButtons();
}

QWidget* PlanSheet::makePlanSection() {
  auto* section = new QWidget(this);
  section->setObjectName(u"plan.section"_s);
  auto* stack = new QVBoxLayout(section);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSectionSpacing);
  // A plugin's command and an MCP server's entry are what the reviewer weighs: they lead the list. The plan's
  // identifiers, compared rather than weighed, give their room to the list and the notes and stand below the
  // changes.
  const bool contentFirst = review_.kind == PlanKind::plugin || review_.kind == PlanKind::mcp;
  std::vector<PlanReviewRow> rows;
  std::vector<PlanReviewRow> identifiers;
  for (const PlanReviewRow& row : review_.rows) (row.identifier ? identifiers : rows).push_back(row);
  QStringList keys;
  for (const PlanReviewRow& row : review_.rows) keys << row.label;
  // One column for the section's keys, wide enough for each on one line: a key such as "Configuration
  // folder" would otherwise break inside a word.
  const int keyWidth = KeyValueLine::keyColumnWidth(keys);
  for (const PlanReviewRow& row : rows) {
    auto* line = new KeyValueLine(row.label, row.value, row.monospaced, section);
    line->setKeyWidth(keyWidth);
    stack->addWidget(line);
  }
  if (review_.showsUserLevelNotice) {
    stack->addWidget(new SymbolLabel(u"globe"_s, L10n::text(kUserLevelNotice.toString()), AppFont::secondary(),
                                     SystemColor::orange, section));
  }
  stack->addWidget(new Divider(section));
  stack->addWidget(new TokenLabel(review_.changeCount, AppFont::heading(), AppColor::ink, section));

  // The changes scroll in a list of their own, its cards first; the notices stay in view below it.
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, kScrollBarRoom, 0);
  column->setSpacing(kCardSpacing);
  firstItem_ = nullptr;
  if (contentFirst) {
    for (const PlanContentSection& part : content_.sections) {
      auto* box = new PlanContentBox(part.heading, part.lines, list);
      if (firstItem_ == nullptr) firstItem_ = box;
      column->addWidget(box);
    }
  }
  auto* cards = new QVBoxLayout;
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(kCardSpacing);
  column->addLayout(cards);
  // The cards a first look needs are made now; a long plan's other cards follow in batches once the sheet
  // has been painted.
  changeList_ = list;
  changeCards_ = cards;
  shownChanges_ = 0;
  appendChangeCards(kFirstCards);
  if (!contentFirst) {
    for (const PlanContentSection& part : content_.sections) {
      column->addWidget(new PlanContentBox(part.heading, part.lines, list));
    }
  }
  if (QWidget* stateFiles = makeStateFiles(*list)) column->addWidget(stateFiles);
  if (!identifiers.empty()) column->addWidget(makeIdentifiers(identifiers, keyWidth, *list));
  column->addStretch(1);
  // It fills its view: a card cut by the edge shows that more follow, where a blank strip would hide them.
  auto* scroll = new QScrollArea(section);
  changes_ = scroll;
  scroll->installEventFilter(this);
  scroll->setObjectName(u"plan.changes"_s);
  plainScrolling(*scroll);
  scroll->setWidget(list);
  list->setAutoFillBackground(false);
  list->installEventFilter(this);
  scroll->viewport()->setAutoFillBackground(false);
  stack->addWidget(scroll, 1);

  // What to weigh before approving, only for a plan that can be approved.
  if (!review_.isBlocked()) {
    notices_ = new PlanNotices(review_, section);
    notices_->installEventFilter(this);
    fitNotices();
    stack->addWidget(notices_);
  }
  QStringList problems = content_.problems;
  if (!review_.changedLine.isEmpty()) problems.prepend(review_.changedLine);
  for (const QString& problem : problems) {
    auto* line = wrappedLabel(problem, AppFont::secondary(), SystemColor::red, section);
    line->setObjectName(u"plan.problem"_s);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(line);
  }
  if (!review_.nextStep.isEmpty()) {
    auto* next = wrappedLabel(review_.nextStep, AppFont::semibold(AppFont::secondary()), SystemColor::red, section);
    next->setObjectName(u"plan.nextStep"_s);
    stack->addWidget(next);
  }
  return section;
}

QWidget* PlanSheet::makeStateFiles(QWidget& list) const {
  if (std::none_of(review_.changes.begin(), review_.changes.end(),
                   [](const PlanChangeRow& row) { return row.projectState; })) {
    return nullptr;
  }
  auto* files = new QWidget;
  auto* stack = new QVBoxLayout(files);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kCardSpacing);
  for (const PlanChangeRow& row : review_.changes) {
    if (row.projectState) stack->addWidget(new PlanChangeCard(row, files));
  }
  // The program's own record of the project: written with the plan, but nothing the reviewer decides on.
  auto* group = new PlanDisclosure(L10n::text(u"鸾匣状态文件"_s), files, false, &list);
  group->setObjectName(u"plan.stateFiles"_s);
  return group;
}

QWidget* PlanSheet::makeIdentifiers(const std::vector<PlanReviewRow>& rows, int keyWidth, QWidget& list) const {
  // As wide as the rows above it: a fingerprint has no place to break.
  auto* lines = new QWidget(&list);
  lines->setObjectName(u"plan.identifiers"_s);
  auto* stack = new QVBoxLayout(lines);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSectionSpacing);
  stack->addWidget(new TokenLabel(L10n::text(u"计划标识"_s), AppFont::semibold(AppFont::secondary()), AppColor::ink,
                                  lines));
  for (const PlanReviewRow& row : rows) {
    auto* line = new KeyValueLine(row.label, row.value, row.monospaced, lines);
    line->setKeyWidth(keyWidth);
    stack->addWidget(line);
  }
  return lines;
}

void PlanSheet::appendChangeCards(std::size_t count) {
  if (!changeList_) return;
  const std::size_t end = std::min(review_.changes.size(), shownChanges_ + count);
  for (; shownChanges_ < end; ++shownChanges_) {
    const PlanChangeRow& row = review_.changes[shownChanges_];
    // The state files have their cards in their own closed group.
    if (!row.projectState) changeCards_->addWidget(new PlanChangeCard(row, changeList_));
  }
  if (shownChanges_ < review_.changes.size()) {
    QMetaObject::invokeMethod(
        changeList_, [this, list = QPointer<QWidget>(changeList_)] {
          if (list && list == changeList_) appendChangeCards(kLaterCards);
        },
        Qt::QueuedConnection);
  }
}

void PlanSheet::updateButtons() {
  const std::optional<StoredDeploymentPlan>& plan = model_.preparedPlan();
  const bool applied = plan && plan->approvalState == DeploymentApprovalState::applied;
  approve_->setEnabled(plan && !model_.isWorking() && !applied && !review_.isBlocked());
  discard_->setEnabled(plan && !model_.isWorking());
}

void PlanSheet::watchExpiry() {
  expiry_->stop();
  const std::optional<StoredDeploymentPlan>& plan = model_.preparedPlan();
  if (!plan || plan->approvalState == DeploymentApprovalState::applied || review_.isBlocked()) return;
  // Expired strictly after its last second; the store's two limits, whichever comes first.
  const Date last = std::min(plan->expiresAt, Date(plan->plan.createdAt + kPlanLifetime));
  const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(last + std::chrono::seconds(1) - model_.now());
  constexpr auto longest = std::chrono::milliseconds(std::numeric_limits<int>::max());
  expiry_->start(std::clamp(due, std::chrono::milliseconds(0), longest));
}

void PlanSheet::discard() {
  assertMainThread();
  if (!discard_->isEnabled() || !review_.isBlocked()) return;
  failure_.reset();
  const QPointer<PlanSheet> self(this);
  // Taken away, the plan closes the sheet through the model.
  if (model_.discardPreparedPlan() || !self) return;
  showFailure();
}

void PlanSheet::showFailure() {
  failure_ = model_.actionMessage();
  failureLine_->setText(failureText());
  failureLine_->setVisible(true);
}

void PlanSheet::askToApprove() {
  if (!approve_->isEnabled() || !model_.preparedPlan()) return;
  if (confirmation_) return;
  // A stand-in answers at once, and an approval may close the sheet before ask() returns.
  const QPointer<PlanSheet> self(this);
  PlanConfirmation* asked =
      PlanConfirmation::ask(*this, review_.confirmationTitle, review_.confirmationMessage,
                            review_.approvalTitle, [this](bool confirmed) {
                              if (confirmed) approve();
                            });
  if (self) confirmation_ = asked;
}

void PlanSheet::approve() {
  assertMainThread();
  failure_.reset();
  const QPointer<PlanSheet> self(this);
  const bool applied = model_.approveAndApplyPreparedPlan();
  // A success closes the sheet through the model; it may already be on its way out.
  if (!self || applied) return;
  // Drawn anew: a plan refused because the files changed is shown as one that can no longer be approved.
  redraw();
  showFailure();
}

}  // namespace lumarc
