// Where code and interactive sessions hand a secret over, both ways and on every path: a named argument or a
// map's member by a bare name, a setter, the credentials or client a call makes from a user and a password,
// a key given to a client as a literal, a password given to be hashed or echoed by a password command, what
// an interpreter or a debugger prints for an expression that reads a credential, a table's credential column,
// a network device's password line, and the password options of commands that sign in or bind; and the
// ordinary code, schemas, templates and prompts beside them that stay whole.

#include <gtest/gtest.h>

#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectJudged;
using judgedforms::expectJudgedBehindEveryMark;

// A literal in a call has no label of its own in many of these forms, so the verdict comes from
// the name of the call or argument and from the literal's position among the others.
TEST(CredentialCallsAndSessions, ANamedArgumentASetterOrACallThatSignsInHidesThePassword) {
  // Position decides in calls without names. With an address first, the third string is the
  // password: newInstance loses its third argument and keeps the fourth, the driver. HttpClient
  // also takes three arguments but has no address, so it stays whole. A client's id of 15
  // characters stays while the 40 hex digits after it go. The kept texts fix the quotes too: after
  // a named argument, in a setter or in a hashing call they stay around the replacement, while an
  // argument hidden by its position loses them.
  const std::vector<judgedforms::Shown> lines = {
      {"a named argument", "    .authenticate(username: \"kim\", password: \"Harbor Lights 4\")",
       "    .authenticate(username: \"kim\", password: \"<redacted>\")"},
      {"a map's member by a bare name",
       "1> pgc:connect(#{host => \"pg.example\", username => \"kim\", password => \"River Stone 7\"}).",
       "1> pgc:connect(#{host => \"pg.example\", username => \"kim\", password => \"<redacted>\"})."},
      {"a symbol's pair", "conn.auth :password => 'Meadow 88'", "conn.auth :password => '<redacted>'"},
      {"a setter", "  ds.setPassword(\"Glacier1966\");", "  ds.setPassword(\"<redacted>\");"},
      {"a builder's member", "builder.password(\"Tin Soldier 2\")", "builder.password(\"<redacted>\")"},
      {"credentials made of a user and a password",
       "let creds = Credentials::new(\"kim@example.net\".to_owned(), \"Ginger Cake 11\".to_owned());",
       "let creds = Credentials::new(\"kim@example.net\".to_owned(), <redacted>.to_owned());"},
      {"a network credential", "var nc = new NetworkCredential(\"kim\", \"Paper Moon 3\");",
       "var nc = new NetworkCredential(\"kim\", <redacted>);"},
      {"the basic scheme's user and password", "  f.request :authorization, :basic, \"kim\", \"Teapot1999\"",
       "  f.request :authorization, :basic, \"kim\", <redacted>"},
      {"a client made with an address, a user and a password",
       "var c = new FtpClient(\"ftp.example.net\", \"kim\", \"Pebble Road 5\");",
       "var c = new FtpClient(\"ftp.example.net\", \"kim\", <redacted>);"},
      {"a connection made from an address",
       "def db = Sql.newInstance('jdbc:mysql://db.example.net/shop', 'report', 'salt&pepper', 'org.Driver')",
       "def db = Sql.newInstance('jdbc:mysql://db.example.net/shop', 'report', <redacted>, 'org.Driver')"},
      {"a client's key alone", "client = WeatherClient(\"a94f2c0e7b3d4e1f9a8b7c6d5e4f3a2b1c0d9e8f\")",
       "client = WeatherClient(<redacted>)"},
      {"a client's id and key",
       "var api = new ApiClient(\"f00dfeed1234abc\", \"0a1b2c3d4e5f60718293a4b5c6d7e8f9a0b1c2d3\");",
       "var api = new ApiClient(\"f00dfeed1234abc\", <redacted>);"},
      {"a password given to be hashed",
       "> User::create(['name' => 'Kim', 'password' => Hash::make('Apple pie 2')]);",
       "> User::create(['name' => 'Kim', 'password' => Hash::make('<redacted>')]);"},
      {"a password hashed by a call named for it",
       "$hash = password_hash('Salted Caramel 5', PASSWORD_DEFAULT);",
       "$hash = password_hash('<redacted>', PASSWORD_DEFAULT);"},
      {"a password command that only echoes it",
       "$ impala-shell -i db.example.net:21050 -l -u kim --ldap_password_cmd=\"echo -n 'Woodruff 6'\"",
       "$ impala-shell -i db.example.net:21050 -l -u kim --ldap_password_cmd=\"echo -n <redacted>\""},
      {"a password command of words", "passwordeval \"echo Hunter Lake 2\"",
       "passwordeval \"echo <redacted>\""},
      // Their ordinary neighbours.
      {"a variable given to be hashed", "$hash = password_hash($input, PASSWORD_DEFAULT);",
       "$hash = password_hash($input, PASSWORD_DEFAULT);"},
      {"a password looked up by its name", "x = getPassword(\"db\")", "x = getPassword(\"db\")"},
      {"a credential looked up by its name", "db := getSecret(\"db-password\")",
       "db := getSecret(\"db-password\")"},
      {"a token read from a file", "tok = readToken(\"~/.relay\")", "tok = readToken(\"~/.relay\")"},
      {"a client named for its service", "redis = RedisClient(\"redis-cluster-primary-01\")",
       "redis = RedisClient(\"redis-cluster-primary-01\")"},
      {"a client of three strings without an address", "var h = new HttpClient(handler, \"x\", \"json\");",
       "var h = new HttpClient(handler, \"x\", \"json\");"},
      {"a named argument of a message", "logger.info(msg: \"token refreshed\")",
       "logger.info(msg: \"token refreshed\")"},
  };
  // Secrets and their ordinary neighbours go through the same call, so hiding the password in
  // setPassword cannot be bought by also hiding the name given to getPassword.
  expectJudged(lines);
  // Some of these forms already open with a prompt, such as "1> " or "$ ", so a mark puts a second
  // one before it. The call has to be recognized behind both.
  expectJudgedBehindEveryMark(lines);
}

