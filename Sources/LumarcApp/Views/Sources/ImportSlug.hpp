#pragma once

// The rule a library slug typed in the import sheet must follow: at most 80 characters, and lower-case ASCII
// letters and digits in groups joined by single hyphens (no leading, trailing or doubled hyphen; not empty).
// Matched by hand: a typed text never reaches a regular-expression engine.

#include <QString>

namespace lumarc {

bool isValidImportSlug(const QString& slug);

inline constexpr qsizetype kImportSlugMaxLength = 80;

}  // namespace lumarc
