/*
 * Turns a skill's notes into one translated text and a warning sign that carries it. The text is
 * fixed when the sign is made, so a change of language needs a new sign.
 */
#include "LumarcApp/Views/Components/SkillNoteMarker.hpp"

#include <QStringList>

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcApp/Views/Components/SymbolView.hpp"
#include "LumarcApp/Views/DesignSystem/AppFont.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

QString skillNotesText(const SkillEntry& skill) {
  QStringList lines;
  // Each note is itself the key of its translation, so it is looked up before the notes are
  // joined.
  for (const std::string& note : skill.notes) lines << L10n::text(QString::fromStdString(note));
  return lines.join(u'\n');
}

QWidget* skillNoteMarker(const SkillEntry& skill, QWidget& row) {
  // Without notes the row's own tooltip stays untouched.
  if (skill.notes.empty()) return nullptr;
  const QString notes = skillNotesText(skill);
  auto* marker = new SymbolView(u"exclamationmark.triangle.fill"_s, AppFont::metadata().pixelSize(),
                                SystemColor::orange, &row);
  marker->setObjectName(u"skill.notes"_s);
  marker->setToolTip(notes);
  marker->setAccessibleName(notes);
  row.setToolTip(notes);
  return marker;
}

}  // namespace lumarc
