#include "LumarcCore/Credentials/CredentialTableColumns.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "LumarcCore/Credentials/CommandStarts.hpp"
#include "LumarcCore/Credentials/CredentialNeutralValues.hpp"
#include "LumarcCore/Credentials/CredentialText.hpp"
#include "LumarcCore/Credentials/CredentialValues.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc::credentials {

namespace {

using ascii::isBlank;

// A cell: where its text starts and ends in its line.
struct Cell {
  std::size_t start = 0;
  std::size_t end = 0;
};

std::vector<Cell> barCells(std::string_view line) {
  std::vector<Cell> cells;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= line.size(); ++at) {
    if (at < line.size() && line[at] != '|') continue;
    std::size_t first = start;
    std::size_t last = at;
    while (first < last && isBlank(line[first])) ++first;
    while (last > first && isBlank(line[last - 1])) --last;
    cells.push_back({first, last});
    start = at + 1;
  }
  // A frame's outer bars leave an empty cell at either end.
  if (!cells.empty() && cells.front().start == cells.front().end) cells.erase(cells.begin());
  if (!cells.empty() && cells.back().start == cells.back().end) cells.pop_back();
  return cells;
}

// The labels of an aligned header, each ended by two blanks or more (or the line's end).
std::vector<Cell> alignedCells(std::string_view line) {
  std::vector<Cell> cells;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isBlank(line[at])) ++at;
    if (at >= line.size()) break;
    const std::size_t start = at;
    while (at < line.size() && !(isBlank(line[at]) && (at + 1 >= line.size() || isBlank(line[at + 1])))) ++at;
    cells.push_back({start, at});
  }
  return cells;
}

bool isLabel(std::string_view label) {
  return !label.empty() && label.size() <= 32 && ascii::isLetter(label.front()) &&
         std::all_of(label.begin(), label.end(), [](char c) {
           return ascii::isLetter(c) || ascii::isDigit(c) || c == ' ' || c == '_' || c == '-';
         });
}

