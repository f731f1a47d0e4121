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
#include "LumarcCore/Library/SkillLicenseEncoding.hpp"
#include "LumarcCore/Library/SkillLicenseTerms.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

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

namespace {

bool has(std::string_view text, std::string_view phrase) {
  return text.find(phrase) != std::string_view::npos;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

// A phrase is found however the licence's lines are wrapped.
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

namespace {

// How far a sentence is looked for on either side of a phrase: a text without sentence ends (or one written to
// cost time) is read in stretches of this size, never end to end for every phrase in it.
constexpr std::size_t kSentenceReach = 4096;
// How many sentences holding one phrase are weighed; a text that repeats a phrase more often than any licence
// does is judged, past them, the careful way (no grant found, the right taken away, the rest not the work's).
constexpr std::size_t kOccurrenceLimit = 1024;

// The start of the sentence holding `at`: after the last sentence end or blank line before it.
std::size_t sentenceStart(std::string_view text, std::size_t at) {
  const std::size_t floor = at > kSentenceReach ? at - kSentenceReach : 0;
  for (std::size_t index = at; index > floor; --index) {
    const char before = text[index - 1];
    const bool sentenceEnd =
        before == '.' || before == '!' || before == '?' || before == ';' || before == ':';
    if (sentenceEnd && isSpace(text[index])) return index;
    if (before != '\n') continue;
    std::size_t back = index - 1;
    while (back > 0 && (text[back - 1] == ' ' || text[back - 1] == '\t' || text[back - 1] == '\r')) --back;
    if (back > 0 && text[back - 1] == '\n') return index;
  }
  return floor;
}

// Whether the line break at `at` ends a line that holds nothing but blanks: a paragraph ends there.
bool endsBlankLine(std::string_view text, std::size_t at) {
  std::size_t back = at;
  while (back > 0 && (text[back - 1] == ' ' || text[back - 1] == '\t' || text[back - 1] == '\r')) --back;
  return back > 0 && text[back - 1] == '\n';
}

// The end of the sentence holding `at` (the index after its last character).
std::size_t sentenceEnd(std::string_view text, std::size_t at) {
  const std::size_t ceiling = std::min(text.size(), at + kSentenceReach);
  for (std::size_t index = at; index < ceiling; ++index) {
    const char c = text[index];
    const bool end = c == '.' || c == '!' || c == '?' || c == ';' || c == ':';
    if (end && (index + 1 == text.size() || isSpace(text[index + 1]))) return index + 1;
    if (c == '\n' && endsBlankLine(text, index)) return index;
  }
  return ceiling;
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
    std::size_t weighed = 0;
    for (std::size_t at = upper.find(head); at != std::string_view::npos && at < cut;
         at = upper.find(head, at + 1)) {
      if (matchedLength(upper, at, scope.phrase) == 0) continue;
      if (++weighed > kOccurrenceLimit) {
        cut = at;
        break;
      }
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
constexpr std::string_view kMitGrant = "PERMISSION IS HEREBY GRANTED, FREE OF CHARGE, TO ANY PERSON OBTAINING A COPY";
// A licence with a condition comes first: the Business Source License names Apache's as the licence it later
// changes to, which is not the grant that holds now. The PolyForm licences are told apart before these.
constexpr std::array<LicenceGrant, 13> kLicenceGrants = {{
    {LicenseKind::businessSource, "BUSINESS SOURCE LICENSE"},
    {LicenseKind::businessSource, "NON PRODUCTION USE OF THE LICENSED WORK"},
    {LicenseKind::nonCommercial, "ATTRIBUTION NONCOMMERCIAL"},
    {LicenseKind::nonCommercial, "CC BY NC"},
    {LicenseKind::mit0, "MIT NO ATTRIBUTION"},
    {LicenseKind::mit, "MIT LICENSE"},
    {LicenseKind::mit, kMitGrant},
    {LicenseKind::apache, "APACHE LICENSE"},
    {LicenseKind::gpl, "GNU GENERAL PUBLIC LICENSE"},
    {LicenseKind::bsd, "REDISTRIBUTION AND USE IN SOURCE AND BINARY FORMS"},
    {LicenseKind::isc, "ISC LICENSE"},
    {LicenseKind::isc, "PERMISSION TO USE, COPY, MODIFY, AND/OR DISTRIBUTE THIS SOFTWARE FOR ANY PURPOSE"},
    {LicenseKind::isc, "PERMISSION TO USE, COPY, MODIFY, AND DISTRIBUTE THIS SOFTWARE FOR ANY PURPOSE"},
}};
// The PolyForm licences share their frame and are told apart by their titles, else by the section that says
// what purpose is permitted. Strict permits non-commercial purposes as Noncommercial does, and is known by its
// copyright licence, which leaves distribution out.
struct PolyFormLicence {
  LicenseKind kind;
  std::string_view title;
  std::string_view section;
};
constexpr std::array<PolyFormLicence, 7> kPolyFormLicences = {{
    {LicenseKind::polyformStrict, "POLYFORM STRICT",
     "OTHER THAN DISTRIBUTING THE SOFTWARE OR MAKING CHANGES OR NEW WORKS BASED ON THE SOFTWARE"},
    {LicenseKind::polyformInternalUse, "POLYFORM INTERNAL USE",
     "USE OF THE SOFTWARE FOR THE INTERNAL BUSINESS OPERATIONS OF YOU AND YOUR COMPANY IS USE FOR A PERMITTED "
     "PURPOSE"},
    {LicenseKind::polyformFreeTrial, "POLYFORM FREE TRIAL",
     "FOR LESS THAN 32 CONSECUTIVE CALENDAR DAYS"},
    {LicenseKind::polyformShield, "POLYFORM SHIELD",
     "EXCEPT FOR PROVIDING ANY PRODUCT THAT COMPETES WITH THE SOFTWARE"},
    {LicenseKind::polyformPerimeter, "POLYFORM PERIMETER",
     "EXCEPT FOR PROVIDING TO OTHERS ANY PRODUCT THAT COMPETES WITH THE SOFTWARE"},
    {LicenseKind::polyformSmallBusiness, "POLYFORM SMALL BUSINESS",
     "IS USE FOR A PERMITTED PURPOSE IF YOUR COMPANY HAS FEWER THAN"},
    {LicenseKind::polyformNonCommercial, "POLYFORM NONCOMMERCIAL", "ANY NONCOMMERCIAL PURPOSE IS A PERMITTED PURPOSE"},
}};
// The Commons Clause takes the right to sell out of the licence it is added to; its own title is quoted and
// its condition a sentence that grants not, so each is looked for as written.
constexpr std::string_view kCommonsClauseTitle = "COMMONS CLAUSE";
constexpr std::string_view kNoSaleCondition = "RIGHT TO SELL THE SOFTWARE";
// The MIT grant without its one condition (keeping the notice) is MIT No Attribution's.
constexpr std::string_view kMitCondition = "SUBJECT TO THE FOLLOWING CONDITIONS";
// Sentences by which a text keeps the work from being passed on, whatever it grants before them. (The GPL's "you
// may not distribute the Program at all" is a consequence of breaking it, and is not among them.)
constexpr std::array<std::string_view, 12> kWithholdingTerms = {
    "MAY NOT BE REDISTRIBUTED",         "MAY NOT BE DISTRIBUTED",           "MAY NOT REDISTRIBUTE",
    "SHALL NOT BE REDISTRIBUTED",       "SHALL NOT BE DISTRIBUTED",         "MUST NOT BE REDISTRIBUTED",
    "MUST NOT BE DISTRIBUTED",          "NOT FOR REDISTRIBUTION",           "REDISTRIBUTION IS NOT PERMITTED",
    "REDISTRIBUTION IS PROHIBITED",     "YOU MAY NOT DISTRIBUTE THE SOFTWARE", "OTHER THAN DISTRIBUTING THE SOFTWARE"};
// The words of a sentence that speaks of named parts of the work, not of the work: what it takes away is
// theirs.
constexpr std::array<std::string_view, 7> kPartWords = {"THIRD PART", "PORTIONS OF", "PORTION OF", "BUNDLED",
                                                       "VENDORED", "OPEN SOURCE COMPONENT", "USED UNDER"};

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

// Where `text` makes the grant `phrase` names in a sentence of its own (words parted by any white space).
std::optional<std::size_t> grantMadeAt(std::string_view text, std::string_view phrase) {
  const std::string_view head = phrase.substr(0, phrase.find(' '));
  std::size_t weighed = 0;
  for (std::size_t at = text.find(head); at != std::string_view::npos; at = text.find(head, at + 1)) {
    if (matchedLength(text, at, phrase) == 0) continue;
    if (++weighed > kOccurrenceLimit) break;
    if (grantedBySentence(text, at)) return at;
  }
  return std::nullopt;
}

bool makesGrant(std::string_view text, std::string_view phrase) { return grantMadeAt(text, phrase).has_value(); }

// Whether `phrase` stands in `upper` in a sentence that speaks of the work rather than of named parts of it,
// outside a quotation where `unquoted` (a clause's own title is quoted where it is named, its condition is not).
bool saidOfTheWork(std::string_view upper, std::string_view phrase, bool unquoted) {
  const std::string_view head = phrase.substr(0, phrase.find(' '));
  std::size_t weighed = 0;
  for (std::size_t at = upper.find(head); at != std::string_view::npos; at = upper.find(head, at + 1)) {
    if (matchedLength(upper, at, phrase) == 0) continue;
    if (++weighed > kOccurrenceLimit) return true;
    const std::size_t start = sentenceStart(upper, at);
    if (unquoted && insideQuotation(upper.substr(start, at - start))) continue;
    const std::string sentence = collapsedSpaces(upper.substr(start, sentenceEnd(upper, at) - start));
    const bool ofParts = std::any_of(kPartWords.begin(), kPartWords.end(), [&](std::string_view word) {
      for (std::size_t found = sentence.find(word.substr(0, word.find(' '))); found != std::string::npos;
           found = sentence.find(word.substr(0, word.find(' ')), found + 1)) {
        if (matchedLength(sentence, found, word) > 0) return true;
      }
      return false;
    });
    if (!ofParts) return true;
  }
  return false;
}

// The PolyForm licence a text is, by its title, else by the section that says what it permits.
std::optional<LicenseKind> polyFormLicence(std::string_view own) {
  for (const PolyFormLicence& licence : kPolyFormLicences) {
    if (makesGrant(own, licence.title)) return licence.kind;
  }
  for (const PolyFormLicence& licence : kPolyFormLicences) {
    if (makesGrant(own, licence.section)) return licence.kind;
  }
  return std::nullopt;
}

// Whether the MIT grant at `at` lists the rights it grants and leaves the right to distribute out of them (a
// look-alike of the MIT License granting use, copies and changes only).
bool grantLeavesOutDistribution(std::string_view own, std::size_t at) {
  const std::string sentence = collapsedSpaces(own.substr(at, sentenceEnd(own, at) - at));
  const bool listsRights = has(sentence, " TO USE") || has(sentence, "RIGHTS TO ") || has(sentence, " USE,");
  return listsRights && !has(sentence, "DISTRIBUT");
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

}  // namespace

bool isLicenceReference(std::string_view term) {
  const std::string lower = text::asciiLowercased(term);
  const std::size_t colon = lower.find(':');
  const std::string_view id = colon != std::string::npos && std::string_view(lower).starts_with("documentref-")
                                  ? std::string_view(lower).substr(colon + 1)
                                  : std::string_view(lower);
  return id.starts_with("licenseref-") && id.size() > std::string_view("licenseref-").size();
}

LicenseKind classifyLicenceTerm(std::string_view upper) {
  while (!upper.empty() && (upper.front() == '(' || upper.front() == ' ')) upper.remove_prefix(1);
  while (!upper.empty() && (upper.back() == ')' || upper.back() == ' ')) upper.remove_suffix(1);
  if (isAddress(upper)) {
    const std::optional<std::string_view> id = registeredIdentifier(upper);
    return id && !isAddress(*id) ? classifyLicenceTerm(*id) : LicenseKind::undetermined;
  }
  // The author's own licence: only the text it names can say what it grants.
  if (isLicenceReference(upper)) return LicenseKind::undetermined;
  if (upper.starts_with("POLYFORM")) {
    std::string words(upper);
    std::replace(words.begin(), words.end(), '-', ' ');
    constexpr std::array<std::pair<std::string_view, LicenseKind>, 8> kNames = {{
        {"NONCOMMERCIAL", LicenseKind::polyformNonCommercial},
        {"NON COMMERCIAL", LicenseKind::polyformNonCommercial},
        {"SMALL BUSINESS", LicenseKind::polyformSmallBusiness},
        {"INTERNAL USE", LicenseKind::polyformInternalUse},
        {"STRICT", LicenseKind::polyformStrict},
        {"FREE TRIAL", LicenseKind::polyformFreeTrial},
        {"PERIMETER", LicenseKind::polyformPerimeter},
        {"SHIELD", LicenseKind::polyformShield},
    }};
    for (const auto& [name, kind] : kNames) {
      if (has(words, name)) return kind;
    }
    return LicenseKind::undetermined;
  }
  // The package manifests' word for "no rights granted" (not "Unlicense", which gives the work away).
  if (upper == "UNLICENSED" || has(upper, "INTERNAL USE")) return LicenseKind::allRightsReserved;
  if (has(upper, "COMMONS CLAUSE") || has(upper, "COMMONS-CLAUSE")) {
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

LicenceRestrictions restrictionsIn(std::string_view upper) {
  LicenceRestrictions restrictions;
  restrictions.commonsClause = saidOfTheWork(upper, kCommonsClauseTitle, false);
  restrictions.noSale = saidOfTheWork(upper, kNoSaleCondition, true);
  restrictions.withholdsDistribution =
      std::any_of(kWithholdingTerms.begin(), kWithholdingTerms.end(),
                  [&](std::string_view term) { return saidOfTheWork(upper, term, true); });
  return restrictions;
}

LicenseKind classifyLicenceHead(std::string_view head, const LicenceRestrictions& rest) {
  const std::string upper = upperCasedPrefix(head, head.size());
  const std::string_view own = ownPart(upper);
  const std::string probe = collapsedSpaces(own);
  const auto holds = [&](std::string_view term) { return has(probe, term); };
  LicenceRestrictions restrictions = restrictionsIn(upper);
  restrictions |= rest;
  // A PolyForm licence says itself whether it lets the work be passed on; a text that adds that the work may
  // not be, keeps it.
  if (const std::optional<LicenseKind> polyForm = polyFormLicence(own)) {
    return restrictions.withholdsDistribution && !grantsNoRedistribution(*polyForm) ? LicenseKind::allRightsReserved
                                                                                    : *polyForm;
  }
  LicenseKind granted = LicenseKind::undetermined;
  for (const LicenceGrant& grant : kLicenceGrants) {
    if (!makesGrant(own, grant.phrase)) continue;
    const bool unconditionalMit =
        grant.kind == LicenseKind::mit && grant.phrase == kMitGrant && !holds(kMitCondition);
    granted = unconditionalMit ? LicenseKind::mit0 : grant.kind;
    break;
  }
  // A grant the text takes back, or one that never gave the right to pass the work on, lets nobody hold a
  // licence to a copy they receive.
  if (granted != LicenseKind::undetermined && restrictions.withholdsDistribution) return LicenseKind::allRightsReserved;
  if (granted == LicenseKind::mit || granted == LicenseKind::mit0) {
    const std::optional<std::size_t> grant = grantMadeAt(own, kMitGrant);
    if (grant && grantLeavesOutDistribution(own, *grant)) return LicenseKind::allRightsReserved;
  }
  // The clause by its title, or its condition on a grant: a text that grants nothing and says the software
  // may not be sold keeps every right.
  if (restrictions.commonsClause || (granted != LicenseKind::undetermined && restrictions.noSale)) {
    return granted == LicenseKind::mit ? LicenseKind::mitCommonsClause : LicenseKind::commonsClause;
  }
  if (granted != LicenseKind::undetermined) return granted;
  if (std::any_of(kEvaluationTerms.begin(), kEvaluationTerms.end(), holds)) return LicenseKind::evaluationOnly;
  if (restrictions.withholdsDistribution) return LicenseKind::allRightsReserved;
  if (std::any_of(kReservingTerms.begin(), kReservingTerms.end(), holds)) return LicenseKind::allRightsReserved;
  return onlyCopyrightNotices(own) ? LicenseKind::allRightsReserved : LicenseKind::undetermined;
}

LicenseKind classifyLicenseText(std::string_view bytes) {
  if (text::isValidUtf8(bytes) && detectLicenceTextEncoding(bytes) == LicenceTextEncoding::utf8) {
    return classifyLicenceHead(bytes, {});
  }
  return classifyLicenceHead(licenceTextAsUtf8(bytes), {});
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
