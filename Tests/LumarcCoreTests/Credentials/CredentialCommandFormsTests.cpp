// Forms the judgement reads by their place, both ways and on every path: Windows and PowerShell options and
// commands, string literals given as a credential's value in code, what a command that reads a secret prints,
// short names and places of passwords, and the public or encrypted material, identifiers and words that only
// look like them.

#include <gtest/gtest.h>

#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectArguments;
using judgedforms::expectJudged;
using judgedforms::expectJudgedBehindEveryMark;
using judgedforms::expectSettings;
using judgedforms::Shown;

// The same letters mean different things to different programs, so the rows come in opposing
// pairs. With xfreerdp, /p: carries a password and its value goes; with msbuild, /p: carries a
// build property and Configuration=Release stays. With schtasks, /P is followed by the password
// Wq8-lantern; with xcopy, /P is a bare switch followed by /Y. Widening a rule for one program has
// to leave its counterpart alone, which is why the second half of the table repeats these options
// without a secret.
TEST(CredentialCommandForms, WindowsOptionsAndCommands) {
  // A row is a label, the text given and the text expected; where the last two are equal, the text
  // must come through unchanged. The quotes round a secret go with it, and what they enclose is
  // one value: in -p"Plum;Cider 5" neither the semicolon nor the space ends the password, so
  // -p<redacted> is left and D:\b.7z still follows. The net rows have no option to go by, only a
  // place: the word after the user's name or after the share is the password, unless it is * or
  // begins with a slash, as /delete does.
  expectJudged({
      {"cmdkey /pass:", "cmdkey /generic:TERMSRV/fileserver /user:ops /pass:Marigold-4471",
       "cmdkey /generic:TERMSRV/fileserver /user:ops /pass:<redacted>"},
      {"a remote desktop client's /p:", "xfreerdp /v:10.2.0.7 /u:admin /p:Wq7!zephyr /cert:ignore",
       "xfreerdp /v:10.2.0.7 /u:admin /p:<redacted> /cert:ignore"},
      {"a long option and its value", "sync-agent.exe /password Lichen92 /verbose",
       "sync-agent.exe /password <redacted> /verbose"},
      {"psexec -p", "PsExec.exe \\\\build7 -u CORP\\svc -p Fjord!882 cmd",
       "PsExec.exe \\\\build7 -u CORP\\svc -p <redacted> cmd"},
      {"net user", "net user deploy Quartz-5518 /add", "net user deploy <redacted> /add"},
      {"net use", "net use Z: \\\\nas01\\media Tamarind33 /user:home\\kim",
       "net use Z: \\\\nas01\\media <redacted> /user:home\\kim"},
      {"ConvertTo-SecureString", "$pw = ConvertTo-SecureString \"Harbor#7712\" -AsPlainText -Force",
       "$pw = ConvertTo-SecureString <redacted> -AsPlainText -Force"},
      {"$env: in PowerShell", "$env:VENDOR_API_TOKEN = \"vx-88213-kelp\"",
       "$env:VENDOR_API_TOKEN = <redacted>"},
      {"setx", "setx SMTP_PASSWORD \"Velvet-Lynx-09\"", "setx SMTP_PASSWORD <redacted>"},
      {"a program called by its quoted path",
       "PS C:\\> & 'C:\\Program Files\\Packer\\7z.exe' a -p\"Plum;Cider 5\" D:\\b.7z .\\notes",
       "PS C:\\> & 'C:\\Program Files\\Packer\\7z.exe' a -p<redacted> D:\\b.7z .\\notes"},
      {"a task's run-as password",
       "schtasks /Create /TN Backup /TR C:\\b.cmd /RU CORP\\svc_bk /RP \"Quiet Harbor 3\"",
       "schtasks /Create /TN Backup /TR C:\\b.cmd /RU CORP\\svc_bk /RP <redacted>"},
      {"a remote query's password", "schtasks /Query /S fs02 /U CORP\\ops /P Wq8-lantern",
       "schtasks /Query /S fs02 /U CORP\\ops /P <redacted>"},
      {"options joined by a colon", "winrs -r:fs02 -u:CORP\\ops -p:\"Copper Kettle 8\" hostname",
       "winrs -r:fs02 -u:CORP\\ops -p:<redacted> hostname"},
      // The same commands without a secret.
      {"a build property", "msbuild App.sln /p:Configuration=Release /m",
       "msbuild App.sln /p:Configuration=Release /m"},
      {"net user asking", "net user deploy * /domain", "net user deploy * /domain"},
      {"net user removing", "net user deploy /delete", "net user deploy /delete"},
      {"robocopy", "robocopy C:\\src D:\\dst /mir /r:2 /w:5", "robocopy C:\\src D:\\dst /mir /r:2 /w:5"},
      {"a secure string from a variable", "$cred = ConvertTo-SecureString $plain -AsPlainText -Force",
       "$cred = ConvertTo-SecureString $plain -AsPlainText -Force"},
      {"setx of a path", "setx JAVA_HOME \"C:\\Program Files\\Java\\jdk-21\"",
       "setx JAVA_HOME \"C:\\Program Files\\Java\\jdk-21\""},
      {"$env: of a level", "$env:LOG_LEVEL = \"debug\"", "$env:LOG_LEVEL = \"debug\""},
      {"a task run as the system", "schtasks /Create /TN Backup /TR C:\\b.cmd /RU SYSTEM /SC DAILY",
       "schtasks /Create /TN Backup /TR C:\\b.cmd /RU SYSTEM /SC DAILY"},
      {"a copy's switches", "xcopy C:\\src D:\\dst /U /P /Y", "xcopy C:\\src D:\\dst /U /P /Y"},
  });
  // Here the command arrives as a program and a list of arguments already split, so there are no
  // quotes to show where a value ends: "Quiet Harbor 3" is a single element after /RP, and
  // "-p:Copper Kettle 8" a single element with its option. The last field is true when a secret is
  // among the arguments and false when none is. The net rows differ in their third argument:
  // Quartz-5518 is a password, while /delete in the same place is an option, so that row must be
  // false.
  expectArguments({
      {"cmdkey", "cmdkey", {"/generic:TERMSRV/fs", "/user:ops", "/pass:Marigold-4471"}, true},
      {"a long option", "sync-agent.exe", {"/password", "Lichen92"}, true},
      {"net user", "net", {"user", "deploy", "Quartz-5518", "/add"}, true},
      {"setx", "setx", {"SMTP_PASSWORD", "Velvet-Lynx-09"}, true},
      {"psexec", "psexec", {"\\\\build7", "-u", "svc", "-p", "Fjord!882", "cmd"}, true},
      {"winrs", "winrs", {"-r:fs02", "-u:CORP\\ops", "-p:Copper Kettle 8", "hostname"}, true},
      {"schtasks",
       "schtasks",
       {"/Create", "/TN", "Backup", "/RU", "CORP\\svc_bk", "/RP", "Quiet Harbor 3"},
       true},
      {"a build property", "msbuild", {"App.sln", "/p:Configuration=Release"}, false},
      {"net user removing", "net", {"user", "deploy", "/delete"}, false},
      {"setx of a path", "setx", {"JAVA_HOME", "C:\\jdk-21"}, false},
  });
}

