#include "LumarcApp/Views/DesignSystem/AppFont.hpp"

#include "LumarcApp/Model/Text/LanguageSource.hpp"

namespace lumarc::AppFont {

namespace {

// A font that names no family: a widget given it takes the family of its parent, and in the end the
// application's, so the family can change under it.
QFont sized(int pixelSize, QFont::Weight weight) {
  QFont font;
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

}  // namespace

QStringList families(AppLanguage language) {
  if (language == AppLanguage::english) {
    return {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), family};
  }
  return {family};
}

QFont applicationFont() {
  QFont font = sized(15, QFont::Normal);
  font.setFamilies(families(LanguageSource::resolve()));
  return font;
}

QFont system(int pixelSize, QFont::Weight weight) {
  return sized(pixelSize, weight);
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
  QFont font = sized(13, QFont::Normal);
  font.setFamilies({codeFamily});
  font.setStyleHint(QFont::Monospace);
  return font;
}

QFont semibold(QFont font) {
  font.setWeight(QFont::DemiBold);
  return font;
}

}  // namespace lumarc::AppFont
