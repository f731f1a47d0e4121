// Where a value stands says whether it is a secret, both ways and on every path: the identifiers, encrypted
// or public material, messages and references that only look like secrets.

#include <gtest/gtest.h>

#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectArguments;
using judgedforms::expectJudged;
using judgedforms::expectJudgedBehindEveryMark;
using judgedforms::expectSettings;

// Each row holds a label, the printed text and what must be kept, so a row whose two strings match
// demands that nothing is touched. expectJudged wants exactly the kept text from
// redactedCommandOutput and credentials::redacted, but asks
// MCPConfigurationManager::redactedCommand only whether it changes the text. Checks are EXPECT, so
// one failing row doesn't hide the others. Here the credential word has to end the name:
// insecure-password gives up its value, while password-policy keeps strict. Quotes around a value
// go with it, and what follows, such as timeout 5, stays.
TEST(CredentialValuePlaces, SettingsWhoseWordEndsInACredentialsName) {
  expectJudged({
      {"a compound setting, then its value", "    user reports insecure-password Qx7vLm2Rt9Kp",
       "    user reports insecure-password <redacted>"},
      {"a compound setting mid-line, a quoted value",
       "radius host 10.1.1.5 shared-secret \"Tamarack Dune\" timeout 5",
       "radius host 10.1.1.5 shared-secret <redacted> timeout 5"},
      {"a secrets file's pre-shared key", "gw.example.org : PSK 'Marble Quay'",
       "gw.example.org : PSK <redacted>"},
      // Their ordinary neighbours.
      {"a setting about a password", "    password-policy strict", "    password-policy strict"},
      {"a key file in a secrets file", "gw.example.org : RSA gw.example.org.pem",
       "gw.example.org : RSA gw.example.org.pem"},
      {"a parser's error in quotes", "Unexpected token \"<\" in JSON at position 0",
       "Unexpected token \"<\" in JSON at position 0"},
  });
}

// The name can be an argument itself, as user.password or Db:Password, with the value as the next
// argument. Where the quotes stand decides what is left: those around Orchard Gate enclose only
// the value and go with it, while those around admin_password=Quartz Field 2 enclose the whole
// assignment, so both quotes and the name remain. The word is after a credential's name isn't
// enough: Basalt-Crow-17 goes, but valid for 3600 seconds stays. A name that merely contains
// token, as token_limit does, keeps its 4096.
TEST(CredentialValuePlaces, ASettingCommandsNameAndValueAndAUsersPasswordWord) {
  expectJudged({
      {"a setting command, a dotted name", "git config --global user.password Lanternfish",
       "git config --global user.password <redacted>"},
      {"a setting command, a name in quotes", "dotnet user-secrets set \"Db:Password\" \"Orchard Gate\"",
       "dotnet user-secrets set \"Db:Password\" <redacted>"},
      {"a line of login and password words", "machine files.example.net login kim password Saltmarsh",
       "machine files.example.net login kim password <redacted>"},
      {"an assignment a quoted argument holds, of several words",
       "tofu apply -var 'admin_password=Quartz Field 2'", "tofu apply -var 'admin_password=<redacted>'"},
      {"a credential's word, then is", "The relay password is Basalt-Crow-17",
       "The relay password is <redacted>"},
      {"a label ending in is", "Guest network passphrase is: Sunflower-2031",
       "Guest network passphrase is: <redacted>"},
      // Settings of other names, and the same words in prose.
      {"a setting command of a name", "git config --global user.name \"Kim Ode\"",
       "git config --global user.name \"Kim Ode\""},
      {"a setting command of a limit", "relayctl config set token_limit 4096",
       "relayctl config set token_limit 4096"},
      {"a shell's option", "set -o pipefail", "set -o pipefail"},
      {"an assignment of several words of another name", "tofu plan -var 'name=web app 2'",
       "tofu plan -var 'name=web app 2'"},
      {"a credential's word, then is, in prose", "the token is valid for 3600 seconds",
       "the token is valid for 3600 seconds"},
      {"a setting in prose", "To skip the prompt, set RELAY_PASSWORD in the environment first.",
       "To skip the prompt, set RELAY_PASSWORD in the environment first."},
      {"a user's password in prose", "the user kim password reset was requested",
       "the user kim password reset was requested"},
  });
}

