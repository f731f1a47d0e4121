/*
 * Paints a skill's row from the model's roles and turns a click or Space on its check box into a
 * setData() call on the model. No row data is kept here: paint() and editorEvent() read the index
 * afresh, and both place the box through checkBoxRect(), so the box drawn and the box hit agree.
 * rowHeight() measures with the same fonts and gaps that paint() steps through, so the two must
 * change together. The only state is a flag that a click on a box raises and takeCheckClick()
 * lowers, which lets the list's click handler tell a check from a selection.
 */
#include "LumarcApp/Views/Skills/SkillRowDelegate.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <utility>

#include "LumarcApp/Model/Text/BadgeTone.hpp"
#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/SelectionRow.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"
#include "LumarcApp/Views/DesignSystem/TextFitting.hpp"
#include "LumarcApp/Views/Skills/SkillListModel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kCheckTop = 12;
constexpr int kCheckSize = 16;
constexpr int kCheckToText = 10;
constexpr int kLabelVertical = 9;
constexpr int kLabelHorizontal = 7;
constexpr int kLineSpacing = 3;
constexpr int kBadgeGap = 7;

QFont slugFont() { return AppFont::semibold(AppFont::body()); }

// The description cut after two lines, the second with an ellipsis when more follows.
QStringList twoLines(const QString& text, const QFont& font, int width) {
  // createLine() gives an invalid line once the text is used up, so a short description yields a
  // single line. Empty text or no room yields none, and paint() then draws nothing there.
  QStringList lines;
  if (text.isEmpty() || width <= 0) return lines;
  QTextLayout layout(text, font);
  layout.beginLayout();
  for (int count = 0; count < 2; ++count) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    lines.append(text.mid(line.textStart(), line.textLength()));
  }
  layout.endLayout();
  if (lines.size() == 2) {
    const int shown = static_cast<int>(lines[0].size() + lines[1].size());
    // The second line is elided from everything after the first, not from its own piece, which
    // already fits and would get no ellipsis. If 100 characters are laid out as 40 and 38, 78 are
    // shown, so the remaining 60 are cut to the width.
    QString rest = text.mid(lines[0].size()).trimmed();
    if (shown < text.size()) lines[1] = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
  }
  return lines;
}

void paintBadge(QPainter& painter, const QRect& rect, const QString& text, ColorScheme scheme) {
  const QColor color = toneColor(BadgeTone::danger).resolved(scheme);
  QColor fill = color;
  fill.setAlphaF(0.10);
  fillRounded(painter, rect, 6, fill);
  painter.setPen(color);
  painter.setFont(AppFont::semibold(AppFont::metadata()));
  painter.drawText(rect, Qt::AlignCenter, text);
}

}  // namespace

SkillRowDelegate::SkillRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Reads and lowers the flag in one step; left raised, it would make the next click on a row's text
// look like a check.
bool SkillRowDelegate::takeCheckClick() { return std::exchange(toggledByClick_, false); }

// Adds up what paint() steps through: padding, slug, gap, source, gap, two description lines,
// padding, and 1 for the divider. A line added to paint() needs its height here, or it runs over
// the divider.
int SkillRowDelegate::rowHeight() {
  return kLabelVertical + QFontMetrics(slugFont()).height() + kLineSpacing +
         QFontMetrics(AppFont::code()).height() + kLineSpacing + 2 * QFontMetrics(AppFont::secondary()).height() +
         kLabelVertical + 1;
}

// Asks for no width of its own, since paint() cuts the texts to whatever rectangle the view gives.
QSize SkillRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {0, rowHeight()};
}

QRect SkillRowDelegate::checkBoxRect(const QRect& rowRect) {
  return {rowRect.left() + kLabelHorizontal, rowRect.top() + kCheckTop, kCheckSize, kCheckSize};
}

void SkillRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  // The view draws its rows with one painter, so the pen, font and render hint set here must not
  // leak into the next row.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const ColorScheme scheme = colorSchemeOf(option.palette);
  // Leaves out the bottom pixel line, which the divider fills at the end.
  const QRect row = option.rect.adjusted(0, 0, 0, -1);
  // The selection marks the whole row, its check box included, as every other list of the window does.
  paintSelectionRow(*painter, QRectF(row), index.data(SkillListModel::SelectedRole).toBool(), scheme);

  QStyleOptionButton check;
  check.rect = checkBoxRect(row);
  check.state = QStyle::State_Enabled |
                (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
  if (option.state & QStyle::State_HasFocus) check.state |= QStyle::State_HasFocus;
  const QWidget* view = option.widget;
  QStyle* style = view ? view->style() : QApplication::style();
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, view);

  // QRect::right() is the last pixel inside, hence the 1 added here and in the width below. In a
  // row 300 wide starting at 0, the box covers 7 to 22, the text starts at 33 and is 260 wide.
  const int textLeft = check.rect.right() + 1 + kCheckToText;
  const QRect text(textLeft, row.top() + kLabelVertical, row.right() - kLabelHorizontal - textLeft + 1,
                   row.height() - 2 * kLabelVertical);

  int y = text.top();
  int slugWidth = text.width();
  const QFontMetrics slugMetrics(slugFont());
  if (index.data(SkillListModel::BlockedRole).toBool()) {
    const QString badge = L10n::text(u"暂不可用"_s);
    const QFontMetrics badgeMetrics(AppFont::semibold(AppFont::metadata()));
    // The text is centred in the badge, so 16 leaves 8 on each side and the 8 added to the height
    // leaves 4 above and below. A text 40 wide makes a badge of 56, and the slug gives up 63 with
    // the gap.
    const int badgeWidth = badgeMetrics.horizontalAdvance(badge) + 16;
    const QRect badgeRect(text.right() - badgeWidth + 1, y, badgeWidth, badgeMetrics.height() + 8);
    paintBadge(*painter, badgeRect, badge, scheme);
    slugWidth -= badgeWidth + kBadgeGap;
  }
  painter->setFont(slugFont());
  painter->setPen(AppColor::ink.resolved(scheme));
  painter->drawText(QRect(text.left(), y, slugWidth, slugMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    // Cut in the middle: names of one family differ at their ends as often as at their starts.
                    slugMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, slugWidth));
  y += slugMetrics.height() + kLineSpacing;

  const QColor secondary = SystemColor::secondary.resolved(scheme);
  const QFontMetrics codeMetrics(AppFont::code());
  painter->setFont(AppFont::code());
  painter->setPen(secondary);
  painter->drawText(QRect(text.left(), y, text.width(), codeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    // Cut before its last folders, which name the collection and tell two skills of one
                    // name apart (the row's tooltip holds the whole address).
                    cutToWidth(index.data(SkillListModel::SourceRole).toString(), AppFont::code(), text.width(),
                               Qt::ElideLeft));
  y += codeMetrics.height() + kLineSpacing;

  const QFontMetrics secondaryMetrics(AppFont::secondary());
  painter->setFont(AppFont::secondary());
  for (const QString& line :
       twoLines(index.data(SkillListModel::DescriptionRole).toString(), AppFont::secondary(), text.width())) {
    painter->drawText(QRect(text.left(), y, text.width(), secondaryMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, line);
    y += secondaryMetrics.height();
  }

  painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                    AppColor::border.resolved(scheme));
  painter->restore();
}

bool SkillRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
  // The check is read when the toggle runs, so it flips what the model holds at that moment.
  const auto toggle = [&] {
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  };
  switch (event->type()) {
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // The target reaches 4 past the box on each side, 24 by 24 in all, and ends before the text
      // begins. The full rectangle serves as well as paint()'s shortened one, since only its top
      // left corner counts.
      if (!checkBoxRect(option.rect).adjusted(-4, -4, 4, 4).contains(mouse->position().toPoint())) return false;
      // Only the mouse raises the flag. Space brings no clicked signal to consume it, so a flag
      // raised there would swallow the next click meant as a selection.
      toggledByClick_ = true;
      return toggle();
    }
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) return toggle();
      return false;
    default:
      return false;
  }
}

}  // namespace lumarc
