#include "LumarcApp/Model/Updates/UpdateInstallationManifest.hpp"

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>

#include "LumarcApp/Model/Updates/UpdateError.hpp"

namespace lumarc {

namespace {

constexpr std::uint64_t kMaximumManifestBytes = 16ULL << 20;

void collect(const FileManager& files, const Path& folder, const std::string& prefix,
             std::vector<std::string>& names) {
  for (const DirectoryEntry& entry : files.listEntries(folder)) {
    const std::string relative = prefix.empty() ? entry.name : prefix + "/" + entry.name;
    names.push_back(relative);
    if (entry.type == FileType::directory) collect(files, folder / entry.name, relative, names);
  }
}

// A line names an entry only when it is a plain relative path: no empty, "." or ".." component.
bool isPlainRelative(std::string_view line) {
  if (line.empty() || line.front() == '/') return false;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t end = std::min(line.find('/', start), line.size());
    const std::string_view component = line.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return false;
    start = end + 1;
  }
  return true;
}

struct Record {
  std::set<std::string> listed;
  std::set<std::string> onTheWay;  // folders that lead to a listed entry

  void add(std::string line) {
    while (!line.empty() && (line.back() == '/' || line.back() == '\r')) line.pop_back();
    if (!isPlainRelative(line)) return;
    for (std::size_t slash = line.find('/'); slash != std::string::npos; slash = line.find('/', slash + 1)) {
      onTheWay.insert(line.substr(0, slash));
    }
    listed.insert(std::move(line));
  }
};

Record readRecord(const FileManager& files, const Path& installFolder) {
  const Path path = installFolder / UpdateInstallationManifest::manifestPath;
  if (files.lstatInfo(path).type != FileType::regular)
    throw UpdateError(UpdateError::Reason::installRecordMissing, installFolder.string());
  Record record;
  const std::string text = files.readFile(path, kMaximumManifestBytes);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    record.add(text.substr(start, end - start));
    start = end + 1;
  }
  // The helper folder is the package's whatever the record says.
  record.add(UpdateInstallationManifest::helperFolder.string());
  return record;
}

bool insideHelperFolder(const std::string& relative) {
  const std::string helper = UpdateInstallationManifest::helperFolder.string();
  return relative.size() > helper.size() && relative.starts_with(helper) && relative[helper.size()] == '/';
}

// Whether a line of the record gives back exactly this name: a plain relative path without a control
// character (a line feed would split it, a carriage return at its end would be taken for a line end's).
bool lineHolds(std::string_view name) {
  return isPlainRelative(name) &&
         std::none_of(name.begin(), name.end(), [](char byte) { return byte >= 0 && byte < 0x20; }) &&
         name.find('\x7F') == std::string_view::npos;
}

// Appends the entries below `root` the record does not account for, relative to it and in sorted order; an
// unaccounted folder is one entry, its content not listed apart. Stops after the first when `firstOnly`.
void unaccounted(const FileManager& files, const Record& record, const Path& root, const std::string& prefix,
                 bool firstOnly, std::vector<std::string>& found) {
  std::vector<DirectoryEntry> entries = files.listEntries(prefix.empty() ? root : root / prefix);
  // Sorted, so that the entry named in a refusal does not depend on directory order.
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& left, const DirectoryEntry& right) { return left.name < right.name; });
  for (const DirectoryEntry& entry : entries) {
    if (firstOnly && !found.empty()) return;
    const std::string relative = prefix.empty() ? entry.name : prefix + "/" + entry.name;
    if (insideHelperFolder(relative)) continue;
    const bool folder = entry.type == FileType::directory;
    if (!record.listed.contains(relative) && !(folder && record.onTheWay.contains(relative))) {
      found.push_back(relative);
    } else if (folder) {
      unaccounted(files, record, root, relative, firstOnly, found);
    }
  }
}

}  // namespace

std::vector<std::string> UpdateInstallationManifest::entriesBelow(const FileManager& fileManager,
                                                                  const Path& folder) {
  std::vector<std::string> names;
  collect(fileManager, folder, {}, names);
  std::sort(names.begin(), names.end());
  return names;
}

void UpdateInstallationManifest::write(const FileManager& fileManager, const Path& folder) {
  const Path path = folder / manifestPath;
  fileManager.createDirectories(path.parent_path());
  std::vector<std::string> names = entriesBelow(fileManager, folder);
  const std::string own = manifestPath.string();
  if (std::find(names.begin(), names.end(), own) == names.end()) {
    names.insert(std::upper_bound(names.begin(), names.end(), own), own);
  }
  std::string text;
  for (const std::string& name : names) {
    if (!lineHolds(name)) {
      // The helper folder is the package's whatever the record says, so what is in it need not be listed;
      // anywhere else a name the record cannot give back would later be taken for someone else's.
      if (insideHelperFolder(name)) continue;
      throw UpdateError(UpdateError::Reason::archiveInvalid, "a name no record line can hold: " + name);
    }
    text += name + "\n";
  }
  fileManager.writeAtomically(path, text, 0644);
}

std::optional<Path> UpdateInstallationManifest::firstForeignEntry(const FileManager& fileManager,
                                                                  const Path& installFolder) {
  std::vector<std::string> found;
  unaccounted(fileManager, readRecord(fileManager, installFolder), installFolder, {}, true, found);
  if (found.empty()) return std::nullopt;
  return installFolder / found.front();
}

std::vector<std::string> UpdateInstallationManifest::foreignEntries(const FileManager& fileManager,
                                                                    const Path& folder) {
  std::vector<std::string> found;
  unaccounted(fileManager, readRecord(fileManager, folder), folder, {}, false, found);
  return found;
}

}  // namespace lumarc
