/*
 * Gathers every piece of plain text a widget tree draws, measures each against the room it has,
 * then looks at the pieces together. A recursive walk hands each visible widget to the check for
 * its kind, which appends faults to one list and the drawn rectangle, in root coordinates, to
 * another. A second pass cuts those rectangles by the ancestors and compares them in pairs. The
 * expecting functions wrap this in appearance, size and language changes, and let layouts settle
 * before measuring, since everything is read from the current geometry.
 */
#include "LumarcAppViewsTests/TestSupport/TextWhole.hpp"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <vector>

#include "LumarcApp/Model/Text/LanguageSource.hpp"
#include "LumarcApp/Views/Components/OneLineLabel.hpp"
#include "LumarcApp/Views/Components/StatusBadge.hpp"
#include "LumarcApp/Views/DesignSystem/LanguageChange.hpp"
#include "LumarcAppTests/TestSupport/ScopedLanguage.hpp"
#include "LumarcAppViewsTests/TestSupport/ViewTesting.hpp"

namespace lumarc::testing {

namespace {

using namespace Qt::Literals::StringLiterals;

// Antialiasing and rounding of fractional advances.
constexpr int kSlack = 1;

// A text drawn by one widget: where it stands in the root's coordinates, and what it says.
struct DrawnText {
  // Borrowed from the tree, so it must not outlive the run that collected it.
  const QWidget* widget;
  // For labels, push buttons, check boxes and radio buttons only the text's share of the widget;
  // for tool buttons, tabs and badges the whole area.
  QRect rect;
  QString text;
};

// Names a widget by class, object name and text. Line breaks and runs of spaces become single
// spaces, so a fault stays on one line; a text of 60 characters is shown as its first 47 and an
// ellipsis.
QString describe(const QWidget& widget, const QString& text) {
  QString name = QString::fromLatin1(widget.metaObject()->className());
  if (!widget.objectName().isEmpty()) name += u'#' + widget.objectName();
  QString shown = text.simplified();
  if (shown.size() > 48) shown = shown.left(47) + u'…';
  return name + u" \""_s + shown + u'"';
}

QString sizeText(QSize size) {
  return QString::number(size.width()) + u'×' + QString::number(size.height());
}

// Only moves the rectangle and cuts nothing, so the result may lie partly or wholly outside the
// root. The root must be the widget or one of its ancestors.
QRect inRoot(const QWidget& widget, const QRect& rect, const QWidget& root) {
  return QRect(widget.mapTo(&root, rect.topLeft()), rect.size());
}

// Writes the two directions only when it returns true; otherwise they keep their earlier values,
// so test the result first. A scroll bar shown as needed counts as scrollable even while it is not
// showing.
bool isScrollViewport(const QWidget& widget, bool& vertical, bool& horizontal) {
  const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
  if (area == nullptr || area->viewport() != &widget) return false;
  vertical = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
  horizontal = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
  return true;
}

// The first ancestor (up to the root) that cuts `rect` off where no scrolling reaches it, and the part of
// `rect` left visible by all ancestors (scrolled out counts as not visible).
struct Clipping {
  const QWidget* cutBy = nullptr;
  QRect visible;
};

// Walks from the parent out to the root, inclusive. The first ancestor that cuts is kept, while
// the visible part goes on shrinking with each further one.
Clipping clipping(const QWidget& widget, const QRect& rect, const QWidget& root) {
  Clipping result{nullptr, rect};
  // Without this the walk would start at the root's own parent and leave the tree.
  if (&widget == &root) return result;
  QRect checked = rect;
  bool vertical = false;
  bool horizontal = false;
  bool viewport = false;
  for (const QWidget* ancestor = widget.parentWidget(); ancestor != nullptr;
       ancestor = ancestor == &root ? nullptr : ancestor->parentWidget()) {
    const QRect bounds = inRoot(*ancestor, ancestor->rect(), root);
    result.visible &= bounds;
    // A scroll area cuts no more than its viewport, whose scrolling was allowed for just before.
    const bool areaOfViewport = viewport && qobject_cast<const QAbstractScrollArea*>(ancestor) != nullptr;
    // At the scroll area itself the answers found for its viewport are kept, so the area forgives
    // the same directions its viewport did.
    if (!areaOfViewport) viewport = isScrollViewport(*ancestor, vertical, horizontal);
    const QRect slack = bounds.adjusted(-kSlack, -kSlack, kSlack, kSlack);
    const bool cutAcross = checked.left() < slack.left() || checked.right() > slack.right();
    const bool cutDown = checked.top() < slack.top() || checked.bottom() > slack.bottom();
    // Each direction is judged alone: in a viewport that scrolls only vertically, a text below the
    // fold passes and one beyond the side is a fault.
    if (result.cutBy == nullptr && ((cutAcross && !(viewport && horizontal)) || (cutDown && !(viewport && vertical))))
      result.cutBy = ancestor;
    // Past a scrolled viewport only the part scrolled into view goes on outwards.
    if (viewport && vertical) checked = QRect(checked.left(), bounds.top(), checked.width(), bounds.height()) & checked;
    // This comes after the cut test, which needs the rectangle as it was before trimming.
    if (viewport && horizontal) checked = QRect(bounds.left(), checked.top(), bounds.width(), checked.height()) & checked;
    // The text is scrolled wholly out of view, so no outer ancestor can cut it. A text at y 700 in
    // an unscrolled viewport 300 high ends here.
    if (checked.isEmpty()) break;
  }
  return result;
}

// Visibility is asked relative to the root, so the root itself need not be shown, and a widget
// without area counts as not drawn.
bool shown(const QWidget& widget, const QWidget& root) {
  return (&widget == &root || widget.isVisibleTo(&root)) && widget.width() > 0 && widget.height() > 0;
}

// Follows QLabel, which guesses the format of automatic text from its content. Such text is left
// out because plain font metrics would measure its tags as words.
bool isRichText(const QLabel& label) {
  return label.textFormat() == Qt::RichText ||
         (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

void checkLabel(const QLabel& label, const QWidget& root, QStringList& faults, std::vector<DrawnText>& texts) {
  const QString text = label.text();
  if (text.isEmpty() || isRichText(label)) return;
  // The contents rectangle already leaves out the frame, but not the label's own margin, which is
  // taken off separately.
  QRect contents = label.contentsRect();
  const int margin = label.margin();
  contents.adjust(margin, margin, -margin, -margin);
  const int flags = Qt::TextExpandTabs | (label.wordWrap() ? Qt::TextWordWrap : 0);
  // Without wrapping the width is practically unlimited, so a long line shows up as missing width.
  // With wrapping the real width is given, so missing room shows up as height, or as width when a
  // single word is too long for a line.
  const QRect needed = label.fontMetrics().boundingRect(
      QRect(0, 0, label.wordWrap() ? contents.width() : 100000, 100000), flags, text);
  if (needed.width() > contents.width() + kSlack || needed.height() > contents.height() + kSlack) {
    faults << describe(label, text) + u" needs "_s + sizeText(needed.size()) + u", has "_s + sizeText(contents.size());
  }
  // A shortened text fits its label, so the size test above passes it; only the comparison with
  // the full text tells that something was cut.
  if (const auto* oneLine = dynamic_cast<const OneLineLabel*>(&label);
      oneLine != nullptr && text != oneLine->fullText() &&
      (!text.contains(u'…') || oneLine->toolTip() != oneLine->fullText())) {
    faults << describe(label, oneLine->fullText()) + u" is cut without an ellipsis and the whole text as tooltip"_s;
  }
  // Uses the aligned text instead of the label's area, so the empty end of a wide label may lie
  // under another text. Bounding it to the contents keeps a label that is too narrow from also
  // being reported as overlapping its neighbour.
  const QRect drawn = QStyle::alignedRect(label.layoutDirection(), label.alignment(),
                                          needed.size().boundedTo(contents.size()), contents);
  texts.push_back({&label, inRoot(label, drawn, root), text});
}

// Rebuilds by hand what the style needs to know, because a button's own method for filling the
// option is protected. The menu flag is read again when the needed width is added up.
QStyleOptionButton buttonOption(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
    if (push->menu() != nullptr) option.features |= QStyleOptionButton::HasMenu;
  }
  return option;
}

// Takes one of three routes: a tool button showing only its icon has no text to check, other tool
// buttons are held to their size hint, and the rest to the style's contents rectangle.
void checkButton(const QAbstractButton& button, const QWidget& root, QStringList& faults,
                 std::vector<DrawnText>& texts) {
  const QString text = button.text();
  if (text.isEmpty()) return;
  const QFontMetrics metrics = button.fontMetrics();
  // Leaves out the ampersand that marks a shortcut letter, which is not drawn.
  QSize needed = metrics.size(Qt::TextShowMnemonic, text);
  QRect contents;
  if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
    if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
    // A tool button asks for exactly what its text and symbol need, margins included.
    const QSize wanted = tool->sizeHint();
    // Two pixels may be missing here: with 80 wanted, 78 passes and 77 is reported.
    if (tool->width() + 2 * kSlack < wanted.width() || tool->height() + 2 * kSlack < wanted.height()) {
      faults << describe(button, text) + u" needs "_s + sizeText(wanted) + u", has "_s + sizeText(tool->size());
    }
    texts.push_back({&button, inRoot(button, button.rect(), root), text});
    return;
  }
  const QStyleOptionButton option = buttonOption(button);
  // For check boxes and radio buttons this is the room beside the indicator, so the indicator need
  // not be added to the text's width.
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(&button) != nullptr) element = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(&button) != nullptr) element = QStyle::SE_RadioButtonContents;
  contents = button.style()->subElementRect(element, &option, &button);
  if (element == QStyle::SE_PushButtonContents) {
    // The contents rectangle holds symbol and text together: a symbol 16 wide beside a text of 50
    // needs 70.
    if (!button.icon().isNull()) needed.rwidth() += button.iconSize().width() + 4;
    if (option.features & QStyleOptionButton::HasMenu)
      needed.rwidth() += button.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &button);
  }
  if (needed.width() > contents.width() + kSlack || needed.height() > contents.height() + kSlack) {
    faults << describe(button, text) + u" needs "_s + sizeText(needed) + u", has "_s + sizeText(contents.size());
  }
  const QRect drawn = QStyle::alignedRect(button.layoutDirection(), Qt::AlignCenter,
                                          needed.boundedTo(contents.size()), contents);
  texts.push_back({&button, inRoot(button, drawn, root), text});
}

