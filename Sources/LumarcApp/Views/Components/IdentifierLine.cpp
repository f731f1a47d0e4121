/*
 * Puts a key label and an IdentifierLabel side by side in a row without margins. The key keeps a
 * fixed width and the identifier takes what is left, so lines with the same key width start their
 * values at the same place.
 */
#include "LumarcApp/Views/Components/IdentifierLine.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <algorithm>

#include "LumarcApp/Views/Components/IdentifierLabel.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"
#include "LumarcApp/Views/DesignSystem/TokenLabel.hpp"

namespace lumarc {

namespace {

constexpr int kKeyWidth = 88;
constexpr int kSpacing = 12;

}  // namespace

IdentifierLine::IdentifierLine(const QString& key, const QString& identifier, bool monospaced, QWidget* parent)
    : QWidget(parent),
      key_(new TokenLabel(key, AppFont::secondary(), SystemColor::secondary, this)),
      value_(new IdentifierLabel(identifier, monospaced ? AppFont::code() : AppFont::secondary(), AppColor::ink, this)) {
  key_->setWordWrap(true);
  key_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  key_->setFixedWidth(kKeyWidth);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(kSpacing);
  // The two texts share their first baseline: the one whose font rises less starts lower.
  const int keyAscent = QFontMetrics(key_->font()).ascent();
  const int valueAscent = QFontMetrics(value_->font()).ascent();
  // With ascents of 10 for the key and 12 for the value, the key gets 2 pixels on top and the
  // value none; at most one of the two margins is above zero.
  key_->setContentsMargins(0, std::max(0, valueAscent - keyAscent), 0, 0);
  value_->setContentsMargins(0, std::max(0, keyAscent - valueAscent), 0, 0);
  line->addWidget(key_, 0, Qt::AlignTop);
  line->addWidget(value_, 1, Qt::AlignTop);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void IdentifierLine::setKeyWidth(int width) { key_->setFixedWidth(width); }

void IdentifierLine::setTexts(const QString& key, const QString& identifier) {
  key_->setText(key);
  // setIdentifier also drops a shortened form set earlier through valueLabel().
  value_->setIdentifier(identifier);
}

}  // namespace lumarc
