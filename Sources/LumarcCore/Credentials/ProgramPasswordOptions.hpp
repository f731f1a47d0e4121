#pragma once

// Short options that take a password only after particular programs, read in a line of text
// (CredentialRedaction.hpp builds its rule from this table); the arguments of a command (an MCP server's
// "args") are read as the line they make:
//   mysql, mysqldump, mysqladmin, mariadb  "-pX" (joined only: "-p X" asks for the password and X is the
//                                          database)
//   sshpass, mongosh, mongo                "-p X" or "-pX"
//   docker login                           "-p X" or "-pX" ("docker run -p 8080:80" publishes a port)
//   redis-cli, http and https (HTTPie)     "-a X"
//   curl                                   "-u user:password", "--user …", "--proxy-user …": only the
//   password
//                                          is hidden, the user name stays in view
//   ldapsearch, ldapadd, ldapmodify, ldapdelete, ldapwhoami, ldappasswd   "-w X" or "-wX"
//   sqlcmd                                 "-P X" or "-PX"
//   zip, unzip                             "-P X"
//   ssh-keygen                             "-N X", "-P X" (the new and the old pass phrase)
//   snmpwalk, snmpbulkwalk, snmpget, snmpset  "-c X" (the community, SNMP's password before version 3)
//   7z                                     "-pX"
//   keytool                                "-storepass X", "-keypass X"
//   openssl                                "-passin pass:X", "-passout pass:X", "-pass pass:X" (not
//                                          "env:X" or "file:X", which name where it is kept), "-k X"
//   vercel, vc                             "-t X"
// The program is the command's word: the first word of a line or after a shell's operator, after the programs
// that run another one ("sudo", "env X=…", "npx", "uvx", "docker exec … CONTAINER"), never a later argument
// ("docker run --name mongosh -p 8081:8081"). Some commands name a secret's place by their own words, read
// in a line by the rules (CredentialRules.hpp): "nmcli … password X", "gh secret
// set NAME --body X", "aws ssm put-parameter … --value X" (unless its type is String), "smbclient -U user%X",
// "rabbitmqctl add_user NAME X", "mc alias set ALIAS URL ACCESS X", "htpasswd -b FILE USER X", and HTTPie's
// query items with a credential's name ("api_key==X").
// Elsewhere these letters mean something else ("sort -k 2,3n", "docker run -u 1000:1000", "redis-cli -p
// 6379"). The table is the last resort, for options whose letter means a password only after these programs;
// long options that name one ("--password", "--passwd") are read by their name wherever they stand. A value
// found is judged as one beside a strong name (CredentialValues.hpp): hidden unless it says nothing secret
// (empty, a reference, another option …).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumarc::credentials {

// Places of a password that no program's table names, read the same way in a line (CredentialRuleJudges.hpp)
// and in an argument list:
//   - a command whose own words name a password ("hash-password", "set-password", "reset_passphrase"): a
//     compound word, its last part password, passwd or passphrase; its options' values are judged by their
//     form;
//   - a user option ("-u NAME", "-U NAME", "--user NAME", "--username NAME"), after which "-p", "-P", and
//     SNMPv3's "-A" and "-X" take a password;
//   - "--user NAME:X" and "--…-creds NAME:X", whose "X" is judged by its form: a group is none;
//   - a command whose own words name a user account ("net user", "add_user", "mgmt-user"), given a user and
//     then a password: the password judged by its form;
//   - a command whose own words say it stores a secret ("secretsmanager", "keyvault secret set", "kv put"):
//     its value options ("--secret-string X", "--value X", "--body X") give the secret.
bool namesPasswordCommand(std::string_view word);
bool namesSecretStore(std::string_view word);
// Whether a command's word names a user account ("user", "add_user", "useradd", "mgmt-user", "synouser"):
// one of its parts, cut by "-" and "_", is "users" or "useradd" or ends with "user".
bool namesUserAccount(std::string_view word);
bool isValueOption(std::string_view option);
bool isUserOption(std::string_view option);
bool takesPasswordAfterUser(std::string_view option);
bool isUserPasswordOption(std::string_view option);
// Whether the value of such a place is a password: judged by its form (a port or a port's mapping, a number,
// words of letters are none), a value of several words as beside a strong name.
bool isPasswordByForm(std::string_view value);

// Whether `text` gives a program an option that reads a password from its input: "--password-stdin",
// "--passwd-on-stdin", "--pw-stdin".
bool readsPasswordFromInput(std::string_view text);

// Where a command's program stands in a line: the start of a command, the programs that run another one, and
// a folder; a PCRE2 pattern without capture groups, to be followed by the program's name.
std::string commandWordPattern();

// The alternatives "program … option" of the line rule, each ending where the value starts; `userKept`
// selects curl's "user:password" options, the others otherwise. A PCRE2 pattern without capture groups.
std::string programOptionPattern(bool userKept);

}  // namespace lumarc::credentials
