#pragma once

// The registry of the MCP server entries the system wrote into the hosts' configuration files:
// `<data root>/managed-mcp.json`, one record per pair of configuration file and server name.
//
//   { "schemaVersion" : 1,
//     "servers" : [ { "configPath" : "/home/u/.claude.json", "serverName" : "docs",
//                     "contentHash" : "<sha-256 of the whole file as the plan wrote it>",
//                     "entryHash" : "<fingerprint of the entry as the plan wrote it>",
//                     "updatedAt" : "2026-12-13T12:50:00Z" } ] }
//
// A record may also say `"createdFile" : true`: the file did not exist before the system wrote into it (or
// another entry of the system's that said so was still in it). Such a file holding nothing but an empty
// "mcpServers" after the system removes its entry is the system's alone and goes with that entry. Left out
// when false, so that records written before it read and write as they did.
//
// Written pretty-printed with sorted keys, unescaped slashes and one final line feed, replaced atomically.
// After record() the records stand sorted by configPath, then serverName (byte order); forget() keeps the
// order of the rest. `schemaVersion` is kept as read and never examined.
//
// Ownership. A record alone does not prove that the entry now in the file is the system's: the user may have
// removed the entry outside the system and later created another one of that name. So an entry counts as
// managed only while a record names its pair *and* the entry's fingerprint equals the record's `entryHash` —
// the entry still has the content the system wrote. The fingerprint is taken from the entry's JSON value, not
// its bytes, so a host that reformats or reorders its file keeps the entry managed. Records without
// `entryHash` (Codex files, whose ownership is their marker lines, and records written by hand) prove
// nothing.
//
// Paths are compared in standardised form ("." and ".." removed, links not resolved); names exactly.
//
// Failures. isManaged() and hasRecords() never fail: a missing, unreadable or undecodable registry owns
// nothing. record() and forget() throw PlatformError or JsonDecodeError when the file cannot be read or
// decoded (and then write nothing), and PlatformError when the data root cannot be created or the file
// written (the old file stays).
//
// Concurrency: record() and forget() are read-modify-write; they run only inside an apply, which holds the
// data-root lock from its gate to marking the plan applied, and take that held lock as proof.

#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/IsoDate.hpp"
#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

struct ManagedMCPServerRecord {
  std::string configPath;  // standardised absolute path of the host file
  std::string serverName;
  std::string contentHash;  // SHA-256 of the whole file as the applied plan wrote it
  Date updatedAt{};
  std::optional<std::string> entryHash;  // fingerprint of the written JSON entry; absent for Codex files
  bool createdFile = false;              // the system created the file (see above)

  bool operator==(const ManagedMCPServerRecord&) const = default;
};

void to_json(Json& json, const ManagedMCPServerRecord& record);
// entryHash and createdFile optional, the rest required
void from_json(const Json& json, ManagedMCPServerRecord& record);

class ManagedMCPRegistry {
 public:
  static constexpr const char* documentName = "managed-mcp.json";

  // Nothing is read or created here.
  explicit ManagedMCPRegistry(Path rootURL, FileManager fileManager = FileManager(), Clock clock = systemNow);

  const Path& rootURL() const noexcept { return rootURL_; }
  Path documentURL() const { return rootURL_ / documentName; }

  // Whether the entry now in the file, whose fingerprint is `entryHash`, is the one the system wrote.
  bool isManaged(const std::string& configPath, const std::string& serverName,
                 const std::string& entryHash) const;

  // Whether any record names the file (whatever its entries now hold). Never fails, as isManaged().
  bool hasRecords(const std::string& configPath) const;
  // Every record of the file as stored; none when the registry cannot be read (never fails, as isManaged()).
  std::vector<ManagedMCPServerRecord> fileRecords(const std::string& configPath) const;

  // Replaces every record of the pair by one new record with the clock's time.
  void record(const std::string& configPath, const std::string& serverName, const std::string& contentHash,
              const std::optional<std::string>& entryHash, const DataRootLock& held, bool createdFile = false) const;
  // Replaces every record of the pair by `records` (none: forget), sorting as record() does when there are any; how
  // an MCP operation's rollback puts back the pair's records as they were before it.
  void replace(const std::string& configPath, const std::string& serverName,
               const std::vector<ManagedMCPServerRecord>& records, const DataRootLock& held) const;
  // The records of the pair as stored (throws as record() does for an unreadable registry).
  std::vector<ManagedMCPServerRecord> records(const std::string& configPath, const std::string& serverName) const;
  // Removes every record of the pair; rewrites the file even when none was there.
  void forget(const std::string& configPath, const std::string& serverName, const DataRootLock& held) const;

 private:
  struct Document {
    std::int64_t schemaVersion = 1;
    std::vector<ManagedMCPServerRecord> servers;
  };

  Document load() const;
  void write(const Document& document) const;

  Path rootURL_;
  FileManager fileManager_;
  Clock clock_;
};

}  // namespace lumarc
