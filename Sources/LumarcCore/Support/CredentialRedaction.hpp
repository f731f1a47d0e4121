#pragma once

// The one set of rules that finds credentials in text the program shows or keeps: the output of a host
// program before it reaches a plugin journal, an MCP server's command before an inspection shows it, and the
// lines of a plan review. Terminal escape sequences (colours) are taken out first, so that a coloured name
// is still a name.
//
// A value is hidden when it looks like a secret: by a known shape wherever it stands (private key blocks, also
// the end of one whose beginning was cut off, and PuTTY key files; GitHub, AWS, OpenAI, Anthropic, Slack,
// GitLab, npm, Google, Stripe, Hugging Face, SendGrid, PyPI, DigitalOcean, Linear, Shopify, Airtable, Doppler,
// age and Tailscale keys; webhook secrets; Telegram bot tokens; JSON web tokens; the secret path of a Slack or
// Discord webhook address; Terraform's value marked "sensitive": true), or beside a credential's name when it
// is not plainly something else (CredentialValues.hpp) — wherever a name meets a value: assignments
// ("GH_TOKEN=…", ".npmrc" "_auth=…"), options ("--token X", "-k X", a quoted list "--token", "X"), JSON,
// single-quoted and "=>" members, XML elements, "name: value" lines, labels of a few words ("Auth Token: …")
// and headers, YAML block scalars ("password: |"), query parameters, "Authorization:" (its value may stand on
// the next line), "Bearer X" (not the scheme named in prose: "the bearer authentication scheme"), cookies, and
// the options that take a password only after their program (ProgramPasswordOptions.hpp: curl's "-u
// user:password", "mysql -pX", "sshpass -p X", "docker login -p X", "redis-cli -a X"). A value made only of
// "${NAME}" references is never hidden. An address keeps its user name and loses only its password
// ("ssh://git@host" stays as it is; so does the user of Oracle's "jdbc:oracle:thin:user/password@host").
//
// Every value found is replaced by the caller's placeholder. The patterns are fixed PCRE2 patterns, compiled
// once, each match judged by hand-written checks; should matching ever fail (a match limit reached), the
// caller gets nothing rather than a text redacted in part.

#include <optional>
#include <string>
#include <string_view>

namespace lumarc::credentials {

// `text` with every credential replaced by `placeholder`; nothing when the matcher gave up. Bytes that are not
// UTF-8 are first replaced by U+FFFD.
std::optional<std::string> redacted(std::string_view text, std::string_view placeholder);

// What the rules find in a text, without changing it.
struct Findings {
  bool credential = false;          // any rule but the address rule matched
  bool addressUserInformation = false;  // an address carries a user name or password
  bool matcherGaveUp = false;
};
Findings find(std::string_view text);

// Whether `value`, the argument after the option `option` ("--token", "--api-key", "-k", "--auth"), is a
// credential: the option's name is a credential's name and the value is not plainly something else
// ("curl -k https://…", "sort -k 2", "--auth none", "--pat ./patterns.json" are not). An argument that
// carries its own value ("--token=X") is no such option.
bool hidesValueAfter(std::string_view option, std::string_view value);

// Whether a setting of an environment or header table ("GITHUB_TOKEN" = "ghp_…", "Authorization" = "Bearer
// …") keeps a credential as its value: the value holds one by its shape, or the name is a credential's name
// (an authorization or cookie header among them) and the value is not plainly something else. A value made
// only of "${NAME}" references is none.
bool isCredentialSetting(std::string_view name, std::string_view value);

}  // namespace lumarc::credentials
