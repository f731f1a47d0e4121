// What tools list about their own objects (ids made of a kind's words and hex, key ids, store hashes, names of
// services and packages, a plan's remarks, help texts' placeholders) stays as it was printed, while keys and
// passwords of the same look beside them go: judged alone, behind every mark and on every path that shows text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectJudged;
using judgedforms::expectJudgedBehindEveryMark;
using judgedforms::Shown;

// Builds a row for text that must come through untouched: the one line fills both the printed and
// the expected field, so any replacement in it, even of a single word, makes the two differ. Rows
// where something goes are written out instead with three fields, and there the comma between the
// printed and the expected text matters, because neighbouring string literals without one join
// into a single string. Each call in this file passes a literal as form, so that pointer stays
// valid for the whole run.
Shown kept(const char* form, const std::string& line) {
  return {form, line, line};
}

// Each row goes through kept, so this test holds just the side that leaves text alone. Several
// rows have a twin in KeysAndPasswordsOfTheSameLookGo with the opposite outcome. The value of
// x-request-id here is the very string that goes there under x-api-key, and the 40 hex digits of
// the snapshot folder open the longer run that goes there behind rubygems_. The look of a value
// therefore can't settle the matter; its name and surroundings must. After changing how one of
// these forms is judged, run both tests, since a looser rule breaks one and a stricter rule the
// other.
TEST(CredentialToolListings, ToolsOwnIdsAndNamesStay) {
  const std::vector<Shown> lines = {
      kept("a messaging service's message ids", "SM0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f  sent  outbound-api  Mar 02 2027 08:11:40 GMT+0000"),
      kept("an OpenPGP key's algorithm and id", "pub   ed25519/3A9F1C0B7D2E4F68 2025-01-10 [SC]\nsub   cv25519/F15650E90D73DB75 2025-01-10 [E]"),
      kept("ids named by their kind's words",
           "  batch_job_7f3c2a9d1e0b4c8a6f5d2e1b0a9c8d7e_1   SUCCESS\n 2 node_9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a2f1e0d"),
      kept("a store's hash in its own base32", "/gnu/store/jf3zkd45am8yxfwsg1zxyqghhirj67rr-hollin-1.4.2.tar.gz\nl9r346p3d25vs4g5v37f3r3f28js97kb6cp643dzvlxxpkgbg5kz"),
      kept("services and packages named with a short suffix",
           "Running  CDPUserSvc_4b2e81     Connected Devices Platform User Service_4b2e81\n"
           "PackageFamilyName : Contoso.FieldNotes_8wekyb3d8bbwe"),
      kept("a setting's name of words and abbreviations", "      CloudKdcTgtRefreshTime : 2027-02-03 10:00:00.000 UTC"),
      kept("a plan's remarks in place of values", "      ~ admin_password = (sensitive value)\n      + root_password  = (known after apply)"),
      kept("a message naming a missing variable",
           "error while interpolating services.api.environment.API_TOKEN: required variable API_TOKEN is missing a value"),
      kept("a query that prints a map", "$ yq '.auth' values.yaml\nenabled: true\nexistingSecret: api-auth"),
      kept("help texts' placeholders",
           "usage: tool [-h] [--token TOKEN] [--verbose]\n  -p, --password=PASSWORD   the registry's password\n"
           "          The password for the upload [env: TOOL_PUBLISH_PASSWORD=]"),
      kept("a registry's withheld field", "auth:           # Filtered"),
      kept("an archived request's header by its name", "{\"name\":\"x-request-id\",\"value\":\"WuBByReQMsm9Wcz7uW9XFOGOeMVNen5n\"}"),
      kept("a label's list of algorithms", "Ciphers:chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-ctr"),
      kept("a realm named for a certificate's hash", ";Kerberosv5;;kim@LKDC:SHA1.3F2A9C1B7D4E6F8A0B2C4D6E8F0A1B3C5D7E9F1A;"),
      kept("a signed installer's file name",
           "SHA256    9A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718293A4B5C6D7E8F9 FieldNotes-2.1.0.77-x64.msi.sig.p7s"),
      kept("trusted public keys", "trusted-public-keys = cache.example.org-1:6NCHdD59X431o0gWypbMrAURkbJ16ZPMQFGspcDShjY="),
      kept("a model hub's cache folder",
           "/home/kim/.cache/huggingface/hub/models--acme--tiny-bert-v2/snapshots/4770f58904dba41ecccc3fc1626e53a13043b026"),
      kept("a session's number in hex", "                Session Id: 0x2a7"),
      kept("a signed record's lines in parentheses",
           "example.org.\t300 IN RRSIG A 13 3 300 (\n\t\t\t\t20270126091407 20270112071407 41033 example.org.\n"
           "\t\t\t\tk2b8HqP0fJ3sW+9xVnL4cR7tYm1aZ5dE6gU/oKiNwBjCl8pSzXrT2vQy\n\t\t\t\tMh4Ue7WcD9sAf3G== )"),
      kept("a tunnel's peers by their public keys",
           "$ sudo wg show all latest-handshakes\nwg0\tHIgo9xNzJMWLKASShiTqIybxZ0U3wGLiUeJ1PKf8ykw=\t1799831647"),
  };
  // Some rows have a credential's name with no credential behind it. The plan's admin_password
  // stays since its right side is a remark in parentheses, while the last test gives the same name
  // a quoted value and expects that to go. The usage line keeps --token TOKEN because it is a help
  // text's placeholder, whereas login --token TOKEN in the last test loses its second TOKEN. The
  // yq query for .auth prints a map and stays, but the one for .auth.password prints a single
  // value, which goes.
  expectJudged(lines);
  // The same vector goes to both helpers, so a row added above is held to both without a second
  // entry. It must then have one outcome whether it starts the text or follows something else; a
  // line whose result depends on standing first doesn't fit in this list.
  expectJudgedBehindEveryMark(lines);
}

