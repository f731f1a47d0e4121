#pragma once

// When a value beside a name is a credential: the name must be a credential's name, and the value must not be
// plainly something else. Redaction (CredentialRedaction.hpp) asks this of every name it finds beside a
// value, so that "max_tokens=4096", "PWD=/home/me" or "--auth none" stay as they are while "API_KEY=k1" and
// "--auth a-13" do not.
//
// A name is read by its parts ("API_KEY", "X-Api-Key", "apiKey" are api + key; "KEYBOARD" is one part):
//   strong  a part that is or holds token (not "tokens", "tokenizer"), secret, password, passwd, passphrase or
//           credential, or api / private / access + key;
//   weak    a part pwd, auth, pat, sid, sig, signature or passcode, or key or pass beside other parts
//           ("SOME_KEY", "DB_PASS"), or the short option "-k";
//   bare    the whole name is key or pass: not a credential's name by itself, so its value counts only when
//           it holds a digit ("pass: pw-18", not "pass: ok").
// Plainly something else, whatever the name: nothing, a reference made only of "${NAME}" (also after
// "Bearer "), a number, a boolean, none / null / enabled / disabled / on / off, a key chord ("ctrl+k"), a path,
// an address, another option ("--verbose"). Beside a weak or bare name also a short word of letters only
// ("basic", "us"); beside a strong name a short word may well be the secret ("MY_SECRET=x").

#include <string_view>

namespace lumarc::credentials {

enum class NameStrength { none, bare, weak, strong };

NameStrength nameStrength(std::string_view name);
// The name of an option, its dashes taken off ("--api-key", "-k").
NameStrength optionStrength(std::string_view option);
// The name of a query parameter: also "code", "key" and "sig", which in an address carry one.
NameStrength queryStrength(std::string_view name);

// "${NAME}" references and nothing else, optionally after "Bearer ".
bool isReference(std::string_view value);

// Whether `value` (quotes around it taken off) is a credential beside a name of that strength.
bool isCredentialValue(std::string_view value, NameStrength strength);

}  // namespace lumarc::credentials