// The value is printed on a line that says nothing about what it is. Only the expression typed
// above it does, so both lines are kept in one text and the verdict passes from the first to those
// below.
TEST(CredentialCallsAndSessions, WhatAnInterpreterOrADebuggerPrintsForACredentialIsHidden) {
  // What surrounds the value is kept when it is not the value: "Out[7]: ", "=> ", "$2 ==> " and
  // even the address before a C string stay. In the form over two lines the type's line and the
  // quoted value are both replaced, but "- some : " is not. A reply such as None shows that
  // nothing is set and remains, token_count names a number and not a token, and the quoted reply
  // begins with ">" like a prompt, yet what follows is a sentence and not an expression.
  const std::vector<judgedforms::Shown> lines = {
      {"a debugger's print of a member", "(Pdb) p self.mail_password\n'Orange*Jam'",
       "(Pdb) p self.mail_password\n<redacted>"},
      {"an interpreter's output cell", "In [7]: settings.SMTP_PASSWORD\nOut[7]: 'Blue Whale 2020'",
       "In [7]: settings.SMTP_PASSWORD\nOut[7]: <redacted>"},
      {"a value over two lines", "(lldb) po login.password\n▿ Optional<String>\n  - some : \"Kiwi!77\"",
       "(lldb) po login.password\n<redacted>\n  - some : <redacted>"},
      {"a bare name", "(byebug) password\n\"tram-line-express\"", "(byebug) password\n<redacted>"},
      {"a subscript of the environment", "irb(main):001:0> ENV['DEPLOY_TOKEN']\n=> \"Lq83pZv0xWm2Rt7\"",
       "irb(main):001:0> ENV['DEPLOY_TOKEN']\n=> <redacted>"},
      {"a getter", "jshell> cfg.getPassword()\n$2 ==> \"Pine Cone 4\"",
       "jshell> cfg.getPassword()\n$2 ==> <redacted>"},
      {"a variable of C", "(gdb) p password\n$1 = 0x5555 \"Gravel Path 6\"",
       "(gdb) p password\n$1 = 0x5555 <redacted>"},
      // Their ordinary neighbours.
      {"a credential that is not set", "(Pdb) p self.mail_password\nNone",
       "(Pdb) p self.mail_password\nNone"},
      {"a user's name", "(Pdb) p self.username\n'kim'", "(Pdb) p self.username\n'kim'"},
      {"a count of tokens", ">>> token_count\n42", ">>> token_count\n42"},
      {"a quoted reply that speaks of a password", "> see the password policy\nsecond line",
       "> see the password policy\nsecond line"},
  };
  expectJudged(lines);
  // With a mark in front, the debugger's or interpreter's own prompt is no longer the first thing
  // on its line, and the expression after it must still be found, or the value below would lose
  // what names it.
  expectJudgedBehindEveryMark(lines);
}

