/*
 * Converts the registry records of one configuration file and server name to a JSON document and
 * back. The pair is stored beside the records, so restoring needs only the operation's identifier
 * and not its plan.
 */
#include "LumarcCore/Service/MCPOwnershipUndo.hpp"

#include <string>
#include <utility>
#include <vector>

#include "LumarcCore/Support/Json.hpp"

namespace lumarc {

MCPOwnershipUndo::MCPOwnershipUndo(Path operationsRoot, ManagedMCPRegistry registry, FileManager fileManager)
    : operationsRoot_(std::move(operationsRoot)),
      registry_(std::move(registry)),
      fileManager_(std::move(fileManager)) {}

void MCPOwnershipUndo::remember(const Uuid& operationID, const DeploymentPlan& plan,
                                const DataRootLock& /*held*/) const {
  // Without the pair the registry is not touched by the apply either (recordApplied), so nothing to keep.
  if (!plan.metadata || !plan.metadata->contains("configPath") || !plan.metadata->contains("serverName")) return;
  const std::string& configPath = plan.metadata->at("configPath");
  const std::string& serverName = plan.metadata->at("serverName");
  Json document = Json::object();
  document["configPath"] = configPath;
  document["serverName"] = serverName;
  // An empty list is written too: it records that the pair had no records, which differs from
  // having no file, where restore does nothing.
  document["servers"] = json::encode(registry_.records(configPath, serverName));
  fileManager_.writeAtomically(recordURL(operationID), json::writePrettySorted(document, /*finalNewline=*/true));
}

void MCPOwnershipUndo::restore(const Uuid& operationID, const DataRootLock& held) const {
  const Path url = recordURL(operationID);
  // A missing file, or anything else that is not a regular file, ends the restore without touching
  // the registry.
  if (fileManager_.typeOf(url) != FileType::regular) return;
  const Json document = json::parse(fileManager_.readFile(url));
  json::requireObject(document);
  registry_.replace(json::field<std::string>(document, "configPath"), json::field<std::string>(document, "serverName"),
                    json::field<std::vector<ManagedMCPServerRecord>>(document, "servers"), held);
  // Removed only after the registry accepted the records, so a restore that failed earlier can be
  // repeated.
  fileManager_.removeFile(url);
}

}  // namespace lumarc