// Checks widths only, tab by tab, adding to the text the style's padding, the icon and any visible
// widget at either side.
void checkTabs(const QTabBar& bar, const QWidget& root, QStringList& faults, std::vector<DrawnText>& texts) {
  const QFontMetrics metrics = bar.fontMetrics();
  const int space = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
  for (int index = 0; index < bar.count(); ++index) {
    if (!bar.isTabVisible(index)) continue;
    const QString text = bar.tabText(index);
    const QRect tab = bar.tabRect(index);
    int needed = metrics.size(Qt::TextShowMnemonic, text).width() + space;
    if (!bar.tabIcon(index).isNull()) needed += bar.iconSize().width() + 4;
    for (const auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
      if (const QWidget* extra = bar.tabButton(index, side); extra != nullptr && extra->isVisible())
        needed += extra->width();
    }
    if (tab.width() + kSlack < needed) {
      faults << describe(bar, text) + u" tab needs width "_s + QString::number(needed) + u", has "_s +
                    QString::number(tab.width());
    }
    // In a bar 400 wide, a tab whose last pixel is at 401 passes and one at 402 is reported.
    if (tab.right() > bar.width() + kSlack) faults << describe(bar, text) + u" tab lies beyond the bar's edge"_s;
    // All tabs of a bar carry the same widget, so they are never compared with each other for
    // overlap.
    texts.push_back({&bar, inRoot(bar, tab, root), text});
  }
}

