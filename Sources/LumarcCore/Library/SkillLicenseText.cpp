// What a licence text or a header's `license:` value grants the skill itself (SkillLicense.hpp): the phrases
// that name a licence, and the sentences that scope a grant to named parts of the work rather than to it.

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

// The upper-cased first `count` user-perceived characters of valid UTF-8.
std::string upperCasedPrefix(std::string_view utf8, std::size_t count) {
  std::u32string out;
  utf8proc_int32_t state = 0;
  utf8proc_int32_t previous = -1;
  std::size_t clusters = 0;
  for (char32_t scalar : text::decode(utf8)) {
    const auto current = static_cast<utf8proc_int32_t>(scalar);
    if (previous < 0 || utf8proc_grapheme_break_stateful(previous, current, &state)) {
      if (++clusters > count) break;
    }
    previous = current;
    out.push_back(static_cast<char32_t>(utf8proc_toupper(current)));
  }
  return text::encode(out);
}

bool has(std::string_view text, std::string_view phrase) {
  return text.find(phrase) != std::string_view::npos;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// `text` with every run of spaces, tabs and line ends made one space, so that a phrase is found however the
// licence's lines are wrapped.
std::string collapsedSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!isSpace(c)) {
      out.push_back(c);
    } else if (!out.empty() && out.back() != ' ') {
      out.push_back(' ');
    }
  }
  return out;
}

// The start of the sentence holding `at`: after the last sentence end or blank line before it.
std::size_t sentenceStart(std::string_view text, std::size_t at) {
  for (std::size_t index = at; index > 0; --index) {
    const char before = text[index - 1];
    const bool sentenceEnd =
        before == '.' || before == '!' || before == '?' || before == ';' || before == ':';
    if (sentenceEnd && isSpace(text[index])) return index;
    if (before != '\n') continue;
    std::size_t back = index - 1;
    while (back > 0 && (text[back - 1] == ' ' || text[back - 1] == '\t' || text[back - 1] == '\r')) --back;
    if (back > 0 && text[back - 1] == '\n') return index;
  }
  return 0;
}

// The end of the sentence holding `at` (the index after its last character).
std::size_t sentenceEnd(std::string_view text, std::size_t at) {
  for (std::size_t index = at; index < text.size(); ++index) {
    const char c = text[index];
    const bool end = c == '.' || c == '!' || c == '?' || c == ';' || c == ':';
    if (end && (index + 1 == text.size() || isSpace(text[index + 1]))) return index + 1;
    if (c == '\n' && sentenceStart(text, index + 1) == index + 1) return index;
  }
  return text.size();
}

// Whether `phrase` (upper case, words parted by single spaces) stands at `at` of `text`, its words parted by
// any run of white space or hyphens ("THIRD-PARTY", "OPEN\nSOURCE").
std::size_t matchedLength(std::string_view text, std::size_t at, std::string_view phrase) {
  std::size_t index = at;
  for (const char wanted : phrase) {
    if (wanted != ' ') {
      if (index >= text.size() || text[index] != wanted) return 0;
      ++index;
      continue;
    }
    const std::size_t gap = index;
    while (index < text.size() && (text[index] == '-' || isSpace(text[index]))) ++index;
    if (index == gap) return 0;
  }
  return index - at;
}

// The words by which a licence text scopes a grant to named parts of the work rather than to the work:
// "Portions of scripts/ are licensed under", "bundled", "vendored", "third-party components", "open source
// components … used under", "includes … under".
struct PartScope {
  std::string_view phrase;
  bool needsUnder;  // only where the same sentence grants something "under" a licence
};
constexpr std::array<PartScope, 9> kPartScopes = {{
    {"THIRD PART", false},
    {"PORTIONS OF", false},
    {"PORTION OF", false},
    {"BUNDLED", false},
    {"VENDORED", false},
    {"OPEN SOURCE COMPONENT", false},
    {"USED UNDER", false},
    {"INCLUDES", true},
    {"INCLUDED", true},
}};

// Whether the sentence from `start` to the scope word at `at` sets the named parts apart from the work it
// grants ("Except for the third-party components listed in NOTICE, this skill is licensed under …").
bool setsPartsApart(std::string_view text, std::size_t start, std::size_t at) {
  const std::string lead = collapsedSpaces(text.substr(start, at - start));
  return has(lead, "EXCEPT") || has(lead, "OTHER THAN") || has(lead, "EXCLUDING") || has(lead, "APART FROM");
}

