/*
 * Creates the three labels as children of the header and stacks them in a column. The constructor
 * and later changes both fill them through setTexts, so the eyebrow is put in capitals in one
 * place.
 */
#include "LumarcApp/Views/Components/PageHeader.hpp"

#include <QVBoxLayout>

#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

constexpr int kSpacing = 7;
constexpr qreal kEyebrowTracking = 1.1;

QFont eyebrowFont() {
  QFont font = AppFont::semibold(AppFont::metadata());
  // AbsoluteSpacing adds a fixed number of pixels between letters, where percentage spacing would
  // scale with them.
  font.setLetterSpacing(QFont::AbsoluteSpacing, kEyebrowTracking);
  return font;
}

}  // namespace

// The labels start empty; setTexts fills them once wrapping and the column are set up.
PageHeader::PageHeader(const QString& eyebrow, const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent),
      eyebrow_(new TokenLabel({}, eyebrowFont(), AppColor::accentText, this)),
      title_(new TokenLabel({}, AppFont::pageTitle(), AppColor::ink, this)),
      detail_(new TokenLabel({}, AppFont::body(), SystemColor::secondary, this)) {
  title_->setWordWrap(true);
  detail_->setWordWrap(true);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kSpacing);
  for (TokenLabel* line : {eyebrow_, title_, detail_}) stack->addWidget(line);
  setTexts(eyebrow, title, detail);
}

void PageHeader::setTexts(const QString& eyebrow, const QString& title, const QString& detail) {
  // QString::toUpper applies Unicode's full mapping without looking at the locale.
  eyebrow_->setText(eyebrow.toUpper());
  title_->setText(title);
  detail_->setText(detail);
}

}  // namespace lumarc