// Name and value stand in separate parts of the markup here, so the key attribute has to be read
// before the value attribute or the element's text can be judged. The MailerHost row has the same
// shape as the MailerPassword one and differs only in the name and value. In a connection string
// the value runs across blanks up to the semicolon: Opal Field 3 goes whole, while Encrypt=true
// and the closing quote stay. Relay__Db names no password, so the pair inside the string has to be
// found by itself.
TEST(CredentialValuePlaces, ASettingNamedInAnAttributeAndAConnectionStringsPair) {
  expectJudged({
      {"a setting named by its key attribute", "  <add key=\"MailerPassword\" value=\"Plum Orchard 6\" />",
       "  <add key=\"MailerPassword\" value=<redacted> />"},
      {"an element named by its key attribute", "<entry key=\"relay.secret\">Violet-Sky-5</entry>",
       "<entry key=\"relay.secret\"><redacted></entry>"},
      {"a connection string's password of several words",
       "  Relay__Db: \"Server=db;User Id=app;Password=Opal Field 3;Encrypt=true\"",
       "  Relay__Db: \"Server=db;User Id=app;Password=<redacted>;Encrypt=true\""},
      // Settings of other names.
      {"a setting of another name", "  <add key=\"MailerHost\" value=\"smtp.example.net\" />",
       "  <add key=\"MailerHost\" value=\"smtp.example.net\" />"},
      {"a connection string without a password", "Server=db;Database=shop;Trusted_Connection=True;",
       "Server=db;Database=shop;Trusted_Connection=True;"},
  });
}

// Only the value's own line may change; the heading, the line break and the indentation come back
// as they were. Indentation can't settle the matter alone: Wx9#kLm2-q stands level with its
// heading and goes, Login incorrect stands level with a prompt and stays, and an indented remark
// such as expires in 3600 seconds stays too. The recovery key's eight groups joined by hyphens
// count as one value and give one placeholder.
TEST(CredentialValuePlaces, AValueUnderAHeadingThatNamesACredential) {
  expectJudged({
      {"a password under its heading", "  Admin password:\n    Fg7#Lk2-Vm9q\n  Created: today",
       "  Admin password:\n    <redacted>\n  Created: today"},
      {"a recovery key in groups under its heading",
       "Recovery key:\n   118800-662145-093310-512347-440022-731155-209938-650041",
       "Recovery key:\n   <redacted>"},
      {"a value on the heading's indentation", "Temporary password:\nWx9#kLm2-q",
       "Temporary password:\n<redacted>"},
      // A prompt and what follows it on the same indentation is no such heading.
      {"prompts and the program's answer", "New password:\nRetype new password:\nLogin incorrect",
       "New password:\nRetype new password:\nLogin incorrect"},
      {"a remark under a heading", "Token:\n  expires in 3600 seconds", "Token:\n  expires in 3600 seconds"},
      {"a heading and a sentence under it",
       "Password:\n  Use the one from the vault, see the runbook for it.",
       "Password:\n  Use the one from the vault, see the runbook for it."},
  });
}

// The printed value carries no name of its own, so the verdict on the second line comes from the
// command on the first. That command must survive unchanged, and so must a following line such as
// the next prompt. The word secret in the command isn't enough: a jsonpath of .data.token makes
// the next line a value, while .type leaves kubernetes.io/tls readable. Without -field the store
// prints a table, whose heading must not be taken for the value.
TEST(CredentialValuePlaces, TheWordACommandThatGetsACredentialPrints) {
  expectJudged({
      {"a field of a secret store", "vault kv get -field=password secret/relay\nCinder-Vale-3\n$ ls",
       "vault kv get -field=password secret/relay\n<redacted>\n$ ls"},
      {"a setting got by its name", "relayctl config:get RELAY_TOKEN\nLanternfish",
       "relayctl config:get RELAY_TOKEN\n<redacted>"},
      {"a secret's key decoded",
       "kubectl get secret relay -o jsonpath='{.data.token}' | base64 -d\nFjord-Lynx-7",
       "kubectl get secret relay -o jsonpath='{.data.token}' | base64 -d\n<redacted>"},
      // What the same commands print of other values.
      {"a secret's type", "kubectl get secret relay-tls -o jsonpath='{.type}'\nkubernetes.io/tls",
       "kubectl get secret relay-tls -o jsonpath='{.type}'\nkubernetes.io/tls"},
      {"a setting about a password", "relayctl get password-policy\nstrict",
       "relayctl get password-policy\nstrict"},
      {"a table of a secret store", "vault kv get secret/relay\n====== Data ======\nKey         Value",
       "vault kv get secret/relay\n====== Data ======\nKey         Value"},
  });
}