// Missing width is forgiven when the tooltip holds the whole text; missing height never is.
void checkBadge(const StatusBadge& badge, const QWidget& root, QStringList& faults, std::vector<DrawnText>& texts) {
  const QSize wanted = badge.sizeHint();
  const bool elided = badge.width() + kSlack < wanted.width();
  if ((elided && badge.toolTip() != badge.text()) || badge.height() + kSlack < wanted.height()) {
    faults << describe(badge, badge.text()) + u" needs "_s + sizeText(wanted) + u", has "_s + sizeText(badge.size());
  }
  texts.push_back({&badge, inRoot(badge, badge.rect(), root), badge.text()});
}

void collect(const QWidget& widget, const QWidget& root, QStringList& faults, std::vector<DrawnText>& texts) {
  // Ends the whole branch, so children of a hidden or empty widget are not visited.
  if (!shown(widget, root)) return;
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) checkLabel(*label, root, faults, texts);
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) checkButton(*button, root, faults, texts);
  if (const auto* bar = qobject_cast<const QTabBar*>(&widget)) checkTabs(*bar, root, faults, texts);
  if (const auto* badge = dynamic_cast<const StatusBadge*>(&widget)) checkBadge(*badge, root, faults, texts);
  for (const QObject* child : widget.children()) {
    const auto* childWidget = qobject_cast<const QWidget*>(child);
    // Child dialogs and menus are windows with a place of their own on the screen, so they are not
    // part of this picture.
    if (childWidget != nullptr && !childWidget->isWindow()) collect(*childWidget, root, faults, texts);
  }
}