// A key's hex digits: 32 or more, as a key is printed in a "Key" column (a hash is named "Digest", "SHA").
bool isLongHex(std::string_view value) {
  return value.size() >= 32 && std::all_of(value.begin(), value.end(), [](char c) {
           return ascii::isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

bool opensFrame(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '|';
}

struct Table {
  bool bars = false;
  bool framed = false;  // its header opens with a bar, as its rows then do
  std::vector<Cell> header;
  std::vector<std::pair<std::size_t, NameStrength>> credentialColumns;  // index, strength
};

// The table `line` is the header of, when it names a credential's column.
std::optional<Table> headerOf(std::string_view line) {
  Table table;
  table.bars = std::count(line.begin(), line.end(), '|') >= 2;
  table.framed = opensFrame(line);
  table.header = table.bars ? barCells(line) : alignedCells(line);
  if (table.header.size() < 3) return std::nullopt;
  bool values = false;
  for (std::size_t index = 0; index < table.header.size(); ++index) {
    const Cell cell = table.header[index];
    const std::string_view label = line.substr(cell.start, cell.end - cell.start);
    // A row of settings ("PasswordComplexity  true  Password") is no header: a header names, it holds no
    // setting's value.
    if (!isLabel(label) || isKeyword(label)) return std::nullopt;
    const NameStrength strength = nameStrength(label);
    // A column of cookies ("| Cookie | Set by | Purpose |", as a policy lists them) names them.
    const std::string lowerLabel = text::asciiLowercased(label);
    if (lowerLabel == "cookie" || lowerLabel == "cookies" || lowerLabel == "cookie name") continue;
    if ((strength >= NameStrength::weak || strength == NameStrength::bare) && !namesIdentifier(label))
      table.credentialColumns.push_back({index, strength});
    values |= text::asciiLowercased(label) == "value";
  }
  // A bare "Key" beside a "Value" names each row's entry, not a key.
  if (values)
    std::erase_if(table.credentialColumns,
                  [](const auto& column) { return column.second == NameStrength::bare; });
  if (table.credentialColumns.empty()) return std::nullopt;
  return table;
}

bool isRule(std::string_view line) {
  return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) {
    return c == '-' || c == '+' || c == '|' || c == '=' || c == ':' || isBlank(c);
  });
}

// The row's cells in the header's columns; nothing when the line does not have them.
std::optional<std::vector<Cell>> rowCells(const Table& table, std::string_view line) {
  if (table.bars) {
    // A framed row under a header with no frame belongs to a table that begins later on the header's line
    // ("INFO | host | user | password |" over "| db1 | ana | … |").
    if (opensFrame(line) && !table.framed) return std::nullopt;
    std::vector<Cell> cells = barCells(line);
    // A row whose last cell is empty ends in a bar, which reads like a frame the header does not have.
    std::size_t end = line.size();
    while (end > 0 && isBlank(line[end - 1])) --end;
    if (cells.size() + 1 == table.header.size() && end > 0 && line[end - 1] == '|')
      cells.push_back({end, end});
    if (cells.size() != table.header.size()) return std::nullopt;
    return cells;
  }
  // Each cell starts where its label starts, after a blank, and runs to the next column's start.
  std::vector<Cell> cells;
  for (std::size_t index = 0; index < table.header.size(); ++index) {
    const std::size_t start = table.header[index].start;
    const std::size_t next = index + 1 < table.header.size() ? table.header[index + 1].start : line.size();
    if (start > line.size() ||
        (start > 0 && start <= line.size() && start < line.size() && !isBlank(line[start - 1])))
      return std::nullopt;
    std::size_t end = std::min(next, line.size());
    while (end > start && isBlank(line[end - 1])) --end;
    if (index + 1 < table.header.size() && next < line.size() && !isBlank(line[next - 1]))
      return std::nullopt;
    cells.push_back({start, end});
  }
  return cells;
}

// Whether a line that is no header alone may be one behind what real output puts before it: it has columns
// and a word a credential's column is named by.
bool mayHoldMarkedHeader(std::string_view line) {
  if (std::count(line.begin(), line.end(), '|') < 2 && line.find("  ") == std::string_view::npos)
    return false;
  const std::string lower = text::asciiLowercased(line);
  for (const std::string_view word : {"key", "token", "secret", "pass", "pw", "credential", "auth"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// The tables `line` may be the header of: the whole line, and the line read from each place a command may
// start in it (behind a trace's or a diff's mark, a prompt, a pipe); the first whose columns the next line
// has is the table.
std::vector<Table> headersOf(std::string_view line) {
  std::vector<Table> tables;
  if (std::optional<Table> table = headerOf(line)) tables.push_back(std::move(*table));
  if (!mayHoldMarkedHeader(line)) return tables;
  for (const std::size_t start : commandStarts(line)) {
    if (std::optional<Table> table = headerOf(line.substr(start))) tables.push_back(std::move(*table));
  }
  // A framed table after any lead, one a log's level among it ("… INFO | host | user | password |").
  if (const std::size_t frame = line.find('|'); frame != std::string_view::npos && frame > 0) {
    if (std::optional<Table> table = headerOf(line.substr(frame))) tables.push_back(std::move(*table));
  }
  return tables;
}

}  // namespace

bool hideCredentialColumns(std::string& text, char hidden) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  bool hid = false;
  std::vector<Table> tables;  // the tables the lines above may have begun; one once a row has its columns
  for (std::string& line : lines) {
    const std::string_view trimmed =
        std::string_view(line).substr(0, line.ends_with('\r') ? line.size() - 1 : line.size());
    if (!tables.empty()) {
      if (std::all_of(trimmed.begin(), trimmed.end(), isBlank)) {
        tables.clear();
        continue;
      }
      if (isRule(trimmed)) continue;
      std::optional<std::vector<Cell>> cells;
      std::size_t fits = 0;
      for (; fits < tables.size() && !cells; ++fits) cells = rowCells(tables[fits], trimmed);
      if (cells) {
        const Table table = std::move(tables[fits - 1]);
        tables.assign(1, table);
        // Right to left, so that a cell replaced leaves the places of those before it.
        for (auto column = table.credentialColumns.rbegin(); column != table.credentialColumns.rend();
             ++column) {
          const Cell cell = (*cells)[column->first];
          const std::string_view value = trimmed.substr(cell.start, cell.end - cell.start);
          if (value.empty() || value.find(hidden) != std::string_view::npos) continue;
          const bool credential = column->second == NameStrength::bare
                                      ? (holdsGeneratedRun(value) || isLongHex(value)) && !saysNothingSecret(value)
                                      : isCredentialValue(value, column->second);
          if (!credential) continue;
          line.replace(cell.start, cell.end - cell.start, 1, hidden);
          hid = true;
        }
        continue;
      }
      tables.clear();
    }
    tables = headersOf(trimmed);
  }
  if (!hid) return false;
  std::string joined;
  joined.reserve(text.size());
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) joined += '\n';
    joined += lines[index];
  }
  text = std::move(joined);
  return true;
}

}  // namespace lumarc::credentials