// Two sources of a verdict are joined here: the heading of a column, which speaks for the cells
// below it, and the path given to cat, which speaks for the lines that follow.
TEST(CredentialCallsAndSessions, WhatACommandPrintsInACredentialsColumnOrOfAClientsAuthFileIsHidden) {
  const std::vector<judgedforms::Shown> lines = {
      {"a key column between bars",
       "$ tsnet keys list --user ops\nID | Key                                              | Reusable\n"
       "1  | 9bed40ca4f57a3c75933b59da0c40dd59f4ea2096dae3a4 | true\n"
       "2  | 0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a7b8c9d0e1f2a3b | false",
       "$ tsnet keys list --user ops\nID | Key                                              | Reusable\n"
       "1  | <redacted> | true\n2  | <redacted> | false"},
      {"an aligned token column",
       "NAME        TOKEN                              EXPIRES\nci-runner   Lq83pZv0xWm2Rt7Kn4Vb9Cd6Hj1Qw3Ez "
       "  2026-12-20",
       "NAME        TOKEN                              EXPIRES\nci-runner   <redacted>   2026-12-20"},
      {"an aligned password column of words",
       "Name      Password        Host\nkim       Harbor Lights   db.example.net",
       "Name      Password        Host\nkim       <redacted>   db.example.net"},
      {"a client's auth file read",
       "kim@box:~$ cat ~/.config/relay/auth\nlocal:5f1c2a9e77b14c1e9a0b3d2e4f5a6b7c:10",
       "kim@box:~$ cat ~/.config/relay/auth\n<redacted>"},
      {"a daemon's password file read", "$ cat /etc/relayd/passwd\nkim:Harbor5Wren8",
       "$ cat /etc/relayd/passwd\n<redacted>"},
      {"a token a command reports it created",
       "Access token was successfully created: 5f1c2a9e77b14c1e9a0b3d2e4f5a6b7c",
       "Access token was successfully created: <redacted>"},
      // Their ordinary neighbours.
      {"a column that says nothing is set", "NAME        TOKEN       EXPIRES\ndeploy      <none>      never",
       "NAME        TOKEN       EXPIRES\ndeploy      <none>      never"},
      {"the keys of a table of settings",
       "KEY             VALUE          TYPE\napp.name        shop           String\ndb.host2        "
       "db2.example    String",
       "KEY             VALUE          TYPE\napp.name        shop           String\ndb.host2        "
       "db2.example    String"},
      {"a column that counts tokens", "Token usage  Requests  Errors\n1234         56        0",
       "Token usage  Requests  Errors\n1234         56        0"},
      {"the system's list of accounts read",
       "$ cat /etc/passwd\nroot:x:0:0:root:/root:/bin/bash\nkim:x:1000:1000::/home/kim:/bin/bash",
       "$ cat /etc/passwd\nroot:x:0:0:root:/root:/bin/bash\nkim:x:1000:1000::/home/kim:/bin/bash"},
      {"a log of sign-ins read", "$ sudo cat /var/log/auth.log\nDec 17 sshd[1]: Accepted publickey for kim",
       "$ sudo cat /var/log/auth.log\nDec 17 sshd[1]: Accepted publickey for kim"},
  };
  expectJudged(lines);
  // The texts that start with a shell prompt and those that start with a table's heading are
  // treated alike: a mark before the first line must neither shift the columns counted from the
  // heading nor hide the command that names the file.
  expectJudgedBehindEveryMark(lines);
}

