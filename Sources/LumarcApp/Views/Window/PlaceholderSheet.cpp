/*
 * Builds a small window-modal dialog with a title, an empty state and one closing button. The
 * widgets are made without words and filled by retranslate, which runs once at the end of
 * construction and again on each language change.
 */
#include "LumarcApp/Views/Window/PlaceholderSheet.hpp"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/EmptyState.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/ButtonText.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kHorizontalPadding = 28;
constexpr int kVerticalPadding = 24;
constexpr int kSpacing = 18;
// The starting size: less the paddings, the content gets 560 - 2 * 28 = 504 by 360 - 2 * 24 = 312.
constexpr QSize kSize{560, 360};

}  // namespace

PlaceholderSheet::PlaceholderSheet(const QString& titleKey, QWidget* parent)
    : QDialog(parent),
      titleKey_(titleKey),
      title_(new TokenLabel({}, AppFont::title(), AppColor::ink, this)),
      emptyState_(new EmptyState(u"rectangle.3.group"_s, {}, {}, this)),
      done_(new QPushButton(this)) {
  setWindowModality(Qt::WindowModal);
  resize(kSize);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
  stack->setSpacing(kSpacing);
  stack->addWidget(title_);
  stack->addWidget(emptyState_, 1);
  stack->addWidget(done_, 0, Qt::AlignRight);
  done_->setObjectName(u"sheet.done"_s);
  // As the default button it is also pressed by Enter.
  done_->setDefault(true);
  // accept() ends the dialog through QDialog::finished, the signal SheetHost listens to.
  connect(done_, &QPushButton::clicked, this, &QDialog::accept);
  retranslate();
}

void PlaceholderSheet::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void PlaceholderSheet::retranslate() {
  // The key is kept rather than its translation, so the title can be looked up anew in the current
  // language.
  const QString title = L10n::text(titleKey_);
  setWindowTitle(title);
  title_->setText(title);
  emptyState_->setTexts(L10n::text(u"此窗口尚未完成"_s),
                        L10n::text(u"这一版鸾匣还没有这个窗口。关闭后可以继续使用其他页面。"_s));
  done_->setText(buttonText(L10n::text(u"完成"_s)));
}

}  // namespace lumarc