// These rows mix credential words with prose, and long random-looking text with harmless labels. A
// setting's name may end in an equals sign and have nothing secret after it: "PrivateKey= is
// ignored" stays here, while PrivateKey= followed directly by a base64 key goes in the last test.
// LoadCredentialEncrypted stays whole because its value is a name and a file's path. The page
// token, the role id, the signatures and the base64 of StandardInputData show the other half:
// length and mixed letters alone must not be enough to remove a value.
TEST(CredentialToolListings, ManualsPackagesAndCloudListingsStay) {
  const std::vector<Shown> lines = {
      kept("packages and libraries of a system",
           "ii  libqt6svgwidgets6:amd64                   6.4.2-2                        amd64        Qt 6 SVG Widgets library\n"
           "ii  passwd                                    1:4.13+dfsg1-1+deb12u1         amd64        change and administer password data\n"
           "-rw-r--r--  1 root root    101248 May 28  2023 libQt6EglFsKmsGbmSupport.so.6.4.2"),
      kept("a certificate's mail address", "                X509v3 Subject Alternative Name:\n                    email:pki@example.es"),
      kept("a sentence after a label",
           "    Credentials: a checksum of the package index and a public block behind a log's stamps are kept"),
      kept("a manual's prose about options",
           "Load the engine identified by id and use all the methods it implements\n"
           "The  file  specified with -b, --cookie is only used as input. No cookies will be written.\n"
           "   -b, --cookie <data|filename>\n       --passwd user-id"),
      kept("links and references in release notes",
           "- [Fix bash completion for users of Rustup](https://github.com/rust-lang/rust/pull/113579)\n"
           "* [Optimize the parser's last token handling][36527]"),
      kept("a cloud's members, resources and role ids",
           "  - serviceAccount:builder@example-prod.iam.gserviceaccount.com\n"
           "    \"Arn\": \"arn:aws:sts::482913570164:assumed-role/AWSReservedSSO_Admin_e11cf778658fe2f3/kim@example.dev\"\n"
           "Authenticated as assumedRoleId AROA3UXZTMT2BQ2TRHVLD:GitHubActions"),
      kept("a cache's key and a listing's page token",
           "7092626812  node-cache-Linux-x64-npm-7385e77a753566e2e53ba6756f903714a7ee190ea356ced7ae095b86fc10b3d0   88.40 MiB\n"
           "NEXTTOKEN\teyJOZXh0VG9rZW4iOiBudWxsLCAiYm90b190cnVuY2F0ZV9hbW91bnQiOiA2fQ=="),
      kept("a cluster's message naming a secret",
           "87s   Warning   FailedMount   pod/api-5d9c   MountVolume.SetUp failed for volume \"smtp\" : secret \"api-smtp\" not found"),
      kept("a service's credential by its file",
           "$ systemctl show api.service -p LoadCredentialEncrypted\nLoadCredentialEncrypted=db-password:/etc/credstore.encrypted/api.db-password"),
      kept("a package index's signature",
           "%PGPSIG%\niQIzBAABCgAdFiEErXfHw7Vsm8buocitUp4W5jNUg6ThY+YdGcSGPbhv4nKq5yIAcNIbkRi0bX7H0bL/+5LMeyeLxWEDMVt8Aoq9V58RnQ8rl1tNSCRPpLN5cV6p3C6o"),
      kept("a browser's computed integrity",
           "Failed to find a valid digest in the 'integrity' attribute with computed SHA-384 integrity "
           "'UlCJBXirC1NS//HoMCRJdgfuBitx8vqSh4JMiORRwjwka8hgviOlWep1A3KMVI5X'."),
      kept("ids of messages, indexes and cached pages",
           "svix message-attempt list-by-msg app_3Q9FQyVumOeKhEv81UwhTRKGpiW msg_3Q9FQurVVBF6LjkGlmCqixcI7gX\n"
           "query: CREATE UNIQUE INDEX \"IDX_3c19771157138e58d375a87df7\" ON \"voucher\" (\"code\")\n"
           "surrogate-key: collection-535926481935 product-8115923081544"),
      kept("a settings check's verdicts", "  AUTH_SECRET: [ 'Required' ],\n    SMTP_PASSWORD: (required)"),
      kept("a route's dots to its handler",
           "  POST      confirm-password .................................. Auth\\ConfirmablePasswordController@store"),
      kept("a page's cursor in a query",
           "curl -s localhost:8000/graphql -d '{\"query\":\"{ kilns(first: 2, after: \\\"YXJyYXljb25uZWN0aW9uOjE=\\\") { edges { cursor } } }\"}'"),
      kept("a manual's title and usage",
           "TEST(1)                          User Commands                         TEST(1)\n"
           "       pwd [-LP]\n       chpasswd [options]\n       enable-meta-key (On)\n"
           "       [--output format] [--match-token NAME=value]\n"
           "       Table 2.  Load path when running in user mode (--user)."),
      kept("a manual's settings named in sentences",
           "       HandlePowerKey=, HandleRebootKey=,\n"
           "           The LoadCredential= setting takes a textual ID to use as name for a\n"
           "           PrivateKey= is ignored. Note that the file must be readable by the\n"
           "              token = value"),
      kept("a signed commit's signature behind its header",
           "gpgsig -----BEGIN PGP SIGNATURE-----\n .\n iQEcBAABAgAGBQJXYRjRAAoJEGEJLoW3InGJ3IwIAIY4SA6GxY3BjL60YyvsJPh/\n"
           " HRCJwH+w7wt3Yc/9/bW2F+gF72kdHOOs2jfv+OZhq0q4OAN6fvVSczISY/82LpS7\n -----END PGP SIGNATURE-----"),
      kept("a change log's verdicts and labels",
           "gnutls_session_get_master_secret: REMOVED\nGNUTLS_BAG_SECRET: ADDED to gnutls/pkcs12.h.\n"
           "New functions to set PSK callback:"),
      kept("sentences that name passwords and users",
           "- certtool no longer asks the password in unencrypted private\nbase-passwd for Debian\n"
           "make Avahi hit an assert()); problem identified by \"jamesh\"\n"
           "minus one block.  This allows users who have read that ext3 supports\nthe user running mke2fs."),
      kept("a sentence that asks for a token, and its address",
           "Create a GitHub personal access token:\n  https://github.com/settings/tokens/new?scopes=&description=Homebrew"),
      kept("text given to a program in base64",
           "StandardInputData=V2XigLJyZSBubyBzdHJhbmdlcnMgdG8gbG92ZQpZb3Uga25vdyB0aGUgcnVsZXMgYW5kIHNvIGRv"),
  };
  // Mind the escapes when editing rows above. In the GraphQL row the source's three backslashes
  // and a quote give one backslash and a quote in the text, as a shell shows JSON nested in JSON,
  // and the handler's doubled backslash gives one. Rows with several lines are a single text each,
  // so the commit's BEGIN and END lines, the signature between them and its leading spaces are
  // judged together; splitting such a row would test fragments without the header that tells what
  // they are.
  expectJudged(lines);
  // Sentences are the delicate part behind a mark, since words such as password, token or user are
  // followed there by ordinary words. "no longer asks the password in unencrypted private" must
  // keep the word after password just as it does when the line stands alone.
  expectJudgedBehindEveryMark(lines);
}

