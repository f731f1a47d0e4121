/*
 * Converts between the connection form's two multi-value text fields and the string lists of a
 * draft, in both directions.
 */
#include "LumarcApp/Views/Presets/PresetMCPFormText.hpp"

#include <QStringList>

namespace lumarc {

namespace {

// Narrows a half-open range from both ends. For a blank piece of two spaces, start reaches 2 and
// meets end, so the result is empty.
QString trimmedOfSpacesAndTabs(const QString& piece) {
  qsizetype start = 0;
  qsizetype end = piece.size();
  const auto blank = [&](qsizetype index) { return piece.at(index) == u' ' || piece.at(index) == u'\t'; };
  while (start < end && blank(start)) ++start;
  while (end > start && blank(end - 1)) --end;
  return piece.mid(start, end - start);
}

QString joined(const std::vector<std::string>& parts, const QString& separator) {
  QStringList texts;
  for (const std::string& part : parts) texts.append(QString::fromStdString(part));
  return texts.join(separator);
}

}  // namespace

std::vector<std::string> formArguments(const QString& text) {
  std::vector<std::string> arguments;
  for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) arguments.push_back(line.toStdString());
  return arguments;
}

// For example, "PATH, ,HOME" gives PATH and HOME; the middle piece is empty only after trimming,
// so the check follows it.
std::vector<std::string> formEnvironmentNames(const QString& text) {
  std::vector<std::string> names;
  for (const QString& piece : text.split(u',')) {
    const QString name = trimmedOfSpacesAndTabs(piece);
    if (!name.isEmpty()) names.push_back(name.toStdString());
  }
  return names;
}

// An argument that itself contains a line feed comes back from formArguments as two.
QString formArgumentsText(const std::vector<std::string>& arguments) {
  return joined(arguments, QStringLiteral("\n"));
}

QString formEnvironmentText(const std::vector<std::string>& names) {
  return joined(names, QStringLiteral(", "));
}

}  // namespace lumarc
