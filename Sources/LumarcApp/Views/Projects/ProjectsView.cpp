#include "LumarcApp/Views/Projects/ProjectsView.hpp"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/Components/PageHeader.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/FolderChooser.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/FittingColumn.hpp"
#include "LumarcApp/Views/Projects/ProjectDetailCards.hpp"
#include "LumarcApp/Views/Projects/ProjectHeaderCard.hpp"
#include "LumarcApp/Views/Projects/ProjectRail.hpp"
#include "LumarcApp/Views/Components/RebuiltContent.hpp"
#include "LumarcApp/Views/Components/SteadyScrollArea.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSpacing = 18;
// Between the parts of the page without a project, and around its sentence.
constexpr int kEmptySpacing = 12;

}  // namespace

ProjectsView::ProjectsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(u"page.projects"_s);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSpacing);
  header_ = new PageHeader(u"PROJECT WORKSPACE"_s, {}, {}, this);
  stack->addWidget(header_);
  guide_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, this);
  guide_->setObjectName(u"projects.workflowGuide"_s);
  guide_->setWordWrap(true);
  stack->addWidget(guide_);

  // The list keeps its place beside the detail: it scrolls by itself, and only where the page is too short
  // for it. Its scroll bar, when it shows, lies in the spacing between the two.
  rail_ = new ProjectRail(model_);
  railArea_ = new QScrollArea(this);
  railArea_->setObjectName(u"projects.railArea"_s);
  plainScrolling(*railArea_);
  railArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  railArea_->setFixedWidth(ProjectRail::kWidth + kSpacing);
  railArea_->setWidget(rail_);
  detailArea_ = new SteadyScrollArea(this);
  detailArea_->setObjectName(u"projects.detailArea"_s);
  plainScrolling(*detailArea_);
  auto* content = new FittingColumn;
  content_ = content;
  detail_ = new QVBoxLayout(content);
  detail_->setContentsMargins(0, 0, 0, 0);
  detail_->setSpacing(kSpacing);
  detailArea_->setWidget(content);
  for (QScrollArea* area : {railArea_, detailArea_}) {
    area->viewport()->setAutoFillBackground(false);
    // setWidget gives the content a background of its own; the page lies on the detail column's.
    area->widget()->setAutoFillBackground(false);
  }
  auto* row = new QHBoxLayout;
  row_ = row;
  row->setSpacing(0);
  row->addWidget(railArea_);
  row->addWidget(detailArea_, 1);
  stack->addLayout(row, 1);

  connect(rail_, &ProjectRail::addRequested, this, &ProjectsView::chooseProject);
  for (auto signal :
       {&AppModel::projectsChanged, &AppModel::selectedProjectIDChanged, &AppModel::projectIssuesChanged,
        &AppModel::projectConflictsChanged, &AppModel::projectSkillObservationsChanged,
        &AppModel::pendingPlansChanged, &AppModel::changedPlansChanged, &AppModel::snapshotChanged}) {
    connect(&model_, signal, this, &ProjectsView::showDetail);
  }
  GlobalConfigurationModel& global = model_.globalConfiguration();
  connect(&global, &GlobalConfigurationModel::inheritedResourcesChanged, this, &ProjectsView::showDetail);
  connect(&global, &GlobalConfigurationModel::inheritanceErrorsChanged, this, &ProjectsView::showDetail);
  connect(&model_, &AppModel::isWorkingChanged, this, [this] {
    if (headerCard_) headerCard_->updateBusy();
  });
  retranslate();
}

void ProjectsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrangeColumns();
}

// The rail stands beside the detail only where the detail keeps the width its controls need; in a narrower
// window it goes above the detail, so that no button of the detail ends up beyond the page's edge.
void ProjectsView::arrangeColumns() {
  const int besideNeeds = railArea_->width() + detail_->minimumSize().width();
  const auto direction = width() >= besideNeeds ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  if (row_->direction() == direction) return;
  row_->setDirection(direction);
  // Above the detail, the list takes no more height than it needs.
  railArea_->setMaximumHeight(direction == QBoxLayout::TopToBottom ? rail_->sizeHint().height()
                                                                    : QWIDGETSIZE_MAX);
}

int ProjectsView::heightNeeded() const {
  const int width = std::max(this->width(), 1);
  const auto tall = [](const QWidget& part, int at) {
    return part.hasHeightForWidth() ? part.heightForWidth(at) : part.sizeHint().height();
  };
  const int opening = tall(*header_, width) + kSpacing + tall(*guide_, width) + kSpacing;
  int detail = 0;
  if (detailContent_) {
    const int inside = std::max(detailArea_->viewport()->width(), 1);
    detail = headerCard_ ? headerCard_->leadHeight(inside) : tall(*detailContent_, inside);
  }
  const int list = rail_->listHeight();
  const int columns =
      row_->direction() == QBoxLayout::LeftToRight ? std::max(list, detail) : railArea_->maximumHeight() + detail;
  return opening + columns;
}

void ProjectsView::chooseProject() {
  assertMainThread();
  const std::optional<Path> folder =
      FolderChooser::chooseFolder(*this, L10n::text(u"添加本机项目"_s), L10n::text(u"添加项目"_s));
  if (!folder) return;
  model_.registerProject(*folder);
}

void ProjectsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  model_.refreshPendingPlans();
  model_.globalConfiguration().refreshInheritance();
}

