/*
 * Keeps the records of managed server entries in one JSON document and answers ownership questions
 * from it. Nothing is cached: a query loads and decodes the document anew, and a change loads it,
 * edits the list in memory and writes the whole back. record() and forget() both go through
 * replace(), so the erase and sort rules live there alone. On failure the methods split:
 * isManaged(), hasRecords() and fileRecords() turn an exception from load() into an empty answer,
 * while records() and replace() let it through.
 */
#include "LumarcCore/MCP/ManagedMCPRegistry.hpp"

#include <algorithm>

namespace lumarc {
namespace {

std::string pathKey(const std::string& configPath) {
  return FileManager::standardize(Path(configPath)).string();
}

// `standardisedPath` must already have gone through pathKey(); only the record's own path is
// standardised here, so a record stored with a path such as "/home/u/./.claude.json" still matches
// "/home/u/.claude.json".
bool matches(const ManagedMCPServerRecord& record, const std::string& standardisedPath,
             const std::string& serverName) {
  return record.serverName == serverName && pathKey(record.configPath) == standardisedPath;
}

}  // namespace

void to_json(Json& json, const ManagedMCPServerRecord& record) {
  json = Json::object();
  json["configPath"] = record.configPath;
  json["serverName"] = record.serverName;
  json["contentHash"] = record.contentHash;
  json["updatedAt"] = json::encode(record.updatedAt);
  json::setOptional(json, "entryHash", record.entryHash);
  if (record.createdFile) json["createdFile"] = true;
}

void from_json(const Json& json, ManagedMCPServerRecord& record) {
  json::requireObject(json, "ManagedMCPServerRecord");
  record.configPath = json::field<std::string>(json, "configPath");
  record.serverName = json::field<std::string>(json, "serverName");
  record.contentHash = json::field<std::string>(json, "contentHash");
  record.updatedAt = json::field<Date>(json, "updatedAt");
  record.entryHash = json::optionalField<std::string>(json, "entryHash");
  // An absent member reads as false, the counterpart of to_json leaving a false flag out, so the
  // flag survives a round trip.
  record.createdFile = json::optionalField<bool>(json, "createdFile").value_or(false);
}

ManagedMCPRegistry::ManagedMCPRegistry(Path rootURL, FileManager fileManager, Clock clock)
    : rootURL_(std::move(rootURL)), fileManager_(std::move(fileManager)), clock_(std::move(clock)) {}

ManagedMCPRegistry::Document ManagedMCPRegistry::load() const {
  const Path url = documentURL();
  // Only a missing file counts as an empty registry: the default Document, with version 1 and no
  // servers, is what the first record() builds on. Other failures throw.
  if (fileManager_.statInfo(url).type == FileType::missing) return {};
  const Json json = json::parse(fileManager_.readFile(url));
  json::requireObject(json);
  Document document;
  document.schemaVersion = json::field<std::int64_t>(json, "schemaVersion");
  document.servers = json::field<std::vector<ManagedMCPServerRecord>>(json, "servers");
  return document;
}

void ManagedMCPRegistry::write(const Document& document) const {
  Json json = Json::object();
  json["schemaVersion"] = document.schemaVersion;
  json["servers"] = json::encode(document.servers);
  // The data root is private to the user when this is the first file in it.
  fileManager_.createDirectories(rootURL_, 0700);
  fileManager_.writeAtomically(documentURL(), json::writePrettySorted(json, /*finalNewline=*/true));
}

bool ManagedMCPRegistry::isManaged(const std::string& configPath, const std::string& serverName,
                                   const std::string& entryHash) const {
  std::vector<ManagedMCPServerRecord> servers;
  try {
    servers = load().servers;
  } catch (const std::exception&) {
    return false;  // an unreadable registry owns nothing, so nothing of the user's can be overwritten
  }
  const std::string key = pathKey(configPath);
  return std::any_of(servers.begin(), servers.end(), [&](const ManagedMCPServerRecord& record) {
    // `record.entryHash` is optional, and an empty optional equals no string, so a record without
    // a fingerprint fails this test whatever the caller passes.
    return matches(record, key, serverName) && record.entryHash == entryHash;
  });
}

bool ManagedMCPRegistry::hasRecords(const std::string& configPath) const {
  std::vector<ManagedMCPServerRecord> servers;
  try {
    servers = load().servers;
  } catch (const std::exception&) {
    return false;
  }
  const std::string key = pathKey(configPath);
  return std::any_of(servers.begin(), servers.end(),
                     [&](const ManagedMCPServerRecord& record) { return pathKey(record.configPath) == key; });
}

std::vector<ManagedMCPServerRecord> ManagedMCPRegistry::fileRecords(const std::string& configPath) const {
  std::vector<ManagedMCPServerRecord> kept;
  try {
    kept = load().servers;
  } catch (const std::exception&) {
    return {};
  }
  const std::string key = pathKey(configPath);
  // This trims the loaded copy only; the document on disk stays as it is, and the remaining
  // records keep their stored order.
  std::erase_if(kept, [&](const ManagedMCPServerRecord& record) { return pathKey(record.configPath) != key; });
  return kept;
}

std::vector<ManagedMCPServerRecord> ManagedMCPRegistry::records(const std::string& configPath,
                                                                const std::string& serverName) const {
  // The exception must reach the caller: an empty result has to mean that the pair has no records,
  // because handing it to replace() would erase them.
  std::vector<ManagedMCPServerRecord> kept = load().servers;
  const std::string key = pathKey(configPath);
  std::erase_if(kept, [&](const ManagedMCPServerRecord& record) { return !matches(record, key, serverName); });
  return kept;
}

void ManagedMCPRegistry::record(const std::string& configPath, const std::string& serverName,
                                const std::string& contentHash, const std::optional<std::string>& entryHash,
                                const DataRootLock& held, bool createdFile) const {
  // The braces fill ManagedMCPServerRecord by position, so this list must follow its field order.
  // The path is stored standardised, which is also the form the sort in replace() then compares.
  replace(configPath, serverName, {{pathKey(configPath), serverName, contentHash, clock_(), entryHash, createdFile}},
          held);
}

void ManagedMCPRegistry::replace(const std::string& configPath, const std::string& serverName,
                                 const std::vector<ManagedMCPServerRecord>& records,
                                 const DataRootLock& /*held*/) const {
  // Loading comes first, so a registry that cannot be decoded throws before anything is written
  // over it.
  Document document = load();
  const std::string key = pathKey(configPath);
  // Erasing before inserting drops duplicates of the pair too, leaving exactly the records passed
  // in.
  std::erase_if(document.servers,
                [&](const ManagedMCPServerRecord& record) { return matches(record, key, serverName); });
  // Forgetting keeps the order of the rest; a pair written anew lands in its sorted place.
  document.servers.insert(document.servers.end(), records.begin(), records.end());
  // With ("/a", "api") and ("/b", "x") stored, a new ("/a", "docs") is appended last and sorted
  // between them. Stability keeps several records of one pair in the order given.
  if (!records.empty()) std::stable_sort(document.servers.begin(), document.servers.end(),
                   [](const ManagedMCPServerRecord& a, const ManagedMCPServerRecord& b) {
                     if (a.configPath != b.configPath) return a.configPath < b.configPath;
                     return a.serverName < b.serverName;
                   });
  write(document);
}

void ManagedMCPRegistry::forget(const std::string& configPath, const std::string& serverName,
                                const DataRootLock& held) const {
  replace(configPath, serverName, {}, held);
}

}  // namespace lumarc
