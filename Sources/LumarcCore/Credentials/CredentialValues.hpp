#pragma once

// When a value beside a name is a credential: the half of the credential judgement that reads names
// (CredentialForms.hpp reads a value's form alone). Redaction (CredentialRedaction.hpp) asks this of every
// name it finds beside a value, so that "max_tokens=4096", "PWD=/home/me" or "--auth none" stay as they are
// while "API_KEY=k1", "password=2" and "--auth a-13" do not.
//
// A name is read by its parts ("API_KEY", "X-Api-Key", "apiKey" are api + key; "KEYBOARD" is one part), and
// what it names is its last part (digits, and a trailing "data", "value" or "content", do not count:
// "client-key-data" names a key):
//   strong  the last part is or holds token (not "tokens", "tokenizer"), secret, password, passwd,
//           passphrase, credential or bearer ("db_password", "PGPASSWORD", "authtoken"), or the last parts
//           are a key's name: api / access / private / secret / auth + key ("apikey" too); also
//           ".dockerconfigjson". A label of several words says what it names last too ("Auth Token",
//           "Internal Integration Secret", "API access token created", "WiFi password is");
//   weak    a session's id ("session_id", "JSESSIONID"); the last part is pwd, auth, pat, sid, sig,
//           signature or passcode, or ends in pass, auth or key
//           after other letters ("requirepass", "masterauth", "signingkey"), or is key or pass after other
//           parts of one identifier ("SOME_KEY", "DB_PASS"); a collection of credentials ("secrets",
//           "credentials"), or the short option "-k";
//   mentioned  a secret's id ("SecretID": a generated id is the secret, words name one); an identifier that
//           holds a strong part before its last ("SECRET_KEY_BASE", "TOKEN_BUDGET",
//           "password_encryption"): it names something about a credential, so only a generated run or a long
//           hex number in its value counts;
//   bare    the whole name is key or pass: not a credential's name by itself, so its value counts only when
//           it holds a digit ("pass: pw-18", not "pass: ok");
//   none    a key of a kind that is no secret ("user.signingkey", "Idempotency-Key", "sort_key"), and
//           anything else: a name about a credential rather than of one ("TOKEN_FILE", "token_type",
//           "credential.helper" is weak but "secretName" none), where a value comes from ("from_secret"), a
//           label that reports a failure ("Failed to look up token"), a weak part before the last
//           ("AUTH_USER_MODEL", "AUTH_PROVIDER"), a key of another kind in a label ("cache key").
// Beside a strong name every value is a credential, whatever its shape (numbers, words, several words),
// unless it says nothing secret (saysNothingSecret). Beside a weak or bare name the form decides: a generated
// run anywhere in it is one (CredentialForms.hpp); a number (also with a unit or a sort key's letters:
// "10ms", "2,3n"), a key chord ("ctrl+k"), an address, or words of letters ("basic", "osxkeychain",
// "my-secret") are not.

#include <string_view>

#include "LumarcCore/Credentials/CredentialNeutralValues.hpp"

namespace lumarc::credentials {

enum class NameStrength { none, bare, mentioned, weak, strong };

NameStrength nameStrength(std::string_view name);
// A name that says its value is an identifier, content or a public key and names no credential
// ("request_id", "X-Amz-Cf-Id", "X-Azure-Ref", "nonce", "content", "PublicKey").
bool namesIdentifier(std::string_view name);
// The name of an option, its dashes taken off ("--api-key", "-k").
NameStrength optionStrength(std::string_view option);
// The name of a query parameter: also "code", "key", "sig" and "token", each strong in an address.
NameStrength queryStrength(std::string_view name);

// A piece of text as a language model streams its output: a capitalised word ("Sure"), a word after its
// space (" the") or punctuation: what a bare "token" names there.
bool isTextPiece(std::string_view value);

// Whether `value` (quotes around it taken off) is a credential beside a name of that strength.
bool isCredentialValue(std::string_view value, NameStrength strength);

}  // namespace lumarc::credentials
