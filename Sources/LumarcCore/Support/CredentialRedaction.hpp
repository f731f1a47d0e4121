#pragma once

// The one set of rules that finds credentials in text the program shows or keeps: the output of a host
// program before it reaches a plugin journal, an MCP server's command before an inspection shows it, and the
// lines of a plan review. Each rule names what it hides, in this order (names case-insensitive):
//
//   1. a PEM private key block, from its BEGIN line to its END line (or the end of the text);
//   2. "Authorization" / "Proxy-Authorization" followed by ":" or "=": the rest of the line, written
//      "<name>: <placeholder>";
//   3. "Bearer <credential>";
//   4. the value of a query parameter token, access_token, api_key, key or secret;
//   5. the user information of an address ("https://user:password@host", "ssh://git@host");
//   6. credential headers ("X-Api-Key:", "Api-Key:", "X-Auth-Token:", "X-Access-Token:", "Private-Token:",
//      "Cookie:", "Set-Cookie:"): the rest of the line, or of the quoted string the header stands in;
//   7. the value of an assignment whose name contains token, secret, password, passwd or key
//      ("GH_TOKEN=…", "export API_KEY='…'"), quoted or not;
//   8. the value of an option whose name contains token, secret, password, passwd or api-key/api_key,
//      written "--token=X" or "--token X", or in a quoted list ("--token", "X");
//   9. the string value of a JSON member whose key contains token, secret, password, passwd, api key or
//      private key;
//  10. a line "name: value" whose name contains one of those words or access key ("api_key: …",
//      "password: …", "aws_secret_access_key: …"): the rest of the line;
//  11. GitHub tokens ("ghp_…", "gho_…", "ghu_…", "ghs_…", "ghr_…", "github_pat_…") and AWS access key ids
//      ("AKIA…", "ASIA…") wherever they stand.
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
// "--api-key", "-password"); an argument that carries its own value ("--token=X") is not.
bool takesCredentialValue(std::string_view argument);

}  // namespace lumarc::credentials
