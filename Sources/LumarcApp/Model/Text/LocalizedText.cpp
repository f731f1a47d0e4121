/*
 * Builds nested arguments, compares arguments by content, and joins several texts into one whose
 * parts are still translated separately at rendering.
 */
#include "LumarcApp/Model/Text/LocalizedText.hpp"

namespace lumarc {

LocalizedText::Argument::Argument(LocalizedText text)
    : value_(std::make_shared<const LocalizedText>(std::move(text))) {}

bool LocalizedText::Argument::operator==(const Argument& other) const {
  if (value_.index() != other.value_.index()) return false;
  // Comparing the variants directly would compare the shared pointers by address, so equal nested
  // texts built separately would count as different.
  if (isLocalized()) return localized() == other.localized();
  return value_ == other.value_;
}

LocalizedText LocalizedText::joining(const std::vector<QString>& parts) {
  QString key;
  std::vector<Argument> arguments;
  arguments.reserve(parts.size());
  for (const QString& part : parts) {
    key += arguments.empty() ? QStringView(u"%@") : QStringView(u"\n%@");
    // Wrapped as a LocalizedText because a bare QString would become a raw argument, which is
    // never translated.
    arguments.emplace_back(LocalizedText(part));
  }
  return LocalizedText(std::move(key), std::move(arguments));
}

LocalizedText LocalizedText::joining(const std::vector<std::string>& parts) {
  std::vector<QString> texts;
  texts.reserve(parts.size());
  for (const std::string& part : parts) texts.push_back(QString::fromStdString(part));
  return joining(texts);
}

}  // namespace lumarc
