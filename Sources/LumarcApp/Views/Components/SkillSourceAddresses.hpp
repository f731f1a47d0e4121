#pragma once

// Where the library's skills came from, as the user knows it. A skill taken from a source names that source
// by an identifier derived from its address ("source-" and a digest); the user knows the address. For a skill
// with a recorded origin that is the origin's address; else the address of the stored preview whose
// identifier the skill carries; else (a personal skill, a source no longer previewed) the skill's own source
// identifier. A skill the user collected from the hosts' skill folders is named by the folder it was copied
// from, never by the import folder's internal name. Built once for a whole list: the previews are looked up
// by identifier, each import's record is read once.

#include <map>
#include <string>

#include "LumarcApp/Model/State/AppModel.hpp"

namespace lumarc {

class SkillSourceAddresses {
 public:
  explicit SkillSourceAddresses(const AppModel& model);

  std::string of(const SkillEntry& skill) const;

 private:
  const AppModel& model_;
  const SourceOriginMap& origins_;
  std::map<std::string, std::string> previewed_;
  // Per import address: content hash -> the host folder it was collected from.
  mutable std::map<std::string, std::map<std::string, std::string>> collected_;
};

}  // namespace lumarc