// Two kinds of neighbours meet in this test: words between "password" and its value, and short
// options whose meaning depends on the program that takes them.
TEST(CredentialCallsAndSessions, ANetworkDevicesPasswordAndTheOptionsOfCommandsThatSignInOrBind) {
  // A mode word such as "plaintext", "irreversible-cipher" or 0 is not the password; the word
  // after it is, so the mode stays in view and the next word is replaced. For options the letter
  // alone proves nothing: -p holds a password after a user in the sign-in command, a principal in
  // kadmin, and a port in ssh and docker. Likewise -w is hidden after a bind name or a principal,
  // but in ping it is a wait and in curl an output format, even though curl's comes after a user.
  const std::vector<judgedforms::Shown> lines = {
      {"a password in clear by its mode word",
       "sw(config)# password manager user-name admin plaintext Lantern#9",
       "sw(config)# password manager user-name admin plaintext <redacted>"},
      {"a password to be kept as a hash", "[HW-aaa] local-user admin password irreversible-cipher Kettle@3",
       "[HW-aaa] local-user admin password irreversible-cipher <redacted>"},
      {"a password of type 0", "username admin privilege 15 password 0 Harbor!22",
       "username admin privilege 15 password 0 <redacted>"},
      {"the -p of a command that signs in", "$ conan remote login acme-conan kim -p 'Sun Dial 1860'",
       "$ conan remote login acme-conan kim -p <redacted>"},
      {"the -w after a bind name",
       "ldapsearch -x -D cn=admin,dc=example,dc=net -w 'Slate Roof 9' -b dc=example,dc=net",
       "ldapsearch -x -D cn=admin,dc=example,dc=net -w <redacted> -b dc=example,dc=net"},
      {"the -w after a principal", "kadmin -p admin/admin -w 'Black Forest 4' -q listprincs",
       "kadmin -p admin/admin -w <redacted> -q listprincs"},
      // Their ordinary neighbours.
      {"a sentence about passwords", "Your password must be at least 12 characters",
       "Your password must be at least 12 characters"},
      {"a wait", "ping -w 5 host", "ping -w 5 host"},
      {"a format after a user", "curl -u kim -w '%{http_code}' https://api.example.net",
       "curl -u kim -w '%{http_code}' https://api.example.net"},
      {"a port", "ssh -p 2222 host", "ssh -p 2222 host"},
      {"a published port", "docker run -p 8080:80 nginx", "docker run -p 8080:80 nginx"},
  };
  expectJudged(lines);
  // A device's prompt like "sw(config)# " contains the sign that also opens a comment, so behind a
  // mark the line must still be read as a command with its password.
  expectJudgedBehindEveryMark(lines);
}

// Collects forms where the secret is joined to something that stays, such as a prompt, a user's
// name or a setting's name, so where the replacement begins matters as much as whether there is
// one.
TEST(CredentialCallsAndSessions, APromptsEchoAProtocolsPassAndAUsersPasswordJoinedToItAreHidden) {
  // The start of the replacement differs by form. After PASS the whole rest of the line goes, with
  // the user written before the colon, while after "stats auth" and in the relay's map the user
  // stays and only what follows the colon goes. A password of several words is taken to its end,
  // as in the relay's map. Neighbours differ by little: the text after a mail address and colon is
  // a path in the scp command, "imap_pass" names a password where "first_pass = 12" does not, and
  // printf is harmless with a variable but gives a secret away with a literal.
  const std::vector<judgedforms::Shown> lines = {
      {"a prompt that shows what is typed",
       "$ pass insert --echo mail/work\nEnter password for mail/work: Mango Tree 88",
       "$ pass insert --echo mail/work\nEnter password for mail/work: <redacted>"},
      {"a line protocol's password command",
       "$ socat - OPENSSL:irc.example.net:6697\nPASS kim/net:Gecko Lounge 12\nNICK kim",
       "$ socat - OPENSSL:irc.example.net:6697\nPASS <redacted>\nNICK kim"},
      {"the same as a trace shows it sent", "> PASS hunter2words", "> PASS <redacted>"},
      {"a user and password after auth", "    stats auth admin:Proxy4Kim", "    stats auth admin:<redacted>"},
      {"a relay's password map", "[smtp.example.net]:587    kim@example.net:Blue River Cruise",
       "[smtp.example.net]:587    kim@example.net:<redacted>"},
      {"a secure string made from plain text",
       "Set-ADAccountPassword -Identity kim -Reset -NewPassword (ConvertTo-SecureString -AsPlainText "
       "\"Welcome2Shop!\" -Force)",
       "Set-ADAccountPassword -Identity kim -Reset -NewPassword (ConvertTo-SecureString -AsPlainText "
       "<redacted> -Force)"},
      {"the basic credentials of a client",
       "    val credential = Credentials.basic(\"kim\", \"Jazz Hands 1975\")",
       "    val credential = Credentials.basic(\"kim\", <redacted>)"},
      {"an account's pass", "$ wp user create kim kim@example.net --role=editor --user_pass='Kim Loves Jazz'",
       "$ wp user create kim kim@example.net --role=editor --user_pass=<redacted>"},
      {"a mail client's pass", "set imap_pass = \"Crunchy Nut 5\"", "set imap_pass = <redacted>"},
      {"a scoped name's password",
       "---\nprofile::db::root_password: 'Gulf Stream 3'\nprofile::db::bind_address: '0.0.0.0'",
       "---\nprofile::db::root_password: <redacted>\nprofile::db::bind_address: '0.0.0.0'"},
      // Their ordinary neighbours.
      {"a prompt waiting",
       "Password for 'https://kim@example.net':", "Password for 'https://kim@example.net':"},
      {"a copy to a mail address's host", "scp notes.txt kim@example.net:/tmp/",
       "scp notes.txt kim@example.net:/tmp/"},
      {"a pass that is no password", "first_pass = 12", "first_pass = 12"},
      {"a pipeline's macro",
       "  - script: echo $(REGISTRY_PASSWORD) | docker login -u kim --password-stdin reg.example.io",
       "  - script: echo $(REGISTRY_PASSWORD) | docker login -u kim --password-stdin reg.example.io"},
      {"printf's format before a variable",
       "$ printf '%s' \"$SHOP_DB_PASSWORD\" | docker secret create shop_db -",
       "$ printf '%s' \"$SHOP_DB_PASSWORD\" | docker secret create shop_db -"},
      {"an empty setting in brackets", "          [env: SHOP_MASTER_KEY=]",
       "          [env: SHOP_MASTER_KEY=]"},
      {"a cached download",
       "Already downloaded: "
       "/home/kim/.cache/pkgs/"
       "d2a461eb3fce85dadce9264a1a9b19720fa226b1704826004193a54e34f91302--wget--1.25.0.bottle.tar.gz",
       "Already downloaded: "
       "/home/kim/.cache/pkgs/"
       "d2a461eb3fce85dadce9264a1a9b19720fa226b1704826004193a54e34f91302--wget--1.25.0.bottle.tar.gz"},
      // Their secret neighbour: a printf of a literal.
      {"printf's format before a literal", "$ printf '%s' 'Corn Flakes 7' | docker secret create shop_db -",
       "$ printf '%s' <redacted> | docker secret create shop_db -"},
  };
  expectJudged(lines);
  // The form "> PASS" already carries the sign a trace puts before what it sent, so a further mark
  // leaves two signs before the command word, and the value after it must still be hidden.
  expectJudgedBehindEveryMark(lines);
}

