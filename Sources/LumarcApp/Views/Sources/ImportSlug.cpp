#include "LumarcApp/Views/Sources/ImportSlug.hpp"

#include <QList>

namespace lumarc {

namespace {

bool isSlugCharacter(char32_t scalar) {
  return (scalar >= U'a' && scalar <= U'z') || (scalar >= U'0' && scalar <= U'9');
}

}  // namespace

bool isValidImportSlug(const QString& slug) {
  // Characters as the user sees them: every scalar counts once, whatever its UTF-16 length.
  const QList<uint> scalars = slug.toUcs4();
  if (scalars.isEmpty() || scalars.size() > kImportSlugMaxLength) return false;
  bool afterHyphen = true;  // the start behaves like a hyphen: a group must follow
  for (const uint scalar : scalars) {
    if (scalar == U'-') {
      if (afterHyphen) return false;
      afterHyphen = true;
    } else if (isSlugCharacter(scalar)) {
      afterHyphen = false;
    } else {
      return false;
    }
  }
  return !afterHyphen;
}

}  // namespace lumarc
