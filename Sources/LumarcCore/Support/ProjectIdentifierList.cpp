/*
 * Filters the values in one pass, using a set of NFC keys to spot duplicates, then sorts the
 * survivors.
 */
#include "LumarcCore/Support/ProjectIdentifierList.hpp"

#include <algorithm>
#include <set>

#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

std::vector<std::string> normalizedIdentifierList(const std::vector<std::string>& values) {
  std::vector<std::string> result;
  std::set<std::string> seen;  // canonical (NFC) forms already taken
  for (const std::string& value : values) {
    std::string trimmed = text::trimWhitespaceAndNewlines(value);
    if (trimmed.empty()) continue;
    // Only the key is NFC: "é" and "e" plus U+0301 collide, and the first keeps its own spelling.
    if (!seen.insert(text::nfc(trimmed)).second) continue;
    result.push_back(std::move(trimmed));
  }
  // Sorted last, so input order decides which spelling survives.
  std::sort(result.begin(), result.end(), text::Less{});
  return result;
}

}  // namespace lumarc
