/*
 * A search field made of a line edit between two buttons, on a box this widget paints itself. Text
 * comes in from the model through setQuery and goes out through queryEdited, which fires only for
 * typing and for the clear button, so the two directions never feed each other. The clear button's
 * visibility hangs on the line edit's textChanged instead, and so follows the text whichever side
 * set it.
 */
#include "LumarcApp/Views/Components/SkillSearchField.hpp"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/FieldBox.hpp"
#include "LumarcApp/Views/Components/SymbolButton.hpp"
#include "LumarcApp/Views/DesignSystem/AppColor.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/AppStyle.hpp"
#include "LumarcApp/Views/DesignSystem/MainThread.hpp"
#include "LumarcApp/Views/DesignSystem/RoundedShapes.hpp"

namespace lumarc {

namespace {

constexpr int kButtonFrame = 32;
constexpr int kSymbolSize = 16;
constexpr int kHorizontalPadding = AppStyle::fieldHorizontalPadding;
constexpr int kVerticalPadding = AppStyle::fieldVerticalPadding;
constexpr int kSpacing = 4;

}  // namespace

SkillSearchField::SkillSearchField(QWidget* parent)
    : QWidget(parent),
      focusButton_(new SymbolButton(QStringLiteral("magnifyingglass"), kButtonFrame, kSymbolSize,
                                    SystemColor::secondary, this)),
      textField_(new QLineEdit(this)),
      clearButton_(new SymbolButton(QStringLiteral("xmark.circle.fill"), kButtonFrame, kSymbolSize,
                                    SystemColor::secondary, this)),
      focusAction_(new QAction(this)) {
  setFont(AppFont::secondary());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  focusButton_->setObjectName(QStringLiteral("skills.search.focus"));
  // A click here passes focus to the text field, so the button itself stays out of the Tab order.
  focusButton_->setFocusPolicy(Qt::NoFocus);
  textField_->setObjectName(QStringLiteral("skills.search"));
  textField_->setFrame(false);
  // The field's own rounded background shows through.
  QPalette transparent;
  // Only this role is set; the other colours still come from the inherited palette and follow the
  // theme.
  transparent.setColor(QPalette::Base, Qt::transparent);
  textField_->setPalette(transparent);
  // Focus events go to the line edit, not to this widget, which draws the border and so has to
  // watch for them.
  textField_->installEventFilter(this);
  clearButton_->setObjectName(QStringLiteral("skills.search.clear"));
  clearButton_->setFocusPolicy(Qt::TabFocus);
  // The field starts empty, and textChanged does not fire until the text first changes.
  clearButton_->setVisible(false);

  focusAction_->setObjectName(QStringLiteral("skills.search.focusAction"));
  focusAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  focusAction_->setShortcutContext(Qt::WindowShortcut);
  // A shortcut works only once its action belongs to a widget; its window is then the one the
  // shortcut covers.
  addAction(focusAction_);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
  row->setSpacing(kSpacing);
  row->addWidget(focusButton_);
  row->addWidget(textField_, 1);
  row->addWidget(clearButton_);

  connect(focusButton_, &QAbstractButton::clicked, this, &SkillSearchField::focusTextField);
  connect(focusAction_, &QAction::triggered, this, &SkillSearchField::focusTextField);
  connect(clearButton_, &QAbstractButton::clicked, this, &SkillSearchField::clear);
  connect(textField_, &QLineEdit::textChanged, this, &SkillSearchField::showClearButtonForText);
  // Only the user's edits go to the model; a text set from the model is not echoed back.
  connect(textField_, &QLineEdit::textEdited, this, &SkillSearchField::queryEdited);
  // LanguageChange arrives only on a later switch, so the first texts are set here.
  retranslate();
}

QString SkillSearchField::query() const {
  return textField_->text();
}

void SkillSearchField::setQuery(const QString& text) {
  assertMainThread();
  // Setting the same text again would move the cursor to the end while the user types.
  if (textField_->text() != text) textField_->setText(text);
}

bool SkillSearchField::isFocused() const {
  return textField_->hasFocus();
}

void SkillSearchField::focusTextField() {
  // A line edit that gains focus for this reason selects its text, so that typing after Ctrl+F
  // replaces the old query.
  textField_->setFocus(Qt::ShortcutFocusReason);
}

void SkillSearchField::clear() {
  assertMainThread();
  // This hides the clear button through textChanged, and a hidden widget loses its focus; that is
  // why focusTextField comes last.
  textField_->clear();
  // QLineEdit::clear does not emit textEdited, so the model has to be told of the empty query by
  // hand.
  emit queryEdited(QString());
  focusTextField();
}

void SkillSearchField::showClearButtonForText() {
  clearButton_->setVisible(!textField_->text().isEmpty());
}

void SkillSearchField::retranslate() {
  textField_->setPlaceholderText(L10n::text(QStringLiteral("搜索技能、来源或路径")));
  focusButton_->setAccessibleName(L10n::text(QStringLiteral("搜索技能")));
  focusButton_->setToolTip(L10n::text(QStringLiteral("搜索技能（Ctrl+F）")));
  clearButton_->setAccessibleName(L10n::text(QStringLiteral("清空搜索")));
  clearButton_->setToolTip(L10n::text(QStringLiteral("清空搜索")));
}

void SkillSearchField::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

bool SkillSearchField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == textField_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    update();  // the border shows the focus
  }
  // The event is only observed: the line edit still handles its own focus change.
  return QWidget::eventFilter(watched, event);
}

void SkillSearchField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Asks the text field for the focus, since this widget does not hold it itself.
  paintFieldBox(painter, QRectF(rect()), palette(), isFocused());
}

}  // namespace lumarc