// Neither --plaintext nor --value names a credential; the subcommand before them, hash-password or
// set-password, gives them that meaning. It must not spread to every option of the command: bcrypt
// and 12 stay both beside a redacted value and without one. In the last row the word secret names
// a kind of object, so yaml after -o is just an output format.
TEST(CredentialValuePlaces, OptionsOfACommandWhoseWordsNameAPassword) {
  expectJudged({
      {"a password subcommand's plain text",
       "webadmin hash-password --plaintext Saffron44 --algorithm bcrypt --cost 12",
       "webadmin hash-password --plaintext <redacted> --algorithm bcrypt --cost 12"},
      {"a password subcommand's new value", "opsctl user set-password --user kim --value 'Juniper!Bay7'",
       "opsctl user set-password --user kim --value <redacted>"},
      {"the same command without a password", "webadmin hash-password --algorithm bcrypt --cost 12",
       "webadmin hash-password --algorithm bcrypt --cost 12"},
      {"a secret listed as YAML", "kubectl get secret app-tls -o yaml", "kubectl get secret app-tls -o yaml"},
  });
  // expectArguments takes a list that is already split and expects a yes or no instead of redacted
  // text. It asks three times: with the bare command and list, with a JSON entry, and with the
  // lines of a TOML table, and all three must agree with the flag. Taking --plaintext and its
  // value out of the first list has to turn the answer to false, so the subcommand's name alone
  // never marks an entry.
  expectArguments({
      {"a password subcommand", "webadmin", {"hash-password", "--plaintext", "Saffron44"}, true},
      {"the same without a password", "webadmin", {"hash-password", "--algorithm", "bcrypt"}, false},
  });
}

TEST(CredentialValuePlaces, AUsersPasswordJoinedToItsName) {
  expectJudged({
      {"user%password in quotes, of several words", "smbcacls //fs/share a.txt -U 'kim%Mellow Yellow 4'",
       "smbcacls //fs/share a.txt -U 'kim%<redacted>'"},
      {"user%password bare", "rpcclient -U kim%Birch-Ash-3 10.0.0.9", "rpcclient -U kim%<redacted> 10.0.0.9"},
      {"--user user:password", "natsctl --server nats://q1:4222 --user ops:Quill-Beam-29 sub orders",
       "natsctl --server nats://q1:4222 --user ops:<redacted> sub orders"},
      {"a connect string to a service", "rman target sys/Lupine77@//db9.corp.lan:1521/ORCL",
       "rman target sys/<redacted>@//db9.corp.lan:1521/ORCL"},
      {"a connect string to a host and port", "expdp scott/Tiger-Moth4@db9.corp.lan:1521/PDB1 schemas=scott",
       "expdp scott/<redacted>@db9.corp.lan:1521/PDB1 schemas=scott"},
      // A user and group, a package at a version.
      {"a user and group", "docker run --user 1000:1000 alpine id", "docker run --user 1000:1000 alpine id"},
      {"an action at a version", "      - uses: actions/setup-go@v5", "      - uses: actions/setup-go@v5"},
      {"a module at a version", "go install golang.org/x/tools/gopls@v0.16.1",
       "go install golang.org/x/tools/gopls@v0.16.1"},
  });
  // The connect string stands alone in its list, with no option before it to say what it is, so
  // its own form has to be enough. The other two rows both pass a pair joined by a colon after
  // --user and must get opposite answers; otherwise a container entry that merely sets numeric ids
  // would be flagged as storing a credential.
  expectArguments({
      {"--user user:password", "natsctl", {"--user", "ops:Quill-Beam-29", "sub", "orders"}, true},
      {"a connect string", "sqlcl", {"scott/Tiger-Moth4@db9.corp.lan:1521/PDB1"}, true},
      {"a user and group", "docker", {"run", "--user", "1000:1000", "alpine"}, false},
  });
}

