/*
 * Loads a key-to-text table in steps: english registers the resource and calls fromFile, which
 * reads the bytes and hands them to fromJson. Failure at any step ends in an empty table, so
 * callers need no error path.
 */
#include "LumarcApp/Model/Text/TranslationTable.hpp"

#include <QFile>

#include "LumarcCore/Support/Json.hpp"

// The resources of a static library are registered only when asked for by name, outside any namespace.
static void registerApplicationModelResources() {
  Q_INIT_RESOURCE(LumarcAppModel);
}

namespace lumarc {

TranslationTable TranslationTable::fromJson(std::string_view document) {
  Json parsed;
  try {
    parsed = json::parse(document);
  } catch (const JsonDecodeError&) {
    return {};
  }
  if (!parsed.is_object()) return {};
  TranslationTable table;
  table.entries_.reserve(static_cast<qsizetype>(parsed.size()));
  for (const auto& [key, value] : parsed.items()) {
    // One value that is not a string discards the entries already inserted too, so a table is
    // either complete or empty.
    if (!value.is_string()) return {};
    table.entries_.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
  }
  return table;
}

TranslationTable TranslationTable::fromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray content = file.readAll();
  // readAll reports no failure itself, so the file's error state is checked before the content is
  // parsed.
  if (file.error() != QFileDevice::NoError) return {};
  return fromJson(std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
}

const TranslationTable& TranslationTable::english() {
  // The static's initialiser runs once, even with several threads calling, and registers the
  // resource before opening its path.
  static const TranslationTable table = [] {
    registerApplicationModelResources();
    return fromFile(englishResourcePath);
  }();
  return table;
}

// The pointer refers to the value inside the table's hash, so it must not outlive the table.
const QString* TranslationTable::find(const QString& key) const {
  const auto entry = entries_.constFind(key);
  return entry == entries_.constEnd() ? nullptr : &entry.value();
}

}  // namespace lumarc
