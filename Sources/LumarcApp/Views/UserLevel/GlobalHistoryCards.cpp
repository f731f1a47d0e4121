/*
 * Draws the observations and history cards from the configuration model and turns its recorded
 * words into titles and badge tones. Each constructor makes the fixed widgets once, connects the
 * model's signals and ends with render(), which sets the texts and makes the list entries anew.
 * Later signals and language changes run the same render(), so entries are replaced rather than
 * updated. Clicks go the other way: to refresh(), or through one of the model's prepare calls to
 * presentPlan().
 */
#include "LumarcApp/Views/UserLevel/GlobalHistoryCards.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QPushButton>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/Components/PlanPresentation.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/UserLevel/GlobalPageParts.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kCardSpacing = 12;
// Smaller than kCardSpacing, so the lines of one entry sit closer together (5) than two
// neighbouring entries do (12).
constexpr int kEntrySpacing = 5;
// An operation's identifier as far as a person tells one from another.
constexpr qsizetype kShownIdentifierDigits = 8;

}  // namespace

// Returns an untranslated key, which the caller must pass through L10n::text. A state without a
// branch here falls through to the last title, so it is never shown as finished or recovered.
QString globalStateTitle(const std::string& state) {
  if (state == "applied") return u"已完成"_s;
  if (state == "rolled-back" || state == "failed-rolled-back") return u"已恢复"_s;
  if (state == "failed" || state == "rolling-back" || state == "applying") return u"待恢复"_s;
  return u"状态待核对"_s;
}

// Decided apart from the title: "rolled-back" reads 已恢复 and still gets the warning tone, as does
// an unknown state. A new state that counts as success needs a branch in both functions.
BadgeTone globalStateTone(const std::string& state) {
  return state == "applied" ? BadgeTone::positive : BadgeTone::warning;
}

// The last line is the fallback, so a new kind of action is titled as a deployment until it gets
// its own branch.
QString globalActionTitle(const std::string& action) {
  if (action == "baseline") return u"恢复接管前状态"_s;
  if (action == "keepFiles") return u"停止管理"_s;
  if (action == "undo") return u"撤销操作"_s;
  return u"部署全局配置"_s;
}

GlobalObservationsCard::GlobalObservationsCard(AppModel& model, QWidget* parent)
    : SurfaceCard(false, parent), model_(model) {
  setObjectName(u"global.observationsCard"_s);
  contentLayout()->setSpacing(kCardSpacing);
  auto* header = new QHBoxLayout;
  heading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  rescan_ = new QPushButton(this);
  rescan_->setObjectName(u"global.rescan"_s);
  rescan_->setAutoDefault(false);
  header->addWidget(heading_);
  header->addStretch(1);
  header->addWidget(rescan_);
  contentLayout()->addLayout(header);
  files_ = new QWidget(this);
  // Gives files_ the layout that render() later reaches through files_->layout(), so this has to
  // come before the first render().
  makeColumn(files_, kCardSpacing);
  contentLayout()->addWidget(files_);
  note_ = makeNote(this);
  contentLayout()->addWidget(note_);

  // The click leaves the list alone; it is drawn again when the model emits inspectionChanged.
  connect(rescan_, &QPushButton::clicked, this, [this] { model_.globalConfiguration().refresh(); });
  connect(&model_.globalConfiguration(), &GlobalConfigurationModel::inspectionChanged, this,
          &GlobalObservationsCard::render);
  render();
}