// In code the secret is a string literal, and what makes it one is the name beside it or the call
// it is passed to. That name is often a literal too and has to survive: in
// os.getenv("ORDERS_DB_PASSWORD", "Pumice!1180") the first literal names the variable and stays,
// while the second is the fallback value and goes. Hiding every literal on the line would lose the
// name, and hiding none would leave the password in view.
TEST(CredentialCommandForms, StringLiteralsGivenAsACredentialsValueInCode) {
  // Only the literal that holds the value is replaced, quotes included, and the rest of the
  // statement keeps its punctuation: in the Ruby hash "password" => "Sienna42x" loses its value,
  // while "host" => "db" in the same braces stays. In the sign-in calls the second argument is the
  // secret and the address before it is kept. The unchanged rows hold a credential's name next to
  // something that isn't its value: a call that reads the environment, a variable such as
  // password, or the literal "Bearer ", which is only the scheme put before a token.
  expectJudged({
      {"a default of getenv", "db_pass = os.getenv(\"ORDERS_DB_PASSWORD\", \"Pumice!1180\")",
       "db_pass = os.getenv(\"ORDERS_DB_PASSWORD\", <redacted>)"},
      {"a default of ENV.fetch", "token = ENV.fetch(\"RELAY_TOKEN\", \"rl-5520-heron-x\")",
       "token = ENV.fetch(\"RELAY_TOKEN\", <redacted>)"},
      {"a PHP constant", "define('DB_PASSWORD', 'Gannet#3390');", "define('DB_PASSWORD', <redacted>);"},
      {"a Java property", "props.setProperty(\"password\", \"Ochre-Wren-71\");",
       "props.setProperty(\"password\", <redacted>);"},
      {"a Ruby hash", "client = Mysql2::Client.new({\"password\" => \"Sienna42x\", \"host\" => \"db\"})",
       "client = Mysql2::Client.new({\"password\" => <redacted>, \"host\" => \"db\"})"},
      {"a member assigned", "config.password = \"Basalt-Finch-6\"", "config.password = <redacted>"},
      {"a subscript assigned", "settings[\"api_secret\"] = \"as_7Hq2Lm9\"",
       "settings[\"api_secret\"] = <redacted>"},
      {"a call that signs in",
       "    do! client.AuthenticateAsync(\"kim@example.net\", \"Saffron Gate 6\") |> ignore",
       "    do! client.AuthenticateAsync(\"kim@example.net\", <redacted>) |> ignore"},
      {"a mail login", "server.login('alerts@example.net', 'g2#h8x#hAmAB3koJkp')",
       "server.login('alerts@example.net', <redacted>)"},
      // Code that only reads a name, and literals beside other names.
      {"getenv without a default", "db_pass = os.getenv(\"ORDERS_DB_PASSWORD\")",
       "db_pass = os.getenv(\"ORDERS_DB_PASSWORD\")"},
      {"ENV.fetch without a default", "token = ENV.fetch(\"RELAY_TOKEN\")",
       "token = ENV.fetch(\"RELAY_TOKEN\")"},
      {"a PHP constant of a host", "define('DB_HOST', 'db.internal');", "define('DB_HOST', 'db.internal');"},
      {"a header built from a variable", "req.set(\"Authorization\", \"Bearer \" + token);",
       "req.set(\"Authorization\", \"Bearer \" + token);"},
      {"a member read from elsewhere", "config.password = credentials.fetch(:db_password)",
       "config.password = credentials.fetch(:db_password)"},
      {"a declared type before a read of the environment",
       "val storePassword: String? = System.getenv(\"RELEASE_STORE_PASSWORD\")",
       "val storePassword: String? = System.getenv(\"RELEASE_STORE_PASSWORD\")"},
      {"a function named with a bang", "  relay_api_key: System.fetch_env!(\"RELAY_API_KEY\"),",
       "  relay_api_key: System.fetch_env!(\"RELAY_API_KEY\"),"},
      {"a line of code read as an option",
       "-credentials += Credentials(Path.userHome / \".relay\" / \"creds\")",
       "-credentials += Credentials(Path.userHome / \".relay\" / \"creds\")"},
      {"a sign-in call given variables", "server.login(user, password)", "server.login(user, password)"},
  });
}