// What a licence text grants the work it comes with: the text before the first sentence that scopes a grant
// to named parts of it. Such a notice names the licences of those parts ("Portions of scripts/ are licensed
// under the MIT License: Permission is hereby granted …"), which are not the work's own; what follows it is
// theirs as well.
std::string_view ownPart(std::string_view upper) {
  std::size_t cut = upper.size();
  for (const PartScope& scope : kPartScopes) {
    const std::string_view head = scope.phrase.substr(0, scope.phrase.find(' '));
    for (std::size_t at = upper.find(head); at != std::string_view::npos && at < cut;
         at = upper.find(head, at + 1)) {
      if (matchedLength(upper, at, scope.phrase) == 0) continue;
      const std::size_t start = sentenceStart(upper, at);
      if (setsPartsApart(upper, start, at)) continue;
      if (scope.needsUnder) {
        const std::string rest = collapsedSpaces(upper.substr(at, sentenceEnd(upper, at) - at));
        if (!has(rest, " UNDER ")) continue;
      }
      cut = start;
      break;
    }
  }
  return upper.substr(0, cut);
}

// The phrases by which a licence text grants a known licence's permissions, or names it in its title, in the
// order they are looked for. A copyright line of such a text may also say "All rights reserved": the grant is
// what holds.
struct LicenceGrant {
  LicenseKind kind;
  std::string_view phrase;  // upper case, words parted by single spaces
};
// A licence with a condition comes first: the Business Source License names Apache's as the licence it later
// changes to, which is not the grant that holds now.
constexpr std::array<LicenceGrant, 15> kLicenceGrants = {{
    {LicenseKind::polyformNonCommercial, "POLYFORM NONCOMMERCIAL"},
    {LicenseKind::polyformNonCommercial, "ANY NONCOMMERCIAL PURPOSE IS A PERMITTED PURPOSE"},
    {LicenseKind::businessSource, "BUSINESS SOURCE LICENSE"},
    {LicenseKind::businessSource, "NON PRODUCTION USE OF THE LICENSED WORK"},
    {LicenseKind::nonCommercial, "ATTRIBUTION NONCOMMERCIAL"},
    {LicenseKind::nonCommercial, "CC BY NC"},
    {LicenseKind::mit0, "MIT NO ATTRIBUTION"},
    {LicenseKind::mit, "MIT LICENSE"},
    {LicenseKind::mit, "PERMISSION IS HEREBY GRANTED, FREE OF CHARGE, TO ANY PERSON OBTAINING A COPY"},
    {LicenseKind::apache, "APACHE LICENSE"},
    {LicenseKind::gpl, "GNU GENERAL PUBLIC LICENSE"},
    {LicenseKind::bsd, "REDISTRIBUTION AND USE IN SOURCE AND BINARY FORMS"},
    {LicenseKind::isc, "ISC LICENSE"},
    {LicenseKind::isc, "PERMISSION TO USE, COPY, MODIFY, AND/OR DISTRIBUTE THIS SOFTWARE FOR ANY PURPOSE"},
    {LicenseKind::isc, "PERMISSION TO USE, COPY, MODIFY, AND DISTRIBUTE THIS SOFTWARE FOR ANY PURPOSE"},
}};
// The Commons Clause takes the right to sell out of the licence it is added to; its own title is quoted and
// its condition a sentence that grants not, so each is looked for as written.
constexpr std::string_view kCommonsClauseTitle = "COMMONS CLAUSE";
constexpr std::string_view kNoSaleCondition = "RIGHT TO SELL THE SOFTWARE";
// The MIT grant without its one condition (keeping the notice) is MIT No Attribution's.
constexpr std::string_view kMitCondition = "SUBJECT TO THE FOLLOWING CONDITIONS";

// Terms that let the work be tried and nothing more: whoever receives a copy has no licence to it.
constexpr std::array<std::string_view, 5> kEvaluationTerms = {
    "EVALUATION PURPOSES ONLY", "FOR EVALUATION ONLY", "SOLELY FOR EVALUATION", "EVALUATION LICENSE",
    "EVALUATION AGREEMENT"};
