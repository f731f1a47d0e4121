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
  CountBubble* count = project.pendingChanges >= 1 ? new CountBubble(project.pendingChanges, row) : nullptr;
  // The rail keeps its width, so the width left for the texts is known here: a long name or the English
  // summary wraps into it. Asked for its height at any greater width (a page that stacks the rail above the
  // detail asks at the page's width) the row still answers for the lines it really shows.
  int textWidth = ProjectRail::kWidth - 2 * kCardPadding - 2 * kRowPadding - kSymbolSize - kRowSpacing;
  if (count) textWidth -= count->width() + kRowSpacing;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  const auto addText = [&](const QString& text, const QFont& font, AdaptiveColor color) {
    auto* label = new TokenLabel(text, font, color, row);
    label->setWrapWidth(textWidth);
    texts->addWidget(label);
  };
  addText(QString::fromStdString(project.name), AppFont::semibold(AppFont::body()), AppColor::ink);
  addText(L10n::tr(LocalizedText(u"%@ 个技能 · %@"_s, {project.draftSkillIDs.size(),
                                                       L10n::text(QString::fromStdString(project.adapter))})),
          AppFont::secondary(), SystemColor::secondary);
  line->addLayout(texts, 1);
  if (count) line->addWidget(count);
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
