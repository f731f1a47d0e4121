/*
 * Splits the typed text of a connection draft into plain lists, copying what is left without
 * checking it or removing duplicates.
 */
#include "LumarcApp/Views/MCP/MCPDraftText.hpp"

#include <QStringList>

namespace lumarc {

std::vector<std::string> mcpArgumentsFromText(const QString& text) {
  std::vector<std::string> arguments;
  for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) arguments.push_back(line.toStdString());
  return arguments;
}

std::vector<std::string> mcpEnvironmentNamesFromText(const QString& text) {
  std::vector<std::string> names;
  // For "A, ,B C" the middle piece shrinks until start meets end and is dropped, while the space
  // inside "B C" stays.
  for (QString piece : text.split(u',', Qt::SkipEmptyParts)) {
    qsizetype start = 0;
    qsizetype end = piece.size();
    while (start < end && (piece[start] == u' ' || piece[start] == u'\t')) ++start;
    while (end > start && (piece[end - 1] == u' ' || piece[end - 1] == u'\t')) --end;
    if (end > start) names.push_back(piece.sliced(start, end - start).toStdString());
  }
  return names;
}

}  // namespace lumarc
