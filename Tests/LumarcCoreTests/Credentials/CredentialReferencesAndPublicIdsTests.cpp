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
      {"a variable named by its scheme", "dagger call publish --registry-token=env:REGISTRY_TOKEN --address=ghcr.io/a/b",
       "dagger call publish --registry-token=env:REGISTRY_TOKEN --address=ghcr.io/a/b"},
      {"a YAML tag that reads a secret", "  password: !secret mqtt_password", "  password: !secret mqtt_password"},
      {"an optional substitution", "slick.dbs.default.db.password = ${?LEDGER_DB_PASSWORD}",
       "slick.dbs.default.db.password = ${?LEDGER_DB_PASSWORD}"},
      {"a template in an address",
       "DATABASE_URL=postgres://api:{{ op://Prod/Postgres api/password }}@db.prod.lan:5432/api",
       "DATABASE_URL=postgres://api:{{ op://Prod/Postgres api/password }}@db.prod.lan:5432/api"},
      {"a masked password in an address", "postgresql://owner:********@ep-misty-lake.eu-central-1.aws.neon.tech/orders",
       "postgresql://owner:********@ep-misty-lake.eu-central-1.aws.neon.tech/orders"},
      {"a default that asks to be changed", "SECRET_KEY = 'django-insecure-change-me'",
       "SECRET_KEY = 'django-insecure-change-me'"},
      {"a placeholder in angle brackets", "# -Jpassword=<from the QA password manager>",
       "# -Jpassword=<from the QA password manager>"},
      {"a help text's value name", " --http-password VAL              : HTTP password for the account",
       " --http-password VAL              : HTTP password for the account"},
      {"a value a CI encrypted", "  PYPI_TOKEN: ENCRYPTED[!5aa3653f66d5636069a0cae4c4865e24c16aa07f53d72d75f1!]",
       "  PYPI_TOKEN: ENCRYPTED[!5aa3653f66d5636069a0cae4c4865e24c16aa07f53d72d75f1!]"},
      {"a device's encrypted password", "    set password ENC SH2BxUofE54xLR03Y990yQe/XYmDcxUbdyy8x6rFsfYvIySBmE4LbV0qZ=",
       "    set password ENC SH2BxUofE54xLR03Y990yQe/XYmDcxUbdyy8x6rFsfYvIySBmE4LbV0qZ="},
      {"a literal that asks nothing", "SECRET_KEY = 'django-insecure-8f2kq9x7vbn3'", "SECRET_KEY = <redacted>"},
      {"a literal in an address", "postgres://api:Xk29dk3mdk39dkeLw@db.prod.lan:5432/api",
       "postgres://api:<redacted>@db.prod.lan:5432/api"},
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
      {"built files named by their hashes",
       "asset main.0a206667faf4b9206a83.js 142 KiB [emitted]\nasset vendors.df50d2ea2e4d1a5864b9.js 311 KiB",
       "asset main.0a206667faf4b9206a83.js 142 KiB [emitted]\nasset vendors.df50d2ea2e4d1a5864b9.js 311 KiB"},
      {"a cache's key", "  node_modules_cache: Cache hit for node_modules-5dc0a4e2989c5410d7368edc3c1aacea8bb0d248fbbc895b7ae0df9841a1fd7f!",
       "  node_modules_cache: Cache hit for node_modules-5dc0a4e2989c5410d7368edc3c1aacea8bb0d248fbbc895b7ae0df9841a1fd7f!"},
      {"a build's folder", "Stable-a634aaece4aaf337ad9be3795b69509f2d1e9581",
       "Stable-a634aaece4aaf337ad9be3795b69509f2d1e9581"},
      {"a job's short id", "I 2026-12-17T20:08:01.127Z Processing jid=i6pflA6oKDGOfXa31gpb06Mi type=SendInvoice",
       "I 2026-12-17T20:08:01.127Z Processing jid=i6pflA6oKDGOfXa31gpb06Mi type=SendInvoice"},
      {"a token whose prefix is random", "AIRTABLE=patAbCdEfGhIjKlMn0.cdf83fd989e60f210402362d53c9efc6d892aa68bfcc8c928344b16103485a1c",
       "AIRTABLE=<redacted>"},
      {"hex after a key's word", "key-5dc0a4e2989c5410d7368edc3c1aacea8bb0d248fbbc895b7ae0df9841a1fd7f", "<redacted>"},
      {"ids under a table's header",
       "+----------------------+-----------+\n|          ID          |   NAME    |\n"
       "+----------------------+-----------+\n| fhm4l2yjgws46yq9x0g4 | etl-1     |\n| epd4d9kdzx8wrd6942n2 | etl-2     |",
       "+----------------------+-----------+\n|          ID          |   NAME    |\n"
       "+----------------------+-----------+\n| fhm4l2yjgws46yq9x0g4 | etl-1     |\n| epd4d9kdzx8wrd6942n2 | etl-2     |"},
      {"a key under a secret's header", "| ID | SECRET |\n| 1 | fhm4l2yjgws46yq9x0g4Xk |", "| ID | SECRET |\n| 1 | <redacted> |"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
  // Aligned columns are known by where they start: a mark before the header alone would move it, and real
  // output marks every line alike, so these are judged as printed.
  expectJudged({
      {"ids under an aligned header",
       "TASK ID                     STATE\nE3Z6BO62ZACEIOIOGNUXQYZ6    RUNNING\nMVO3SQ6BSE2TMFIJ3OJJGEQR    DONE",
       "TASK ID                     STATE\nE3Z6BO62ZACEIOIOGNUXQYZ6    RUNNING\nMVO3SQ6BSE2TMFIJ3OJJGEQR    DONE"},
      {"a key under an aligned secret's header", "NAME     TOKEN\nci       ghp_abcdefghijklmnopqrstuvwxyz0123456789",
       "NAME     TOKEN\nci       <redacted>"},
  });
}