// A single letter says little, so -p or -P counts as a password only with a user option before it:
// scp -P 2222 has none and keeps its port. Even after a user the value matters, as 8080:80 is a
// port mapping. The mysql client takes a password only when it is joined to -p, so shop after a
// blank is a database. Case matters as well: in the SNMPv3 row -a SHA and -x AES name methods and
// stay, while -A and -X carry pass phrases. The same -X after curl's -u is a request method.
TEST(CredentialValuePlaces, APasswordOptionAfterAUserOption) {
  expectJudged({
      {"-p after -u", "racadm -r 10.0.0.20 -u root -p Calvin-Pine-6 getsysinfo",
       "racadm -r 10.0.0.20 -u root -p <redacted> getsysinfo"},
      {"-P after -U", "bmcctl -H 10.1.1.1 -U admin -P Heron55 power status",
       "bmcctl -H 10.1.1.1 -U admin -P <redacted> power status"},
      {"-p of several words after a host and port", "dbshell node1 9042 -u app -p 'Silver Fern 8'",
       "dbshell node1 9042 -u app -p <redacted>"},
      {"pass phrases of SNMPv3",
       "snmpget -v3 -l authPriv -u ops -a SHA -A 'Maple Leaf 77' -x AES -X 'Pine Cone 12' r1 sysName.0",
       "snmpget -v3 -l authPriv -u ops -a SHA -A <redacted> -x AES -X <redacted> r1 sysName.0"},
      // Ports, databases, methods and folders after the same letters.
      {"a port after a user", "docker run -u app -p 8080:80 nginx", "docker run -u app -p 8080:80 nginx"},
      {"mysql asking for the password", "mysql -u root -p shop", "mysql -u root -p shop"},
      {"a method after a user", "curl -u kim -X POST https://api.example.net/items",
       "curl -u kim -X POST https://api.example.net/items"},
      {"a port without a user",
       "scp -P 2222 notes.txt kim@files.example.net:", "scp -P 2222 notes.txt kim@files.example.net:"},
  });
  // Both lists have a user option followed by a password letter, so the pair of options can't
  // decide the answer by itself. Heron55 has to give true and 8080:80 false, the same verdicts the
  // text rows above expect, here without a command line to split.
  expectArguments({
      {"-P after -U", "bmcctl", {"-H", "10.1.1.1", "-U", "admin", "-P", "Heron55", "power", "status"}, true},
      {"a port after a user", "docker", {"run", "-u", "app", "-p", "8080:80", "nginx"}, false},
  });
}