// Terms that keep every right: a proprietary agreement need not say "All rights reserved".
// Terms that withhold permission, or keep use to the holder, grant nothing to whoever receives a copy.
constexpr std::array<std::string_view, 12> kReservingTerms = {
    "ALL RIGHTS RESERVED",       "PROPRIETARY",
    "GRANTS YOU NONE",           "GRANTS YOU NO ",
    "NO RIGHTS ARE GRANTED",     "NO LICENSE IS GRANTED",
    "PERMISSION IS NOT GRANTED", "NO PERMISSION IS GRANTED",
    "INTERNAL USE ONLY",         "SOLELY FOR INTERNAL USE",
    "MAY NOT BE REDISTRIBUTED",  "MAY NOT BE COPIED"};

// Whether every line of `upper` that holds anything is a copyright notice: a notice names the owner and
// grants nobody anything.
bool onlyCopyrightNotices(std::string_view upper) {
  bool notice = false;
  for (std::size_t start = 0; start < upper.size();) {
    const std::size_t end = std::min(upper.find('\n', start), upper.size());
    std::string_view line = upper.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
    if (line.empty()) continue;
    if (!line.starts_with("COPYRIGHT") && !line.starts_with("\xC2\xA9") && !line.starts_with("(C)"))
      return false;
    notice = true;
  }
  return notice;
}

// Words by which a sentence names a licence only to set the work's own terms against it ("Unlike the MIT
// License, which says …, this Agreement grants you none of those rights").
constexpr std::array<std::string_view, 9> kContrasts = {
    "UNLIKE ", "IN CONTRAST", "RATHER THAN ", "INSTEAD OF ", "NONE OF ", "DOES NOT ", "IS NOT ", "ARE NOT ",
    "DO NOT GRANT"};

// Whether the text before `at` in its sentence opens a quotation it does not close: straight double quotes,
// curly quotes, and a single quote that opens after a space (an apostrophe stands between letters).
bool insideQuotation(std::string_view sentence) {
  bool straight = false;
  int curly = 0;
  bool single = false;
  for (std::size_t index = 0; index < sentence.size(); ++index) {
    const std::string_view rest = sentence.substr(index);
    if (rest.starts_with("\xE2\x80\x9C") || rest.starts_with("\xE2\x80\x98")) {
      ++curly;
    } else if ((rest.starts_with("\xE2\x80\x9D") || rest.starts_with("\xE2\x80\x99")) && curly > 0) {
      --curly;
    } else if (sentence[index] == '"') {
      straight = !straight;
    } else if (sentence[index] == '\'') {
      const bool afterSpace = index == 0 || isSpace(sentence[index - 1]) || sentence[index - 1] == '(';
      if (afterSpace) {
        single = true;
      } else if (index + 1 == sentence.size() || !std::isalnum(static_cast<unsigned char>(sentence[index + 1]))) {
        single = false;
      }
    }
  }
  return straight || curly > 0 || single;
}

// Whether the phrase found at `at` of `text` is a grant its sentence makes: neither quoted nor named as a
// contrast to the text's own terms.
bool grantedBySentence(std::string_view text, std::size_t at) {
  const std::size_t start = sentenceStart(text, at);
  if (insideQuotation(text.substr(start, at - start))) return false;
  const std::string sentence = " " + collapsedSpaces(text.substr(start, sentenceEnd(text, at) - start)) + " ";
  return std::none_of(kContrasts.begin(), kContrasts.end(),
                      [&](std::string_view contrast) { return has(sentence, " " + std::string(contrast)); });
}

// Whether `text` makes the grant `phrase` names in a sentence of its own (words parted by any white space).
bool makesGrant(std::string_view text, std::string_view phrase) {
  const std::string_view head = phrase.substr(0, phrase.find(' '));
  for (std::size_t at = text.find(head); at != std::string_view::npos; at = text.find(head, at + 1)) {
    if (matchedLength(text, at, phrase) > 0 && grantedBySentence(text, at)) return true;
  }
  return false;
}

