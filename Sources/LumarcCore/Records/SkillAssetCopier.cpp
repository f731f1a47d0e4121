/*
 * Reads a skill folder and reduces it to a sorted file manifest, a content hash and a byte total,
 * and builds the manifest text that is hashed. The folder operations share one path:
 * openSkillFolder checks the start, a walk calls back for each file, and the callback fills local
 * lists. Those that return an analysis keep two lists, a hash entry and a manifest record per
 * file. hashManifest then sorts and hashes the entries, while the SkillAssetCopyResult constructor
 * sorts the records by the same comparison. No state outlives a call except what a caller's
 * session holds.
 */
#include "LumarcCore/Records/SkillAssetCopier.hpp"

#include <algorithm>
#include <utility>

#include "LumarcCore/Records/SkillAssetWalk.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/JsonStringEscape.hpp"
#include "LumarcCore/Support/Sha256.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCore/Support/WorkerPool.hpp"

namespace lumarc {
namespace {

// The mask covers owner, group and other, so one set bit is enough: 0744 & 0111 is 0100,
// executable, while 0640 & 0111 is 0. copy() in SkillAssetCopy.cpp spells out the same mask, and
// the two must agree or a copy would hash differently from its source.
constexpr std::uint16_t kExecuteBits = 0111;

bool isExecutable(std::uint16_t mode) {
  return (mode & kExecuteBits) != 0;
}

template <class T, class Key>
void sortByPath(std::vector<T>& items, Key key) {
  std::stable_sort(items.begin(), items.end(),
                   [&](const T& a, const T& b) { return text::compare(key(a), key(b)) < 0; });
}

void sortEntries(std::vector<SkillAssetHashEntry>& entries) {
  // The explicit return type makes the lambda hand back a reference; with a deduced type it would
  // copy the path string twice for every comparison.
  sortByPath(entries, [](const SkillAssetHashEntry& e) -> const std::string& { return e.relativePath; });
}

}  // namespace

// ---- records ----

void to_json(nlohmann::json& json, const SkillAssetFile& value) {
  json = Json{{"path", value.path},
              {"sha256", value.sha256},
              {"executable", value.executable},
              {"bytes", value.bytes}};
}

void from_json(const nlohmann::json& json, SkillAssetFile& value) {
  json::requireObject(json, "SkillAssetFile");
  // Fields are assigned one by one, so a throw part-way leaves `value` holding the fields read
  // before it.
  value.path = json::field<std::string>(json, "path");
  value.sha256 = json::field<std::string>(json, "sha256");
  value.executable = json::field<bool>(json, "executable");
  value.bytes = json::field<std::int64_t>(json, "bytes");
}

SkillAssetCopyResult::SkillAssetCopyResult(std::vector<SkillAssetFile> fileManifest, std::string contentHash,
                                           std::int64_t bytes)
    : fileManifest(std::move(fileManifest)), contentHash(std::move(contentHash)), bytes(bytes) {
  // `this->` is needed because the parameter of the same name hides the member and has already
  // been moved from. The order is set here only: code that later changes the public vector has to
  // keep it sorted itself.
  sortByPath(this->fileManifest, [](const SkillAssetFile& f) -> const std::string& { return f.path; });
}

std::vector<std::string> SkillAssetCopyResult::files() const {
  std::vector<std::string> paths;
  paths.reserve(fileManifest.size());
  for (const SkillAssetFile& file : fileManifest) paths.push_back(file.path);
  return paths;
}

// The base class is initialised first, so the message is built from both strings before they are
// moved into the members.
SkillAssetCopyError::SkillAssetCopyError(std::string path, std::string reason)
    : LumarcCodedError("SKILL_ASSET_UNSAFE", path + "：" + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

SkillAssetLimitExceeded::SkillAssetLimitExceeded(std::int64_t files, std::int64_t bytes, std::int64_t folders,
                                                 std::string largestFile, std::int64_t largestFileBytes)
    : LumarcCodedError("SKILL_ASSET_LIMIT_EXCEEDED", ""),
      files_(files),
      bytes_(bytes),
      folders_(folders),
      largestFile_(std::move(largestFile)),
      largestFileBytes_(largestFileBytes) {}

// ---- hashing ----

std::string SkillAssetCopier::sha256(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finishHex();
}

std::string SkillAssetCopier::sha256OfFile(const std::filesystem::path& path) {
  return FileManager().sha256OfFile(path);
}

std::string SkillAssetCopier::manifestText(std::vector<SkillAssetHashEntry> entries) {
  sortEntries(entries);
  std::string text = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SkillAssetHashEntry& entry = entries[i];
    if (i > 0) text += ',';
    text += "{\"executable\":";
    text += isExecutable(entry.mode) ? "true" : "false";
    text += ",\"path\":";
    json::appendEscapedString(text, entry.relativePath);
    text += ",\"sha256\":";
    json::appendEscapedString(text, entry.sha256);
    text += '}';
  }
  text += ']';
  return text;
}

std::string SkillAssetCopier::hashManifest(std::vector<SkillAssetHashEntry> entries) {
  return sha256(manifestText(std::move(entries)));
}

SkillAssetHashEntry SkillAssetCopier::hashEntry(const SkillAssetFile& file) {
  // The original mode is not restored, but the hash is unaffected: a file of mode 0700 is recorded
  // as executable, becomes 0755 here and is written as true either way.
  return {file.path, static_cast<std::uint16_t>(file.executable ? 0755 : 0644), file.sha256};
}

// ---- walks that write nothing ----

SkillAssetCopyResult SkillAssetCopier::analyze(const std::filesystem::path& from, const FileManager&,
                                               const SkillAssetWalkLimits& limits,
                                               SkillAssetWalkSession* session, const WorkerPool& pool) {
  const SkillAssetRoot source = openSkillFolder(from);
  std::vector<SkillAssetHashEntry> entries;
  std::vector<SkillAssetFile> files;
  std::int64_t total = 0;
  // Appends to plain vectors and a plain counter without a lock, so calls to it must not overlap.
  const auto record = [&](const std::string& relativePath, std::uint16_t mode, const SkillAssetDigest& digest) {
    total += digest.bytes;
    entries.push_back({relativePath, mode, digest.sha256});
    files.push_back({relativePath, digest.sha256, isExecutable(mode), digest.bytes});
  };

  // A session forces the sequential walk even when the pool has several threads.
  if (session != nullptr || pool.threads() == 1) {
    // A session is one thread's: its digests are looked up and its budget charged in walk order.
    walkSkillFolder(
        source,
        {{},
         [&](const SkillAssetWalkFile& file) {
           // The size of what was hashed, from the one descriptor read, not a later look-up by path.
           record(file.relativePath, file.mode, digestOf(file, session));
         }},
        limits, session);
  } else {
    hashSkillFolderInParallel(source, limits, pool, record);
  }

  // Both lists are sorted after the walk, so the hash and manifest do not depend on the order in
  // which files were recorded.
  std::string contentHash = hashManifest(std::move(entries));
  return SkillAssetCopyResult(std::move(files), std::move(contentHash), total);
}

SkillAssetCopyResult SkillAssetCopier::analyzeHandingOn(const std::filesystem::path& from, const HandedOnFile& handOn,
                                                        const SkillAssetWalkLimits& limits) {
  const SkillAssetRoot source = openSkillFolder(from);
  std::vector<SkillAssetHashEntry> entries;
  std::vector<SkillAssetFile> files;
  std::int64_t total = 0;
  walkSkillFolder(source, {{}, [&](const SkillAssetWalkFile& file) {
                             SkillAssetFileReader& reader = file.reader();
                             Sha256 hasher;
                             const std::int64_t bytes = reader.stream([&](std::string_view piece) { hasher.update(piece); });
                             const std::string digest = hasher.finishHex();
                             total += bytes;
                             entries.push_back({file.relativePath, file.mode, digest});
                             files.push_back({file.relativePath, digest, isExecutable(file.mode), bytes});
                             // Hashing has read the file to its end; without the rewind `handOn`
                             // would find nothing left to read.
                             reader.rewind();
                             handOn(file.relativePath, file.mode, digest, bytes, reader);
                           }},
                  limits);
  std::string contentHash = hashManifest(std::move(entries));
  return SkillAssetCopyResult(std::move(files), std::move(contentHash), total);
}

SkillAssetWalkTally SkillAssetCopier::measure(const std::filesystem::path& from, const SkillAssetWalkLimits& limits) {
  const SkillAssetRoot source = openSkillFolder(from);
  SkillAssetWalkTally tally;
  walkSkillFolder(source, {{}, [&](const SkillAssetWalkFile& file) {
                             tally.files += 1;
                             tally.bytes += std::max<std::int64_t>(file.info.size, 0);
                             // The empty name marks that no file has been met, so the first is
                             // taken even at size 0. Later ones must be strictly larger: sizes 0,
                             // 5, 5 end with the second file.
                             if (tally.largestFile.empty() || file.info.size > tally.largestFileBytes) {
                               tally.largestFile = file.relativePath;
                               tally.largestFileBytes = file.info.size;
                             }
                           }},
                  limits);
  return tally;
}

std::vector<SkillAssetFileRecord> SkillAssetCopier::collectFiles(const std::filesystem::path& from,
                                                                 const FileManager&) {
  const SkillAssetRoot source = openSkillFolder(from);
  std::vector<SkillAssetFileRecord> records;
  walkSkillFolder(source, {{}, [&](const SkillAssetWalkFile& file) {
                             records.push_back({file.relativePath, file.reader().readAll(), file.mode});
                           }});
  // The walk sorts names within each folder, which need not give the order of whole paths.
  sortByPath(records, [](const SkillAssetFileRecord& r) -> const std::string& { return r.relativePath; });
  return records;
}

SkillAssetCollection SkillAssetCopier::collect(const std::filesystem::path& from, const FileManager&,
                                               const SkillAssetWalkLimits& limits,
                                               const std::function<void(std::int64_t bytes)>& beforeHolding) {
  const SkillAssetRoot source = openSkillFolder(from);
  SkillAssetCollection collection;
  std::vector<SkillAssetHashEntry> entries;
  std::vector<SkillAssetFile> files;
  std::int64_t total = 0;
  // Folders are kept in walk order, unsorted, because write() creates them one after another and
  // needs each parent before its children.
  walkSkillFolder(source, {[&](const std::string& relativePath) { collection.folders.push_back(relativePath); },
                           [&](const SkillAssetWalkFile& file) {
                             SkillAssetFileReader& reader = file.reader();
                             const std::int64_t announced = std::max<std::int64_t>(reader.size(), 0);
                             if (beforeHolding) beforeHolding(announced);
                             FileBytes content = reader.readAll();
                             const auto bytes = static_cast<std::int64_t>(content.size());
                             // Only growth is reported: 100 announced and 130 read gives calls
                             // with 100 and 30, while 80 read gives just the 100.
                             if (beforeHolding && bytes > announced) beforeHolding(bytes - announced);
                             total += bytes;
                             entries.push_back({file.relativePath, file.mode, sha256(content)});
                             files.push_back({file.relativePath, entries.back().sha256, isExecutable(file.mode), bytes});
                             // This must stay last, since the move empties the content that the
                             // digest above is taken from.
                             collection.files.push_back({file.relativePath, std::move(content), file.mode});
                           }},
                  limits);
  std::string contentHash = hashManifest(std::move(entries));
  collection.analysis = SkillAssetCopyResult(std::move(files), std::move(contentHash), total);
  // Uses the manifest's comparison, so files and analysis.fileManifest line up index by index.
  sortByPath(collection.files, [](const SkillAssetFileRecord& r) -> const std::string& { return r.relativePath; });
  return collection;
}

}  // namespace lumarc
