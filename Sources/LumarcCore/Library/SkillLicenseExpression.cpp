// A header's `license:` as an SPDX expression (SkillLicense.hpp): `WITH` binds an exception or clause to the
// licence before it, `AND` binds closer than `OR`, and parentheses group. Words that are not operators run
// together into one licence ("MIT license", "CC BY-NC 4.0"), so that prose values keep being read as before;
// where any licence of an expression is not known, the whole value is read as one phrase ("GPL-2.0 or
// later").

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "LumarcCore/Library/SkillLicense.hpp"
#include "LumarcCore/Library/SkillLicenseTerms.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

// How freely a licence lets the work be passed on: not at all, not known, with a condition, freely.
int permissiveness(LicenseKind kind) {
  if (grantsNoRedistribution(kind)) return 0;
  if (kind == LicenseKind::undetermined) return 1;
  return conditionOf(kind) == LicenceCondition::none ? 3 : 2;
}

std::vector<std::string> tokens(std::string_view upper) {
  std::vector<std::string> out;
  std::string word;
  const auto flush = [&] {
    if (!word.empty()) out.push_back(std::move(word));
    word.clear();
  };
  for (const char c : upper) {
    if (c == ' ') {
      flush();
    } else if (c == '(' || c == ')') {
      flush();
      out.emplace_back(1, c);
    } else {
      word.push_back(c);
    }
  }
  flush();
  return out;
}

bool isOperator(std::string_view token) {
  return token == "OR" || token == "AND" || token == "WITH";
}

// Reads an expression's tokens; `failed` where they do not form one, `unknown` where a licence in it is not
// known.
class ExpressionReader {
 public:
  ExpressionReader(std::vector<std::string> tokens, const LicenceReferenceKinds& references)
      : tokens_(std::move(tokens)), references_(references) {}

  std::optional<LicenseKind> read() {
    const LicenseKind kind = either();
    if (failed_ || next_ != tokens_.size()) return std::nullopt;
    return kind;
  }
  const std::vector<LicenseKind>& named() const { return named_; }
  bool unknown() const { return unknown_; }
  bool joined() const { return joined_; }

 private:
  bool at(std::string_view token) const { return next_ < tokens_.size() && tokens_[next_] == token; }

  // The user may take any one of the alternatives: the one that lets the most.
  LicenseKind either() {
    LicenseKind kind = both();
    while (!failed_ && at("OR")) {
      ++next_;
      joined_ = true;
      const LicenseKind other = both();
      if (permissiveness(other) > permissiveness(kind)) kind = other;
    }
    return kind;
  }

  // Each of the licences holds: the one that lets the least.
  LicenseKind both() {
    LicenseKind kind = withAddition();
    while (!failed_ && at("AND")) {
      ++next_;
      joined_ = true;
      const LicenseKind other = withAddition();
      if (permissiveness(other) < permissiveness(kind)) kind = other;
    }
    return kind;
  }

  LicenseKind withAddition() {
    const LicenseKind base = single();
    if (failed_ || !at("WITH")) return base;
    ++next_;
    joined_ = true;
    const std::string addition = words();
    if (addition.empty()) {
      failed_ = true;
      return base;
    }
    const LicenseKind kind = added(base, addition);
    named_.push_back(kind);
    return kind;
  }

  // An SPDX exception grants more than its licence does (the Classpath, LLVM or GCC exceptions); the Commons
  // Clause takes the right to sell away. Anything else added is not known, and nor is what it does.
  static LicenseKind added(LicenseKind base, std::string_view addition) {
    if (addition.find("COMMONS CLAUSE") != std::string_view::npos ||
        addition.find("COMMONS-CLAUSE") != std::string_view::npos) {
      if (permissiveness(base) < 3) return base;
      return base == LicenseKind::mit ? LicenseKind::mitCommonsClause : LicenseKind::commonsClause;
    }
    if (addition.find("EXCEPTION") != std::string_view::npos && !isLicenceReference(addition)) return base;
    return LicenseKind::undetermined;
  }

  LicenseKind single() {
    if (at("(")) {
      ++next_;
      const LicenseKind kind = either();
      if (!at(")")) {
        failed_ = true;
        return kind;
      }
      ++next_;
      return kind;
    }
    const std::string term = words();
    if (term.empty()) {
      failed_ = true;
      return LicenseKind::undetermined;
    }
    LicenseKind kind = classifyLicenceTerm(term);
    if (isLicenceReference(term)) {
      // A licence of the author's own with no text to read grants nothing anyone can rely on.
      const auto found = references_.find(term);
      kind = found == references_.end() ? LicenseKind::allRightsReserved : found->second;
    } else if (kind == LicenseKind::undetermined) {
      unknown_ = true;
    }
    named_.push_back(kind);
    return kind;
  }

  // The words up to the next operator or parenthesis, as one licence.
  std::string words() {
    std::string term;
    while (next_ < tokens_.size() && !isOperator(tokens_[next_]) && tokens_[next_] != "(" &&
           tokens_[next_] != ")") {
      term += (term.empty() ? "" : " ") + tokens_[next_];
      ++next_;
    }
    return term;
  }

  std::vector<std::string> tokens_;
  const LicenceReferenceKinds& references_;
  std::size_t next_ = 0;
  std::vector<LicenseKind> named_;
  bool failed_ = false;
  bool unknown_ = false;
  bool joined_ = false;
};

std::string upperDeclared(std::string_view declared) {
  return collapsedSpaces(upperCasedPrefix(text::trimWhitespaceAndNewlines(declared), licenseProbeCharacters));
}

struct DeclaredReading {
  std::vector<LicenseKind> named;
  LicenseKind kind = LicenseKind::undetermined;
};

DeclaredReading readDeclared(std::string_view declared, const LicenceReferenceKinds& references) {
  if (!text::isValidUtf8(declared)) return {{LicenseKind::undetermined}, LicenseKind::undetermined};
  const std::string upper = upperDeclared(declared);
  ExpressionReader reader(tokens(upper), references);
  const std::optional<LicenseKind> kind = reader.read();
  // Not an expression of known licences: the value is one phrase ("GPL-2.0 or later", "Complete terms in
  // LICENSE.txt or SKILL.md").
  if (!kind || (reader.joined() && reader.unknown())) {
    const LicenseKind whole = classifyLicenceTerm(upper);
    return {{whole}, whole};
  }
  return {reader.named(), *kind};
}

}  // namespace

std::vector<LicenseKind> declaredLicenceKinds(std::string_view declared,
                                              const LicenceReferenceKinds& references) {
  return readDeclared(declared, references).named;
}

LicenseKind declaredLicenceKind(std::string_view declared, const LicenceReferenceKinds& references) {
  return readDeclared(declared, references).kind;
}

std::vector<std::string> licenceReferences(std::string_view declared) {
  std::vector<std::string> references;
  if (!text::isValidUtf8(declared)) return references;
  std::string word;
  const auto flush = [&] {
    if (isLicenceReference(word) &&
        std::find(references.begin(), references.end(), word) == references.end()) {
      references.push_back(word);
    }
    word.clear();
  };
  for (const char c : declared) {
    if (c == ' ' || c == '\t' || c == '(' || c == ')' || c == '\n' || c == '\r') {
      flush();
    } else {
      word.push_back(c);
    }
  }
  flush();
  return references;
}

std::vector<LicenseKind> classifyDeclaredLicenses(std::string_view declared) {
  return declaredLicenceKinds(declared, {});
}

LicenseKind classifyDeclaredLicense(std::string_view declared) {
  return declaredLicenceKind(declared, {});
}

}  // namespace lumarc
