// Values that say where a secret is kept rather than the secret, ids and hashes known by their names or their
// forms, and the places a header or a column ends: each beside a secret of the same look that stays hidden,
// judged alone, behind every mark and on every path that shows text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectJudged;
using judgedforms::expectJudgedBehindEveryMark;
using judgedforms::Shown;

TEST(CredentialReferences, AStoresReferenceIsKeptAndALiteralInTheSameBracketsIsNot) {
  const std::vector<Shown> lines = {
      {"an environment variable in a mail server's brackets", "secret = \"%{env:STALWART_ADMIN_SECRET}%\"",
       "secret = \"%{env:STALWART_ADMIN_SECRET}%\""},
      {"a vault's address in braces", "pg_password = {vault://env/kong-pg-password}",
       "pg_password = {vault://env/kong-pg-password}"},
      {"a pipeline's secret expression", "  DB_PASSWORD: <+secrets.getValue(\"ledger_db_password\")>",
       "  DB_PASSWORD: <+secrets.getValue(\"ledger_db_password\")>"},
      {"a variable's name given to a secret option", "RUN --secret CARGO_REGISTRY_TOKEN cargo publish",
       "RUN --secret CARGO_REGISTRY_TOKEN cargo publish"},
      {"a quoted header read from the environment",
       "curl -s -H \"X-Authorization: Bearer $TB_JWT\" \"https://tb.example.org/api/x?page=0\" | jq .",
       "curl -s -H \"X-Authorization: Bearer $TB_JWT\" \"https://tb.example.org/api/x?page=0\" | jq ."},
      {"a query's value read from a file", "curl \"http://localhost:9001/api/1/listAllPads?apikey=$(cat APIKEY.txt)\"",
       "curl \"http://localhost:9001/api/1/listAllPads?apikey=$(cat APIKEY.txt)\""},
      {"an empty password before its statement's end", "password = \"\";", "password = \"\";"},
      {"a literal in braces", "password: {Sup3r-Secret-99}", "password: <redacted>"},
      {"a literal in a flow map", "token = {abcDEF123456ghiJKL7890mnop}", "token = <redacted>"},
      {"a literal a query's command prints", "curl \"https://x.example/api?apikey=$(echo Xk29dk3mdk39dke)\"",
       "curl \"https://x.example/api?apikey=<redacted>\""},
      {"a variable's name of small letters", "--secret cargo_registry_Tok3nXq", "--secret <redacted>"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

TEST(CredentialReferences, AQuotedAuthorizationHeaderEndsAtItsQuoteAndTheAddressStays) {
  const std::vector<Shown> lines = {
      {"a bearer token in double quotes",
       "curl -s -H \"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.abcdefghijklmnop\" "
       "https://tb.example.org/api",
       "curl -s -H \"Authorization: <redacted>\" https://tb.example.org/api"},
      {"a token in single quotes",
       "curl -H 'Authorization: token ghp_abcdefghijklmnopqrstuvwxyz0123456789' https://api.github.com/user",
       "curl -H 'Authorization: <redacted>' https://api.github.com/user"},
      {"a quote never closed", "curl -H 'Authorization: Basic dXNlcjpwYXNzd29yZA==",
       "curl -H 'Authorization: <redacted>"},
      {"a header line", "Proxy-Authorization: Basic dXNlcjpwYXNzd29yZA==", "Proxy-Authorization: <redacted>"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

TEST(CredentialPublicIds, IdsAndHashesKnownByTheirNamesOrFormsStay) {
  const std::vector<Shown> lines = {
      {"a hash named by its algorithm",
       "snap-sha3-384: FK7qYU3R1uip1LZKnmPO5stFxwZ4HEVTOqn30lxsKCgfwY_wXj3JSa5f8ZnlONZ9",
       "snap-sha3-384: FK7qYU3R1uip1LZKnmPO5stFxwZ4HEVTOqn30lxsKCgfwY_wXj3JSa5f8ZnlONZ9"},
      {"an old and a new hash in one row",
       "  SHA256    : QDpkvHteyuV/sFg5X1wfxgva64AF2oxFFwtgNMDDBAo= | J7DZcNMlnHpDBevHrfTRbhwWM3lhqoXaZiffCCMCrxc=",
       "  SHA256    : QDpkvHteyuV/sFg5X1wfxgva64AF2oxFFwtgNMDDBAo= | J7DZcNMlnHpDBevHrfTRbhwWM3lhqoXaZiffCCMCrxc="},
      {"a weak entity tag", "etag: W/\"19c-4wcGqa+WMqbGEd7aP+SZOVxjFcU\"",
       "etag: W/\"19c-4wcGqa+WMqbGEd7aP+SZOVxjFcU\""},
      {"multibase ids and public keys",
       "rad:zNKbXZeHSXd8sDemp7bVdNrQ1Jewt\nDID             did:key:z6MkdBMZS78WMMofDs9mrjrpfx53p8doYSb6Qct6aEDz6dtu\n"
       "Node ID (NID) z6MkdBMZS78WMMofDs9mrjrpfx53p8doYSb6Qct6aEDz6dtu",
       "rad:zNKbXZeHSXd8sDemp7bVdNrQ1Jewt\nDID             did:key:z6MkdBMZS78WMMofDs9mrjrpfx53p8doYSb6Qct6aEDz6dtu\n"
       "Node ID (NID) z6MkdBMZS78WMMofDs9mrjrpfx53p8doYSb6Qct6aEDz6dtu"},
      {"a subkey's fingerprint", "         Subkey: 19C26F7CE5BD1F19F2DAF5500F2CB6FA79F5837D",
       "         Subkey: 19C26F7CE5BD1F19F2DAF5500F2CB6FA79F5837D"},
      {"a label's id after a user's word", "  User ID:         u_Xy2pL9mKcT", "  User ID:         u_Xy2pL9mKcT"},
      {"a card's mail address", "EMAIL;TYPE=home:oskar@tarnwick.org", "EMAIL;TYPE=home:oskar@tarnwick.org"},
      {"a key after a table's bar", "| deploy | J7DZcNMlnHpDBevHrfTRbhwWM3lhqoXaZiffCCMCrxc= |",
       "| deploy | <redacted> |"},
      {"a hash after a secret's name", "client_secret: abc | J7DZcNMlnHpDBevHrfTRbhwWM3lhqoXaZiffCCMCrxc=",
       "client_secret: <redacted>"},
      {"a user's password in an address", "DB_URL=postgres://app:Xk29dk3mdk39dkeLw@db.example:5432/app",
       "DB_URL=postgres://app:<redacted>@db.example:5432/app"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

TEST(CredentialAccounts, APasswordNamedForItsAccountOrAClearModeIsHidden) {
  const std::vector<Shown> lines = {
      {"a password named for the admin after an empty one", "password = \"\";\npasswordAdmin = \"Bandit#Hunter9\";",
       "password = \"\";\npasswordAdmin = <redacted>"},
      {"a root's password", "PASSWORD_ROOT=Willow-Creek-7", "PASSWORD_ROOT=<redacted>"},
      {"a login in clear text", "    login = cleartext \"Routing&Coffee7\"", "    login = cleartext <redacted>"},
      {"a key file printed", "$ cat APIKEY.txt\n57991a523472d0b55683d812f2d31cd4813eb1ef8a43b5965788e61eb51b81a4",
       "$ cat APIKEY.txt\n<redacted>"},
      {"a password's length", "passwordAdmin_length = 12", "passwordAdmin_length = 12"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

}  // namespace
}  // namespace lumarc