// These strings look random, so something else must clear them: a word before them such as task,
// task id or BuildID, a fixed form such as a SID, or a place in a listing. In the listing
// smtp_relay_token is the item's name, and neither the id before it nor the age after it is its
// value. The verb upload clears nothing, so the pypi- token goes. The two base64 rows differ in
// what was encoded, a plain sentence or bytes from /dev/urandom, and only the second is redacted.
TEST(CredentialValuePlaces, IdentifiersByTheirFormOrTheNameBeforeThem) {
  expectJudged({
      {"a task's id in a log", "[09:14:22] task 7Hq2LmX9vT4pRzW8nB3yK6 started on pool arm-small",
       "[09:14:22] task 7Hq2LmX9vT4pRzW8nB3yK6 started on pool arm-small"},
      // A verb before a run says nothing of it.
      {"a token uploaded", "upload pypi-Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA", "upload <redacted>"},
      {"a task id", "(task id Zk4Lw9.mR2qV7xT3nB8yH6cJ0dF5gS1aE7uI9oP3lK6)",
       "(task id Zk4Lw9.mR2qV7xT3nB8yH6cJ0dF5gS1aE7uI9oP3lK6)"},
      {"Go's build id",
       "app: ELF 64-bit, Go "
       "BuildID=Vn3Kq8Lp2ZxT7wR4mB9y/Hq6Jc1Fd5Gs0Ae7Ui3O/Pk9Lm5Nq8Vx1Zb4Tc6W/r3Yh0JfZk3Lp9Qx2Mv7W, "
       "stripped",
       "app: ELF 64-bit, Go "
       "BuildID=Vn3Kq8Lp2ZxT7wR4mB9y/Hq6Jc1Fd5Gs0Ae7Ui3O/Pk9Lm5Nq8Vx1Zb4Tc6W/r3Yh0JfZk3Lp9Qx2Mv7W, "
       "stripped"},
      {"a Windows SID", "Owner SID: S-1-5-21-1004336348-1177238915-682003330-512",
       "Owner SID: S-1-5-21-1004336348-1177238915-682003330-512"},
      {"a hashed known host",
       "|1|Zk3Lp9Qx2Mv7Wb5Tn8Rc1Yh4Jd0=|Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3= ssh-ed25519 "
       "AAAAC3NzaC1lZDI1NTE5AAAAIBwF1BdKvwJNNqoHQqvKihoU2MUPrj",
       "|1|Zk3Lp9Qx2Mv7Wb5Tn8Rc1Yh4Jd0=|Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3= ssh-ed25519 "
       "AAAAC3NzaC1lZDI1NTE5AAAAIBwF1BdKvwJNNqoHQqvKihoU2MUPrj"},
      {"a listing's id column", "x7k2m9q4w8e1r5t3y6u0i2o4p   smtp_relay_token   2 days ago   2 days ago",
       "x7k2m9q4w8e1r5t3y6u0i2o4p   smtp_relay_token   2 days ago   2 days ago"},
      {"ordinary text in base64",
       "$ printf 'release notes for build 42' | base64\ncmVsZWFzZSBub3RlcyBmb3IgYnVpbGQgNDI=",
       "$ printf 'release notes for build 42' | base64\ncmVsZWFzZSBub3RlcyBmb3IgYnVpbGQgNDI="},
      // Random bytes in base64 stay a secret's form.
      {"random bytes in base64", "$ head -c 24 /dev/urandom | base64\noajZOfqbGvBZoaFf0xWLvn0H9GhAIcIf",
       "$ head -c 24 /dev/urandom | base64\n<redacted>"},
  });
}

