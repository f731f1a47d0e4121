/*
 * Lays out a read-only view of one template as three cards in a column: title and purpose with the
 * edit and delete buttons, the body text, and an explanation of the marker lines written around a
 * rule. The record is read only while the cards are built, its texts going into labels. The
 * buttons change nothing themselves; their clicks are passed on as the widget's own signals for
 * the owner to act on.
 */
#include "LumarcApp/Views/Templates/TemplateDetail.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/Editors/TemplateEditorDraft.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/ActionButton.hpp"
#include "LumarcApp/Views/Components/DisclosureGroup.hpp"
#include "LumarcApp/Views/Components/Divider.hpp"
#include "LumarcApp/Views/Components/PageParts.hpp"
#include "LumarcApp/Views/Components/SurfaceCard.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

}  // namespace

TemplateDetail::TemplateDetail(const TemplateRecord& record, QWidget* parent) : QWidget(parent) {
  setObjectName(u"templates.detail"_s);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(makeSummary(record));
  column->addWidget(makeBody(record));
  column->addWidget(makeMarkers());
  // Takes up spare height, so the cards stay together at the top instead of spreading out.
  column->addStretch(1);
}

QWidget* TemplateDetail::makeSummary(const TemplateRecord& record) {
  auto* card = new SurfaceCard(true, this);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(9);
  auto* titleRow = new QHBoxLayout;
  auto* title =
      wrappedLabel(displayedTemplateTitle(record), AppFont::semibold(AppFont::title()), AppColor::ink, card);
  title->setObjectName(u"templates.detail.title"_s);
  // The title takes all the spare width, which pushes the buttons to the right edge and leaves a
  // long title room to wrap.
  titleRow->addWidget(title, 1);
  auto* edit = new QPushButton(buttonText(L10n::text(u"编辑"_s)), card);
  edit->setObjectName(u"templates.edit"_s);
  // Red in the appearance shown, again after a live switch.
  QPushButton* remove =
      new ActionButton(buttonText(L10n::text(u"删除"_s)), ActionButton::Style::destructive, {}, card);
  remove->setObjectName(u"templates.delete"_s);
  // Push buttons inside a dialog are auto-default, so Return could press one of them; turning that
  // off keeps deletion to a deliberate press.
  for (QPushButton* button : {edit, remove}) {
    button->setAutoDefault(false);
    titleRow->addWidget(button);
  }
  stack->addLayout(titleRow);
  auto* purpose =
      wrappedLabel(displayedTemplatePurpose(record), AppFont::body(), SystemColor::secondary, card);
  purpose->setObjectName(u"templates.detail.purpose"_s);
  stack->addWidget(purpose);
  stack->addWidget(new Divider(card));
  stack->addWidget(wrappedLabel(L10n::text(u"写入位置：AGENTS.md 或 CLAUDE.md"_s), AppFont::secondary(),
                                AppColor::accentText, card));
  // Signal to signal: the clicked flag is dropped, and the owner has to know which record is
  // shown.
  connect(edit, &QPushButton::clicked, this, &TemplateDetail::editRequested);
  connect(remove, &QPushButton::clicked, this, &TemplateDetail::deleteRequested);
  return card;
}

// Shows the body in the code font on a faintly tinted panel, with the text selectable by mouse so
// that it can be copied.
QWidget* TemplateDetail::makeBody(const TemplateRecord& record) {
  auto* card = new SurfaceCard(false, this);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(10);
  stack->addWidget(new TokenLabel(L10n::text(u"正文预览"_s), AppFont::heading(), AppColor::ink, card));
  auto* body = wrappedLabel(QString::fromStdString(record.body), AppFont::code(), AppColor::ink, card);
  body->setObjectName(u"templates.detail.body"_s);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  body->setContentsMargins(14, 14, 14, 14);
  // Without background filling the label would not paint the Window colour set below.
  body->setAutoFillBackground(true);
  // palette() gives a copy to change, so it takes effect only when setPalette() hands it back. At
  // an alpha of 0.045 the ink colour is a 4.5 % wash over the card.
  QPalette wash = body->palette();
  QColor tint = AppColor::ink.in(wash);
  tint.setAlphaF(0.045);
  wash.setColor(QPalette::Window, tint);
  body->setPalette(wash);
  stack->addWidget(body);
  return card;
}

// Takes no record: the text and the sample are the same for each template, and the id in the
// sample is a fixed example.
QWidget* TemplateDetail::makeMarkers() {
  auto* card = new SurfaceCard(false, this);
  QVBoxLayout* stack = card->contentLayout();
  stack->setSpacing(8);
  stack->addWidget(new TokenLabel(L10n::text(u"鸾匣会修改哪部分内容"_s), AppFont::heading(), AppColor::ink, card));
  stack->addWidget(
      wrappedLabel(L10n::text(u"鸾匣会在写入的规则前后加上起止标记，只更新两条标记之间的内容。"_s),
                   AppFont::body(), AppColor::ink, card));
  stack->addWidget(
      wrappedLabel(L10n::text(u"你自己写在标记外的内容会原样保留，避免更新片段时覆盖整个文件。"_s),
                   AppFont::body(), SystemColor::secondary, card));
  auto* content = new QWidget;
  auto* lines = new QVBoxLayout(content);
  lines->setContentsMargins(0, 8, 0, 0);
  lines->setSpacing(10);
  // The marker lines are what the file holds: never translated.
  auto* example = new TokenLabel(u"<!-- lumarc:begin id=project-rules schema=1 -->\n"_s + L10n::text(u"这里是鸾匣写入的规则"_s) +
                                     u"\n<!-- lumarc:end id=project-rules -->"_s,
                                 AppFont::code(), AppColor::ink, content);
  // Of the three lines in the sample only the middle one goes through L10n; the begin and end
  // lines are literals with matching ids.
  example->setObjectName(u"templates.fileMarkers.example"_s);
  example->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lines->addWidget(example);
  lines->addWidget(
      wrappedLabel(L10n::text(u"标记由鸾匣自动添加，无需手动填写。请保留这两条标记，方便以后更新。"_s),
                   AppFont::secondary(), SystemColor::secondary, content));
  lines->addWidget(wrappedLabel(L10n::text(u"已有标记不完整或位置冲突时，鸾匣会暂停写入，提示你检查文件。"_s),
                                AppFont::secondary(), SystemColor::secondary, content));
  // Puts the sample and its two notes under a heading that opens and closes, leaving the two plain
  // explanations above in view.
  auto* group = new DisclosureGroup(new TokenLabel(L10n::text(u"查看文件中的标记"_s), AppFont::secondary(), AppColor::ink),
                                    content, card);
  group->setObjectName(u"templates.fileMarkers"_s);
  stack->addWidget(group);
  return card;
}

}  // namespace lumarc