// The line to hide has nothing on it that names a credential; the line above it does. "Otter Quill
// 58" would pass for plain words if it didn't follow Get-Content of relay-secret.txt. So these
// texts span several lines, and what the first line says has to be carried to the next. The
// carrying must also stop: after the token's line, "$ ls" is a new prompt and stays as it is. A
// change that judges each line alone would break the rows whose secret stands on a line below its
// command.
TEST(CredentialCommandForms, WhatACommandThatReadsASecretPrints) {
  // How much of the output goes depends on the command. The cookie jar's line goes whole, tabs and
  // host included; the password store's entry loses its first line and keeps the url line; each
  // recovery code gets its own mark and keeps its indent, and the sentence after them stays. A
  // diff's leading + stays before the mark. The expect row is the exception on quotes: the mark
  // goes inside them, because the \r that sends the answer is kept. "Spinning up:" holds the
  // letters of "pin" and TOKENIZERS_PARALLELISM those of "token", yet neither asks for or names a
  // secret.
  expectJudged({
      {"cat of a token file", "$ cat ~/.config/relay/token\nrl_Xc81mQ0pZ7\n$ ls",
       "$ cat ~/.config/relay/token\n<redacted>\n$ ls"},
      {"cat of a cookie jar", "cat cookies.txt\n.shop.example\tTRUE\t/\tTRUE\t1767225600\tsid\tq8Kd2-Lm71",
       "cat cookies.txt\n<redacted>"},
      {"Get-Content of a secret file",
       "PS C:\\> Get-Content .\\relay-secret.txt\nOtter Quill 58\nPS C:\\> exit",
       "PS C:\\> Get-Content .\\relay-secret.txt\n<redacted>\nPS C:\\> exit"},
      {"printenv of a credential's name", "printenv MAILER_PASSWORD\nPeridot 55 lantern",
       "printenv MAILER_PASSWORD\n<redacted>"},
      {"echo of a credential's variable", "echo $env:BUILD_TOKEN\nbt-7781-quill",
       "echo $env:BUILD_TOKEN\n<redacted>"},
      {"a setup key in groups", "Enter this key: NB2W 45DF OIZA 4UQM", "Enter this key: <redacted>"},
      {"recovery codes", "Your recovery codes:\n  4f7a-91bc\n  0d3e-55a2\nKeep them safe.",
       "Your recovery codes:\n  <redacted>\n  <redacted>\nKeep them safe."},
      {"a password store's entry",
       "kim@desk:~$ pass show bank/credit-union\nCedar lantern 52\nurl: https://cu.example.net",
       "kim@desk:~$ pass show bank/credit-union\n<redacted>\nurl: https://cu.example.net"},
      {"cat of a pre-shared key",
       "root@mon:~# cat "
       "/etc/agent/agent.psk\nca555d8b902f4679c47d416faeeec2512d2d64ed32f97728d199817e768df6de",
       "root@mon:~# cat /etc/agent/agent.psk\n<redacted>"},
      {"tail of a secrets file behind a diff's mark",
       "+$ sudo tail -1 /etc/mountd/secrets\n+https://dav.example.net/kim kim \"Walnut Dusk 2\"",
       "+$ sudo tail -1 /etc/mountd/secrets\n+<redacted>"},
      {"an expect script's answer to a password's prompt",
       "spawn ssh admin@sw03\nexpect \"Password:\"\nsend \"Marble Fox 71\\r\"\ninteract",
       "spawn ssh admin@sw03\nexpect \"Password:\"\nsend \"<redacted>\\r\"\ninteract"},
      // What the same commands print when nothing secret is read.
      {"cat of a public key",
       "$ cat ~/.ssh/id_ed25519.pub\nssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBwF1BdKvwJNNqoHQqvKihoU2MUPrj "
       "me@laptop",
       "$ cat ~/.ssh/id_ed25519.pub\nssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBwF1BdKvwJNNqoHQqvKihoU2MUPrj "
       "me@laptop"},
      {"cat of notes", "$ cat notes.txt\nbuy milk 2 litres", "$ cat notes.txt\nbuy milk 2 litres"},
      {"printenv of a folder", "printenv HOME\n/home/kim", "printenv HOME\n/home/kim"},
      {"echo of a setting", "echo $TOKENIZERS_PARALLELISM\nfalse", "echo $TOKENIZERS_PARALLELISM\nfalse"},
      {"a password store copying to the clipboard",
       "$ pass show -c bank/credit-union\nCopied bank/credit-union to clipboard. Will clear in 45 seconds.",
       "$ pass show -c bank/credit-union\nCopied bank/credit-union to clipboard. Will clear in 45 seconds."},
      {"a password store's list", "$ pass ls\nPassword Store\n`-- bank",
       "$ pass ls\nPassword Store\n`-- bank"},
      {"an expect script's answer to another prompt", "expect \"Continue? \"\nsend \"yes-2\\r\"",
       "expect \"Continue? \"\nsend \"yes-2\\r\""},
      {"an expect script's answer to a prompt holding the letters",
       "expect \"Spinning up:\"\nsend \"go-7\\r\"", "expect \"Spinning up:\"\nsend \"go-7\\r\""},
      {"a sentence about codes", "Recovery codes were regenerated on 2026-03-01.\nDone in 2 steps",
       "Recovery codes were regenerated on 2026-03-01.\nDone in 2 steps"},
  });
}

