// The places an administrator's tools put a password or a key (a share's address with its domain, a
// directory's bind token, a browser test's field, a file a VPN client reads, a key in an address's path), each
// beside ordinary text of the same look that stays: judged alone, behind every mark and on every path that
// shows text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectJudged;
using judgedforms::expectJudgedBehindEveryMark;
using judgedforms::Shown;

TEST(CredentialAdminForms, PasswordsInAdministratorsCommandsAreHidden) {
  const std::vector<Shown> lines = {
      {"a share's address whose user names its domain",
       "lpadmin -p MFC -v 'smb://CORP/scanuser:Toner2020@printsrv.corp.lan/MFC-2F'",
       "lpadmin -p MFC -v 'smb://CORP/scanuser:<redacted>@printsrv.corp.lan/MFC-2F'"},
      {"a password fed to kinit", "echo 'Plovdiv*Rose1990' | kinit kim@CORP.LAN", "echo <redacted> | kinit kim@CORP.LAN"},
      {"netdom's password of the domain", "netdom join WS-0187 /userd:CORP\\kim /passwordd:\"Rakia&Grapes1987\" /reboot:10",
       "netdom join WS-0187 /userd:CORP\\kim /passwordd:<redacted> /reboot:10"},
      {"a pre-shared key given as text",
       "set security ike policy HQ pre-shared-key ascii-text \"Ostrava-Office-2019!\"",
       "set security ike policy HQ pre-shared-key ascii-text <redacted>"},
      {"SQL's connect with its user", "db2 connect to SALES user db2inst1 using 'Kopernik1543!'",
       "db2 connect to SALES user db2inst1 using <redacted>"},
      {"a Perl setting's hash member", "$Conf{SmbSharePasswd} = 'Honeybee#Meadow6';", "$Conf{SmbSharePasswd} = <redacted>;"},
      {"a monitor's web user", "    allow kim:\"Bodhran&Tin5\"", "    allow kim:<redacted>"},
      {"a directory's password set by an option", "sudo dscl . -passwd /Users/labadmin 'Pierogi&Beet5'",
       "sudo dscl . -passwd /Users/labadmin <redacted>"},
      {"a subcommand that resets a password", "dsidm localhost account reset_password uid=kim,dc=corp 'Seanchai2015'",
       "dsidm localhost account reset_password uid=kim,dc=corp <redacted>"},
      {"a password hashed by a manifest's call", "    password   => pw_hash('Gingerbread&Tea22', 'SHA-512', 'kw9a1q'),",
       "    password   => pw_hash('<redacted>', 'SHA-512', 'kw9a1q'),"},
      {"a mail client's raw password", "backend.auth.type = \"password\"\nbackend.auth.raw = \"Grandad-Shed-19\"",
       "backend.auth.type = \"password\"\nbackend.auth.raw = <redacted>"},
      {"a superuser created with a password", "./pocketbase superuser create kim@example.org 'Sunflower!2025'",
       "./pocketbase superuser create kim@example.org <redacted>"},
      {"an option's password after another option", "kickstart -configure -clientopts -setvncpw -vncpw 'Otter+Kayak3' -restart",
       "kickstart -configure -clientopts -setvncpw -vncpw <redacted> -restart"},
      {"a password fed to a mount that reads it", "echo 'Rainy Tuesday 5' | sshfs -o password_stdin,reconnect kim@nas:/srv ~/mnt",
       "echo <redacted> | sshfs -o password_stdin,reconnect kim@nas:/srv ~/mnt"},
      {"a packet dump's FTP password", "09:14:07.512088 IP 10.0.4.23.51544 > 10.0.4.9.21: Flags [P.], length 20: FTP: PASS Rosemary1979",
       "09:14:07.512088 IP 10.0.4.23.51544 > 10.0.4.9.21: Flags [P.], length 20: FTP: PASS <redacted>"},
      {"a proxy's basic authentication", "Allow 10.20.0.0/16\nBasicAuth kim PumpkinSoup33", "Allow 10.20.0.0/16\nBasicAuth kim <redacted>"},
      {"a proxy's user in clear", "users kim:CL:Lavender.Porch72", "users kim:CL:<redacted>"},
      {"a proxy list's user and password", "[ProxyList]\nsocks5\t10.20.0.1\t1080\tkim\tbicycle-umbrella-7",
       "[ProxyList]\nsocks5\t10.20.0.1\t1080\tkim\t<redacted>"},
      {"a test table's password variable", "${USER}        kim\n${PASSWORD}    Clover2016", "${USER}        kim\n${PASSWORD}    <redacted>"},
      {"a device joining Wi-Fi", "WiFi.begin(\"Werkstatt-2G\", \"Gooseneck Lamp 9\");\nwlan.connect('Werkstatt-2G', 'Gooseneck Lamp 9')",
       "WiFi.begin(\"Werkstatt-2G\", <redacted>);\nwlan.connect('Werkstatt-2G', <redacted>)"},
      {"a console's Wi-Fi passphrase setting", "sudo raspi-config nonint do_wifi_ssid_passphrase Garten \"Rhubarb Crumble 5\"",
       "sudo raspi-config nonint do_wifi_ssid_passphrase Garten <redacted>"},
      {"a share's password set in a console", "msf6 > set SMBPass Winter2025!\nSMBPass => Winter2025!",
       "msf6 > set SMBPass <redacted>\nSMBPass => <redacted>"},
      {"a script named for changing a password", "/usr/share/webmin/changepass.pl /etc/webmin root 'Onsen-Steam-11'",
       "/usr/share/webmin/changepass.pl /etc/webmin root <redacted>"},
      {"a bind's authentication token", "ldap_default_authtok = 2+H=01JoQ=y^M0z8@22qK", "ldap_default_authtok = <redacted>"},
      {"a disk's recovery key", "New personal recovery key = '84QF-XKHP-XQ32-CVDL-9PUF-75LC'",
       "New personal recovery key = <redacted>"},
      {"a password behind an interactive prompt's mark", "✔ Password: OiiWXJnUp&OgKv^$<3EOd7tz{?7W3BQ^",
       "✔ Password: <redacted>"},
      {"a browser test filling a field named for a password",
       "   9 |   await page.getByLabel('Password').fill('Welcome2Corriebrook!');",
       "   9 |   await page.getByLabel('Password').fill(<redacted>);"},
      {"a browser test typing into a selector for a password",
       "await page.fill('input[name=\"password\"]', 'Welcome2Corriebrook!');\ncy.get('#password').type('Lantern-Quay-42')",
       "await page.fill('input[name=\"password\"]', <redacted>);\ncy.get('#password').type(<redacted>)"},
      {"a file a VPN client reads its user and password from",
       "$ cat ~/.config/openvpn/office.auth\nkim.tanaka\nDaruma-Doll-88\n$ ls",
       "$ cat ~/.config/openvpn/office.auth\n<redacted>\n<redacted>\n$ ls"},
      {"a vault's password file", "$ cat ~/.ansible/vault_pass.txt\ncorrect horse battery staple\n$ ls",
       "$ cat ~/.ansible/vault_pass.txt\n<redacted>\n$ ls"},
      {"a storage's password file", "# cat /etc/pve/priv/storage/backup.pw\nb3f942f6-d7c6-41aa-a6d5-bb5d9246f532",
       "# cat /etc/pve/priv/storage/backup.pw\n<redacted>"},
      {"a channel's token in an address's path",
       "  - https://conda.example.io/t/cb-kl7ihs3e-4dgs-q74w-jgxiie1xvr69/ml-internal",
       "  - https://conda.example.io/t/<redacted>/ml-internal"},
      {"a monitor's push token", "curl -fsS \"https://status.example.net/api/push/gNoMQBsZNA23GNNZQtNjyRY6BMQGVcUk?status=up\"",
       "curl -fsS \"https://status.example.net/api/push/<redacted>?status=up\""},
      {"a signature that grants access in an address",
       "https://bucket.s3.amazonaws.com/a.zip?X-Amz-Expires=600&X-Amz-Signature=9a0b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9b",
       "https://bucket.s3.amazonaws.com/a.zip?X-Amz-Expires=600&X-Amz-Signature=<redacted>"},
      {"a key with its prefix and hex", "MAILGUN_API_KEY=key-3ax6xnjp29jd6fds4gc373sgvjxteol0", "MAILGUN_API_KEY=<redacted>"},
      {"a key after a path segment named for it", "curl https://maps.example.com/api/key/Xk29dk3mdk39dkeLwQ7pZ2/geocode?q=x",
       "curl https://maps.example.com/api/key/<redacted>/geocode?q=x"},
      {"a member of a map of secrets", "listen:\n  port: 9000\nsecrets:\n  peertube: '6d6b3f2fce57a0f60d7e8eafb4eed765aeccdea842643ecd7fc196f7a3055b50'",
       "listen:\n  port: 9000\nsecrets:\n  peertube: <redacted>"},
      {"an alert router's routing key", "    pagerduty_configs:\n      - routing_key: 494a4d37a94bc6d0050248fd8326977e",
       "    pagerduty_configs:\n      - routing_key: <redacted>"},
      {"a password that begins with a language's word", "cabal upload -u kim -p 'lambda-kalkuel-7' dist/kasse-0.3.0.tar.gz",
       "cabal upload -u kim -p <redacted> dist/kasse-0.3.0.tar.gz"},
      {"a secret key under a payment's kind", "STRIPE_SECRET_KEY=sk_live_51Hx3kQ2eZvKYlo2C0123456789abcdefghij", "STRIPE_SECRET_KEY=<redacted>"},
      {"a node provider's key after the API's version", "RPC_URL: https://mainnet.example.io/v3/9aa3d95b3bc440fa88ea12eaa4456161",
       "RPC_URL: https://mainnet.example.io/v3/<redacted>"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

TEST(CredentialAdminForms, KeysThatCodeAndToolsPrintAreHidden) {
  const std::vector<Shown> lines = {
      {"an app-specific password after the user", "xcrun altool --upload-app -f a.ipa -u kim@example.org -p rgyr-ubiq-dqtz-ivuz",
       "xcrun altool --upload-app -f a.ipa -u kim@example.org -p <redacted>"},
      {"a header set with its value first",
       "request.setValue(\"763F93C27C1212460EFCD8FCC855BED6\", forHTTPHeaderField: \"X-Api-Key\")\n"
       "request.setValue(\"application/json\", forHTTPHeaderField: \"Content-Type\")",
       "request.setValue(<redacted>, forHTTPHeaderField: \"X-Api-Key\")\n"
       "request.setValue(\"application/json\", forHTTPHeaderField: \"Content-Type\")"},
      {"a password a server reports it set", "murmurd[1432]: <W>2026-12-17 10:21:03.455 Password for 'SuperUser' set to 'Ca6t8txVTq11'",
       "murmurd[1432]: <W>2026-12-17 10:21:03.455 Password for 'SuperUser' set to <redacted>"},
      {"a password a tool reports it made", "INFO: The password for user dashboard-ro is kVrvkiSCBqESY.CryvVfizA*JBMuutX3",
       "INFO: The password for user dashboard-ro is <redacted>"},
      {"a temporary password in a sentence", "A temporary password is provided for this session: ZfNZ8M38K",
       "A temporary password is provided for this session: <redacted>"},
      {"a gem server's credentials", "$ bundle config set --global gems.example.com 798e6e1e:a986aebf",
       "$ bundle config set --global gems.example.com 798e6e1e:<redacted>"},
      {"a C array named for a key",
       "static const u1_t PROGMEM APPEUI[8] = { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 };\n"
       "static const u1_t PROGMEM APPKEY[16] = { 0x92, 0xB0, 0x0E, 0x78, 0xF8, 0xDE, 0x1C, 0x4E, 0x0F, 0x2E, 0x0D, 0xF8, 0x84, 0xB4, 0xBC, 0xC9 };",
       "static const u1_t PROGMEM APPEUI[8] = { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 };\n"
       "static const u1_t PROGMEM APPKEY[16] = <redacted>;"},
      {"a keytab's key", "   4 2026-11-03 10:14:52 host/files01.corp.lan@CORP.LAN (aes256-cts-hmac-sha1-96)  (0xf749ff2bec9a5e07d0ac909af39d6da25c1125b5a3231ae30e118578cd9ad21f)",
       "   4 2026-11-03 10:14:52 host/files01.corp.lan@CORP.LAN (aes256-cts-hmac-sha1-96)  (<redacted>)"},
      {"an IPsec state's key", "\taead rfc4106(gcm(aes)) 0x8a1e517f52793fedf168381bb14f0da1934488852497632597bf1ec9cd686203d03474ac 128",
       "\taead rfc4106(gcm(aes)) <redacted> 128"},
      {"a TLS key log's secret",
       "CLIENT_RANDOM 1114831f8988576bf2b9cb73111b1a6aa4ce366c30d2744c60d29f13ab3066c5 4b8c85c8244e7f9bed929c43c968c9d813a194651722cd2aa0bf065d1f965f94a74dea404d851313785cfe9a6d2334a1",
       "CLIENT_RANDOM 1114831f8988576bf2b9cb73111b1a6aa4ce366c30d2744c60d29f13ab3066c5 <redacted>"},
      {"a key a JSON query prints", "$ jq -r '.zwave.securityKeys.S2_AccessControl' settings.json\n8D2C56B1731FD913CD500965BE504E9F",
       "$ jq -r '.zwave.securityKeys.S2_AccessControl' settings.json\n<redacted>"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

// A provider no rule names: its key is hidden by the form and place a tool prints it in, and the same tool's
// other lines stay byte for byte; a value in double quotes is one, code that computes it is none.
TEST(CredentialAdminForms, AnUnlistedProvidersKeyGoesAndItsToolsOtherLinesStay) {
  const std::vector<Shown> lines = {
      {"an unlisted provider's key in its settings",
       "$ cat ~/.config/quarrel/config.toml\n[profile.default]\nregion = \"eu-north\"\napi_key = \"qrl_live_7Hc2mZ9xK4pW8vN3bT6yR1sD5fG0\"\n",
       "$ cat ~/.config/quarrel/config.toml\n[profile.default]\nregion = \"eu-north\"\napi_key = <redacted>\n"},
      {"the same tool's status lines", "$ quarrel whoami\nAccount: acct_01JH9Z3KQ8 (team ember)\nRegion:  eu-north\nKey:     configured",
       "$ quarrel whoami\nAccount: acct_01JH9Z3KQ8 (team ember)\nRegion:  eu-north\nKey:     configured"},
      {"a value in double quotes after its name", "QUARREL_TOKEN=\"Xk29dk3mdk39dkeLwQ7p\" quarrel deploy --region eu-north",
       "QUARREL_TOKEN=<redacted> quarrel deploy --region eu-north"},
      {"a statement's end and its comment after a quoted value",
       "quarrelKey = \"qrl_live_7Hc2mZ9xK4pW8vN3bT6yR1sD5fG0\"; // from the dashboard\nQuarrel.key = 'Riverbank-Otter-3';",
       "quarrelKey = <redacted>; // from the dashboard\nQuarrel.key = <redacted>;"},
      {"code that computes the value", "token = client.get_token(\"quarrel\")\napi_key = settings[\"quarrel\"][\"api_key\"]",
       "token = client.get_token(\"quarrel\")\napi_key = settings[\"quarrel\"][\"api_key\"]"},
      {"a line kept whole after the value it hides", "quarrel: using key qrl_live_7Hc2mZ9xK4pW8vN3bT6yR1sD5fG0 for eu-north (expires 2027-01-12)",
       "quarrel: using key <redacted> for eu-north (expires 2027-01-12)"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

TEST(CredentialAdminForms, OrdinaryTextOfTheSameLookStays) {
  const std::vector<Shown> lines = {
      {"a secret's creation time in a listing",
       "NAME                     CREATED              OWNER\ndb-tides-password        2026-03-11T10:02:44  platform",
       "NAME                     CREATED              OWNER\ndb-tides-password        2026-03-11T10:02:44  platform"},
      {"a package's specifier with its version", "{\"purl\":\"pkg:golang/github.com/go-chi/chi/v5@v5.2.0\"}",
       "{\"purl\":\"pkg:golang/github.com/go-chi/chi/v5@v5.2.0\"}"},
      {"an alias of a package", "\"string-width-cjs\": \"npm:string-width@4.2.3\"",
       "\"string-width-cjs\": \"npm:string-width@4.2.3\""},
      {"a scanner's hash of a secret", "    \"hashed_secret\": \"85d2b1b822a0caa28e7d05960fd96fba6314b51b\",",
       "    \"hashed_secret\": \"85d2b1b822a0caa28e7d05960fd96fba6314b51b\","},
      {"a printer's name on the local network",
       "   hostname = [BRW3C2AF4D91E7A.local]\n\"adminurl=http://BRW3C2AF4D91E7A.local./net/net/airprint.html\"",
       "   hostname = [BRW3C2AF4D91E7A.local]\n\"adminurl=http://BRW3C2AF4D91E7A.local./net/net/airprint.html\""},
      {"a cluster file's coordinators", "fenmark:fyitFO9A@10.44.2.11:4500,10.44.2.12:4500,10.44.2.13:4500",
       "fenmark:fyitFO9A@10.44.2.11:4500,10.44.2.12:4500,10.44.2.13:4500"},
      {"a log's channel named auth", "AUTH: Received control message: AUTH_FAILED",
       "AUTH: Received control message: AUTH_FAILED"},
      {"a variable's hint to set it", "      POSTGRES_PASSWORD: ${POSTGRES_PASSWORD:?set POSTGRES_PASSWORD in .env}",
       "      POSTGRES_PASSWORD: ${POSTGRES_PASSWORD:?set POSTGRES_PASSWORD in .env}"},
      {"prose about a password", "Use set-password to change the admin password, or pass show web/github",
       "Use set-password to change the admin password, or pass show web/github"},
      {"a route table's rows named for a password",
       "  GET|HEAD  forgot-password ........ password.request › Auth\\PasswordResetLinkController@create\n"
       "       edit_account_password GET    /account/password/edit(.:format)   accounts/passwords#edit",
       "  GET|HEAD  forgot-password ........ password.request › Auth\\PasswordResetLinkController@create\n"
       "       edit_account_password GET    /account/password/edit(.:format)   accounts/passwords#edit"},
      {"a forum's topic with digits in its slug", "https://meta.discourse.org/t/upgrade-to-v3-2-0-fails/12345",
       "https://meta.discourse.org/t/upgrade-to-v3-2-0-fails/12345"},
      {"a resource's UUID after the API's version",
       "https://api.example.com/v2/0f8fad5b-d9cb-469f-a165-70867728950e/items",
       "https://api.example.com/v2/0f8fad5b-d9cb-469f-a165-70867728950e/items"},
      {"a monitor allowing a network", "allow localhost\nallow 10.0.0.0/8", "allow localhost\nallow 10.0.0.0/8"},
      {"a proxy's settings beside its users", "User tinyproxy\nPort 8888\nsocks5 10.20.0.1 1080\nusers are listed in /etc/3proxy/users",
       "User tinyproxy\nPort 8888\nsocks5 10.20.0.1 1080\nusers are listed in /etc/3proxy/users"},
      {"a test table's ordinary variable", "${BROWSER}    chromium\n${TIMEOUT}    30s", "${BROWSER}    chromium\n${TIMEOUT}    30s"},
      {"a long listing of disks' links",
       "lrwxrwxrwx 1 root root 13 Dec 17 08:02 nvme-Samsung_SSD_980_PRO_2TB_S6B0NL0W817342F -> ../../nvme0n1\n"
       "lrwxrwxrwx 1 root root  9 Dec 17 08:02 wwn-0x5000c500e6b4d21f -> ../../sdb",
       "lrwxrwxrwx 1 root root 13 Dec 17 08:02 nvme-Samsung_SSD_980_PRO_2TB_S6B0NL0W817342F -> ../../nvme0n1\n"
       "lrwxrwxrwx 1 root root  9 Dec 17 08:02 wwn-0x5000c500e6b4d21f -> ../../sdb"},
      {"a domain's public key split over two strings",
       "  \"v=DKIM1; k=rsa; p=MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAr9GEkHQ66ncISzoxavVYXZB4wdsLkJUtFfmwsmtp5z4RNdYYI7Pj\"\n"
       "  \"rt4MnBaaBQ/jZ6Vq2UDXHhW1wN7JhpbmOAKZZhVS58ZdF6tGvjMQwvbTADLXnLkOvqmZZSGKSuQIDAQAB\" )",
       "  \"v=DKIM1; k=rsa; p=MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAr9GEkHQ66ncISzoxavVYXZB4wdsLkJUtFfmwsmtp5z4RNdYYI7Pj\"\n"
       "  \"rt4MnBaaBQ/jZ6Vq2UDXHhW1wN7JhpbmOAKZZhVS58ZdF6tGvjMQwvbTADLXnLkOvqmZZSGKSuQIDAQAB\" )"},
      {"a mail server's own headers", "Thread-Index: AdsKWN8Qe2vQJvu6CExRY3UzuJko==\nX-Microsoft-Antispam-Message-Info: 09wN/Ye74toxBzohi+xgpsrrvV4Nju0ENGsDCWsSnJqDVtpdJocjP0CzXSHFKg",
       "Thread-Index: AdsKWN8Qe2vQJvu6CExRY3UzuJko==\nX-Microsoft-Antispam-Message-Info: 09wN/Ye74toxBzohi+xgpsrrvV4Nju0ENGsDCWsSnJqDVtpdJocjP0CzXSHFKg"},
      {"an exported file named for an address", "% head -4 export-0xd4fdff56a7ec302a791ef776437a2cb38d2d88ef.csv",
       "% head -4 export-0xd4fdff56a7ec302a791ef776437a2cb38d2d88ef.csv"},
      {"a device's service name", "adb-37091FDJH00C4M-Xq9kzT._adb-tls-connect._tcp device product:tokay transport_id:5",
       "adb-37091FDJH00C4M-Xq9kzT._adb-tls-connect._tcp device product:tokay transport_id:5"},
      {"a node's public key", "  \"PublicKey\": \"nodekey:b9cb818c91d30c5aa3bd2987ca83a00a4a8bb34d7618675cd64e29988cf9b215\",",
       "  \"PublicKey\": \"nodekey:b9cb818c91d30c5aa3bd2987ca83a00a4a8bb34d7618675cd64e29988cf9b215\","},
      {"a signature beside its name", "    signature: 7bd0ef774f34228a05e3ab416b9076add0dd502e0a1bfa84b166ef2d5f02ded9\n"
       "      \"sig\": \"MEUCIQCzVHHqa2WpjGVkP8QH1Nq+k2CAurmTay0yUsFSyYzITwIgDeM4vZQOzBraK6JwHqsBV676XMt246B4BNi7bYIh3Jc=\"",
       "    signature: 7bd0ef774f34228a05e3ab416b9076add0dd502e0a1bfa84b166ef2d5f02ded9\n"
       "      \"sig\": \"MEUCIQCzVHHqa2WpjGVkP8QH1Nq+k2CAurmTay0yUsFSyYzITwIgDeM4vZQOzBraK6JwHqsBV676XMt246B4BNi7bYIh3Jc=\""},
      {"a keychain looked up by its account", "security find-generic-password -D \"AirPort network password\" -a \"Pellworth-5G\" System.keychain",
       "security find-generic-password -D \"AirPort network password\" -a \"Pellworth-5G\" System.keychain"},
      {"a mail server's counts", "postfix/smtpd[48213]: disconnect from unknown[203.0.113.77] ehlo=1 auth=0/1 rset=1 commands=2/3",
       "postfix/smtpd[48213]: disconnect from unknown[203.0.113.77] ehlo=1 auth=0/1 rset=1 commands=2/3"},
      {"a program's path before a host's name", "msg='op=PAM:chauthtok exe=/usr/bin/passwd hostname=pw-srv1 addr=? res=success'",
       "msg='op=PAM:chauthtok exe=/usr/bin/passwd hostname=pw-srv1 addr=? res=success'"},
      {"a store's remark in place of the value", "  password:    [use 'op item get sec0654hiel598yggawazxrj2f --reveal' to reveal]",
       "  password:    [use 'op item get sec0654hiel598yggawazxrj2f --reveal' to reveal]"},
      {"a page's cursor", "\"pageInfo\":{\"endCursor\":\"Y3Vyc29yOnYyOpK5MjAyNi0xMi0xMVQxNTo0MDoyMiswMDowMM6CMvY4\",\"hasNextPage\":true}",
       "\"pageInfo\":{\"endCursor\":\"Y3Vyc29yOnYyOpK5MjAyNi0xMi0xMVQxNTo0MDoyMiswMDowMM6CMvY4\",\"hasNextPage\":true}"},
      {"a mangled symbol's hash", "0000000000161a90 000000000000341c t _ZN9hashbrown3raw21RawTable$LT$T$C$A$GT$14reserve_rehash17h9d77a34ea48f9f0bE",
       "0000000000161a90 000000000000341c t _ZN9hashbrown3raw21RawTable$LT$T$C$A$GT$14reserve_rehash17h9d77a34ea48f9f0bE"},
      {"an object's key in a bucket", "aws s3api head-object --bucket plover-exports --key gtfs/2026-12-16/feed.zip",
       "aws s3api head-object --bucket plover-exports --key gtfs/2026-12-16/feed.zip"},
      {"a cache's key", "    key: Linux-cargo-abe8a50b7d95972e3b792ffc9d604f38360534c0ded2335172f92a5ebd2390a4",
       "    key: Linux-cargo-abe8a50b7d95972e3b792ffc9d604f38360534c0ded2335172f92a5ebd2390a4"},
      {"values a plan keeps sensitive", "db_master_password = <sensitive>\nredis_auth_token = <sensitive>",
       "db_master_password = <sensitive>\nredis_auth_token = <sensitive>"},
      {"a framework's hashers by their dotted names",
       "PASSWORD_HASHERS = [\"django.contrib.auth.hashers.Argon2PasswordHasher\", \"django.contrib.auth.hashers.PBKDF2PasswordHasher\"]",
       "PASSWORD_HASHERS = [\"django.contrib.auth.hashers.Argon2PasswordHasher\", \"django.contrib.auth.hashers.PBKDF2PasswordHasher\"]"},
      {"an archive's prompt asking again", "[budget.zip] budget.xlsx password: \npassword incorrect--reenter: ",
       "[budget.zip] budget.xlsx password: \npassword incorrect--reenter: "},
      {"a map of secrets' names and files", "secrets:\n  - db_password\n  - api_key\nconfigs:\n  nginx:\n    file: ./nginx.conf",
       "secrets:\n  - db_password\n  - api_key\nconfigs:\n  nginx:\n    file: ./nginx.conf"},
      {"a queue's routing key", "  routing_key: orders.created.eu", "  routing_key: orders.created.eu"},
      {"a log's tag in brackets before JSON", "info [vitals] {\"name\":\"INP\",\"value\":184}\nDEBUG [auth] authorize_url=https://accounts.example.com/o/oauth2/auth?response_type=code",
       "info [vitals] {\"name\":\"INP\",\"value\":184}\nDEBUG [auth] authorize_url=https://accounts.example.com/o/oauth2/auth?response_type=code"},
      {"a test runner's results", " PASS  src/auth/password.test.ts\n  hashPassword / verifyPassword",
       " PASS  src/auth/password.test.ts\n  hashPassword / verifyPassword"},
      {"an app's texts printed", "$ cat src/locales/en/auth.json\n{\n  \"passwordLabel\": \"Password\",\n  \"title\": \"Sign in\"\n}\n$ ls",
       "$ cat src/locales/en/auth.json\n{\n  \"passwordLabel\": \"Password\",\n  \"title\": \"Sign in\"\n}\n$ ls"},
      {"a form's texts in a layout", "    <string name=\"prompt_password\">Password</string>\n    <string name=\"action_forgot_password\">Forgot password?</string>",
       "    <string name=\"prompt_password\">Password</string>\n    <string name=\"action_forgot_password\">Forgot password?</string>"},
      {"a schema's field and a method", "    password: { type: String, required: true, minlength: 10, select: false },\n"
       "schema.methods.checkPassword = function (candidate) {",
       "    password: { type: String, required: true, minlength: 10, select: false },\n"
       "schema.methods.checkPassword = function (candidate) {"},
      {"a secret read from the environment in code", "    secret: process.env.SESSION_SECRETS!.split(\",\"),",
       "    secret: process.env.SESSION_SECRETS!.split(\",\"),"},
      {"a cookie being cleared", "set-cookie: __Host-sb_session=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; HttpOnly; Secure",
       "set-cookie: __Host-sb_session=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; HttpOnly; Secure"},
      {"an audit's affected versions", "jsonwebtoken  <=8.5.1\nSeverity: high", "jsonwebtoken  <=8.5.1\nSeverity: high"},
      {"a block opened after a scheme", "auth:bearer {\n  token: {{accessToken}}\n}", "auth:bearer {\n  token: {{accessToken}}\n}"},
      {"a policy's table of cookies", "| Cookie     | Set by  | Purpose                     | Duration |\n| oh_session | example | Keeps you signed in         | Session  |",
       "| Cookie     | Set by  | Purpose                     | Duration |\n| oh_session | example | Keeps you signed in         | Session  |"},
      {"a page counter's query values", "https://region1.google-analytics.com/g/collect?v=2&tid=G-JNBVBDF86X&gtm=45je5190v9654261343za200&gclid=Cj0KCQiAHPrz5SPIEK77HNR4PedIMMGL",
       "https://region1.google-analytics.com/g/collect?v=2&tid=G-JNBVBDF86X&gtm=45je5190v9654261343za200&gclid=Cj0KCQiAHPrz5SPIEK77HNR4PedIMMGL"},
      {"a media id before its file", "poster=\"https://image.mux.com/YOvNw6y3XK26vtpJxPkmiJTwpB4SzuK09TRIrtddHvxP/thumbnail.webp?time=12\"",
       "poster=\"https://image.mux.com/YOvNw6y3XK26vtpJxPkmiJTwpB4SzuK09TRIrtddHvxP/thumbnail.webp?time=12\""},
      {"payment objects by their kinds", "tx_0000AqZ3kP8vRmT5wLy2Xb,14/12/2026,Faster payment\n{\"customer\":\"cst_suzWtgp7ot8SVmIrlSk9W\"}",
       "tx_0000AqZ3kP8vRmT5wLy2Xb,14/12/2026,Faster payment\n{\"customer\":\"cst_suzWtgp7ot8SVmIrlSk9W\"}"},
      {"a deployment's ULID", "sallowby-api:deployment-01JH032Z9C544GV7JEJMCSV27K  started", "sallowby-api:deployment-01JH032Z9C544GV7JEJMCSV27K  started"},
      {"a label's UUID in a property's name", "name=\"MSIP_Label_9732b803-2250-4503-939c-612aac121cb9_SetDate\">",
       "name=\"MSIP_Label_9732b803-2250-4503-939c-612aac121cb9_SetDate\">"},
      {"folders a system names at random", "/var/folders/qk/7w3hn2_x5gl1q4v0mz9r8cxw0000gn/T/\n"
       "#00 pc 5c1e8  /data/app/~~Xq3hT7bKp2Lw9cVn1ZrA4g==/uk.ac.example.fieldlog-Jd82mFq0sYtR6eLk3aPbWw==/lib/arm64/libproj.so",
       "/var/folders/qk/7w3hn2_x5gl1q4v0mz9r8cxw0000gn/T/\n"
       "#00 pc 5c1e8  /data/app/~~Xq3hT7bKp2Lw9cVn1ZrA4g==/uk.ac.example.fieldlog-Jd82mFq0sYtR6eLk3aPbWw==/lib/arm64/libproj.so"},
      {"a team's id before a bundle's domain", "IdentityAgent \"~/Library/Group Containers/2BUA8C4S2C.com.1password/t/agent.sock\"",
       "IdentityAgent \"~/Library/Group Containers/2BUA8C4S2C.com.1password/t/agent.sock\""},
      {"an assembly's public key token", "Newtonsoft.Json, Version=13.0.0.0, Culture=neutral, PublicKeyToken=30ad4fe6b2a6aeed",
       "Newtonsoft.Json, Version=13.0.0.0, Culture=neutral, PublicKeyToken=30ad4fe6b2a6aeed"},
      {"an empty field in a form", "Password: [            ]", "Password: [            ]"},
      {"a policy's rows of settings", "Name                  SettingNumber SettingBoolean Type\nPasswordComplexity                  true           Password\n"
       "ClearTextPassword                   false          Password\nLockoutBadCount       10                           Account Lockout",
       "Name                  SettingNumber SettingBoolean Type\nPasswordComplexity                  true           Password\n"
       "ClearTextPassword                   false          Password\nLockoutBadCount       10                           Account Lockout"},
      {"a pass of a build", "$ cat first-pass.log\nlinking done", "$ cat first-pass.log\nlinking done"},
      {"a key's digest labelled with its algorithm",
       "Incoming   10.30.4.21   db-01.corp.lan   Wed Dec 16 22:41:07 2026  SHA=e0f4de043adf3d31f78e424757fe6829a3200b18e21a951497d78acb8b6a3076",
       "Incoming   10.30.4.21   db-01.corp.lan   Wed Dec 16 22:41:07 2026  SHA=e0f4de043adf3d31f78e424757fe6829a3200b18e21a951497d78acb8b6a3076"},
      {"a table's column of key digests",
       "Direction  IP           Name             Last connection           Key\n"
       "Incoming   10.30.4.21   db-01.corp.lan   Wed Dec 16 22:41:07 2026  SHA=e0f4de043adf3d31f78e424757fe6829a3200b18e21a951497d78acb8b6a3076",
       "Direction  IP           Name             Last connection           Key\n"
       "Incoming   10.30.4.21   db-01.corp.lan   Wed Dec 16 22:41:07 2026  SHA=e0f4de043adf3d31f78e424757fe6829a3200b18e21a951497d78acb8b6a3076"},
      {"a version built from a commit",
       "hugo v0.140.1-6a7c0b3e9f41d2b85e0c7a1f3d96b42e85c1f07a+extended linux/amd64 BuildDate=2026-12-10T14:22:05Z",
       "hugo v0.140.1-6a7c0b3e9f41d2b85e0c7a1f3d96b42e85c1f07a+extended linux/amd64 BuildDate=2026-12-10T14:22:05Z"},
      {"a schema's field numbers", "message Login {\n  string password = 2;\n  bytes session_token = 3 [json_name = \"t\"];\n}",
       "message Login {\n  string password = 2;\n  bytes session_token = 3 [json_name = \"t\"];\n}"},
      {"a server's report of a failed sign-in", "Access denied for user 'nagios'@'10.0.4.5' (using password: YES)",
       "Access denied for user 'nagios'@'10.0.4.5' (using password: YES)"},
      {"a sentence about a password's policy", "The password was changed by an administrator: see the audit log",
       "The password was changed by an administrator: see the audit log"},
      {"a JSON query of a public member", "$ jq -r '.keys.count' stats.json\n42", "$ jq -r '.keys.count' stats.json\n42"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

}  // namespace
}  // namespace lumarc
