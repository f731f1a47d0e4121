#pragma once

// Where a skill is chosen (a project's draft, the user level's skills), the notes that do not block it (such as
// a header the hosts may read otherwise) are marked by a small orange sign beside its name; the notes, in the
// window's language, are the sign's tooltip and accessible name, and the row's tooltip, since a chooser's rows
// take the pointer for their children. The sign is no taller than the name's line, so the row keeps its height.

#include <QWidget>

#include "LumarcCore/Records/Catalog.hpp"

namespace lumarc {

// The notes of the skill, one a line, translated; empty without notes.
QString skillNotesText(const SkillEntry& skill);

// The sign for a skill with notes ("skill.notes"), its row's tooltip set; none without notes.
QWidget* skillNoteMarker(const SkillEntry& skill, QWidget& row);

}  // namespace lumarc
