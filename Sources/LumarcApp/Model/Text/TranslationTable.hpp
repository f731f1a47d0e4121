#pragma once

// The English texts of the window: one entry per Chinese key, the value holding the same "%@" slots for the
// same values in the same order. An empty table stands for a missing one; every lookup then finds nothing and
// the window shows its Chinese keys.
//
// The application's table is the resource ":/App/English.json", loaded once, on first use, and fixed for
// the life of the process. A table that is missing, unreadable or not a JSON object of strings counts as
// empty; nothing is reported, because the Chinese keys are a complete window on their own.

#include <QHash>
#include <QString>

namespace lumarc {

class TranslationTable {
 public:
  TranslationTable() = default;

  // One JSON object mapping strings to strings; anything else gives the empty table.
  static TranslationTable fromJson(std::string_view document);
  // The file's content as fromJson reads it; a file that cannot be read gives the empty table.
  static TranslationTable fromFile(const QString& path);
  // The application's English table from its resource, loaded on the first call.
  static const TranslationTable& english();

  static inline const QString englishResourcePath = QStringLiteral(":/App/English.json");

  bool empty() const noexcept { return entries_.isEmpty(); }
  // The value stored for exactly this key, or none.
  const QString* find(const QString& key) const;
  const QHash<QString, QString>& entries() const noexcept { return entries_; }

 private:
  QHash<QString, QString> entries_;
};

}  // namespace lumarc