// One key, the one starting with tsr_, appears in three settings: a JSON field, a request header
// and a log line. In each of them the key alone is replaced. The job ids have a similar build, a
// short word, an underscore and a long run of letters and digits, yet they stay, as does the UUID
// of the request. The listing row and the code row are meant to stay as well but are written with
// both texts in full rather than through kept, so an edit to one text needs the same edit in the
// other.
TEST(CredentialToolListings, AnotherUnlistedProvidersKeyGoesAndItsToolsOtherLinesStay) {
  const std::vector<Shown> lines = {
      {"the key in the tool's JSON settings, in double quotes",
       "$ cat ~/.tessera/config.json\n{\n  \"workspace\": \"north-mill\",\n  \"api_key\": \"tsa_8iH5nNb9NaI2fR3uP3uZ6rF4xI3sG1kM\"\n}",
       "$ cat ~/.tessera/config.json\n{\n  \"workspace\": \"north-mill\",\n  \"api_key\": \"<redacted>\"\n}"},
      {"the key in a header, the address after it whole",
       "curl -s -H \"X-Tessera-Key: tsa_8iH5nNb9NaI2fR3uP3uZ6rF4xI3sG1kM\" https://api.tessera.example/v2/jobs?limit=5",
       "curl -s -H \"X-Tessera-Key: <redacted>\" https://api.tessera.example/v2/jobs?limit=5"},
      {"the same tool's listing of its jobs",
       "$ tessera jobs list --limit 3\nJOB ID                        STATUS     STARTED               DURATION\n"
       "job_01JH9Z3KQ8M4T6V2X0B5N7P9AB succeeded  2027-01-12T09:14:07Z  41s\n"
       "job_01JH9Z4R2C8E6G0J3K5N7Q1SCD running    2027-01-12T09:15:22Z  -\n"
       "request id 7c1e0b9a-44d2-4f0e-9b6c-2f3a8d5e1c70 took 182 ms",
       "$ tessera jobs list --limit 3\nJOB ID                        STATUS     STARTED               DURATION\n"
       "job_01JH9Z3KQ8M4T6V2X0B5N7P9AB succeeded  2027-01-12T09:14:07Z  41s\n"
       "job_01JH9Z4R2C8E6G0J3K5N7Q1SCD running    2027-01-12T09:15:22Z  -\n"
       "request id 7c1e0b9a-44d2-4f0e-9b6c-2f3a8d5e1c70 took 182 ms"},
      {"code that reads or computes the key",
       "client = tessera.Client(api_key=os.environ[\"TESSERA_API_KEY\"])\napi_key = load_key(\"tessera\")",
       "client = tessera.Client(api_key=os.environ[\"TESSERA_API_KEY\"])\napi_key = load_key(\"tessera\")"},
      {"a log line kept whole around the key",
       "2027-01-12 09:14:07 INFO tessera.auth: key tsa_8iH5nNb9NaI2fR3uP3uZ6rF4xI3sG1kM accepted for workspace north-mill (scope: jobs:read)",
       "2027-01-12 09:14:07 INFO tessera.auth: key <redacted> accepted for workspace north-mill (scope: jobs:read)"},
  };
  // The expected texts also fix where a replacement ends. In the header it stops before the
  // closing quote, so the address and its limit=5 survive. In the log line the key follows the
  // bare word key, with no colon or equals sign, and the text from "accepted" to the scope in
  // parentheses remains. In the code row the right sides read or compute the key, so
  // os.environ[...] and load_key("tessera") are left as they are.
  expectJudged(lines);
  // A row here can hold a whole command with its output, such as the cat of the JSON settings, so
  // what stands before it is followed by a prompt line and not directly by the key.
  expectJudgedBehindEveryMark(lines);
}