void GlobalObservationsCard::render() {
  heading_->setText(L10n::text(u"全局文件现状"_s));
  rescan_->setText(buttonText(L10n::text(u"重新扫描"_s)));
  note_->setText(L10n::text(u"文件存在不代表当前会话已加载；同名优先级由 AI 工具决定。"_s));
  // Cleared before the check for an inspection, so that without one the card keeps its heading,
  // button and note but shows no files from an earlier host or scan.
  clearChildren(files_);
  const auto& inspection = model_.globalConfiguration().inspection();
  if (!inspection) return;
  for (const GlobalResourceObservation& resource : inspection->resources) {
    auto* entry = new QWidget(files_);
    QVBoxLayout* stack = makeColumn(entry, kEntrySpacing);
    stack->addWidget(makePathLine(QString::fromStdString(resource.path), entry));
    auto* badges = new QHBoxLayout;
    // This badge is always present and the next two are independent of it and of each other: a
    // managed file that is modified and a symbolic link gets three badges, in this order.
    badges->addWidget(new StatusBadge(L10n::text(resource.managed ? u"由鸾匣管理"_s : u"用户已有"_s),
                                      BadgeTone::neutral, entry));
    if (resource.modified) badges->addWidget(new StatusBadge(L10n::text(u"存在本地修改"_s), BadgeTone::warning, entry));
    if (resource.symbolicLink) {
      badges->addWidget(new StatusBadge(L10n::text(u"符号链接，保留不改"_s), BadgeTone::warning, entry));
    }
    badges->addStretch(1);
    stack->addLayout(badges);
    files_->layout()->addWidget(entry);
    // A widget made under a parent that is already on screen starts hidden, so entries from a
    // later render() are shown explicitly.
    entry->show();
  }
}

void GlobalObservationsCard::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  // A full render() is needed because the badges get their translated text only when they are
  // made.
  if (event->type() == QEvent::LanguageChange) render();
}

GlobalHistoryCard::GlobalHistoryCard(AppModel& model, QWidget* parent) : SurfaceCard(false, parent), model_(model) {
  setObjectName(u"global.historyCard"_s);
  contentLayout()->setSpacing(kCardSpacing);
  heading_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, this);
  contentLayout()->addWidget(heading_);
  restoreButtons_ = new QWidget(this);
  // A plain QBoxLayout rather than a QHBoxLayout, because placeRestoreButtons() casts to this type
  // and changes its direction.
  auto* buttons = new QBoxLayout(QBoxLayout::LeftToRight, restoreButtons_);
  buttons->setContentsMargins(0, 0, 0, 0);
  restoreBaseline_ = new QPushButton(restoreButtons_);
  restoreBaseline_->setObjectName(u"global.restoreBaseline"_s);
  keepFiles_ = new QPushButton(restoreButtons_);
  keepFiles_->setObjectName(u"global.keepFiles"_s);
  // The order here is the order on screen, from left to right in a row and from top to bottom in a
  // column.
  for (QPushButton* button : {restoreBaseline_, keepFiles_}) {
    button->setAutoDefault(false);
    buttons->addWidget(button, 0, Qt::AlignLeft);
  }
  buttons->addStretch(1);
  contentLayout()->addWidget(restoreButtons_);
  explanation_ = makeNote(this);
  contentLayout()->addWidget(explanation_);
  empty_ = new TokenLabel({}, AppFont::body(), AppColor::ink, this);
  contentLayout()->addWidget(empty_);
  operations_ = new QWidget(this);
  makeColumn(operations_, kCardSpacing);
  contentLayout()->addWidget(operations_);

  GlobalConfigurationModel& configuration = model_.globalConfiguration();
  connect(restoreBaseline_, &QPushButton::clicked, this, [this] {
    presentPlan(model_, model_.globalConfiguration().prepareRestore(GlobalRestoreMode::baseline));
  });
  connect(keepFiles_, &QPushButton::clicked, this, [this] {
    presentPlan(model_, model_.globalConfiguration().prepareRestore(GlobalRestoreMode::keepFiles));
  });
  connect(&configuration, &GlobalConfigurationModel::inspectionChanged, this, &GlobalHistoryCard::render);
  connect(&configuration, &GlobalConfigurationModel::operationsChanged, this, &GlobalHistoryCard::render);
  // Whether the restore and undo buttons are enabled depends on isWorking(), so a change of it
  // needs a render() even when the records stay the same.
  connect(&model_, &AppModel::isWorkingChanged, this, &GlobalHistoryCard::render);
  render();
}