bool isAncestor(const QWidget& ancestor, const QWidget& widget) {
  for (const QWidget* step = widget.parentWidget(); step != nullptr; step = step->parentWidget()) {
    if (step == &ancestor) return true;
  }
  return false;
}

}  // namespace

// Faults come in order: texts too large for their widgets, then texts cut by ancestors, then
// overlaps.
QStringList textFaults(const QWidget& root) {
  QStringList faults;
  std::vector<DrawnText> texts;
  collect(root, root, faults, texts);
  std::vector<QRect> visible;
  visible.reserve(texts.size());
  for (const DrawnText& text : texts) {
    const Clipping clip = clipping(*text.widget, text.rect, root);
    if (clip.cutBy != nullptr) {
      faults << describe(*text.widget, text.text) + u" is cut off by "_s + describe(*clip.cutBy, {});
    }
    // Added for cut texts too, because the overlap loop reads both lists by the same index.
    visible.push_back(clip.visible);
  }
  for (std::size_t first = 0; first < texts.size(); ++first) {
    for (std::size_t second = first + 1; second < texts.size(); ++second) {
      const QWidget& one = *texts[first].widget;
      const QWidget& other = *texts[second].widget;
      // A text inside another text widget, such as a label placed in a button, belongs to it and
      // is not a collision.
      if (&one == &other || isAncestor(one, other) || isAncestor(other, one)) continue;
      // Compares visible parts only, so a text scrolled out of view overlaps nothing.
      const QRect overlap = visible[first] & visible[second];
      if (overlap.width() > kSlack && overlap.height() > kSlack) {
        faults << describe(one, texts[first].text) + u" overlaps "_s + describe(other, texts[second].text);
      }
    }
  }
  return faults;
}

// Does not stop the test, so a sweep over several states reports each one that fails.
void expectTextWhole(const QWidget& root, const QString& state) {
  const QStringList faults = textFaults(root);
  EXPECT_TRUE(faults.isEmpty()) << state.toStdString() << ":\n  " << faults.join(u"\n  "_s).toStdString();
}

void expectTextWholeInBothAppearances(QWidget& widget, const QString& name, const QList<QSize>& sizes) {
  const QString language = LanguageSource::resolve() == AppLanguage::english ? u"English"_s : u"Chinese"_s;
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const ScopedAppearance appearance(scheme);
    for (const QSize size : sizes) {
      widget.resize(size);
      widget.show();
      // Must follow the resize and the show: measured earlier, the widgets would still have their
      // former geometry.
      settleLayouts();
      expectTextWhole(widget, name + u' ' + language + u' ' + QString::fromLatin1(nameOf(scheme)) + u' ' +
                                  sizeText(size));
    }
  }
}

// Each round chooses a language, announces it so that the widget takes it up, and only then
// measures.
void expectTextWholeEverywhere(QWidget& widget, const QString& name, const QList<QSize>& sizes) {
  for (const AppLanguage language : {AppLanguage::chinese, AppLanguage::english}) {
    const ScopedLanguage chosen(language);
    announceLanguageChange();
    expectTextWholeInBothAppearances(widget, name, sizes);
  }
  // By now the last scoped language is gone, so this brings the widget back to the caller's
  // language.
  announceLanguageChange();
}

}  // namespace lumarc::testing