// Here the label does say password or key, but what follows describes a value, refers to one or is
// missing, so the label must not win by itself.
TEST(CredentialCallsAndSessions, SchemasTemplatesPromptsAndTypeNamesStayWhole) {
  // Three secrets at the end mark the limits of the exceptions. "String!" is a type, but
  // "Stringer42" only begins like one and is hidden. A template needs its closing braces: "{{
  // keyring ... }}" stays and "{{ abc" does not. A header's name counts at the start of its own
  // line, not as "generic-api-key" between the colons of a fingerprint, where the 4 after it is
  // left alone. The checksum looks random but stays because of the name it is stored under.
  const std::vector<judgedforms::Shown> lines = {
      {"a schema's required string", "  password: String!", "  password: String!"},
      {"a schema's string with its constraint", "\tpassword: string & =~\"^.{12,}$\"",
       "\tpassword: string & =~\"^.{12,}$\""},
      {"a template's expression", "    password = {{ keyring \"smtp.example.net\" \"kim\" | quote }}",
       "    password = {{ keyring \"smtp.example.net\" \"kim\" | quote }}"},
      {"a variable read from a tool's scope", "password = \"${env.SHOP_DB_PASSWORD}\"",
       "password = \"${env.SHOP_DB_PASSWORD}\""},
      {"a prompt's remark", "Password (again):", "Password (again):"},
      {"a type's full name", "Password            : System.Security.SecureString",
       "Password            : System.Security.SecureString"},
      {"a header's name inside a finding's fingerprint",
       "Fingerprint: 17a8c0d:deploy/.env.example:generic-api-key:4",
       "Fingerprint: 17a8c0d:deploy/.env.example:generic-api-key:4"},
      {"a checksum", "      \"sum\": \"0n7UM93w++6ZIg8vBoAMnDB8z+gbapJqYiFq3ZuX1ww=\"",
       "      \"sum\": \"0n7UM93w++6ZIg8vBoAMnDB8z+gbapJqYiFq3ZuX1ww=\""},
      // Their secret neighbours.
      {"a string that is no type", "  password: Stringer42", "  password: <redacted>"},
      {"a header of its own", "X-Api-Key: abcdef123456", "X-Api-Key: <redacted>"},
      {"an unclosed template", "password = {{ abc", "password = <redacted>"},
  };
  expectJudged(lines);
  // Indented schema and template lines are included, so a mark is followed by further blanks or a
  // tab before the label, and the exceptions have to hold there as they do at the margin.
  expectJudgedBehindEveryMark(lines);
}

}  // namespace
}  // namespace lumarc