// Most of these rows put a credential's word or option right before something that must stay, so
// the value has to be able to overrule the name. The ENC[...] text follows api_token and must come
// back whole, with its commas, colons and closing bracket. $env:SA_PASS stands after -U and -P,
// where a literal would be redacted, but it only names a variable. The last row guards the other
// side: several plain words after api token: are still a value, so blanks alone don't turn it into
// a message.
TEST(CredentialValuePlaces, EncryptedAndPublicMaterialMessagesAndReferences) {
  expectJudged({
      {"a value encrypted to be committed",
       "  api_token: "
       "ENC[AES256_GCM,data:Zk3Lp9Qx2Mv7Wb5Tn8Rc,iv:Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3Ue7Io2Pk9Lm5Nq8=,tag:"
       "Lm5Nq8Vx1Zb4Tc6Wr3Yh0J==,type:str]",
       "  api_token: "
       "ENC[AES256_GCM,data:Zk3Lp9Qx2Mv7Wb5Tn8Rc,iv:Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3Ue7Io2Pk9Lm5Nq8=,tag:"
       "Lm5Nq8Vx1Zb4Tc6Wr3Yh0J==,type:str]"},
      {"a public key named so",
       "# recipient public key: age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p",
       "# recipient public key: age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p"},
      {"a pin of a public key",
       "relay --pin sha256/Yq2Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA1eU3iO9kP2l= --host api.example.net",
       "relay --pin sha256/Yq2Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA1eU3iO9kP2l= --host api.example.net"},
      {"a program's message after its name", "smbpasswd: Password changed for user kim.",
       "smbpasswd: Password changed for user kim."},
      {"a message after a weak name", "auth: secret rotation failed for app=billing (503), retrying in 30s",
       "auth: secret rotation failed for app=billing (503), retrying in 30s"},
      {"PowerShell's variable as a password", "sqlcmd -S db -U sa -P $env:SA_PASS -Q \"select 1\"",
       "sqlcmd -S db -U sa -P $env:SA_PASS -Q \"select 1\""},
      {"PowerShell's variable quoted", "relay login --token \"$Env:RELAY_TOKEN\"",
       "relay login --token \"$Env:RELAY_TOKEN\""},
      // A passphrase of words stays a value.
      {"a passphrase of words", "api token: Birch Lantern 9 Grove", "api token: <redacted>"},
  });
  // Every row expects false, so this call guards only against false alarms. --api-key and --token
  // do name credentials, and just the $env: reference after them clears the entry. --token-file
  // carries a path to the token, not the token. In the pwsh row a whole command sits inside one
  // argument, so the reference has to be recognised within that text as well as when it is an
  // argument by itself.
  expectArguments({
      {"an OAuth client's id",
       "relay-mcp",
       {"--oauth-client-id", "48151623-q8v2kz7xw3m9pt4ln6rb1yc5hj0df2sa.apps.example-usercontent.com"},
       false},
      {"a token's file beside a folder read",
       "deno",
       {"run", "--allow-read=/home/kim/.config/relay", "relay.ts", "--token-file",
        "/home/kim/.config/relay/token"},
       false},
      {"a pin of a public key",
       "relay-mcp",
       {"--pin", "sha256/Yq2Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA1eU3iO9kP2l="},
       false},
      {"PowerShell's variable", "relay-mcp", {"--api-key", "$env:RELAY_KEY"}, false},
      {"PowerShell's variable in a command",
       "pwsh",
       {"-Command", "relay-mcp --token $env:RELAY_TOKEN"},
       false},
  });
  // Each pair is judged directly and then as an environment variable in a JSON entry and in a TOML
  // table. Those entries run npx without arguments, so nothing but the setting can cause the
  // answer. In the second pair the quotes belong to the value itself: they reach the judgement as
  // characters, escaped once more in the TOML line, and must not make the reference look like a
  // literal.
  expectSettings({
      {"RELAY_API_TOKEN", "$env:RELAY_API_TOKEN", false},
      {"RELAY_SECRET", "\"$env:RELAY_SECRET\"", false},
  });
}

// The name has to be carried over to a later line, and just as surely dropped in time. A new list
// item ends it, so RELAY_REGION after RELAY_TOKEN is not taken for the token. valueFrom begins
// like value but leads to a reference, so the lines below it stay. In the element only the Value
// child is replaced, while its neighbour PlainText keeps true. The registry row has name and value
// on one line with the type between them, so REG_SZ must be stepped over and kept.
TEST(CredentialValuePlaces, AValueOnTheLineAfterTheNameThatItBelongsTo) {
  expectJudged({
      {"a list item's name, then its value",
       "      env:\n        - name: RELAY_DB_PASSWORD\n          value: \"Cobalt Wren 41\"",
       "      env:\n        - name: RELAY_DB_PASSWORD\n          value: <redacted>"},
      {"a list item's name in quotes, then an unquoted value",
       "- name: 'ledger_api_key'\n  value: 8c1e0f3a9b27d64e5f01a2b3c4d5e6f7",
       "- name: 'ledger_api_key'\n  value: <redacted>"},
      {"an element named for a password, its value in a child",
       "    <RelayAdminPassword>\n      <Value>Tundra-Heron-58</Value>\n      <PlainText>true</PlainText>\n"
       "    </RelayAdminPassword>",
       "    <RelayAdminPassword>\n      <Value><redacted></Value>\n      <PlainText>true</PlainText>\n"
       "    </RelayAdminPassword>"},
      {"a registry listing's value of a password",
       "HKEY_LOCAL_MACHINE\\SOFTWARE\\Relay\n    ServicePassword    REG_SZ    Gx4#vTq8-Lm2",
       "HKEY_LOCAL_MACHINE\\SOFTWARE\\Relay\n    ServicePassword    REG_SZ    <redacted>"},
      // Their ordinary neighbours.
      {"a list item of another name, then its value",
       "        - name: RELAY_REGION\n          value: eu-central-1\n        - name: RELAY_LOG_LEVEL\n"
       "          value: \"debug\"",
       "        - name: RELAY_REGION\n          value: eu-central-1\n        - name: RELAY_LOG_LEVEL\n"
       "          value: \"debug\""},
      {"a credential's item that reads its value elsewhere",
       "- name: RELAY_DB_PASSWORD\n  valueFrom:\n    secretKeyRef:\n      name: relay-db",
       "- name: RELAY_DB_PASSWORD\n  valueFrom:\n    secretKeyRef:\n      name: relay-db"},
      {"a credential's item, then a new item", "- name: RELAY_TOKEN\n- name: RELAY_REGION",
       "- name: RELAY_TOKEN\n- name: RELAY_REGION"},
      {"an element of another name, its value in a child",
       "    <RelayComputerName>\n      <Value>build-agent-07</Value>\n    </RelayComputerName>",
       "    <RelayComputerName>\n      <Value>build-agent-07</Value>\n    </RelayComputerName>"},
      {"a registry listing's ordinary values",
       "    InstallPath    REG_SZ    C:\\Program Files\\Relay\n    Version    REG_DWORD    0x3",
       "    InstallPath    REG_SZ    C:\\Program Files\\Relay\n    Version    REG_DWORD    0x3"},
  });
}