// Cloud tools no rule names: each one's key goes in the settings file it writes, and its listings stay.
TEST(CredentialToolListings, CloudToolsKeysGoAndTheirListingsStay) {
  // Most settings rows are followed by a listing from the same tool, so both sides sit together. A
  // UUID shows why the name must count: as secret_key it goes, as default_organization_id two
  // lines of output later it stays, and so does the instance's ID in the listing. Quotes follow
  // the format: in TOML and YAML they go with the value, giving token = <redacted>, while the JSON
  // settings of the test above keep them, giving "api_key": "<redacted>". A new row has to follow
  // the form it is written in.
  const std::vector<Shown> lines = {
      {"a token in double quotes in a TOML context",
       "$ cat ~/.config/hcloud/cli.toml\nactive_context = \"prod\"\n\n[[contexts]]\n  name = \"prod\"\n"
       "  token = \"kZ3rT8vQpL2mW9xN4bC7yH1dF6gJ5sA0eR8tU2iO3pK7lM9nB4vC6xZ1qW5eR7tY\"",
       "$ cat ~/.config/hcloud/cli.toml\nactive_context = \"prod\"\n\n[[contexts]]\n  name = \"prod\"\n"
       "  token = <redacted>"},
      kept("the same tool's server listing",
           "$ hcloud server list\nID         NAME          STATUS    IPV4            IPV6                      PRIVATE NET   DATACENTER   AGE\n"
           "41022387   web-fsn1-01   running   116.203.44.19   2a01:4f8:c2c:7f3a::/64   -             fsn1-dc14    41d"),
      {"an access key and a secret key of a UUID's form",
       "$ cat ~/.config/scw/config.yaml\naccess_key: SCMV0Y2Z7K5U2T5E5H6A\nsecret_key: 3f1c9a7e-52b4-4d0e-9a61-7c2e8b5d4f10\n"
       "default_organization_id: 6a0f2c4e-91b7-4f3d-8e25-1b9c7d3a5e60\ndefault_region: fr-par",
       "$ cat ~/.config/scw/config.yaml\naccess_key: <redacted>\nsecret_key: <redacted>\n"
       "default_organization_id: 6a0f2c4e-91b7-4f3d-8e25-1b9c7d3a5e60\ndefault_region: fr-par"},
      kept("the same tool's instance listing",
           "$ scw instance server list\nID                                    NAME        TYPE     STATE    ZONE      PUBLIC IP\n"
           "9b2e4c1a-7d3f-4e58-a6b0-2f1c8d9e7a43  edge-par-1  DEV1-S   running  fr-par-1  51.15.204.77"),
      {"a key and a secret in an account's table",
       "[[accounts]]\n  account = \"ops\"\n  key = \"EXO2b8f1c4d7e9a3b6c0d5f8e2a1\"\n"
       "  secret = \"Jx1Bn9ZfS0gU8fOv3ReA1kSc3CzR5eEc3aLu4mTx8Mh\"\n  defaultZone = \"ch-gva-2\"",
       "[[accounts]]\n  account = \"ops\"\n  key = <redacted>\n  secret = <redacted>\n  defaultZone = \"ch-gva-2\""},
      kept("the same tool's framed listing",
           "┼──────────────────────────────────────┼───────────┼──────────┼────────────────┼─────────┤\n"
           "│ 5d2c7e91-3a4b-4f60-8c1d-9e7b2a6f4d08 │ db-gva-01 │ ch-gva-2 │ 194.182.162.14 │ running │"),
      {"an application's secret and a consumer key in an INI section",
       "[ovh-eu]\napplication_key=7kQ2mW8zL4xV7bN9\napplication_secret=cT1yH6jD3pF5sG0aR8eU2iO4nK7lM9qZ\n"
       "consumer_key=Xw4eR6tY8uI0oP2aS4dF6gH8jK0lZ2xC",
       "[ovh-eu]\napplication_key=<redacted>\napplication_secret=<redacted>\nconsumer_key=<redacted>"},
      kept("the same tool's account", "$ ovh-cli me\nnichandle: ab12345-ovh\nstate: complete"),
      {"a token of 64 hex beside its user's settings",
       "[alice]\ntoken = 7c1f4e9a2b8d3c6f0a5e1b7d9c2f4a8e6b3d0c5f9a1e7b2d8c4f6a0e3b5d9c1f\nregion = us-east\ntype = g6-standard-2",
       "[alice]\ntoken = <redacted>\nregion = us-east\ntype = g6-standard-2"},
      {"a password in double quotes beside its user", "username: ops-team\npassword: \"Harbor-Kestrel-71\"",
       "username: ops-team\npassword: <redacted>"},
      kept("the same tool's account view", "$ upctl account show\n  Username:  ops-team\n  Credits:   €42.17"),
      {"an application key given to the command that signs in, its id kept",
       "$ b2 account authorize 0051a2b3c4d5e6f0000000003 K005xQ7mWzL4vB9nT1yH6jD3pF5sG0a",
       "$ b2 account authorize 0051a2b3c4d5e6f0000000003 <redacted>"},
      kept("the same tool's account as JSON",
           "{\n    \"accountId\": \"1a2b3c4d5e6f\",\n    \"apiUrl\": \"https://api005.backblazeb2.com\",\n"
           "    \"applicationKeyId\": \"0051a2b3c4d5e6f0000000003\",\n"
           "    \"s3endpoint\": \"https://s3.eu-central-003.backblazeb2.com\"\n}"),
      {"a log line kept whole around the key",
       "2027-01-12T09:14:07Z b2 authorize: key K005xQ7mWzL4vB9nT1yH6jD3pF5sG0a accepted for bucket backups-eu (capabilities: listFiles,readFiles)",
       "2027-01-12T09:14:07Z b2 authorize: key <redacted> accepted for bucket backups-eu (capabilities: listFiles,readFiles)"},
      kept("code that reads the token and the secret",
           "client := hcloud.NewClient(hcloud.WithToken(os.Getenv(\"HCLOUD_TOKEN\")))\nsecret := cfg[\"exoscale\"][\"secret\"]"),
  };
  // In the sign-in row two bare arguments follow the command and get opposite outcomes: the first
  // is the key's id and stays, the second is the key and goes. The JSON listing shows that same id
  // under applicationKeyId and keeps it there too. The log row then repeats the key without the
  // command, so it has to be caught from the log line itself.
  expectJudged(lines);
  // The last row is code whose names sound like credentials: WithToken, HCLOUD_TOKEN and a
  // variable called secret. What follows them is a lookup and not a value, so it has to stay
  // behind a mark too.
  expectJudgedBehindEveryMark(lines);
}