// The licence an address is the address of: the identifier in a licence register's address
// ("https://opensource.org/licenses/MIT", "https://spdx.org/licenses/Apache-2.0.html"), as written.
std::optional<std::string_view> registeredIdentifier(std::string_view address) {
  std::string_view rest = address;
  for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
    if (text::lowercased(rest.substr(0, scheme.size())) == scheme) rest.remove_prefix(scheme.size());
  }
  if (rest.size() == address.size()) return std::nullopt;
  if (text::lowercased(rest.substr(0, 4)) == "www.") rest.remove_prefix(4);
  constexpr std::array<std::string_view, 3> kRegisters = {"opensource.org/licenses/", "spdx.org/licenses/",
                                                          "choosealicense.com/licenses/"};
  for (std::string_view prefix : kRegisters) {
    if (text::lowercased(rest.substr(0, prefix.size())) != prefix) continue;
    std::string_view id = rest.substr(prefix.size());
    id = id.substr(0, id.find_first_of("/?#"));
    for (std::string_view suffix : {std::string_view(".html"), std::string_view(".json"), std::string_view(".php")}) {
      if (id.size() > suffix.size() && text::lowercased(id.substr(id.size() - suffix.size())) == suffix) {
        id.remove_suffix(suffix.size());
      }
    }
    if (!id.empty()) return id;
  }
  return std::nullopt;
}

bool isAddress(std::string_view upper) {
  return upper.starts_with("HTTPS://") || upper.starts_with("HTTP://");
}

LicenseKind classifyOneDeclared(std::string_view upper) {
  while (!upper.empty() && (upper.front() == '(' || upper.front() == ' ')) upper.remove_prefix(1);
  while (!upper.empty() && (upper.back() == ')' || upper.back() == ' ')) upper.remove_suffix(1);
  if (isAddress(upper)) {
    const std::optional<std::string_view> id = registeredIdentifier(upper);
    return id && !isAddress(*id) ? classifyOneDeclared(*id) : LicenseKind::undetermined;
  }
  // The package manifests' word for "no rights granted" (not "Unlicense", which gives the work away).
  if (upper == "UNLICENSED" || has(upper, "INTERNAL USE")) return LicenseKind::allRightsReserved;
  if (upper.starts_with("POLYFORM") && (has(upper, "NONCOMMERCIAL") || has(upper, "NON-COMMERCIAL"))) {
    return LicenseKind::polyformNonCommercial;
  }
  if (has(upper, "COMMONS CLAUSE")) {
    return upper.starts_with("MIT") ? LicenseKind::mitCommonsClause : LicenseKind::commonsClause;
  }
  if (upper.starts_with("BUSL") || has(upper, "BUSINESS SOURCE")) return LicenseKind::businessSource;
  if (upper == "ISC" || upper.starts_with("ISC ")) return LicenseKind::isc;
  if (upper.starts_with("CC-BY-NC") || upper.starts_with("CC BY-NC") || upper.starts_with("CC BY NC") ||
      has(upper, "NONCOMMERCIAL") || has(upper, "NON-COMMERCIAL")) {
    return LicenseKind::nonCommercial;
  }
  if (upper == "MIT-0" || upper.starts_with("MIT-0 ") || upper.starts_with("MIT NO ATTRIBUTION")) {
    return LicenseKind::mit0;
  }
  if (upper == "MIT" || upper.starts_with("MIT ")) return LicenseKind::mit;
  if (upper.starts_with("APACHE")) return LicenseKind::apache;
  if (upper.starts_with("GPL") || upper.starts_with("GNU GENERAL PUBLIC")) return LicenseKind::gpl;
  if (upper.starts_with("BSD")) return LicenseKind::bsd;
  if (has(upper, "EVALUATION")) return LicenseKind::evaluationOnly;
  if (upper.starts_with("PROPRIETARY") || has(upper, "ALL RIGHTS RESERVED"))
    return LicenseKind::allRightsReserved;
  return LicenseKind::undetermined;
}

}  // namespace

