#include "LumarcApp/Views/DesignSystem/AppFont.hpp"

namespace lumarc::AppFont {

namespace {

QFont make(const QString& familyName, int pixelSize, QFont::Weight weight) {
  QFont font(familyName);
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

}  // namespace

QFont system(int pixelSize, QFont::Weight weight) {
  return make(family, pixelSize, weight);
}

QFont body() {
  return system(15);
}

QFont secondary() {
  return system(14);
}

QFont metadata() {
  return system(13);
}

QFont heading() {
  return system(17, QFont::DemiBold);
}

QFont title() {
  return system(22, QFont::DemiBold);
}

QFont pageTitle() {
  return system(30, QFont::DemiBold);
}

QFont code() {
  QFont font = make(codeFamily, 13, QFont::Normal);
  font.setStyleHint(QFont::Monospace);
  return font;
}

QFont semibold(QFont font) {
  font.setWeight(QFont::DemiBold);
  return font;
}

}  // namespace lumarc::AppFont
