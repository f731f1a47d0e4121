#pragma once

// When a value beside a name is a credential. Redaction (CredentialRedaction.hpp) asks this of every name it
// finds beside a value, so that "max_tokens=4096", "PWD=/home/me" or "--auth none" stay as they are while
// "API_KEY=k1", "password=2" and "--auth a-13" do not.
//
// A name is read by its parts ("API_KEY", "X-Api-Key", "apiKey" are api + key; "KEYBOARD" is one part), and
// what it names is its last part (digits, and a trailing "data" or "value", do not count: "client-key-data"
// names a key):
//   strong  the last part is or holds token (not "tokens", "tokenizer"), secret, password, passwd,
//           passphrase, credential or bearer, or the last parts are a key's name: api / access / private /
//           secret / auth + key ("authkey" too); also ".dockerconfigjson". A label of several words says what
//           it names last too ("Auth Token", "Internal Integration Secret", "API access token created");
//   weak    the last part is pwd, auth, pat, sid, sig, signature or passcode, or key or pass after other
//           parts of one identifier ("SOME_KEY", "DB_PASS"); also an identifier that holds a strong part
//           before its last ("SECRET_KEY_BASE", "TOKEN_BUDGET"), or the short option "-k";
//   bare    the whole name is key or pass: not a credential's name by itself, so its value counts only when
//           it holds a digit ("pass: pw-18", not "pass: ok");
//   none    anything else: a name about a credential rather than of one ("TOKEN_FILE", "token_type"), a weak
//           part before the last ("AUTH_USER_MODEL", "AUTH_PROVIDER"), a key of another kind in a label
//           ("cache key").
// Beside a strong name every value is a credential, whatever its shape, except an empty one (also null, ~,
// [], {} and the indicator of a YAML block whose lines follow), a reference made only of "${NAME}" (also after
// "Bearer ") and another option ("--verbose", "-v"). Beside a weak or bare name the shape decides: not a
// number (also with a unit or a sort key's letters: "10ms", "2,3n"), a boolean, none / null / enabled /
// disabled / on / off, a key chord ("ctrl+k"), a path, an address, or a short word of letters only ("basic",
// "us").

#include <string_view>

namespace lumarc::credentials {

enum class NameStrength { none, bare, weak, strong };

NameStrength nameStrength(std::string_view name);
// The name of an option, its dashes taken off ("--api-key", "-k").
NameStrength optionStrength(std::string_view option);
// The name of a query parameter: also "code", "key", "sig" and "token", each strong in an address.
NameStrength queryStrength(std::string_view name);

// "${NAME}" references and nothing else, optionally after "Bearer ".
bool isReference(std::string_view value);

// Whether `value` (quotes around it taken off) is a credential beside a name of that strength.
bool isCredentialValue(std::string_view value, NameStrength strength);

}  // namespace lumarc::credentials
