// Kinds of places a secret stands in, known by what a command or a call says it does rather than by a list of
// tools, both ways and on every path: the value a store command is given or prints, the password a sign-in
// or connect call takes after its user, what reading a credential file prints, closed password places, a
// value on the line after its name behind a diff's or a quote's mark; and ordinary forms beside them that
// stay whole (an operator, an algorithm's name, resource ids by their form, a public key so named).

#include <gtest/gtest.h>

#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectJudged;
using judgedforms::expectJudgedBehindEveryMark;

TEST(CredentialKinds, ACommandThatStoresOrPrintsASecretHidesItsValueNotItsName) {
  const std::vector<judgedforms::Shown> lines = {
      {"a store's value option",
       "aws secretsmanager create-secret --name relay/db --secret-string Wq8rTz3Lp0vN",
       "aws secretsmanager create-secret --name relay/db --secret-string <redacted>"},
      {"a store's value option, words in quotes",
       "aws secretsmanager put-secret-value --secret-id relay/db --secret-string 'Harbor Finch 72'",
       "aws secretsmanager put-secret-value --secret-id relay/db --secret-string <redacted>"},
      {"a vault's secret set with --value",
       "az keyvault secret set --vault-name relay-kv --name DbPass --value Kp4mZr81Qx",
       "az keyvault secret set --vault-name relay-kv --name DbPass --value <redacted>"},
      {"a setting flagged secret: its value, not its name",
       "pulumi config set --secret dbConn 'Quiet Larch 5'", "pulumi config set --secret dbConn <redacted>"},
      {"a key-value store's path that names a password", "consul kv put relay/db/pass Fv92kLmq7Z",
       "consul kv put relay/db/pass <redacted>"},
      {"a here-string into a store", "gcloud secrets versions add relay-db --data-file=- <<< 'Nq4vLp83Zt'",
       "gcloud secrets versions add relay-db --data-file=- <<< <redacted>"},
      {"a here-string into a keyring", "keyring set relay-db kim <<< Lp0qZx93Vm",
       "keyring set relay-db kim <<< <redacted>"},
      {"a pipe into a store", "echo 'Mossy Quill 64' | gcloud secrets create relay-db --data-file=-",
       "echo <redacted> | gcloud secrets create relay-db --data-file=-"},
      {"a store's version accessed, its output",
       "$ gcloud secrets versions access 3 --project relay\nCopper Vale 29\n$ ls",
       "$ gcloud secrets versions access 3 --project relay\n<redacted>\n$ ls"},
      {"a vault's secret shown as a bare value, its output",
       "$ az keyvault secret show --vault-name relay-kv --name DbConn --query value -o tsv\nRk83qpLm2Vz",
       "$ az keyvault secret show --vault-name relay-kv --name DbConn --query value -o tsv\n<redacted>"},
      // Their ordinary neighbours.
      {"a setting that is not flagged secret", "pulumi config set region eu-west-1",
       "pulumi config set region eu-west-1"},
      {"a store's other options", "aws secretsmanager describe-secret --secret-id relay/db --output json",
       "aws secretsmanager describe-secret --secret-id relay/db --output json"},
      {"a key-value store's path of another name", "consul kv put relay/db/region eu-west-1",
       "consul kv put relay/db/region eu-west-1"},
      {"a pipe into a search for the word", "echo 'no plans today' | grep -i secret",
       "echo 'no plans today' | grep -i secret"},
      {"a pair given to a credential helper is judged by its name",
       "echo url=https://git.example.net/kim/notes.git | git credential fill",
       "echo url=https://git.example.net/kim/notes.git | git credential fill"},
      {"a store's listing, its table after it",
       "$ gcloud secrets list --project relay\nNAME      CREATED              REPLICATION_POLICY\nrelay-db  "
       "2026-03-14T09:21:07  automatic",
       "$ gcloud secrets list --project relay\nNAME      CREATED              REPLICATION_POLICY\nrelay-db  "
       "2026-03-14T09:21:07  automatic"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

TEST(CredentialKinds, ASignInOrConnectCallsPasswordAfterItsUser) {
  const std::vector<judgedforms::Shown> lines = {
      {"a PDO connection", "$pdo = new PDO($dsn, $user, 'Walnut-Fjord-6');",
       "$pdo = new PDO($dsn, $user, <redacted>);"},
      {"a driver's connection", "Connection c = DriverManager.getConnection(url, dbUser, \"Qz9rLm4pW\");",
       "Connection c = DriverManager.getConnection(url, dbUser, <redacted>);"},
      {"a connect call given the user as a string",
       "conn = pymysql.connect(\"db.internal\", \"relay\", \"Mq82vLz0p\")",
       "conn = pymysql.connect(\"db.internal\", \"relay\", <redacted>)"},
      {"a mail client started with its user and password",
       "Net::SMTP.start('smtp.example.org', 587, 'example.org', 'kim', 'Lark5Tide', :login)",
       "Net::SMTP.start('smtp.example.org', 587, 'example.org', 'kim', <redacted>, :login)"},
      {"a sign-in call given the user as a variable", "ftp.login(ftp_user, 'Ember Slate 4')",
       "ftp.login(ftp_user, <redacted>)"},
      {"SQL's SET PASSWORD", "SET PASSWORD FOR 'relay'@'%' = 'Pine4Harbor';",
       "SET PASSWORD FOR 'relay'@'%' = <redacted>;"},
      {"SQL's IDENTIFIED BY", "ALTER USER relay IDENTIFIED BY 'Quartz88Lane';",
       "ALTER USER relay IDENTIFIED BY <redacted>;"},
      // Their ordinary neighbours: a call that records an attempt is no sign-in, a port is no user.
      {"an audit of a sign-in", "audit.login_attempt(\"kim\", \"rejected-3\")",
       "audit.login_attempt(\"kim\", \"rejected-3\")"},
      {"a connect call given a port", "client.connect(\"db.internal\", 5432, \"relay\")",
       "client.connect(\"db.internal\", 5432, \"relay\")"},
      {"a connect call given its options", "conn = connect(host, options, \"utf8\")",
       "conn = connect(host, options, \"utf8\")"},
      {"SQL that sets another variable", "SET NAMES 'utf8mb4';", "SET NAMES 'utf8mb4';"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

TEST(CredentialKinds, ClosedPasswordPlacesAndWhatReadingACredentialFilePrints) {
  const std::vector<judgedforms::Shown> lines = {
      {"a VPN's file of its user and password", "$ cat /etc/openvpn/auth.txt\nrelay-kim\nSl4teRiver9\n$ ls",
       "$ cat /etc/openvpn/auth.txt\n<redacted>\n<redacted>\n$ ls"},
      {"a wallet's key file", "$ cat ~/.config/relay/wallet.key\n9f2c7e1a4b3d8e6f0a1b2c3d4e5f6a7b",
       "$ cat ~/.config/relay/wallet.key\n<redacted>"},
      {"a password file's clear scheme", "kim:{PLAIN}Glint4Marsh::::", "kim:{PLAIN}<redacted>::::"},
      {"a mail client's PLAIN sign-in", "  client_send = ^relay-kim^Glint4Marsh",
       "  client_send = ^relay-kim^<redacted>"},
      {"a mail client's LOGIN sign-in of words", "client_send = : relay@example.net : Marsh Glint 4",
       "client_send = : relay@example.net : <redacted>"},
      {"a password fed to sudo by a here-string", "sudo -S apt-get update <<< 'Tallow92'",
       "sudo -S apt-get update <<< <redacted>"},
      {"a table's secret id", "Secret ID    = 8d1c1e57-3c4f-4f6b-9a0e-2b7d9c1f5e3a",
       "Secret ID    = <redacted>"},
      {"a table's secret of words", "Client Secret   = Harbor Finch 72", "Client Secret   = <redacted>"},
      // Their ordinary neighbours.
      {"a table's secret named by its path", "Secret ID    = prod/relay-db", "Secret ID    = prod/relay-db"},
      {"a table's key id", "Key ID       = 4f2a9c1e", "Key ID       = 4f2a9c1e"},
      {"code that declares with one blank",
       "const token = process.env[\"RELAY_TOKEN\"] ?? readToken(\"~/.relay\");",
       "const token = process.env[\"RELAY_TOKEN\"] ?? readToken(\"~/.relay\");"},
      {"a VPN's configuration read", "$ cat /etc/openvpn/client.conf\nremote vpn.example.net 1194\ndev tun",
       "$ cat /etc/openvpn/client.conf\nremote vpn.example.net 1194\ndev tun"},
      {"a password file's hashed scheme", "kim:{SHA512-CRYPT}::::", "kim:{SHA512-CRYPT}::::"},
      {"a mail client's sign-in read from its expansion",
       "client_send = ^${extract{1}{:}{$auth1}}^${extract{2}{:}{$auth1}}",
       "client_send = ^${extract{1}{:}{$auth1}}^${extract{2}{:}{$auth1}}"},
      {"a here-string into an ordinary program", "wc -w <<< 'three short words'",
       "wc -w <<< 'three short words'"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

TEST(CredentialKinds, AValueOnTheLineAfterItsNameBehindADiffOrQuoteMark) {
  const std::vector<judgedforms::Shown> lines = {
      {"a diff's added item", "+        - name: RELAY_DB_PASSWORD\n+          value: Harbor5Wren8",
       "+        - name: RELAY_DB_PASSWORD\n+          value: <redacted>"},
      {"an item in a diff's context, its value added",
       "         - name: RELAY_DB_PASSWORD\n+          value: Harbor5Wren8",
       "         - name: RELAY_DB_PASSWORD\n+          value: <redacted>"},
      {"a quoted item", "> - name: RELAY_TOKEN\n>   value: Vale88Copper",
       "> - name: RELAY_TOKEN\n>   value: <redacted>"},
      // Their ordinary neighbours.
      {"a diff's added item of another name", "+        - name: RELAY_REGION\n+          value: eu-central-1",
       "+        - name: RELAY_REGION\n+          value: eu-central-1"},
      {"a quoted item of another name", "> - name: RELAY_LOG_LEVEL\n>   value: debug",
       "> - name: RELAY_LOG_LEVEL\n>   value: debug"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

TEST(CredentialKinds, OperatorsAlgorithmsResourceIdsAndNamedPublicKeysAreKept) {
  const std::vector<judgedforms::Shown> lines = {
      {"Go's short declaration of code", "password := os.Getenv(\"DB_PASSWORD\")",
       "password := os.Getenv(\"DB_PASSWORD\")"},
      {"Go's short declaration of a call", "apiKey := vault.Read(ctx, \"relay/api\")",
       "apiKey := vault.Read(ctx, \"relay/api\")"},
      {"Go's short declaration of a member", "token := cfg.Token", "token := cfg.Token"},
      {"a member of settings that names the secret", "password = settings.DB_PASSWORD",
       "password = settings.DB_PASSWORD"},
      {"a cloud resource's id",
       "ocid1.instance.oc1.eu-frankfurt-1.anthcljt4k2m7xq5p3zv8r6n1w0y9c2b4d6f8h0j2l4n6p8r0t2v",
       "ocid1.instance.oc1.eu-frankfurt-1.anthcljt4k2m7xq5p3zv8r6n1w0y9c2b4d6f8h0j2l4n6p8r0t2v"},
      {"a cloud resource's id after its name",
       "  instance_id = ocid1.instance.oc1.phx.anyhqljt7hq2lmz9pwx4rt8vn3kcqz7by1fd0gs5uj6we4rt",
       "  instance_id = ocid1.instance.oc1.phx.anyhqljt7hq2lmz9pwx4rt8vn3kcqz7by1fd0gs5uj6we4rt"},
      {"a SIP request's branch",
       "Via: SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bK-524287-1---a6f1c3d2e9b8f7a1;rport",
       "Via: SIP/2.0/UDP 10.0.0.5:5060;branch=z9hG4bK-524287-1---a6f1c3d2e9b8f7a1;rport"},
      {"a lease's id in a store's table", "lease_id           database/creds/readonly/Hq2LmZ9pWx4Rt8Vn3Kc7",
       "lease_id           database/creds/readonly/Hq2LmZ9pWx4Rt8Vn3Kc7"},
      {"a transaction's hash",
       "tx 0x9f3b2c7e1a4d8e6f0a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e7f8a9b0c1d2e3f4 confirmed",
       "tx 0x9f3b2c7e1a4d8e6f0a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e7f8a9b0c1d2e3f4 confirmed"},
      {"an algorithm's name as a setting", "auth SHA256", "auth SHA256"},
      {"an algorithm's name under a label", "Auth: hmac-sha512", "Auth: hmac-sha512"},
      {"a public key so named",
       "PUBLIC_KEY=ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHq2LmZ9pWx4Rt8Vn3KcQz7bY1fD0gS5uJ6wE4rT me@host",
       "PUBLIC_KEY=ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHq2LmZ9pWx4Rt8Vn3KcQz7bY1fD0gS5uJ6wE4rT me@host"},
      // Their secret neighbours: a literal after the operator, a word that is no algorithm.
      {"Go's short declaration of a literal", "password := \"Hunter2x9Qz\"", "password := <redacted>"},
      {"a setting's random word", "auth Lq83pZv0x", "auth <redacted>"},
      {"a password of words joined by dots", "password = Open.Sesame", "password = <redacted>"},
      {"a table's value under a credential's label", "lease_token        Hq2LmZ9pWx4Rt8Vn3Kc7Qz",
       "lease_token        <redacted>"},
      {"a private key's 64 hex digits",
       "key 0x9f3b2c7e1a4d8e6f0a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e7f8a9b0c1d2e3f4", "key <redacted>"},
      {"a key so named that is no public one", "PRIVATE_KEY=Lq83pZv0xWm2Rt7Kn4Vb9Cd6",
       "PRIVATE_KEY=<redacted>"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

// Forms that say "secret" by themselves: the NT hash of an account database's dump, hex after the word of a
// command that signs in, an address's user part of random form (its "//" and host stay). A commit's hex
// stays an id, a user part that is a name stays.
TEST(CredentialKinds, FormsThatSaySecretByThemselves) {
  const std::vector<judgedforms::Shown> lines = {
      {"a dump's NT hash", "svc_report:1107:aad3b435b51404eeaad3b435b51404ee:9c4f1b7e2d8a6035e1f7c2b9d4a80e63:::",
       "svc_report:1107:aad3b435b51404eeaad3b435b51404ee:<redacted>:::"},
      {"a domain account's", "CORP\\backup_op:1104:aad3b435b51404eeaad3b435b51404ee:5e2b8d1f9a7c4036b2e1f8d7c9a3b064:::",
       "CORP\\backup_op:1104:aad3b435b51404eeaad3b435b51404ee:<redacted>:::"},
      {"hex after login", "trackr login 7e3a9f1c5b2d8e4a6f0c3b9d1e7a5c2f8b4d6e0a",
       "trackr login <redacted>"},
      {"hex after auth", "metricsctl auth 4f8b2e6a1d9c3f7e5b0a2d8c6e4f1a3b", "metricsctl auth <redacted>"},
      {"a commit's hex", "commit 7e3a9f1c5b2d8e4a6f0c3b9d1e7a5c2f8b4d6e0a", "commit 7e3a9f1c5b2d8e4a6f0c3b9d1e7a5c2f8b4d6e0a"},
      {"a proxy's random user part", "trojan://Wq7LmZ2xK9pR4tVb@relay.example.net:443",
       "trojan://<redacted>@relay.example.net:443"},
      {"a long random user part", "git clone https://Hq6Jc1Fd5Gs0Ae7Ui3OPk9Lm5Nq8Vx1Zb@git.example.org/team/app.git",
       "git clone https://<redacted>@git.example.org/team/app.git"},
      {"a user part that is a name", "git clone https://x-access-token@git.example.org/team/app.git",
       "git clone https://x-access-token@git.example.org/team/app.git"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

}  // namespace
}  // namespace lumarc