// Public ids by their form: an address's host is never cut, not even where the path after it is a long hex or
// base64-like run (a transaction's hash in an explorer's address is a public id), a DNS record's data is
// published for anyone to read, and a package index's checksum is an integrity value.
TEST(CredentialValuePlaces, AddressesAndPublishedRecordsKeepTheirPublicIds) {
  // The list has a name because two helpers read it. In each row the kept text equals the printed
  // one, so any placeholder at all is a failure. A new row that contains a secret would also be
  // legal here, but it would bring the helpers' other branches into play, where the kept text is
  // expected behind each mark.
  const std::vector<judgedforms::Shown> lines = {
      {"a transaction in an explorer",
       "https://etherscan.io/tx/0x5c504ed432cb51138bcf09aa5e8a410dd4a1e204ef84bfed1be16dfba1b22060",
       "https://etherscan.io/tx/0x5c504ed432cb51138bcf09aa5e8a410dd4a1e204ef84bfed1be16dfba1b22060"},
      {"the same in a sentence",
       "see https://polygonscan.com/tx/0x8f3e2a9c41d04b8e9a57c3d2e1f0a9b87f3e2a9c41d04b8e9a57c3d2e1f0a9b8 for the transfer",
       "see https://polygonscan.com/tx/0x8f3e2a9c41d04b8e9a57c3d2e1f0a9b87f3e2a9c41d04b8e9a57c3d2e1f0a9b8 for the transfer"},
      {"a package's checksum in an index", "C:Q1Kb3rM8fXdsvt8Q3pXq7v2Yf9wUo=", "C:Q1Kb3rM8fXdsvt8Q3pXq7v2Yf9wUo="},
      {"a zone's signing key",
       "shop.example. 3600 IN DNSKEY 257 3 13 kXq2Lm9ZpT4wR7vB1nY6hC3jF8dG0sAeUi5Oo2Pk7Lm4Nq9Vx1Zb3Tc6Wr8Yh0Jf5Gs2Ad9Ke4Lp7Qx1Mv3Wb==",
       "shop.example. 3600 IN DNSKEY 257 3 13 kXq2Lm9ZpT4wR7vB1nY6hC3jF8dG0sAeUi5Oo2Pk7Lm4Nq9Vx1Zb3Tc6Wr8Yh0Jf5Gs2Ad9Ke4Lp7Qx1Mv3Wb=="},
  };
  // Judging the lines alone comes first because the next call expects the same verdict with
  // something put before them. A row that fails here has a problem with its own form, while one
  // that fails only below is upset by the mark. This is also the only one of the two calls that
  // asks redactedCommand.
  expectJudged(lines);
  // Each line is wrapped by every place from commandPlaces, and both redactors must return the
  // wrapped text byte for byte. Some pairs are left out: behind env a line whose first word
  // contains an equals sign is skipped, since it would read as one more assignment, and the
  // checksum row has that shape. A missing result from credentials::redacted becomes an empty
  // string and so counts as a mismatch.
  expectJudgedBehindEveryMark(lines);
}

}  // namespace
}  // namespace lumarc
