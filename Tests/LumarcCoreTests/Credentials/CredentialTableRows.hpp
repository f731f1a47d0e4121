#pragma once

// The rows of the credential judgement's tables, shared by the tests that read them alone and behind every
// place a command stands after, and the held-out files (Fixtures/redaction-held-out/) read as rows of fields.

#include <string>
#include <utility>
#include <vector>

namespace lumarc::credentialrows {

struct SecretLine {
  const char* tool;
  std::string printed;
  std::string kept;  // what the plugin journal keeps of it
};
using OrdinaryLine = std::pair<const char*, std::string>;

const std::vector<SecretLine>& secretLines();
const std::vector<OrdinaryLine>& ordinaryLines();

// The rows of a held-out file, each its tab-separated fields ("\t", "\n" and "\\" written escaped), comments
// and empty lines left out.
std::vector<std::vector<std::string>> heldOutRows(const std::string& fileName);

}  // namespace lumarc::credentialrows