// A command a job list or a log prints after fields of its own ("host:pid:user"), its settings before the
// program's path: the program's password option is read as at a line's start.
TEST(CredentialCommandForms, AProgramAfterFieldsAndSettingsIsReadAsACommand) {
  // The table is kept in a variable because two checks below read it. In the second row four
  // things stand before the password: the job's fields, two settings, the program's path and
  // -uroot. Only the text glued to -p goes, so 3306, root and the database name shop all stay. The
  // last row has the same outline, fields and settings followed by a path, but /var/log/app.log is
  // a file and no password option follows it, so nothing on that line may change.
  const std::vector<Shown> lines = {
      {"fields, a setting, a program's path", "a:b:c MYSQL_HOST=db1 /usr/bin/mysql -pS3cretPass1",
       "a:b:c MYSQL_HOST=db1 /usr/bin/mysql -p<redacted>"},
      {"a job's fields and two settings",
       "web-1:4242:root MYSQL_HOST=db1 MYSQL_TCP_PORT=3306 /usr/bin/mysql -uroot -pS3cretPass1 shop",
       "web-1:4242:root MYSQL_HOST=db1 MYSQL_TCP_PORT=3306 /usr/bin/mysql -uroot -p<redacted> shop"},
      // No password given, and a log's settings before a file's path.
      {"no password", "a:b:c MYSQL_HOST=db1 /usr/bin/mysql -uroot shop", "a:b:c MYSQL_HOST=db1 /usr/bin/mysql -uroot shop"},
      {"a logfmt line with a path", "ts=1 level=info MODE=fast /var/log/app.log rotated",
       "ts=1 level=info MODE=fast /var/log/app.log rotated"},
  };
  expectJudged(lines);
  // This check takes the same table as the one above, so a row added to it has to hold in both. A
  // line that can only be judged in its plain form belongs in a table of its own.
  expectJudgedBehindEveryMark(lines);
  // As arguments, the program that owns the password is not the one being run: env is started, the
  // setting comes first, and /usr/bin/mysql with its options follows. The -p has to be read as
  // mysql's, two places further on than a direct call would put it. The second row keeps the same
  // layout without -p; there shop follows -uroot as the database's name and must not be taken for
  // a password.
  expectArguments({
      {"env with a setting", "env", {"MYSQL_HOST=db1", "/usr/bin/mysql", "-pS3cretPass1"}, true},
      {"env with no password", "env", {"MYSQL_HOST=db1", "/usr/bin/mysql", "-uroot", "shop"}, false},
  });
}

