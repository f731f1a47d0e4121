#include "LumarcCore/Library/SkillDocumentHeader.hpp"

#include <array>
#include <cstddef>
#include <vector>

#include "LumarcCore/Library/SkillHeaderYaml.hpp"
#include "LumarcCore/Library/SkillLibraryError.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/TextSplitting.hpp"

namespace lumarc {
namespace {

using Line = std::u32string;

bool startsWithWhitespace(const Line& line) {
  return !line.empty() && text::isWhitespaceOrNewline(line.front());
}

// Trims the horizontal white space (spaces, tabs and the other space separators) from both ends.
Line trimHorizontal(const Line& line) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && text::isWhitespace(line[begin])) ++begin;
  while (end > begin && text::isWhitespace(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

Line trimAll(const Line& line) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && text::isWhitespaceOrNewline(line[begin])) ++begin;
  while (end > begin && text::isWhitespaceOrNewline(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

[[noreturn]] void refuse() {
  throw SkillLibraryError::invalidDocument();
}

bool isBlockIndicator(const Line& raw) {
  static const std::array<Line, 6> indicators = {U"|", U">", U"|-", U">-", U"|+", U">+"};
  for (const Line& indicator : indicators) {
    if (raw == indicator) return true;
  }
  return false;
}

// The lines after `first` up to the first non-empty line that starts in column one, or up to `end`.
Line blockValue(const std::vector<Line>& lines, std::size_t first, std::size_t end, bool folded) {
  Line joined;
  bool any = false;
  for (std::size_t i = first; i < end; ++i) {
    const Line& line = lines[i];
    if (!line.empty() && !startsWithWhitespace(line)) break;
    if (any) joined.push_back(folded ? U' ' : U'\n');
    joined += trimHorizontal(line);
    any = true;
  }
  return joined;
}

Line doubleQuotedValue(const Line& raw) {
  Json value;
  try {
    value = json::parse(text::encode(raw));
  } catch (const JsonDecodeError&) {
    refuse();
  }
  if (!value.is_string()) refuse();
  return text::decode(value.get<std::string>());
}

Line singleQuotedValue(const Line& raw) {
  if (raw.size() < 2) return {};  // a lone quote
  Line inner = raw.substr(1, raw.size() - 2);
  Line value;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    value.push_back(inner[i]);
    if (inner[i] == U'\'' && i + 1 < inner.size() && inner[i + 1] == U'\'') ++i;
  }
  return value;
}

// The header's lines read one by one, for a header that is not YAML: only lines in column one that start with
// one of the three keys and a colon count, and a value is plain, "double-quoted" (JSON string rules),
// 'single-quoted' ('' stands for one quote) or a block introduced by |, >, |-, >-, |+ or >+ whose indented
// lines follow. A key given twice, or a double-quoted value that is not one JSON string, is refused.
SkillHeaderFields lineReading(const std::vector<Line>& lines, std::size_t closing) {
  std::optional<Line> name;
  std::optional<Line> description;
  std::optional<Line> version;
  for (std::size_t i = 1; i < closing; ++i) {
    const Line& line = lines[i];
    if (line.empty() || startsWithWhitespace(line)) continue;
    const std::size_t colon = line.find(U':');
    if (colon == Line::npos) continue;
    const Line key = line.substr(0, colon);
    std::optional<Line>* slot = nullptr;
    if (key == U"name") {
      slot = &name;
    } else if (key == U"description") {
      slot = &description;
    } else if (key == U"version") {
      slot = &version;
    } else {
      continue;
    }
    if (slot->has_value()) refuse();

    const Line raw = trimHorizontal(line.substr(colon + 1));
    Line value;
    if (isBlockIndicator(raw)) {
      value = blockValue(lines, i + 1, closing, raw.front() == U'>');
    } else if (!raw.empty() && raw.front() == U'"') {
      value = doubleQuotedValue(raw);
    } else if (!raw.empty() && raw.front() == U'\'' && raw.back() == U'\'') {
      value = singleQuotedValue(raw);
    } else {
      value = raw;
    }
    *slot = trimAll(value);
  }
  const auto encoded = [](const std::optional<Line>& value) -> std::optional<std::string> {
    if (!value) return std::nullopt;
    return text::encode(*value);
  };
  return {encoded(name), encoded(description), encoded(version), std::nullopt};
}

}  // namespace

SkillDocumentHeader parseSkillDocumentHeader(std::string_view document) {
  if (document.size() > skillDocumentByteLimit) refuse();
  if (!text::isValidUtf8(document)) refuse();
  const PreparedSkillDocument prepared = prepareSkillDocument(document);
  const std::vector<Line> lines = text::splitAtEveryNewline(text::decode(prepared.text));

  if (lines.size() < 2 || lines[0] != U"---") refuse();
  std::size_t closing = 1;
  while (closing < lines.size() && lines[closing] != U"---") ++closing;
  if (closing == lines.size()) refuse();

  Line body;
  for (std::size_t i = closing + 1; i < lines.size(); ++i) {
    if (i > closing + 1) body.push_back(U'\n');
    body += lines[i];
  }
  if (trimAll(body).empty()) refuse();

  Line headerText;
  for (std::size_t i = 1; i < closing; ++i) {
    headerText += lines[i];
    headerText.push_back(U'\n');
  }
  SkillHeaderFields fields;
  bool readable = !prepared.hadByteOrderMark;
  if (const std::optional<SkillHeaderFields> read = readSkillHeaderYaml(text::encode(headerText))) {
    fields = *read;
  } else {
    fields = lineReading(lines, closing);
    readable = false;
  }

  if (!fields.name || fields.name->empty() || !fields.description || fields.description->empty()) refuse();
  SkillDocumentHeader header;
  header.name = std::move(*fields.name);
  header.description = std::move(*fields.description);
  header.version = std::move(fields.version);
  if (!readable) header.notes.emplace_back(skillHeaderNotReadable);
  return header;
}

}  // namespace lumarc
