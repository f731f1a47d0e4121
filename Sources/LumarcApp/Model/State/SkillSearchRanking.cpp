/*
 * Reorders search matches by how well a skill's names fit the typed text, and within equal fit by
 * the library's order. Each match is paired with its rank and library position, the pairs are
 * sorted, and the entries are moved back into the same vector; none is added or dropped.
 */
#include "LumarcApp/Model/State/SkillSearchRanking.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <unordered_map>

#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

namespace {

// 0: a name is the text; 1: a name contains it; 2: something else does. The names are the folder's slug and
// the name the skill declares for itself.
int rankOf(const SkillEntry& entry, const std::string& needle) {
  const std::string slug = text::lowercased(entry.slug);
  const std::string declared = text::lowercased(entry.declaredName);
  if (slug == needle || declared == needle) return 0;
  if (slug.find(needle) != std::string::npos || declared.find(needle) != std::string::npos) return 1;
  return 2;
}

}  // namespace

std::vector<SkillEntry> nameMatchesFirst(std::vector<SkillEntry> matches, std::string_view query,
                                         const std::vector<SkillEntry>& library) {
  const std::string needle = text::lowercased(text::trimWhitespaceAndNewlines(query));
  // An empty text is contained in every name, so going on would reorder the matches by library
  // position.
  if (needle.empty()) return matches;
  std::unordered_map<std::string, std::size_t> position;
  position.reserve(library.size());
  // emplace keeps the first position when an id occurs twice.
  for (std::size_t index = 0; index < library.size(); ++index) position.emplace(library[index].id, index);
  std::vector<std::tuple<int, std::size_t, SkillEntry>> ranked;
  ranked.reserve(matches.size());
  for (SkillEntry& entry : matches) {
    const auto found = position.find(entry.id);
    // One past the last index, so an entry missing from the library sorts behind the known ones of
    // its rank.
    const std::size_t place = found == position.end() ? library.size() : found->second;
    // Must be computed before the entry is moved from on the next line.
    const int rank = rankOf(entry, needle);
    ranked.emplace_back(rank, place, std::move(entry));
  }
  // The entry itself is not compared; stability keeps entries with equal rank and place in their
  // incoming order.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& left, const auto& right) {
    return std::tie(std::get<0>(left), std::get<1>(left)) < std::tie(std::get<0>(right), std::get<1>(right));
  });
  matches.clear();
  for (auto& entry : ranked) matches.push_back(std::move(std::get<2>(entry)));
  return matches;
}

}  // namespace lumarc
