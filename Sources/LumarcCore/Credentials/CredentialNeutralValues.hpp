#pragma once

// Values that say nothing secret whatever name stands beside them (references, empty and none words, masks,
// sizes, paths by their form, code, public keys, encrypted content meant to be committed), and the run of a
// generated credential inside a value: the half of the judgement of CredentialValues.hpp that reads a value
// without its name. Pure functions of their text; nothing here throws.

#include <string_view>

namespace lumarc::credentials {

// References and nothing else, optionally after "Bearer ": "${NAME}" (also "${NAME:-default}"), "$NAME",
// "${{ secrets.NAME }}", "{{ .Values.x }}", "%NAME%", PowerShell's "$env:NAME".
bool isReference(std::string_view value);

// Whether `value` (quotes around it taken off) says nothing secret whatever name stands beside it: empty
// (also null, ~, [], {} and the indicator of a YAML block whose lines follow), a reference, a boolean or null
// word, none ("(none)", "not set", "inherit"), an already masked run ("****", "<hidden>", "[REDACTED]",
// "sk-…abcd") or a placeholder ("<your-api-key>", "YOUR_API_KEY"), a size with its unit ("(2048 bit)"),
// another option ("--verbose", "-v"), an operator ("+="), a path by its form
// ("/run/secrets/db", "./x", "~/.ssh/id_rsa", "server.key": folders and a file name of words, not base64 or
// a random run behind "/" or "./"), a public key ("ssh-ed25519 AAAA…"), code that computes the value
// ("os.environ[\"X\"]", "getenv(\"X\")"), a name service switch's list ("files systemd") or a mount of a
// secret kept elsewhere ("id=pip,src=…"), content encrypted to be committed (an Ansible vault, SOPS'
// "ENC[…]"), a Windows security identifier ("S-1-5-21-…"), or a program's message that speaks of a credential
// ("password updated successfully").
bool saysNothingSecret(std::string_view value);
// A word of a setting's value that says yes or no, or nothing ("true", "off", "none", "[]").
bool isKeyword(std::string_view value);

// A value a tool already masked ("****", "<hidden>", "sk-…abcd") or a placeholder to fill in.
bool isMaskedValue(std::string_view value);

// A word a tool says in place of a value, with a remark after it: "none (anonymous access)", "disabled".
bool saysNothingWithRemark(std::string_view value);

// Code that computes a value rather than a value: a name followed by calls, subscripts and members
// ("os.environ[\"X\"]", "getenv(\"X\")", "System.fetch_env!(\"X\")", also after a declared type: "String? =
// …"), a variable of the environment read by its program ("process.env.API_KEY"), a member that names a
// credential ("cfg.Token", "settings.DB_PASSWORD"), a PowerShell command ("Read-Host").
bool isCode(std::string_view value);

// `value` without the blanks and one pair of quotes around it.
std::string_view unquoted(std::string_view value);

// Whether a run with the form of a generated credential (CredentialForms.hpp) stands anywhere in the value,
// not introduced as a hash's or public key's.
bool holdsGeneratedRun(std::string_view value);
// A name of words that ends in a hash of what it names ("Linux-cargo-abe8…", "lodash-4.17.21-9f3c….tgz"): a
// cache's key or a content-addressed file.
bool isHashedName(std::string_view value);

}  // namespace lumarc::credentials