void GlobalHistoryCard::render() {
  const GlobalConfigurationModel& configuration = model_.globalConfiguration();
  heading_->setText(L10n::text(u"还原与操作历史"_s));
  restoreBaseline_->setText(buttonText(L10n::text(u"恢复接管前状态…"_s)));
  keepFiles_->setText(buttonText(L10n::text(u"停止管理，保留文件…"_s)));
  explanation_->setText(L10n::text(u"恢复原始内容会退出管理；停止管理则保留当前文件。两项操作均需预览并批准。"_s));
  empty_->setText(L10n::text(u"尚无全局操作记录"_s));
  // The inspection is tested first, as hasManagement can only be read when there is one. No
  // inspection, nothing managed or running work each give false.
  const bool restoreAllowed =
      configuration.inspection() && configuration.inspection()->hasManagement && !model_.isWorking();
  // Disabling the container disables both buttons in it.
  restoreButtons_->setEnabled(restoreAllowed);
  // Has to follow the setText calls above: a new language changes the buttons' size hints, and no
  // resize need come with it.
  placeRestoreButtons();

  const auto& operations = configuration.operations();
  empty_->setVisible(operations.empty());
  clearChildren(operations_);
  for (const GlobalOperationRecord& record : operations) {
    auto* entry = new QWidget(operations_);
    QVBoxLayout* stack = makeColumn(entry, kEntrySpacing);
    auto* line = new QHBoxLayout;
    line->addWidget(new TokenLabel(L10n::date(record.journal.createdAt), AppFont::secondary(), AppColor::ink, entry));
    line->addWidget(new TokenLabel(L10n::text(globalActionTitle(record.action)), AppFont::body(), AppColor::ink, entry));
    line->addStretch(1);
    auto* state = new StatusBadge(L10n::text(globalStateTitle(record.journal.state)),
                                  globalStateTone(record.journal.state), entry);
    // Object names are built from record.id(), which keeps the widgets of different entries apart,
    // while the identifier shown below comes from the journal's operationID.
    state->setObjectName(u"global.state."_s + QString::fromStdString(record.id().string()));
    state->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // the state word is never cut
    line->addWidget(state);
    stack->addLayout(line);
    // Known by its date and what it did; its identifier only by its start, whole in the tooltip and the copy.
    auto* identifier = new IdentifierLabel({}, AppFont::code(), SystemColor::secondary, entry);
    identifier->setObjectName(u"global.operation."_s + QString::fromStdString(record.id().string()));
    identifier->setShortenedIdentifier(QString::fromStdString(record.journal.operationID.string()),
                                       kShownIdentifierDigits);
    stack->addWidget(identifier, 0, Qt::AlignLeft);
    if (record.canUndo) {
      auto* undo = new QPushButton(buttonText(L10n::text(u"撤销此次操作…"_s)), entry);
      undo->setObjectName(u"global.undo."_s + QString::fromStdString(record.id().string()));
      undo->setAutoDefault(false);
      // Read once, when the button is made; it stays right because isWorkingChanged makes all
      // entries again.
      undo->setEnabled(!model_.isWorking());
      // The id is captured by value, since `record` refers into the model's list and must not be
      // used after this loop.
      connect(undo, &QPushButton::clicked, this, [this, id = record.id()] {
        presentPlan(model_, model_.globalConfiguration().prepareUndo(id));
      });
      stack->addWidget(undo, 0, Qt::AlignLeft);
    }
    operations_->layout()->addWidget(entry);
    entry->show();
  }
}

// A row while both buttons fit the card's width, else one above the other, in the same order.
void GlobalHistoryCard::placeRestoreButtons() {
  auto* buttons = static_cast<QBoxLayout*>(restoreButtons_->layout());
  // Works on the size hints, so the result does not depend on how the buttons are placed now. With
  // hints of 150 and 170 and a spacing of 6, 326 is needed: a card offering 326 keeps the row, one
  // offering 325 gets the column.
  const int needed = restoreBaseline_->sizeHint().width() + buttons->spacing() + keepFiles_->sizeHint().width();
  // Taken from the card less its content margins, which is the width the button container can have
  // at most.
  const int available = contentsRect().width() - contentLayout()->contentsMargins().left() -
                        contentLayout()->contentsMargins().right();
  buttons->setDirection(needed <= available ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void GlobalHistoryCard::resizeEvent(QResizeEvent* event) {
  SurfaceCard::resizeEvent(event);
  placeRestoreButtons();
}

void GlobalHistoryCard::changeEvent(QEvent* event) {
  SurfaceCard::changeEvent(event);
  // Also places the restore buttons again, as render() calls placeRestoreButtons() after setting
  // the new texts.
  if (event->type() == QEvent::LanguageChange) render();
}

}  // namespace lumarc