// The counterpart of the tests that keep text: each row holds something that must go, often
// weak-looking. Passwords of plain small letters, a four-digit PIN and a sentence with spaces are
// recognised by the option, setting or statement before them. Others have no label at all, such as
// the key that names itself secret, the hex behind acme_live_ and the authenticator's six groups
// of four, and the whole line becomes <redacted>. Loosening a rule to let a listing through is
// most likely to show up here.
TEST(CredentialToolListings, KeysAndPasswordsOfTheSameLookGo) {
  const std::vector<Shown> lines = {
      {"a key that names itself secret", "AGE-SECRET-KEY-14UJY8624FL6ZY54KLAY937YRNUJCKPAK28LRDJG0EEL92UE3GM36KCWF9T",
       "<redacted>"},
      {"a password of capitalised words, dots and a year", "export RESTIC_PASSWORD='Harbor.Lantern.Fig2021'",
       "export RESTIC_PASSWORD=<redacted>"},
      {"an archived request's key by its name", "{\"name\":\"x-api-key\",\"value\":\"WuBByReQMsm9Wcz7uW9XFOGOeMVNen5n\"}",
       "{\"name\":\"x-api-key\",\"value\":\"<redacted>\"}"},
      {"hex after a word that names no kind of object", "GEMS_KEY rubygems_4770f58904dba41ecccc3fc1626e53a13043b026c48bbf33",
       "GEMS_KEY <redacted>"},
      {"hex after a word of where a key is used", "acme_live_feff9243a8f506b40928b5b7a767c76f", "<redacted>"},
      {"hex after a vendor's words", "acme_corp_33dbdde131ca3766e4d58e72e310275d", "<redacted>"},
      {"a key before other settings", "secret=acme_corp_33dbdde131ca3766e4d58e72e310275d,other=1",
       "secret=<redacted>,other=1"},
      {"a plan's value that is shown", "      ~ admin_password = \"Tulip-Garden-42\"", "      ~ admin_password = <redacted>"},
      {"a query's single value", "$ yq '.auth.password' values.yaml\nTulip-Garden-42", "$ yq '.auth.password' values.yaml\n<redacted>"},
      {"a value, not a placeholder, outside a help text", "login --token TOKEN", "login --token <redacted>"},
      {"a password before a shell's separator", "mysql -u root --password=hunter; echo done", "mysql -u root --password=<redacted> echo done"},
      {"a passphrase in an address's encoding", "mongodb://kim@db.example.org/app?password=Correct%20Horse%20Battery",
       "mongodb://kim@db.example.org/app?password=<redacted>"},
      {"a password of words in a manifest's arguments", "        - --admin-password=correct-horse\n        - --db-password=TULIPGARDEN",
       "        - --admin-password=<redacted>\n        - --db-password=<redacted>"},
      {"a password a statement sets unquoted", "CREATE USER scott IDENTIFIED BY tiger;", "CREATE USER scott IDENTIFIED BY <redacted>;"},
      {"a generated secret with a comma and an equals sign",
       "registration_shared_secret: \"Z9l~x@K#4;t2Hq&W:c8pV^Rm.yB1,nF6sE=jL3uA+Td7*Gk0_Oi5\"", "registration_shared_secret: <redacted>"},
      {"a token's PIN in a key's address", "openssl pkeyutl -sign -key \"pkcs11:object=signing-key;pin-value=4821\" -in digest.bin",
       "openssl pkeyutl -sign -key <redacted> -in digest.bin"},
      {"a sentence as a password", "password: My dog has fleas.", "password: <redacted>"},
      {"a key a command makes and prints",
       "root@hs:~# headscale preauthkeys create --user homelab --reusable --expiration 24h\nb576c81179dd0b530345330e3fcda8b9bd919c04140bf1fc",
       "root@hs:~# headscale preauthkeys create --user homelab --reusable --expiration 24h\n<redacted>"},
      {"a password a statement in small letters sets", "create user kim identified by 'Fjord-Lantern-88';",
       "create user kim identified by <redacted>;"},
      {"an authenticator's key in groups", "JBSW Y3DP EHPK 3PXP KZQW 4ZLU", "<redacted>"},
      {"a setting's value glued to its name", "PrqggkjUze=CJItjKBYYW//eatlQsxLbZlAtQ+WTKiEmvS5fZ13hrv=", "PrivateKey=<redacted>"},
      {"a password of small letters given to an option", "mysql -u kim --password hunter --host db", "mysql -u kim --password <redacted> --host db"},
      {"a tunnel's own key in its dump",
       "$ sudo wg show wg0 dump\nwg0\tyAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\tHIgo9xNzJMWLKASShiTqIybxZ0U3wGLiUeJ1PKf8ykw=\t51820\toff",
       "$ sudo wg show wg0 dump\nwg0\t<redacted>\t<redacted>\t51820\toff"},
  };
  // How far a replacement reaches differs by form. In secret=...,other=1 it ends before the comma,
  // yet the generated secret in double quotes contains a comma, a semicolon and an equals sign and
  // goes whole. Correct%20Horse%20Battery goes as one value, and "My dog has fleas." goes to the
  // end of the line. With the PIN, the entire quoted key address is replaced, not just the digits,
  // while -in digest.bin stays.
  expectJudged(lines);
  // Two rows depend on the command above the output: the headscale key and the single value from
  // yq stand on lines of their own with no name beside them. In the dump both keys of the
  // interface's line go, although the second is the same public key that the first test keeps in
  // the latest-handshakes listing, so the subcommand shown in the prompt line is part of what is
  // being tested and should not be trimmed.
  expectJudgedBehindEveryMark(lines);
}

}  // namespace
}  // namespace lumarc
