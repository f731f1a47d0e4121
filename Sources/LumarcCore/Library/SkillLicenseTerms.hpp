#pragma once

// Shared by the licence judgement's own files (SkillLicense.hpp is its manual): how a text is made
// comparable, how one licence term of a header is named, and what a piece of a long text takes away.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "LumarcCore/Library/SkillLicense.hpp"

namespace lumarc {

// The upper-cased first `count` user-perceived characters of valid UTF-8.
std::string upperCasedPrefix(std::string_view utf8, std::size_t count);
// `text` with every run of spaces, tabs and line ends made one space.
std::string collapsedSpaces(std::string_view text);

// The kind one licence of a header names (upper case, no operator in it): "MIT", "APACHE-2.0",
// "POLYFORM-STRICT-1.0.0", "PROPRIETARY", …; undetermined where it names none this program knows.
LicenseKind classifyLicenceTerm(std::string_view upper);
// Whether a term is a licence of the author's own ("LicenseRef-…", also after a "DocumentRef-…:").
bool isLicenceReference(std::string_view term);

// The kind each `LicenseRef-` of a header is found to have by the text the skill carries for it, by the
// reference as written; a reference missing from it has no text, and nothing it says can be relied on.
using LicenceReferenceKinds = std::map<std::string, LicenseKind>;
// The kinds an expression names, and the kind that holds of it (classifyDeclaredLicense), references judged
// by `references`.
std::vector<LicenseKind> declaredLicenceKinds(std::string_view declared,
                                              const LicenceReferenceKinds& references);
LicenseKind declaredLicenceKind(std::string_view declared, const LicenceReferenceKinds& references);
// The `LicenseRef-` terms of a header's value, as written, in order.
std::vector<std::string> licenceReferences(std::string_view declared);

// What a stretch of a licence text takes away from whatever it grants, wherever it stands.
struct LicenceRestrictions {
  bool commonsClause = false;          // the Commons Clause named, or its condition made: no right to sell
  bool noSale = false;                 // the Commons Clause's condition alone
  bool withholdsDistribution = false;  // "may not be redistributed" and its like

  LicenceRestrictions& operator|=(const LicenceRestrictions& other) {
    commonsClause = commonsClause || other.commonsClause;
    noSale = noSale || other.noSale;
    withholdsDistribution = withholdsDistribution || other.withholdsDistribution;
    return *this;
  }
};
// Of upper-cased text (any stretch of a longer one).
LicenceRestrictions restrictionsIn(std::string_view upper);
// The kind of the valid UTF-8 `head` of a text, with what the rest of it (read apart) takes away.
LicenseKind classifyLicenceHead(std::string_view head, const LicenceRestrictions& rest);

}  // namespace lumarc
