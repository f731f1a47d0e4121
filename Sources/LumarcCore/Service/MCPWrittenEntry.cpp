/*
 * Stores one optional hash per operation as a small JSON file and reads it back under a size
 * limit, treating each ordinary failure to read as no hash.
 */
#include "LumarcCore/Service/MCPWrittenEntry.hpp"

#include <utility>

#include "LumarcCore/Support/Json.hpp"
#include "LumarcCore/Support/OrdinaryErrors.hpp"

namespace lumarc {
namespace {

// A fingerprint is a SHA-256 in hex; anything larger is not ours.
constexpr std::uint64_t kRecordByteLimit = 4096;

}  // namespace

MCPWrittenEntry::MCPWrittenEntry(Path operationsRoot, FileManager fileManager)
    : operationsRoot_(std::move(operationsRoot)), fileManager_(std::move(fileManager)) {}

void MCPWrittenEntry::keep(const Uuid& operationID, const std::optional<std::string>& entryHash) const {
  if (!entryHash) return;
  Json document = Json::object();
  document["entryHash"] = *entryHash;
  // Mode 0600 lets only the file's owner read or write it.
  fileManager_.writeAtomically(recordURL(operationID),
                               json::writePrettySorted(document, /*finalNewline=*/true), 0600);
}

std::optional<std::string> MCPWrittenEntry::kept(const Uuid& operationID) const {
  std::optional<std::string> entryHash;
  // The result is assigned in the last step, so an error in reading, parsing or field lookup
  // leaves it empty.
  ignoringOrdinaryErrors([&] {
    const Path url = recordURL(operationID);
    // The link itself is examined, so a symbolic link in the file's place counts as no record.
    if (fileManager_.lstatInfo(url).type != FileType::regular) return;
    const Json document = json::parse(fileManager_.readFile(url, kRecordByteLimit));
    json::requireObject(document);
    entryHash = json::field<std::string>(document, "entryHash");
  });
  return entryHash;
}

}  // namespace lumarc
