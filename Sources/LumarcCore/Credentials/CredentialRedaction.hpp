#pragma once

// The one credential judgement of the program, for text it shows or keeps: the output of a host program
// before it reaches a plugin journal, an MCP server's command before an inspection shows it, the lines and
// argument lists of a plan review, and whether an entry keeps a credential as plain text (the badge and the
// plain-text note). Terminal escape sequences (colours) are taken out first, so that a coloured name is still
// a name.
//
// A value is judged by its form and by the name beside it, never by a list of providers:
//   - hidden wherever it stands: a run with the form of a generated credential, with or without a short
//     prefix (CredentialForms.hpp), and the secret part of a form that carries one: a private key block (also
//     its end when its beginning was cut off, and PuTTY key files), an address's password, a query's
//     key/token/sig/code/secret value, a webhook's secret path (its host and the path up to the hook stay), a
//     password after SQL's "IDENTIFIED BY", the password option of a program, which belongs to the command's
//     word (ProgramPasswordOptions.hpp: curl's "-u user:password" keeps the user, "mysql -pX", "sshpass -p
//     X"), a secret's place that a command's own words name ("gh secret set … --body X", "rabbitmqctl
//     add_user NAME X", HTTPie's "api_key==X"), a user's password joined to its name ("-U user%X", "--user
//     NAME:X", Oracle's "user/X@//host:1521/service"), a password option after a user option ("-u NAME -p
//     X"), the options of a command whose words name a password ("hash-password --plaintext X"), a Go DSN's
//     password, the value Terraform marks "sensitive", an OpenVPN static key, and a few forms known by their
//     structure (an AWS key id, Slack's tokens, a Telegram bot token, a JSON web token);
//   - beside a credential's name (CredentialValues.hpp), wherever a name meets a value: assignments
//     ("GH_TOKEN=…", a printenv line whose value is the rest of the line, ".npmrc" "_auth=…"), options
//     ("--token X", a quoted list "--token", "X"), JSON, single-quoted, Python and "=>" members, YAML flow
//     maps, XML elements, "name: value" lines and labels of a few words, a one-word setting and its value
//     ("requirepass …"), headers (also inside a quoted "-H" argument), YAML block scalars, "Authorization:"
//     and a token-shaped run after "Bearer" (prose after it stays), cookies. Quotes of any kind, or none, are
//     one case. A value that says nothing secret (empty, a reference, a boolean, none, a masked run, a size,
//     another option, a path by its form, a public key, code such as "os.environ[\"X\"]") stays; so does a
//     run whose place says it is an identifier or content (the value of "request_id", "X-Amz-Cf-Id",
//     "nonce", "content", "PublicKey"; a "data:…;base64," address; a document's id in an address).
// A redaction replaces a whole value and nothing past it. Lines behind marks (a diff's hunk, a quoted
// block, a trace, a time-stamped log) are read as the text they mark, each mark given back unchanged
// (CredentialLineMarks.hpp), so that a line gets one verdict alone and behind any of them.
// No rule reads a value from the next line, except where the format continues it there (CredentialRules.hpp).
//
// Every value found is replaced by the caller's placeholder. The patterns are fixed PCRE2 patterns, compiled
// once, each match judged by hand-written checks. A line whose reading fails or runs past its time is withheld
// alone, its place marked, the lines around it judged as usual; should the reading of the lines together
// still not finish, each line is read alone.

#include <optional>
#include <string>
#include <string_view>

namespace lumarc::credentials {

// `text` with every credential replaced by `placeholder`, and each line whose reading did not finish within
// its time by `withheldLine` (`placeholder` when empty) alone, the lines around it kept; nothing when the
// matcher gave up. Bytes that are not UTF-8 are first replaced by U+FFFD.
std::optional<std::string> redacted(std::string_view text, std::string_view placeholder,
                                    std::string_view withheldLine = {});

// What the rules find in a text, without changing it.
struct Findings {
  bool credential = false;          // any rule but the address rule matched, or a line was withheld
  bool addressUserInformation = false;  // an address carries a user name or password
  bool withheldLine = false;        // a line's reading did not finish within its time
  bool matcherGaveUp = false;
};
Findings find(std::string_view text);

// Whether a setting of an environment or header table ("GITHUB_TOKEN" = "ghp_…", "Authorization" = "Bearer
// …") keeps a credential as its value: the value holds one by its form, or the name is a credential's name
// (an authorization or cookie header among them) and the value does not say nothing secret. A value made only
// of references is none.
bool isCredentialSetting(std::string_view name, std::string_view value);

}  // namespace lumarc::credentials