LicenseKind classifyLicenseText(std::string_view utf8) {
  if (!text::isValidUtf8(utf8)) return LicenseKind::undetermined;
  const std::string upper = upperCasedPrefix(utf8, licenseProbeCharacters);
  const std::string_view own = ownPart(upper);
  const std::string probe = collapsedSpaces(own);
  const auto holds = [&](std::string_view term) { return has(probe, term); };
  LicenseKind granted = LicenseKind::undetermined;
  for (const LicenceGrant& grant : kLicenceGrants) {
    if (!makesGrant(own, grant.phrase)) continue;
    const bool unconditionalMit =
        grant.kind == LicenseKind::mit && grant.phrase.starts_with("PERMISSION") && !holds(kMitCondition);
    granted = unconditionalMit ? LicenseKind::mit0 : grant.kind;
    break;
  }
  // The clause by its title, or its condition on a grant: a text that grants nothing and says the software
  // may not be sold keeps every right.
  if (holds(kCommonsClauseTitle) || (granted != LicenseKind::undetermined && holds(kNoSaleCondition))) {
    return granted == LicenseKind::mit ? LicenseKind::mitCommonsClause : LicenseKind::commonsClause;
  }
  if (granted != LicenseKind::undetermined) return granted;
  if (std::any_of(kEvaluationTerms.begin(), kEvaluationTerms.end(), holds)) return LicenseKind::evaluationOnly;
  if (std::any_of(kReservingTerms.begin(), kReservingTerms.end(), holds)) return LicenseKind::allRightsReserved;
  return onlyCopyrightNotices(own) ? LicenseKind::allRightsReserved : LicenseKind::undetermined;
}

std::optional<std::string> licenceAddressIdentifier(std::string_view declared) {
  const std::string trimmed = text::trimWhitespaceAndNewlines(declared);
  const std::optional<std::string_view> id = registeredIdentifier(trimmed);
  if (!id || classifyDeclaredLicense(*id) == LicenseKind::undetermined) return std::nullopt;
  return std::string(*id);
}

bool isUnjudgedAddress(std::string_view declared) {
  const std::string trimmed = text::trimWhitespaceAndNewlines(declared);
  if (trimmed.find(' ') != std::string::npos || !isAddress(upperCasedPrefix(trimmed, 8))) return false;
  return !licenceAddressIdentifier(trimmed);
}

std::vector<LicenseKind> classifyDeclaredLicenses(std::string_view declared) {
  if (!text::isValidUtf8(declared)) return {LicenseKind::undetermined};
  const std::string upper =
      collapsedSpaces(upperCasedPrefix(text::trimWhitespaceAndNewlines(declared), licenseProbeCharacters));
  std::vector<LicenseKind> kinds;
  std::string_view rest = upper;
  while (true) {
    std::size_t part = std::string_view::npos;
    std::size_t skip = 0;
    for (std::string_view joiner : {std::string_view(" OR "), std::string_view(" AND ")}) {
      const std::size_t at = rest.find(joiner);
      if (at < part) {
        part = at;
        skip = joiner.size();
      }
    }
    kinds.push_back(classifyOneDeclared(rest.substr(0, part)));
    if (part == std::string_view::npos) break;
    rest.remove_prefix(part + skip);
  }
  // An expression is only read where every one of its licences is known; else the value is one phrase.
  const bool known = std::none_of(kinds.begin(), kinds.end(),
                                  [](LicenseKind kind) { return kind == LicenseKind::undetermined; });
  if (kinds.size() > 1 && !known) return {classifyOneDeclared(upper)};
  return kinds;
}

LicenseKind classifyDeclaredLicense(std::string_view declared) {
  return classifyDeclaredLicenses(declared).front();
}

bool namesNoLicense(std::string_view declared) {
  if (!text::isValidUtf8(declared)) return false;
  std::string upper =
      collapsedSpaces(upperCasedPrefix(text::trimWhitespaceAndNewlines(declared), licenseProbeCharacters));
  while (!upper.empty() && (upper.back() == '.' || upper.back() == ' ')) upper.pop_back();
  constexpr std::array<std::string_view, 14> kNoLicence = {
      "UNKNOWN", "N/A", "NA", "TBD",         "TBA",  "NONE",          "NO LICENSE",
      "NULL",    "-",   "?",  "NOASSERTION", "TODO", "NOT SPECIFIED", "UNSPECIFIED",
  };
  if (std::find(kNoLicence.begin(), kNoLicence.end(), upper) != kNoLicence.end()) return true;
  return upper.starts_with("SEE ") || upper.starts_with("SEE:");
}

}  // namespace lumarc