// Two kinds of evidence are covered. One is a short name, such as bindpw, SMTP_PW or pwd, whose
// value is the secret. The other is a place with no name at all: after the colon in
// ops:Kestrel-1187, after the percent sign in smbclient's -U, after the comma in lftp's -u, or
// after the > in a Redis ACL. The separators are common in ordinary text, so the program or the
// line round them has to settle it: "echo ready >status.txt" has a > as well and is only a
// redirection.
TEST(CredentialCommandForms, ShortNamesAndPlacesOfPasswords) {
  // Where a user and a password are joined, most rows keep the user and the separator, as in
  // app:<redacted>@db.internal. The echo and here-string into chpasswd, and HTTPie's -a, lose the
  // whole pair, user included. In the here-document both typed lines go, while the closing EOF and
  // the line after it stay. Near misses follow: a Redis # introduces a hash where > introduces a
  // password, {12} in an IMAP login announces the length of a value sent later, and
  // session_timeout=3600 shares a word with session_id but holds a number of seconds.
  expectJudged({
      {"nslcd.conf", "bindpw Sorrel-2231", "bindpw <redacted>"},
      {"a short name", "SMTP_PW=Moss7Lantern", "SMTP_PW=<redacted>"},
      {"pwd in a label", "pwd: Heron-Lake", "pwd: <redacted>"},
      {"a cookie by name", "session_cookie=Lm71q8Kd2", "session_cookie=<redacted>"},
      {"a Redis ACL", "ACL SETUSER reports on >Cobalt-Vane-4 ~reports:* +get",
       "ACL SETUSER reports on ><redacted> ~reports:* +get"},
      {"ZooKeeper's addauth", "addauth digest ops:Kestrel-1187", "addauth digest ops:<redacted>"},
      {"a mail relay's password map", "[mail.example.net]:587 relay@example.net:Tundra-Owl-6",
       "[mail.example.net]:587 relay@example.net:<redacted>"},
      {"ldappasswd -s", "ldappasswd -x -D cn=admin,dc=corp -W -s Lupin-Gate-3 uid=kim,dc=corp",
       "ldappasswd -x -D cn=admin,dc=corp -W -s <redacted> uid=kim,dc=corp"},
      {"mosquitto_passwd -b", "mosquitto_passwd -b /etc/mosquitto/passwd sensor7 Cinder-Moth-2",
       "mosquitto_passwd -b /etc/mosquitto/passwd sensor7 <redacted>"},
      {"an address without a scheme", "mongodump --uri app:Nettle-882@db.internal:27017/shop",
       "mongodump --uri app:<redacted>@db.internal:27017/shop"},
      {"smbclient, the user before the share", "smbclient -U kim%Bramble-41 //fs02/team",
       "smbclient -U kim%<redacted> //fs02/team"},
      {"lftp -u", "lftp -u deploy,Sable-Rook-7 sftp://files.example.net",
       "lftp -u deploy,<redacted> sftp://files.example.net"},
      {"echo into chpasswd", "echo 'kim:Heather-Pike-5' | sudo chpasswd", "echo <redacted> | sudo chpasswd"},
      {"a here-string into chpasswd", "chpasswd <<< 'kim:Heather-Pike-5'", "chpasswd <<< <redacted>"},
      {"a here-document into passwd", "passwd kim <<EOF\nAlder-Crow-88\nAlder-Crow-88\nEOF\ndone",
       "passwd kim <<EOF\n<redacted>\n<redacted>\nEOF\ndone"},
      {"a signed cookie whole", "_shop_session=bXlkYXRhLWhlcmUtaXMtbG9uZw%3D%3D--3f9a1c7e5b2d4f6a8c0e1b3d",
       "_shop_session=<redacted>"},
      {"capitals only", "key: QWRTZPLMKNBVCXYHGFDSJ", "key: <redacted>"},
      {"small base32", "otp seed mfrggzdfmztwq2lk", "otp seed <redacted>"},
      {"a session's id in a log",
       "2026-12-01 10:04:11,882 311 INFO prod relay.http: "
       "session_id=94f11f362332504673521280fed71fcdb4c85020 uid=3",
       "2026-12-01 10:04:11,882 311 INFO prod relay.http: session_id=<redacted> uid=3"},
      {"a servlet's session", "JSESSIONID=2DCE3E9E287E1A43537924A5D5BE9C24", "JSESSIONID=<redacted>"},
      {"a secret's generated id", "SecretID:         ca17fc12-b764-4bc2-88ab-94f8afe37c4b",
       "SecretID:         <redacted>"},
      {"HTTPie's user with a quoted password",
       "http -a kim:\"Its Friday 3\" GET https://dav.example.net/files/",
       "http -a <redacted> GET https://dav.example.net/files/"},
      {"an IMAP login in a capture", "E..\\..@.@....a1 LOGIN backup g2#h8x#hAmAB3koJkp",
       "E..\\..@.@....a1 LOGIN backup <redacted>"},
      {"a network device's password with its type",
       "R2(config)# username ops privilege 15 secret 0 Kelp$Harbor",
       "R2(config)# username ops privilege 15 secret 0 <redacted>"},
      {"an SNMP community", "[edit]\nkim@edge01# set snmp community Amber-Stoat authorization read-only",
       "[edit]\nkim@edge01# set snmp community <redacted> authorization read-only"},
      {"snmpwalk's community", "snmpwalk -v2c -c Amber-Stoat 10.0.0.1 system",
       "snmpwalk -v2c -c <redacted> 10.0.0.1 system"},
      {"a basic authentication's password after its user",
       "$ poetry config http-basic.relay kim 'Fennel Cake 5'",
       "$ poetry config http-basic.relay kim <redacted>"},
      {"a password fed to another option that reads it",
       "echo 'Pinecone#44' | sudo openconnect --user=kim --passwd-on-stdin vpn.example.net",
       "echo <redacted> | sudo openconnect --user=kim --passwd-on-stdin vpn.example.net"},
      {"a Wi-Fi profile's key", "    Key Content            : Laranja Doce 7",
       "    Key Content            : <redacted>"},
      {"a command named for a pass phrase", "wpa_passphrase CafeNet \"blue kettle at noon\"",
       "wpa_passphrase CafeNet <redacted>"},
      // Their ordinary neighbours.
      {"a Redis ACL with a hash",
       "ACL SETUSER reports on #5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8 ~reports:*",
       "ACL SETUSER reports on #5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8 ~reports:*"},
      {"a redirection", "echo ready >status.txt", "echo ready >status.txt"},
      {"an echo into a pager", "echo 'build done' | tee build.log", "echo 'build done' | tee build.log"},
      {"a git address", "git clone git@github.com:acme/app.git", "git clone git@github.com:acme/app.git"},
      {"a mail address", "mailto:kim@example.net", "mailto:kim@example.net"},
      {"smbclient listing", "smbclient -L //fs02 -N", "smbclient -L //fs02 -N"},
      {"a word in capitals", "ERROR: AUTHENTICATIONREQUIREDFORTHISPAGE",
       "ERROR: AUTHENTICATIONREQUIREDFORTHISPAGE"},
      {"a secret's name by its id", "aws secretsmanager get-secret-value --secret-id prod/relay/db",
       "aws secretsmanager get-secret-value --secret-id prod/relay/db"},
      {"a session's count", "active_sessions=14 session_timeout=3600",
       "active_sessions=14 session_timeout=3600"},
      {"an IMAP login asked for", "a1 LOGIN backup {12}", "a1 LOGIN backup {12}"},
      {"a password policy", "R2(config)# security passwords min-length 12",
       "R2(config)# security passwords min-length 12"},
      {"a sentence about SNMP", "Set the SNMP community string before you enable polling.",
       "Set the SNMP community string before you enable polling."},
      {"a call about a sign-in", "audit.login_attempt(\"kim\", \"rejected-3\")",
       "audit.login_attempt(\"kim\", \"rejected-3\")"},
  });
  // A command can carry another command, and the inner program decides what its options mean. In
  // the first row -p 2222 is ssh's port, and -pKiln-Ash-6 after mysql is the password; the uptime
  // row keeps the port and drops mysql, so it is false. For redis-cli the password follows -a,
  // while -p 6380 is again a port. With bash -c the inner command is one string that has to be
  // read as a line of its own, pipe included. For ssh-keygen, -p takes no value; the passphrases
  // follow -P and -N.
  expectArguments({
      {"ssh runs mysql", "ssh", {"-p", "2222", "ops@db7", "mysql", "-uroot", "-pKiln-Ash-6"}, true},
      {"kubectl exec runs redis-cli",
       "kubectl",
       {"exec", "-it", "api-5f7c9", "--", "redis-cli", "-a", "Wisteria-31"},
       true},
      {"lftp", "lftp", {"-u", "deploy,Sable-Rook-7", "sftp://files.example.net"}, true},
      {"ldappasswd", "ldappasswd", {"-x", "-s", "Lupin-Gate-3", "uid=kim"}, true},
      {"mosquitto_passwd",
       "mosquitto_passwd",
       {"-b", "/etc/mosquitto/passwd", "sensor7", "Cinder-Moth-2"},
       true},
      {"an address without a scheme", "mongodump", {"--uri", "app:Nettle-882@db.internal:27017/shop"}, true},
      {"a shell's command", "bash", {"-c", "echo 'kim:Heather-Pike-5' | chpasswd"}, true},
      {"snmpwalk", "snmpwalk", {"-v2c", "-c", "Amber-Stoat", "10.0.0.1"}, true},
      {"ssh-keygen", "ssh-keygen", {"-p", "-f", "key", "-P", "Old Quay 3", "-N", "New Quay 4"}, true},
      {"ssh runs a command", "ssh", {"-p", "2222", "ops@db7", "uptime"}, false},
      {"kubectl exec pings",
       "kubectl",
       {"exec", "api-5f7c9", "--", "redis-cli", "-p", "6380", "ping"},
       false},
  });
  // A setting is judged from its name and value alone, with no command round it. SMTP_PW with
  // Moss7Lantern is a secret, but SMTP_PW_FILE with /run/secrets/smtp is not: the name contains
  // the same words, and its last one says that the value is a place where the password is kept.
  // RELAY_SESSION_ID shows that an ending in ID doesn't excuse a value by itself, because whoever
  // holds a session's id can act in that session.
  expectSettings({
      {"LDAP_BINDPW", "Sorrel-2231", true},
      {"SMTP_PW", "Moss7Lantern", true},
      {"SHOP_COOKIE", "q8Kd2-Lm71-Zx", true},
      {"OTP_SEED", "mfrggzdfmztwq2lk", true},
      {"SEED", "QWRTZPLMKNBVCXYHGFDSJ", true},
      {"SMTP_PW_FILE", "/run/secrets/smtp", false},
      {"RELAY_SESSION_ID", "94f11f362332504673521280fed71fcdb4c85020", true},
  });
}

