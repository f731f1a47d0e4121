#pragma once

// The one set of rules that finds credentials in text the program shows or keeps: the output of a host
// program before it reaches a plugin journal, an MCP server's command before an inspection shows it, and the
// lines of a plan review. Terminal escape sequences (colours) are taken out first, so that a coloured name
// is still a name. Each rule names what it hides, in this order (names case-insensitive; "credential words"
// are token, secret, password, passwd, passphrase, credential and api key in its spellings; the short names
// pass, pwd, auth and pat count only as whole names):
//
//   1. a private key block of any kind (PEM, OpenSSH, PGP), from its BEGIN line to its END line (or the end
//      of the text);
//   2. "Authorization" / "Proxy-Authorization" followed by ":" or "=": the rest of the line, written
//      "<name>: <placeholder>";
//   3. "Bearer <credential>";
//   4. the value of a query parameter token, access_token, api_key, key or secret;
//   5. the user information of an address ("https://user:password@host", "ssh://git@host");
//   6. the password of curl's "-u user:password" (and --user, --proxy-user);
//   7. credential headers ("X-Api-Key:", "Api-Key:", "X-Auth-Token:", "X-Access-Token:", "Private-Token:",
//      "Cookie:", "Set-Cookie:"): the rest of the line, or of the quoted string the header stands in;
//   8. the value of an assignment whose name holds a credential word, "key" or "pwd", or is "pass"
//      ("GH_TOKEN=…", "export API_KEY='…'", "pwd=…"), quoted or not;
//   9. the value of an option whose name holds a credential word or is auth, pat, pass or pwd, written
//      "--token=X" or "--token X", or in a quoted list ("--token", "X");
//  10. the string value of a JSON member whose key holds a credential word or private key, or is key, pass
//      or pwd; the same in single quotes and in "=>" pairs ('password' => 'X');
//  11. the text of an XML element so named (<password>X</password>);
//  12. a line "name: value" whose name holds a credential word, access key or private key, or is pass or
//      pwd ("api_key: …", "credential: …", "aws_secret_access_key: …"): the rest of the line;
//  13. a name, a space, the value ("secret X", "ANTHROPIC_AUTH_TOKEN X") where the value looks like one:
//      eight characters or more with a digit among them;
//  14. GitHub tokens ("ghp_…", "gho_…", "ghu_…", "ghs_…", "ghr_…", "github_pat_…") and AWS access key ids
//      ("AKIA…", "ASIA…") wherever they stand;
//  15. provider keys wherever they stand: "sk-ant-…", "sk-proj-…", any "sk-…" of 40 characters or more,
//      Slack "xoxb-…"/"xoxp-…", GitLab "glpat-…", npm "npm_…", Google "AIza…", Stripe "sk_live_…", and JSON
//      web tokens ("eyJ….eyJ….…").
// Every value found is replaced by the caller's placeholder. The patterns are fixed PCRE2 patterns, compiled
// once; should matching ever fail (a match limit reached), the caller gets nothing rather than a text
// redacted in part.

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

// Whether an argument is an option whose value, the next argument, is a credential ("--token",
// "--api-key", "-password", "-k", "--auth", "--pat"); an argument that carries its own value ("--token=X")
// is not.
bool takesCredentialValue(std::string_view argument);

}  // namespace lumarc::credentials
