/*
 * Builds one text from a plan's contents and hashes it, so that equal inputs give equal digests.
 * What has no meaningful order (skills, metadata, the receipt's maps) is sorted first, while
 * changes and observations keep the order they came in. Optional parts that are absent add no
 * line, except that a missing hash is written as a word to keep its column. Any change to a
 * prefix, separator or the order of sections changes the digests of existing plans.
 */
#include "LumarcCore/Transactions/DeploymentPlanDigest.hpp"

#include <algorithm>
#include <utility>

#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

// Returns a reference to the caller's string or to the static one, never to a temporary, so the
// views appendLine takes of it stay valid.
const std::string& orNil(const std::optional<std::string>& value) {
  static const std::string nil = "nil";
  return value ? *value : nil;
}

// Map entries in the system's text order (a std::map orders by bytes, which differs outside ASCII).
std::vector<const std::pair<const std::string, std::string>*> sortedEntries(
    const std::map<std::string, std::string>& map) {
  // Points into the map instead of copying its entries, so the map must outlive the result and
  // stay unchanged meanwhile.
  std::vector<const std::pair<const std::string, std::string>*> entries;
  entries.reserve(map.size());
  for (const auto& entry : map) entries.push_back(&entry);
  // Stable, so that keys text::less holds equal stay in the map's byte order and the result is the
  // same on every run.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto* a, const auto* b) { return text::less(a->first, b->first); });
  return entries;
}

// A rule separator holds line breaks; written as \r and \n it stays on its line.
std::string escapedLineBreaks(std::string_view text) {
  std::string escaped;
  for (const char character : text) {
    if (character == '\r') {
      escaped += "\\r";
    } else if (character == '\n') {
      escaped += "\\n";
    } else {
      escaped.push_back(character);
    }
  }
  return escaped;
}

// The views are read before the call returns, so a part may come from a temporary such as the
// result of escapedLineBreaks.
void appendLine(std::string& out, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) out.append(part);
  out.push_back('\n');
}

}  // namespace

std::string planDigestText(const std::string& projectPath, const std::string& manifestDigest,
                           const std::vector<PlannedChange>& changes, const std::vector<std::string>& selectedSkills,
                           const std::optional<std::map<std::string, std::string>>& metadata,
                           const std::optional<ProjectOwnershipReceipt>& ownershipReceipt,
                           const std::optional<std::vector<PlannedObservation>>& observations) {
  std::string out;
  appendLine(out, {"project=", projectPath});
  appendLine(out, {"manifest=", manifestDigest});

  // Sorted in a copy: the order of selection does not count, and the caller's list stays as it
  // was. Skills b and a give "skills=a,b"; none give "skills=" alone.
  std::vector<std::string> skills = selectedSkills;
  std::stable_sort(skills.begin(), skills.end(), text::Less{});
  out.append("skills=");
  for (std::size_t index = 0; index < skills.size(); ++index) {
    if (index > 0) out.push_back(',');
    out.append(skills[index]);
  }
  out.push_back('\n');

  for (const PlannedChange& change : changes) {
    // The scope gets a line of its own before the change, so a change without one adds just its
    // single line. Adding a/b with no earlier file gives "add|a/b|nil|" and the new hash.
    if (change.scope) appendLine(out, {"scope|", *change.scope});
    appendLine(out, {change.action, "|", change.relativePath, "|", orNil(change.beforeHash), "|",
                     orNil(change.afterHash)});
  }

  // An absent map and an empty one both add nothing, so they give the same digest.
  if (metadata) {
    for (const auto* entry : sortedEntries(*metadata)) appendLine(out, {"meta|", entry->first, "|", entry->second});
  }

  if (ownershipReceipt) {
    // Written for every receipt, even one whose maps are empty, so a plan with a receipt differs
    // in text from the same plan without one.
    appendLine(out, {"ownership-lock|", ownershipReceipt->lockHash});
    for (const auto* entry : sortedEntries(ownershipReceipt->skillHashes)) {
      appendLine(out, {"ownership|", entry->first, "|", entry->second});
    }
    if (ownershipReceipt->ruleHashes) {
      for (const auto* entry : sortedEntries(*ownershipReceipt->ruleHashes)) {
        appendLine(out, {"rule-ownership|", entry->first, "|", entry->second});
      }
    }
    if (ownershipReceipt->ruleSeparators) {
      for (const auto* entry : sortedEntries(*ownershipReceipt->ruleSeparators)) {
        appendLine(out, {"rule-separator|", entry->first, "|", escapedLineBreaks(entry->second)});
      }
    }
    // A later removal deletes these files once empty: the digest binds which.
    if (ownershipReceipt->createdRuleFiles) {
      // Taken in the order the receipt holds them, without sorting, so the same files in another
      // order give another digest.
      for (const std::string& file : *ownershipReceipt->createdRuleFiles) appendLine(out, {"rule-created|", file});
    }
  }

  if (observations) {
    for (const PlannedObservation& observation : *observations) {
      if (observation.scope) appendLine(out, {"observe-scope|", *observation.scope});
      appendLine(out, {"observe|", observation.relativePath, "|", orNil(observation.contentHash)});
    }
  }
  return out;
}

std::string calculatePlanDigest(const std::string& projectPath, const std::string& manifestDigest,
                                const std::vector<PlannedChange>& changes,
                                const std::vector<std::string>& selectedSkills,
                                const std::optional<std::map<std::string, std::string>>& metadata,
                                const std::optional<ProjectOwnershipReceipt>& ownershipReceipt,
                                const std::optional<std::vector<PlannedObservation>>& observations) {
  // Hashes exactly what planDigestText returns, so comparing two such texts shows which line made
  // two digests differ.
  Sha256 hasher;
  hasher.update(planDigestText(projectPath, manifestDigest, changes, selectedSkills, metadata, ownershipReceipt,
                               observations));
  return hasher.finishHex();
}

}  // namespace lumarc