// Hiding too much counts as a failure here just as hiding too little does elsewhere. Nearly all
// these texts hold either a word that contains a credential's name or a long run of characters
// that looks random, and they must come back unchanged. What tells them apart is the context: a
// label such as Cluster ID, a key such as bh= in a mail signature, a .pub file, or an option that
// ends in -id. Loosening a rule about random-looking values is most likely to show up in this
// test.
TEST(CredentialCommandForms, PublicAndEncryptedMaterialIdentifiersAndWordsAreKept) {
  // Long texts are split into adjacent literals, which the language joins, so the splits may
  // differ between the two columns: the Rails row breaks before its last = only in the expected
  // text, and both still end in ==. The two rows at the end are the counterparts that must change.
  // jpegPhoto:: and userPassword:: have the same double colon, but only the second names a
  // credential. In an RSA web key, n and e are the public modulus and exponent and stay, while d
  // is the private exponent, so its value goes and kty and e beside it remain.
  expectJudged({
      {"a word holding secret", "secretary: Dana Whitfield", "secretary: Dana Whitfield"},
      {"a word holding password", "passwordless: magic-link-7", "passwordless: magic-link-7"},
      {"a service manager's credential file", "LoadCredential=tls-key:/etc/relay/tls.key",
       "LoadCredential=tls-key:/etc/relay/tls.key"},
      {"a password file", "restic backup --password-file /etc/restic/pass ~/docs",
       "restic backup --password-file /etc/restic/pass ~/docs"},
      {"a setting naming the password's file", "    passwordFile = \"/run/agenix/grafana-admin\";",
       "    passwordFile = \"/run/agenix/grafana-admin\";"},
      {"a word holding token", "tokenizer: bert-base-uncased", "tokenizer: bert-base-uncased"},
      {"a cluster's id", "Cluster ID: Lq8vX2mZ7kT4pW8rB3nY4h", "Cluster ID: Lq8vX2mZ7kT4pW8rB3nY4h"},
      {"a build's id", "Build ID: 7Hq2LmX9vT4pRzW8nB3yK6", "Build ID: 7Hq2LmX9vT4pRzW8nB3yK6"},
      {"a DKIM signature",
       "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.net; s=mail;\n"
       "\th=from:to:subject; bh=Q2x9vLm3Kp7Tz1Wr8Nb4Yh6Jc0Fd5Gs2Ae9Ui3Ok7Pq=;\n"
       "\tb=Zk3Lp9Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3Ue7Io2Pk9Lm5Nq8Vx1Zb4Tc6Wr3Yh0Jf",
       "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.net; s=mail;\n"
       "\th=from:to:subject; bh=Q2x9vLm3Kp7Tz1Wr8Nb4Yh6Jc0Fd5Gs2Ae9Ui3Ok7Pq=;\n"
       "\tb=Zk3Lp9Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3Ue7Io2Pk9Lm5Nq8Vx1Zb4Tc6Wr3Yh0Jf"},
      {"a pinned public key",
       "curl --pinnedpubkey sha256//Yq2Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA1eU3iO9kP2l= https://api.example.net",
       "curl --pinnedpubkey sha256//Yq2Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA1eU3iO9kP2l= https://api.example.net"},
      {"an authorization request",
       "GET "
       "/authorize?response_type=code&client_id=relay&state=Xk29fLq7Zm3Wp8Tb1Nc5&code_challenge="
       "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256",
       "GET "
       "/authorize?response_type=code&client_id=relay&state=Xk29fLq7Zm3Wp8Tb1Nc5&code_challenge="
       "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"},
      {"an Ansible vault",
       "db_password: !vault |\n  $ANSIBLE_VAULT;1.1;AES256\n  62313365396662343061393464336163",
       "db_password: !vault |\n  $ANSIBLE_VAULT;1.1;AES256\n  62313365396662343061393464336163"},
      {"Rails' encrypted credentials",
       "q7V2mZ9xL3kT8wR4nB6yH1cJ5dF0gS2aE7uI9oP3lK6mN8bV1xC4zQ==--Lm8Zx3pK7tW2rB9n--Yq2Lm8Zx3pK7tW2rB9nY4h==",
       "q7V2mZ9xL3kT8wR4nB6yH1cJ5dF0gS2aE7uI9oP3lK6mN8bV1xC4zQ==--Lm8Zx3pK7tW2rB9n--Yq2Lm8Zx3pK7tW2rB9nY4h="
       "="},
      {"an LDIF value",
       "jpegPhoto:: /9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAYEBQYFBAYGBgYHBwYICgsNDAoKCgoKDAwPDg8NDA",
       "jpegPhoto:: /9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAYEBQYFBAYGBgYHBwYICgsNDAoKCgoKDAwPDg8NDA"},
      {"a mail server's queue id",
       "postfix/smtp[2210]: 4Xq9Lm2Zt7Wb: to=<kim@example.net>, status=sent (250 2.0.0 OK  1734567890 "
       "d9443c01a7336-21f2e3a4b5c6d7e8f9si1234567pla.123 - gsmtp)",
       "postfix/smtp[2210]: 4Xq9Lm2Zt7Wb: to=<kim@example.net>, status=sent (250 2.0.0 OK  1734567890 "
       "d9443c01a7336-21f2e3a4b5c6d7e8f9si1234567pla.123 - gsmtp)"},
      {"a queue id in a log", "postfix/qmgr[88]: message accepted, queued as 7Lq2Vx9Kp4Zt8Wn3Rb6Y",
       "postfix/qmgr[88]: message accepted, queued as 7Lq2Vx9Kp4Zt8Wn3Rb6Y"},
      {"a key set's public members",
       "{\"keys\":[{\"kty\":\"RSA\",\"kid\":\"ZOLaSeTNJ45xKdrFC0bdCEZHIlKnHi9bigmKDj4GSv0\",\"n\":\"QBnv_"
       "FKq43G_Pse9NfsUk5IFoA6teD_"
       "LYfeNE6EG4E38BAEvC3UmGG9b2BUKuMeU0ExCvAJ92HPtKaukq2wE7byjpWJOfPBl\",\"e\":\"AQAB\"}]}",
       "{\"keys\":[{\"kty\":\"RSA\",\"kid\":\"ZOLaSeTNJ45xKdrFC0bdCEZHIlKnHi9bigmKDj4GSv0\",\"n\":\"QBnv_"
       "FKq43G_Pse9NfsUk5IFoA6teD_"
       "LYfeNE6EG4E38BAEvC3UmGG9b2BUKuMeU0ExCvAJ92HPtKaukq2wE7byjpWJOfPBl\",\"e\":\"AQAB\"}]}"},
      {"addresses on a chain",
       "transfer from=0x7a74e7c3629608e534ab88276636442058ff8b96 "
       "to=0xc0e99b90aa1ac7fdf1fa27f66693b7e48da3f54f value=12",
       "transfer from=0x7a74e7c3629608e534ab88276636442058ff8b96 "
       "to=0xc0e99b90aa1ac7fdf1fa27f66693b7e48da3f54f value=12"},
      {"a trace's pointers",
       "#3  0x00007f3a9c2b1e40 in relay::flush (this=0x000055d1c2a4b8f0) at src/io.cc:88",
       "#3  0x00007f3a9c2b1e40 in relay::flush (this=0x000055d1c2a4b8f0) at src/io.cc:88"},
      {"an onion service's address",
       "$ sudo cat "
       "/var/lib/tor/site/hostname\ndzlarbfuvyyn75na2k2iviruzo6sluwfny2fuwif2isp3mi47bj7d4qv.onion",
       "$ sudo cat "
       "/var/lib/tor/site/hostname\ndzlarbfuvyyn75na2k2iviruzo6sluwfny2fuwif2isp3mi47bj7d4qv.onion"},
      {"a published DNS record",
       "_acme-challenge.relay.example.net.\t300\tIN\tTXT\t\"XB4SVj0zwoxvPgvBPbRwDpDItTCA9XVuiatX-IHklXg\"",
       "_acme-challenge.relay.example.net.\t300\tIN\tTXT\t\"XB4SVj0zwoxvPgvBPbRwDpDItTCA9XVuiatX-IHklXg\""},
      {"a signed commit's signature",
       "gpgsig -----BEGIN SSH SIGNATURE-----\n "
       "U1NIU0lHM9ZTtk051puRPJm6hcYKHOwhEasZE5l9e4ynLiez2MduBZODPhjJkWxakUyIdu\n"
       " rCLJaMZ0UMbkKDsqEkF4qFRsjXf2msMc2ZkIdw24OHDh1g/n1OxYm1DOyHR8Oe1Ncy+K/b\n -----END SSH "
       "SIGNATURE-----",
       "gpgsig -----BEGIN SSH SIGNATURE-----\n "
       "U1NIU0lHM9ZTtk051puRPJm6hcYKHOwhEasZE5l9e4ynLiez2MduBZODPhjJkWxakUyIdu\n"
       " rCLJaMZ0UMbkKDsqEkF4qFRsjXf2msMc2ZkIdw24OHDh1g/n1OxYm1DOyHR8Oe1Ncy+K/b\n -----END SSH "
       "SIGNATURE-----"},
      {"what a command that prints an address prints",
       "$ wallet address\n3GMmS9qiYYxLgPib6BVH51DiUMp5cx15pDiD7bzwyLNe",
       "$ wallet address\n3GMmS9qiYYxLgPib6BVH51DiUMp5cx15pDiD7bzwyLNe"},
      {"cat of a public key's file",
       "$ cat /etc/release/base.pub\nuntrusted comment: base public key\n"
       "RWSGWi86L9tEOGs1naFh2lbMadfS0t/NbOrweBaY590vCR7Kfl5VwPUM",
       "$ cat /etc/release/base.pub\nuntrusted comment: base public key\n"
       "RWSGWi86L9tEOGs1naFh2lbMadfS0t/NbOrweBaY590vCR7Kfl5VwPUM"},
      {"a public key in bech32",
       "Follow the notes: npub177gt46jedf4k5xq63relwujg73xfey2hylp3vgpdgqjlknsvkvh0m43ggs",
       "Follow the notes: npub177gt46jedf4k5xq63relwujg73xfey2hylp3vgpdgqjlknsvkvh0m43ggs"},
      {"a content-addressed key",
       "SHA256E-s5055465--f3d56e2d3850f3cfb63284200eb7e976de068cc1d8d2b96962bd61dd8808c4e7.png",
       "SHA256E-s5055465--f3d56e2d3850f3cfb63284200eb7e976de068cc1d8d2b96962bd61dd8808c4e7.png"},
      {"a pipeline naming a secret kept elsewhere",
       "      RELAY_AUTH_TOKEN:\n        from_secret: relay_token",
       "      RELAY_AUTH_TOKEN:\n        from_secret: relay_token"},
      {"a failure's message", "Failed to look up token: Unexpected response code: 403 (ACL not found)",
       "Failed to look up token: Unexpected response code: 403 (ACL not found)"},
      {"an option that names an identifier",
       "relay-mcp --client-id APt4Ac6PnR0dD2qH0gG9eH4eR0xJ5wZ1lX3iT7lM8fA3dH2lZ6sL6bG --environment sandbox",
       "relay-mcp --client-id APt4Ac6PnR0dD2qH0gG9eH4eR0xJ5wZ1lX3iT7lM8fA3dH2lZ6sL6bG --environment sandbox"},
      {"a cloud resource's name",
       "arn:aws:lambda:eu-central-1:210987654321:function:resizer-Qx7vLm2KpT9wB3nY",
       "arn:aws:lambda:eu-central-1:210987654321:function:resizer-Qx7vLm2KpT9wB3nY"},
      {"a cache's key",
       "Cache key: pip-Linux-3f9c2e7a1b8d4f60a5c2e9b7d1f3a8c6e4b2d0f9a7c5e3b1d9f7a5c3e1b9d7f5",
       "Cache key: pip-Linux-3f9c2e7a1b8d4f60a5c2e9b7d1f3a8c6e4b2d0f9a7c5e3b1d9f7a5c3e1b9d7f5"},
      // A credential's LDIF value keeps both colons before it.
      {"a password in LDIF", "userPassword:: e1NTSEF9cVg3bUwyelAwOWtUcjRXeWJONmNIMWZE",
       "userPassword:: <redacted>"},
      // A private web key's own members are no public ones.
      {"a private web key",
       "{\"kty\":\"RSA\",\"e\":\"AQAB\",\"d\":\"HEB1qPMGtsX1fcl7IT2BeBT3d_UudwI7ktVxxUVa3Pf0d8D6OTFLs3i-_"
       "Do43IrS\"}",
       "{\"kty\":\"RSA\",\"e\":\"AQAB\",\"d\":\"<redacted>\"}"},
  });
  // There is one answer for the whole list, so an argument that is excused must not excuse those
  // after it. The two relay-mcp rows begin with the same --client-id and value: followed by
  // --environment sandbox the answer is false, followed by --client-secret and its value it is
  // true. In the restic row the option contains the word password, but what follows it is the path
  // of a file, so the answer is false.
  expectArguments({
      {"a password file", "restic", {"backup", "--password-file", "/etc/restic/pass"}, false},
      {"an option that names an identifier",
       "relay-mcp",
       {"--client-id", "APt4Ac6PnR0dD2qH0gG9eH4eR0xJ5wZ1lX3iT7lM8fA3dH2lZ6sL6bG", "--environment", "sandbox"},
       false},
      {"a key's id", "jwks-check", {"--kid", "ZOLaSeTNJ45xKdrFC0bdCEZHIlKnHi9bigmKDj4GSv0"}, false},
      {"an option that names an identifier, then a secret",
       "relay-mcp",
       {"--client-id", "APt4Ac6PnR0dD2qH0gG9eH4eR0xJ5wZ1lX3iT7lM8fA3dH2lZ6sL6bG", "--client-secret",
        "Ek3Lp9Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3Ue7Io2Pk9Lm5Nq8Vx1Zb4Tc6Wr3"},
       true},
      {"a pinned public key",
       "curl",
       {"--pinnedpubkey", "sha256//Yq2Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA1eU3iO9kP2l=", "https://api.example.net"},
       false},
  });
  // The first two names have a credential's word run into a longer one with no break between them,
  // so matching on letters alone would wrongly answer true. LoadCredential does end in a word of
  // its own, told by its capital letter; there the value speaks against it, since
  // tls-key:/etc/relay/tls.key is a name and the path to read it from, not the credential.
  expectSettings({
      {"SECRETARY", "Dana Whitfield", false},
      {"PASSWORDLESSMODE", "magic-link-7", false},
      {"LoadCredential", "tls-key:/etc/relay/tls.key", false},
  });
}

}  // namespace
}  // namespace lumarc
