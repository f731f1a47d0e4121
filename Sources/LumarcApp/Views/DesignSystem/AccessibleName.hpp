#pragma once

// What assistive technologies read for an element that shows a title over a subtitle: both, joined by a
// full-width comma ("技能库，12 个技能，可搜索和编辑"), in both languages alike, so every such row reads the
// same way.

#include <QString>

namespace lumarc {

inline QString titleAndSubtitle(const QString& title, const QString& subtitle) {
  return title + QChar(0xFF0C) + subtitle;
}

}  // namespace lumarc
