#include "LumarcApp/Model/Text/Translator.hpp"

#include "LumarcApp/Model/Text/L10n.hpp"

namespace lumarc {

namespace {

constexpr QStringView kSlot = u"%@";

}  // namespace

QString Translator::text(const QString& key) const {
  if (language_ == AppLanguage::chinese) return key;
  const QString* value = table_.find(key);
  return value != nullptr ? *value : key;
}

QString Translator::render(const LocalizedText& text) const {
  const QString translated = this->text(text.key());
  const auto& arguments = text.arguments();
  const QList<QStringView> pieces = QStringView(translated).split(kSlot);
  if (static_cast<std::size_t>(pieces.size()) != arguments.size() + 1) return text.key();

  QString rendered = pieces.front().toString();
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const auto& argument = arguments[index];
    if (argument.isRaw()) {
      rendered += argument.raw();
    } else if (argument.isDate()) {
      rendered += L10n::date(argument.date(), language_);
    } else {
      rendered += render(argument.localized());
    }
    rendered += pieces[static_cast<qsizetype>(index + 1)];
  }
  return rendered;
}

}  // namespace lumarc
