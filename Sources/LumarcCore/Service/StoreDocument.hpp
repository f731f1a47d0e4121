#pragma once

// What the preset and template stores share: their one document in the data root, read whole and replaced
// whole, and the way the records the user saved are laid over the built-in ones.
//
// Reading never repairs anything: a store turns any failure to read or decode its document into its own
// "corrupt" error and then writes nothing, so a damaged file stays exactly as the user left it.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

// The document's bytes; none when nothing is at `file` (a dangling link counts as nothing). Throws
// PlatformError when something is there but cannot be read (a folder, no permission).
std::optional<std::string> readStoreDocument(const FileManager& files, const Path& file);

// Creates `root` (and missing parents) and replaces `file` atomically with `document`, pretty-printed with
// sorted keys, "/" unescaped and no final line feed. Throws PlatformError or JsonEncodeError (text that is
// not valid UTF-8); the previous file then stays whole.
void writeStoreDocument(const FileManager& files, const Path& root, const Path& file, const Json& document);

// The built-in records in their order, those whose id is in `hiddenIDs` left out and each other one replaced
// in place by the stored record of its id (the last one when several share it); then every stored record
// whose id no built-in record has, in stored order, duplicates included. `Record` has a string `id`.
template <class Record>
std::vector<Record> mergedOver(const std::vector<Record>& builtIns, const std::vector<Record>& stored,
                               const std::vector<std::string>& hiddenIDs = {}) {
  std::unordered_map<std::string_view, const Record*> latest;
  for (const Record& record : stored) latest[record.id] = &record;
  const std::unordered_set<std::string_view> hidden(hiddenIDs.begin(), hiddenIDs.end());
  std::unordered_set<std::string_view> builtInIDs;

  std::vector<Record> merged;
  merged.reserve(builtIns.size() + stored.size());
  for (const Record& builtIn : builtIns) {
    builtInIDs.insert(builtIn.id);
    if (hidden.contains(builtIn.id)) continue;
    const auto replacement = latest.find(builtIn.id);
    merged.push_back(replacement == latest.end() ? builtIn : *replacement->second);
  }
  for (const Record& record : stored) {
    if (!builtInIDs.contains(record.id)) merged.push_back(record);
  }
  return merged;
}

}  // namespace lumarc
