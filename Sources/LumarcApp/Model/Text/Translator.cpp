#include "LumarcApp/Model/Text/Translator.hpp"

#include "LumarcApp/Model/Text/L10n.hpp"

namespace lumarc {

namespace {

constexpr QStringView kSlot = u"%@";

bool isHan(QChar character) {
  return character.script() == QChar::Script_Han;
}

// A template leaves a blank beside its slot to set a path or a name apart from the Chinese around it; where
// the slot is filled with a translated text that itself ends in a Chinese character ("…等共 8 个"), that
// blank would stand between two Chinese characters, which Chinese text never has. Raw values (paths) keep the
// blank, so where a path ends stays plain.
QStringView withoutBlankBetweenHan(const QString& inserted, QStringView following) {
  if (!inserted.isEmpty() && isHan(inserted.back()) && following.size() >= 2 && following[0] == u' ' &&
      isHan(following[1])) {
    return following.mid(1);
  }
  return following;
}

// A text set in quotation marks names a thing, as a plan's title does ("the write “Adds skills: docx”"): it
// begins with a capital letter, though the same phrase begins in lower case inside a sentence.
QString quoted(QString inserted, QStringView before) {
  if (!inserted.isEmpty() && before.endsWith(u'\u201C')) inserted[0] = inserted[0].toUpper();
  return inserted;
}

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
    const QStringView following = pieces[static_cast<qsizetype>(index + 1)];
    if (argument.isRaw()) {
      rendered += argument.raw();
      rendered += following;
    } else if (argument.isDate()) {
      rendered += L10n::date(argument.date(), language_);
      rendered += following;
    } else {
      const QString inserted = quoted(render(argument.localized()), pieces[static_cast<qsizetype>(index)]);
      rendered += inserted;
      rendered += withoutBlankBetweenHan(inserted, following);
    }
  }
  return rendered;
}

}  // namespace lumarc
