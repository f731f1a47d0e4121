#pragma once

// The judges of the credential rules (CredentialRules.hpp): whether what a rule found is hidden, by the name
// beside it (CredentialValues.hpp), by its own form (CredentialForms.hpp) and by its place
// (CredentialPublicPlaces.hpp).

#include <string_view>

#include "LumarcCore/Credentials/CommandStarts.hpp"
#include "LumarcCore/Credentials/CredentialRules.hpp"

namespace lumarc::credentials {

// Whether the match's value is hidden. `before` is the text before the name (before the match, for rules
// without one), `after` the text after the match.
// `before`, the match and `after` follow one another in one text, whose lines' command starts `lines` keeps.
bool hides(const Rule& rule, std::string_view name, std::string_view value, std::string_view before,
           std::string_view after, LineCommandStarts& lines);

// A Windows option's value: "/p:", "/pass:", "/pw" and the like name a password ("/p:Name=Value" is a build
// property); a longer name is judged as an option's, a value after a blank only beside a credential's name.
bool hidesAfterSlashOption(std::string_view name, bool joined, std::string_view value);

}  // namespace lumarc::credentials
