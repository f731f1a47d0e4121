#include "LumarcApp/Views/Projects/ProjectRail.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/Symbol.hpp"
#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"
#include "LumarcApp/Views/Components/RebuiltContent.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kSymbolSize = 18;
constexpr int kCardPadding = 20;

// The pending count on a soft circle.
class CountBubble : public TokenLabel {
 public:
  CountBubble(std::int64_t count, QWidget* parent)
      : TokenLabel(QString::number(count), AppFont::semibold(AppFont::metadata()), AppColor::accentText,
                   parent) {
    QFont font = AppFont::metadata();
    font.setWeight(QFont::Bold);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    setMargin(5);
    const int side = std::max(sizeHint().width(), sizeHint().height());
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColor::accentSoft.in(palette()));
    painter.drawEllipse(rect());
    painter.end();
    TokenLabel::paintEvent(event);
  }
};

constexpr int kRowPadding = 8;
constexpr int kRowSpacing = 10;
// The widest count a row is laid out for: the row keeps its shape from 0 to 999 pending changes.
constexpr std::int64_t kWidestCount = 888;

// The summary line of a project, with `skills` as its count.
QString summaryText(const ProjectRecord& project, std::int64_t skills) {
  return L10n::tr(LocalizedText(u"%@ 个技能 · %@"_s, {skills, L10n::text(QString::fromStdString(project.adapter))}));
}

SelectionRow* projectRow(const ProjectRecord& project, bool selected, QWidget* parent) {
  auto* row = new SelectionRow(parent);
  row->setObjectName(u"projects.project."_s + QString::fromStdString(project.id));
  row->setSelected(selected);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(kRowPadding, 7, kRowPadding, 7);
  line->setSpacing(kRowSpacing);
  auto* symbol = new SymbolView(selected ? u"folder.fill"_s : u"folder"_s, kSymbolSize,
                                selected ? AppColor::accentText : SystemColor::secondary, row);
  line->addWidget(symbol);
  // The bubble's place is kept whether it shows or not, and as wide as the widest count: ticking a skill
  // into the draft changes the count, never the room the texts wrap in, so the row keeps its height and the
  // page below it stays where it was under the pointer.
  auto* bubbleSlot = new QWidget(row);
  bubbleSlot->setFixedWidth(CountBubble(kWidestCount, nullptr).width());
  auto* slotLine = new QHBoxLayout(bubbleSlot);
  slotLine->setContentsMargins(0, 0, 0, 0);
  if (project.pendingChanges >= 1) {
    auto* count = new CountBubble(project.pendingChanges, bubbleSlot);
    count->setObjectName(u"projects.project.pending"_s);
    slotLine->addWidget(count, 0, Qt::AlignCenter);
  }
  // The rail keeps its width, so the width left for the texts is known here: a long name or the English
  // summary wraps into it. Asked for its height at any greater width (a page that stacks the rail above the
  // detail asks at the page's width) the row still answers for the lines it really shows.
  const int textWidth = ProjectRail::kWidth - 2 * kCardPadding - 2 * kRowPadding - kSymbolSize - kRowSpacing -
                        bubbleSlot->width() - kRowSpacing;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  const auto addText = [&](const QString& text, const QFont& font, AdaptiveColor color) {
    auto* label = new TokenLabel(text, font, color, row);
    label->setWrapWidth(textWidth);
    texts->addWidget(label);
    return label;
  };
  addText(QString::fromStdString(project.name), AppFont::semibold(AppFont::body()), AppColor::ink);
  TokenLabel* summary = addText(summaryText(project, static_cast<std::int64_t>(project.draftSkillIDs.size())),
                                AppFont::secondary(), SystemColor::secondary);
  // As many lines as the summary of the widest count takes: a count with more digits never wraps it anew.
  summary->setMinimumHeight(wrappedHeight(summaryText(project, kWidestCount), summary->font(), textWidth));
  line->addLayout(texts, 1);
  line->addWidget(bubbleSlot);
  for (QWidget* child : row->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  return row;
}

}  // namespace

ProjectRail::ProjectRail(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      add_(new ActionButton({}, ActionButton::Style::plain, u"plus"_s)),
      rows_(new QVBoxLayout) {
  setFixedWidth(kWidth);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  auto* card = new SurfaceCard(false, this);
  card_ = card;
  frame->addWidget(card);
  frame->addStretch(1);
  QVBoxLayout* stack = card->contentLayout();

  auto* header = new QHBoxLayout;
  title_ = new TokenLabel({}, AppFont::heading(), AppColor::ink, card);
  header->addWidget(title_);
  header->addStretch(1);
  add_->setParent(card);
  add_->setObjectName(u"projects.addProject"_s);
  add_->setMinimumHeight(32);
  add_->setAutoDefault(false);
  header->addWidget(add_);
  stack->addLayout(header);
  rows_->setSpacing(2);
  stack->addLayout(rows_);
  stack->addWidget(new Divider(card));
  scopeTitle_ = new TokenLabel({}, AppFont::semibold(AppFont::secondary()), AppColor::ink, card);
  stack->addWidget(scopeTitle_);
  scopeNote_ = new TokenLabel({}, AppFont::secondary(), SystemColor::secondary, card);
  // The rail keeps its width: both notes wrap inside the card (its padding taken off).
  scopeTitle_->setWrapWidth(kWidth - 2 * kCardPadding);
  scopeNote_->setWrapWidth(kWidth - 2 * kCardPadding);
  stack->addWidget(scopeNote_);

  connect(add_, &QPushButton::clicked, this, &ProjectRail::addRequested);
  connect(&model_, &AppModel::projectsChanged, this, &ProjectRail::showRows);
  connect(&model_, &AppModel::selectedProjectIDChanged, this, &ProjectRail::showRows);
  retranslate();
}

int ProjectRail::listHeight() const {
  const QMargins padding = card_->layout()->contentsMargins();
  // The rows as laid out now; before the first layout, as they ask to be.
  const QRect rows = rows_->geometry();
  const int bottom = rows.isValid() ? rows.bottom() + 1
                                    : padding.top() + add_->sizeHint().height() + card_->layout()->spacing() +
                                          rows_->sizeHint().height();
  return card_->mapTo(this, QPoint(0, bottom)).y() + padding.bottom();
}

void ProjectRail::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void ProjectRail::retranslate() {
  title_->setText(L10n::text(u"项目"_s));
  add_->setText(buttonText(L10n::text(u"添加项目"_s)));
  add_->setToolTip(L10n::text(u"添加本机项目"_s));
  scopeTitle_->setText(L10n::text(u"技能和规则只写入当前项目"_s));
  scopeNote_->setText(
      L10n::text(u"全局、父目录或插件提供的技能和规则仍可能生效。插件与 MCP 连接需逐项核对使用范围。"_s));
  showRows();
}

void ProjectRail::showRows() {
  discardItems(*rows_);
  for (const ProjectRecord& project : model_.projects()) {
    const QString id = QString::fromStdString(project.id);
    SelectionRow* row = projectRow(project, id == model_.selectedProjectID(), this);
    connect(row, &SelectionRow::clicked, &model_, [this, id] { model_.setSelectedProjectID(id); });
    rows_->addWidget(row);
  }
}

}  // namespace lumarc
