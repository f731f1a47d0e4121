#pragma once

// What an MCP operation changed in the ownership registry (managed-mcp.json), kept so that undoing the
// operation undoes that change too. Without it a rolled-back entry would stay recorded as the system's, and a
// later hand-made entry of the same name and content would count as owned and be overwritten.
//
// remember() is called by apply after the file transaction and before the registry is touched: it writes the
// registry's records of the plan's pair (configuration file, server name) as they are then into
// `<operations>/<OPERATION ID>/mcp-ownership-before.json` (atomically). restore() puts exactly those records
// back for the pair and removes the file, so a second rollback of the same operation cannot clobber a later
// record; an operation without the file (every other kind) changes nothing.
//
// Both run inside the caller's hold of the data-root lock. Errors: PlatformError, JsonDecodeError, and the
// registry's errors.

#include "LumarcCore/MCP/ManagedMCPRegistry.hpp"
#include "LumarcCore/Support/DataRootLock.hpp"
#include "LumarcCore/Support/Fs.hpp"
#include "LumarcCore/Support/Uuid.hpp"
#include "LumarcCore/Transactions/DeploymentPlan.hpp"

namespace lumarc {

class MCPOwnershipUndo {
 public:
  static constexpr const char* fileName = "mcp-ownership-before.json";

  MCPOwnershipUndo(Path operationsRoot, ManagedMCPRegistry registry, FileManager fileManager = FileManager());

  void remember(const Uuid& operationID, const DeploymentPlan& plan, const DataRootLock& held) const;
  void restore(const Uuid& operationID, const DataRootLock& held) const;

 private:
  Path recordURL(const Uuid& operationID) const { return operationsRoot_ / operationID.string() / fileName; }

  Path operationsRoot_;
  ManagedMCPRegistry registry_;
  FileManager fileManager_;
};

}  // namespace lumarc
