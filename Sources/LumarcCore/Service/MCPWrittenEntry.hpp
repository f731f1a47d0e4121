#pragma once

// The fingerprint of the Claude Code entry an MCP apply wrote, kept with its operation
// (`<operations>/<OPERATION ID>/mcp-written-entry.json`, {"entryHash": "<hex>"}) before the transaction
// commits. A process that dies between the transaction and the ownership record leaves the marking to a
// later recovery; by then the host may have rewritten its file and the plan's staging folder may be gone, and
// without the fingerprint the entry the program wrote would no longer count as its own.
//
// keep() writes the file atomically (durable when it returns) when there is a fingerprint, nothing
// otherwise; kept() reads it back, none when there is no file (an operation of another kind, or of an older
// version: the marking then works the fingerprint out as before). Errors: PlatformError from keep(); kept()
// never fails, an unreadable file counts as none.

#include <optional>
#include <string>

#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

class MCPWrittenEntry {
 public:
  static constexpr const char* fileName = "mcp-written-entry.json";

  MCPWrittenEntry(Path operationsRoot, FileManager fileManager = FileManager());

  void keep(const Uuid& operationID, const std::optional<std::string>& entryHash) const;
  std::optional<std::string> kept(const Uuid& operationID) const;

 private:
  Path recordURL(const Uuid& operationID) const { return operationsRoot_ / operationID.string() / fileName; }

  Path operationsRoot_;
  FileManager fileManager_;
};

}  // namespace lumarc