void ProjectsView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void ProjectsView::retranslate() {
  header_->setTexts(u"PROJECT WORKSPACE"_s, L10n::text(u"为项目配置技能"_s),
                    L10n::text(u"把需要的技能和规则用于本机项目。先选择配置，再审阅并批准写入。"_s));
  guide_->setText(L10n::text(u"1. 添加项目 → 2. 选择技能或使用预设 → 3. 预览并批准"_s));
  showDetail();
}

void ProjectsView::showDetail() {
  assertMainThread();
  // The detail is built anew on every change of the draft. Left to Qt, the keyboard focus of a discarded
  // widget (the skill row just clicked) would pass to the next widget, which the scroll area would scroll
  // into view: the page would move under the pointer and the next click land on another row. The detail's
  // scroll area holds the focus meanwhile, keeps its scroll position and gives the focus back to the widget
  // of the same name in the new detail.
  QString focusedName;
  QWidget* focused = QApplication::focusWidget();
  if (detailContent_ && focused && detailContent_->isAncestorOf(focused)) {
    focusedName = focused->objectName();
    detailArea_->setFocus(Qt::OtherFocusReason);
  }
  const int scrolled = detailArea_->verticalScrollBar()->value();
  if (detailContent_) {
    detail_->removeWidget(detailContent_);
    discardRebuilt(*detailContent_);
  }
  headerCard_ = nullptr;
  const ProjectRecord* selected = nullptr;
  for (const ProjectRecord& project : model_.projects()) {
    if (QString::fromStdString(project.id) == model_.selectedProjectID()) {
      selected = &project;
      break;
    }
  }
  if (!selected) {
    detailContent_ = makeEmptyState();
    detail_->addWidget(detailContent_, 1);
    detailContent_->show();
    content_->fit();
    updateGeometry();
    return;
  }
  detailContent_ = new QWidget(content_);
  detailContent_->setObjectName(u"projects.detail"_s);
  auto* column = new QVBoxLayout(detailContent_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSpacing);
  headerCard_ = new ProjectHeaderCard(model_, *selected, inheritanceExpanded_, [this] { showPendingPlans(); },
                                      detailContent_);
  column->addWidget(headerCard_);
  addProjectDetailCards(model_, *selected, *column, *detailContent_, acknowledged_);
  detail_->addWidget(detailContent_, 1);
  // Shown now rather than by the layout's queued show, so that the height worked out next counts it.
  detailContent_->show();
  arrangeColumns();
  content_->fit();
  // What the page needs beside a question under it has changed with the detail.
  updateGeometry();
  detailArea_->verticalScrollBar()->setValue(scrolled);
  if (!focusedName.isEmpty()) {
    if (auto* again = detailContent_->findChild<QWidget*>(focusedName)) again->setFocus(Qt::OtherFocusReason);
  }
}

void ProjectsView::showPendingPlans() {
  if (!detailContent_) return;
  // Scrolled no further than needed: the whole card where it fits, else its heading at the view's top (the
  // scroll area by itself would centre a card taller than its view, cutting through the card's heading).
  QWidget* card = detailContent_->findChild<QWidget*>(u"projects.pendingPlans"_s);
  if (!card) return;
  if (const int spare = detailArea_->viewport()->height() - card->height(); spare >= 0) {
    detailArea_->ensureWidgetVisible(card, 0, std::min(kSpacing, spare / 2));
  } else {
    // The heading's own top, not the card's padding above it: the plans under it get that room too.
    const QWidget* heading = card->findChild<QWidget*>(u"projects.pendingPlansHeading"_s);
    const QWidget* top = heading ? heading : card;
    detailArea_->verticalScrollBar()->setValue(top->mapTo(detailArea_->widget(), QPoint(0, 0)).y());
  }
}

QWidget* ProjectsView::makeEmptyState() {
  auto* empty = new QWidget(content_);
  empty->setObjectName(u"projects.empty"_s);
  auto* column = new QVBoxLayout(empty);
  // The way on, the folder button and the two pages beside it, stays in view under the sentence where a
  // question under the page leaves the column little height: the sentence's own padding would push the
  // buttons out of it.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kEmptySpacing);
  auto* state = new EmptyState(
      u"folder"_s, L10n::text(u"还没有添加项目"_s),
      L10n::text(u"先选择项目文件夹。添加后可以选择技能或使用预设，预览并批准后才会修改项目文件。"_s), empty);
  state->setPadding(kEmptySpacing);
  column->addWidget(state);
  auto* choose = new ActionButton({}, ActionButton::Style::prominent, {}, empty);
  choose->setObjectName(u"projects.chooseFolder"_s);
  choose->setText(buttonText(L10n::text(u"选择项目目录"_s)));
  column->addWidget(choose, 0, Qt::AlignHCenter);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(kEmptySpacing);
  buttons->addStretch(1);
  auto* skills = new QPushButton(buttonText(L10n::text(u"浏览技能库"_s)), empty);
  skills->setObjectName(u"projects.browseSkills"_s);
  auto* presets = new QPushButton(buttonText(L10n::text(u"查看预设"_s)), empty);
  presets->setObjectName(u"projects.browsePresets"_s);
  for (QPushButton* button : {skills, presets}) {
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addStretch(1);
  connect(choose, &QPushButton::clicked, this, &ProjectsView::chooseProject);
  connect(skills, &QPushButton::clicked, &model_, [this] { model_.setSection(NavigationItem::skills); });
  connect(presets, &QPushButton::clicked, &model_, [this] { model_.setSection(NavigationItem::presets); });
  return empty;
}

}  // namespace lumarc
