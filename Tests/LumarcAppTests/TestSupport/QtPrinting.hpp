#pragma once

// Failure messages show Qt texts as text, not as a list of characters. Every test file that compares
// QStrings includes this, so that all of them print the same way.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* stream) {
  *stream << '"' << text.toStdString() << '"';
}