TEST(CredentialAccounts, APasswordNamedForItsAccountOrAClearModeIsHidden) {
  const std::vector<Shown> lines = {
      {"a password named for the admin after an empty one", "password = \"\";\npasswordAdmin = \"Bandit#Hunter9\";",
       "password = \"\";\npasswordAdmin = <redacted>;"},
      {"a root's password", "PASSWORD_ROOT=Willow-Creek-7", "PASSWORD_ROOT=<redacted>"},
      {"a login in clear text", "    login = cleartext \"Routing&Coffee7\"", "    login = cleartext <redacted>"},
      {"a key file printed", "$ cat APIKEY.txt\n57991a523472d0b55683d812f2d31cd4813eb1ef8a43b5965788e61eb51b81a4",
       "$ cat APIKEY.txt\n<redacted>"},
      {"a password's length", "passwordAdmin_length = 12", "passwordAdmin_length = 12"},
      {"a sentence about a password before a bare comment",
       "218-# Password needed to access the web interface.\n219-#\n220-# Set to empty value to disable password check.",
       "218-# Password needed to access the web interface.\n219-#\n220-# Set to empty value to disable password check."},
      {"a remark after users", "User \"@045a42a7\" joined connection \"$de3eefc8\" (1 users now present)",
       "User \"@045a42a7\" joined connection \"$de3eefc8\" (1 users now present)"},
      {"a failure naming an account and its port",
       "Error: Password check failed for odile@omero.fenmark.org:4064 (ApiUsageException)",
       "Error: Password check failed for odile@omero.fenmark.org:4064 (ApiUsageException)"},
      {"a help table's type", "sasl.password  |  *  | high | SASL password for use with the PLAIN mechanism <br>*Type: string*",
       "sasl.password  |  *  | high | SASL password for use with the PLAIN mechanism <br>*Type: string*"},
      {"a mail account's password in a map", "[smtp.example.net]:587 kim@example.net:Lantern-Quay-42",
       "[smtp.example.net]:587 kim@example.net:<redacted>"},
      {"an account's password after its name", "net user backup Lantern-Quay-42", "net user backup <redacted>"},
      {"a client's user and password", "client.username_pw_set(\"greenhouse\", \"tomato-season7\")",
       "client.username_pw_set(\"greenhouse\", <redacted>)"},
      {"SQL's secret from a literal", "CREATE SECRET pg_orders_pass AS 'summerhouse22';",
       "CREATE SECRET pg_orders_pass AS <redacted>;"},
      {"a password fed to a program named for it", "echo 'Vlinder88' | vncpasswd -f > ~/.vnc/passwd",
       "echo <redacted> | vncpasswd -f > ~/.vnc/passwd"},
      {"a password in escaped quotes", "    -DWIFI_PASS=\\\"Bosuil1992\\\"\n    -DWIFI_SSID=\\\"DunneFamily\\\"",
       "    -DWIFI_PASS=<redacted>\n    -DWIFI_SSID=\\\"DunneFamily\\\""},
      {"a cache's sign-in at its prompt", "cache2.fenmark.lan:6379> AUTH Blauwe-Reiger-7\nOK",
       "cache2.fenmark.lan:6379> AUTH <redacted>\nOK"},
      {"a sign-in that failed", "AUTH failed", "AUTH failed"},
      {"a session's account and port", "Creating a session to 'tobias@db.thornbury.lan:3306'",
       "Creating a session to 'tobias@db.thornbury.lan:3306'"},
      {"a member's declared type", "    pub password: SecretString,", "    pub password: SecretString,"},
      {"a DSN's password after its user", "h=db-shop1,D=shop,t=orders,u=dba_yusuf,p=Hoogland!44 --execute",
       "h=db-shop1,D=shop,t=orders,u=dba_yusuf,p=<redacted> --execute"},
      {"a help text's optional value", "   -ap, --auth-password [<password>]", "   -ap, --auth-password [<password>]"},
      {"a switch that turns a password off", "New-LocalUser -Name \"kiosk\" -NoPassword -AccountNeverExpires",
       "New-LocalUser -Name \"kiosk\" -NoPassword -AccountNeverExpires"},
      {"a value a CI keeps secure", "$ export QUAY_PASSWORD=[secure]", "$ export QUAY_PASSWORD=[secure]"},
      {"a module's settings after a password type",
       "password\t[success=1 default=ignore]\tpam_unix.so obscure use_authtok try_first_pass yescrypt",
       "password\t[success=1 default=ignore]\tpam_unix.so obscure use_authtok try_first_pass yescrypt"},
      {"a stored password substituted into a setting",
       "set imap_pass = \"`pass show mail/quillon`\"\nset folder = \"imaps://imap.quillon.io/\"",
       "set imap_pass = \"`pass show mail/quillon`\"\nset folder = \"imaps://imap.quillon.io/\""},
      {"a stored password printed", "$ pass show mail/quillon\nLantern-Quay-42", "$ pass show mail/quillon\n<redacted>"},
      {"a version control's change", "Change MZ3XKQ7YB5DHNW2RT4FVLCJ8PG6A9E3SUO7KQ2VXM4BNRZ5TWHYAC",
       "Change MZ3XKQ7YB5DHNW2RT4FVLCJ8PG6A9E3SUO7KQ2VXM4BNRZ5TWHYAC"},
      {"a domain's verification record", "\t\"facebook-domain-verification=k3x9q2v7m1z8t4w6r0p5n2c7b9y4h1\"",
       "\t\"facebook-domain-verification=k3x9q2v7m1z8t4w6r0p5n2c7b9y4h1\""},
      {"a code to verify a sign-in", "verification_code=k3x9q2v7m1z8t4w6r0p5", "verification_code=<redacted>"},
      {"a hash after its noun and verb", "hash is rv8q0pyaz72rz7m4lvyrgfq5nii85lw846zriqv7jzb5sall8n0k",
       "hash is rv8q0pyaz72rz7m4lvyrgfq5nii85lw846zriqv7jzb5sall8n0k"},
      {"a token after its noun and verb", "token is ghp_abcdefghijklmnopqrstuvwxyz0123456789", "token is <redacted>"},
      {"a WebSocket's handshake", "Sec-WebSocket-Key: r9Ty51wwvwA+mGMCDgL7Jg==\nSec-WebSocket-Accept: VMRAGCEGJo+OXtQeteFK+Zula28=",
       "Sec-WebSocket-Key: r9Ty51wwvwA+mGMCDgL7Jg==\nSec-WebSocket-Accept: VMRAGCEGJo+OXtQeteFK+Zula28="},
      {"a field's name as the value", "    - secretKey: password", "    - secretKey: password"},
      {"a template reading the environment", "  password: <%= ENV[\"SHOP_DATABASE_PASSWORD\"] %>",
       "  password: <%= ENV[\"SHOP_DATABASE_PASSWORD\"] %>"},
      {"a template printing a literal", "  password: <%= \"Lantern-Quay-42\" %>", "  password: <redacted>"},
      {"an element named for an id",
       "    <UserSecretsId>aspnet-Heron.Web-3f2a8c91-6d07-4b5e-9a14-c0e7b2d85f36</UserSecretsId>",
       "    <UserSecretsId>aspnet-Heron.Web-3f2a8c91-6d07-4b5e-9a14-c0e7b2d85f36</UserSecretsId>"},
      {"an element named for a password", "<Password>Xk29dk3mdk39dkeLw</Password>", "<Password><redacted></Password>"},
      {"a photo's file in a path", "msg=\"index: added main jpg file 2026/12/20261216_091407_8C3E1A7F.jpg\"",
       "msg=\"index: added main jpg file 2026/12/20261216_091407_8C3E1A7F.jpg\""},
      {"a content id", "added bafybeihx3k7q2vz9mwpt4rcnj6ysd8fblgauoe5kxhriz7c3qm4tn2wdpa flyer-2026.pdf",
       "added bafybeihx3k7q2vz9mwpt4rcnj6ysd8fblgauoe5kxhriz7c3qm4tn2wdpa flyer-2026.pdf"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

}  // namespace
}  // namespace lumarc
