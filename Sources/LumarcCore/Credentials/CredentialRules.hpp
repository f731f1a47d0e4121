#pragma once

// The patterns of the credential judgement (CredentialRedaction.hpp), in the order they run, each with the
// judge that decides whether what it found is hidden. A pattern only finds where a value stands (after which
// name, in which form); whether the value is a credential is the judgement of CredentialValues.hpp (by the
// name beside it) and CredentialForms.hpp (by its own form). No pattern reads past the end of its line, except
// where the format itself continues a value on the next lines: a private key block, a YAML block scalar
// indented under its name, an HTTP header folded onto an indented line, the items of a JSON list and the
// members of Terraform's JSON.

#include <array>
#include <string_view>

namespace lumarc::credentials {

// While the rules run, every value already hidden is this one byte, so that a later rule that sees it again
// only puts it back; the caller's placeholder replaces it at the end. The byte is taken out of the input
// first.
inline constexpr char kHidden = '\x01';
// A line withheld as a whole (its reading ran past its time) is this one byte until the caller's mark takes
// its place; like kHidden, no rule hides it again.
inline constexpr char kWithheld = '\x02';

// Whether a match hides its value:
//   always           a form that is a secret as a whole (a private key);
//   unlessReference  unless the value is only a reference to a variable;
//   byName           by the name beside it (CredentialValues.hpp);
//   byDirective      the same, a name at most weak: a one-word setting and its value, as configuration files
//                    of servers write them ("requirepass …"), reads like prose as often;
//   byOption, byQuery  by an option's or a query parameter's name;
//   asStrongName     as beside a strong name: the form itself names the value a password;
//   bearer           a token-shaped run after "Bearer", not a word of prose;
//   generated        a run with the form of a generated credential, not introduced as an identifier
//                    (CredentialForms.hpp); base64 also when "/" cuts it into parts none of which is a word;
//   webhook          the rest of a webhook's path, when it holds more than words;
//   queryItem        a query item of HTTPie ("api_key==X") by its name, in a line whose command is HTTPie;
//   slashOption      a Windows option by its name; "/p:", "/pass:", "/pw" name a password (not
//                    "/p:Name=Value", a build property), so do "/P" and "/RP" after "/U NAME" and "/RU NAME";
//                    a long name is judged as an option's;
//   redisAcl         a password after ">" in a Redis ACL rule ("ACL SETUSER …", a "user …" line);
//   spacedKey        base32 in groups, a digit among them;
//   joinedRun        several parts joined by "--", one of them generated; ciphertext meant to be committed
//                    ("….yml.enc": data--iv--tag alone on its line) is none;
//   userPassword     the password of "--user NAME:X" by its form, a group ("1000", "www-data") being none;
//   afterUser        a value of "-p", "-P", "-A", "-X" (also joined by ":", "-p:X") in a command that gave a
//                    user option before it ("-u NAME", "-u:NAME") or signs in ("-p" of "… login"), "-w"
//                    after a bind name or a principal ("-D cn=…", "-p admin/admin"), by its
//                    form (a port, a database's name, a method are none), in quotes as beside a strong name;
//   passwordCommand  an option's value in a command whose own words name a password ("hash-password"), by
//                    its form.
//   accountPassword  the value after a user, in a command whose own words name a user account ("net user",
//                    "add_user", "mgmt-user", "synouser"), by its form.
//   randomUser       an address's user part of random form: small and capital letters and digits, 16 or more.
//   passwordName     the password last after a command, a subcommand or an option named for setting one,
//                    and one or two names (not "pass" alone, a word of prose), by its form;
//   labelInLine      as byName, for a label after other text on its line; where the label starts a command's
//                    reading (behind a prompt, a trace, a time stamp), the line's own label rule judges it;
//   pathKey          a key an address carries as a path segment after one that says so ("/t/<token>/",
//                    "/api/push/<token>", "/v3/<key>"): random groups, none of them a word; a UUID is an id.
enum class Judge {
  always,
  unlessReference,
  byName,
  byDirective,
  byOption,
  byQuery,
  asStrongName,
  bearer,
  generated,
  base64,
  webhook,
  queryItem,
  slashOption,
  redisAcl,
  spacedKey,
  joinedRun,
  userPassword,
  afterUser,
  passwordCommand,
  accountPassword,
  randomUser,
  passwordName,
  pathKey,
  labelInLine
};

struct Rule {
  std::string_view pattern;
  std::string_view replacement;  // "$1", "$2" are capture groups; \x01 marks the hidden value
  Judge judge = Judge::always;
  int nameGroup = 0;
  int valueGroup = 0;
  bool address = false;  // the rule finds the password of an address
};

// Names are read by the rules with any spelling and judged afterwards: a credential's name is one by its
// parts, and its value must not say nothing secret. {{program}} and {{user}} stand for the programs and
// options of ProgramPasswordOptions.hpp, {{cmd}} for where a command's program stands, {{json}} for JSON
// values as subpatterns, {{argument}} for a call's argument, {{address_argument}} for one that gives an
// address, {{user_argument}} for one that gives a user (a string, or a variable named for one), {{store}} for
// a word that says a command stores or prints a secret.
inline constexpr std::array<Rule, 150> kRules = {{
    // Any private key block: PEM ("RSA PRIVATE KEY"), OpenSSH, PGP ("PGP PRIVATE KEY BLOCK"), to its END (a
    // block without one is hidden by CredentialKeyBlocks.hpp, its body only).
    // OpenVPN's static key ("-----BEGIN OpenVPN Static key V1-----") is a shared secret of the same kind.
    {R"re(-----BEGIN (?:[A-Z0-9 ]{0,40}PRIVATE KEY[A-Z0-9 ]{0,20}|OpenVPN Static key V[0-9]+)-----(?s:.*?)-----END (?:[A-Z0-9 ]{0,40}PRIVATE KEY[A-Z0-9 ]{0,20}|OpenVPN Static key V[0-9]+)-----)re",
     "\x01"},
    // The end of a private key whose beginning is not in the text (output cut at its start): the lines of the
    // key before its END line go with it. (*SKIP) lets a run of such lines without an END line be read once.
    {R"re((?m)^(?:[ \t]*[A-Za-z0-9+/=]+[ \t]*\r?\n(*SKIP))*[ \t]*-----END (?:[A-Z0-9 ]{0,40}PRIVATE KEY[A-Z0-9 ]{0,20}|OpenVPN Static key V[0-9]+)-----)re",
     "\x01"},
    // A password's crypt hash ("$6$salt$hash", as "openssl passwd -6" or a shadow file print it): hidden
    // whole, never cut at its "." or "/".
    {R"re((?<![A-Za-z0-9$./])\$(?:1|2[abxy]|5|6|7|y|gy|md5|sha1)\$[./A-Za-z0-9$=,]{8,}(?![./A-Za-z0-9$]))re", "\x01"},
    // A PuTTY private key file: the private lines after their count, and the checksum that would confirm a
    // guess.
    {R"re((?m)^(Private-Lines:[ \t]*[0-9]+[ \t]*\r?\n)[A-Za-z0-9+/=]+(?=\r?\n|\z)(?:\r?\n[A-Za-z0-9+/=]+(?=\r?\n|\z))*)re",
     "$1\x01"},
    {R"re((?m)^(Private-(?:MAC|Hash):[ \t]*)[0-9A-Fa-f]+)re", "$1\x01"},
    // Inside a quoted argument ("-H 'Authorization: Bearer …'") the header ends at the closing quote: the
    // address after it stays.
    {R"re((["'])((?i:[A-Za-z0-9-]*authorization))([ \t]*:[ \t]*)((?=[^\s"'\x01])[^"'\r\n\x01]*[^\s"'\x01])(?=\1))re",
     "$1$2$3\x01", Judge::unlessReference, 0, 4},
    // The rest of the line, or the next line when the scheme ends this one and the header goes on there,
    // indented ("Authorization: Basic⏎  dXNl…").
    {R"re((?i)(?:(?<!["'])|(?<=")(?![^"\r\n]*")|(?<=')(?![^'\r\n]*'))(?<![A-Za-z0-9-])(?!-)([A-Za-z0-9-]*authorization|proxy-authorization)[ \t]*[:=][ \t]*((?:(?:basic|bearer|digest|negotiate|ntlm|token)[ \t]*)?\r?\n[ \t]+[^\r\n]*[^\s\x01][^\r\n]*|[^\r\n]*[^\s\x01][^\r\n]*))re",
     "$1: \x01", Judge::unlessReference, 0, 2},
    // A token after "Bearer"; not the scheme's parameters ("Bearer realm=\"api\"").
    {R"re((?i)(bearer[ \t]+)((?![A-Za-z_]+=")[A-Za-z0-9._~+/=$\{\}-]+))re", "$1\x01", Judge::bearer, 1, 2},
    {R"re((?i)([?&]([A-Za-z0-9_.-]+)=)(\$\([^()\r\n]*\)|[^&\s#"'<>]+))re", "$1\x01", Judge::byQuery, 2, 3},
    // A user part of random form is a key, whatever the scheme ("trojan://<random>@host:443"): it goes, the
    // scheme's "//" and the host stay.
    {R"re((?i)\b([a-z][a-z0-9+.-]{0,31}://)([A-Za-z0-9]{16,})@)re", "$1\x01@", Judge::randomUser, 0, 2},
    // An address keeps its user name: only the password goes.
    {R"re((?i)\b([a-z][a-z0-9+.-]{0,31}://)([^/?#@\s"'<>:]*):(\{\{[^{}\r\n]*\}\}|[^/?#@\s"'<>]+)@)re", "$1$2:\x01@",
     Judge::unlessReference, 0, 3, true},
    // A share's address whose user names its domain first ("smb://CORP/kim:X@host/share",
    // "smb://CORP;kim:X@host"): the domain and the user stay.
    {R"re((?i)\b((?:smb|cifs)://[^/?#@\s"'<>:;]+[;/])([^/?#@\s"'<>:]*):(\{\{[^{}\r\n]*\}\}|[^/?#@\s"'<>]+)@)re",
     "$1$2:\x01@", Judge::unlessReference, 0, 3, true},
    // A webhook's address keeps its host and the path up to the hook: the rest is its secret ("…/hook/<id>",
    // "hooks.example.com/services/…").
    {R"re((?i)(\bhttps?://(?:(?:[^\s/?#"'<>]*\.)?hooks?\.[^\s/?#"'<>]*/[^\s/?#"'<>\x01]+/|[^\s/?#"'<>]+(?:/[^\s/?#"'<>]+)*?/[^\s/?#"'<>]*hook[^\s/?#"'<>]*/))([^\s?#"'<>\x01]+))re",
     "$1\x01", Judge::webhook, 0, 2},
    // A key an address carries in its path, after a segment that says so: a channel's token ("…/t/<token>/…"),
    // a monitor's push token ("/api/push/<token>"), a node provider's key after the API's version
    // ("…/v3/<key>").
    {R"re((?i)(\bhttps?://[^\s/?#"'<>\x01]+/(?:[^\s/?#"'<>\x01]+/)*?(?:v[0-9]+|t|push|apikey|api-key|api_key|token|tokens|key|keys)/)([A-Za-z0-9_-]{20,})(?=[/?#"'\s)\]]|$))re",
     "$1\x01", Judge::pathKey, 0, 2},
    // curl's "-u user:password" and its long forms: the password goes, the user name stays.
    {R"re(({{user}})(["'])([^\s:"'\x01]*):((?=[^"'\x01])[^"'\r\n]+))re", "$1$2$3:\x01", Judge::asStrongName,
     0, 4},
    {R"re(({{user}})([^\s:"'\x01]*):((?=[^\s"'\x01])[^\s"']+))re", "$1$2:\x01", Judge::asStrongName, 0, 3},
    {R"re(({{user}})([^\s:"'\x01]*):(["'])((?=[^"'\x01])[^"'\r\n]+)\3)re", "$1$2:$3\x01$3",
     Judge::asStrongName, 0, 4},
    // Passwords after an option that takes one only after its program: "mysql -pX", "sshpass -p X",
    // "docker login -p X", "redis-cli -a X". The value is the whole shell word, quoted in part or not
    // ("http -a kim:\"two words\"").
    {R"re(({{program}})((?=[^\s\x01])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"'])+))re", "$1\x01", Judge::asStrongName,
     0, 2},
    // A secret's place named by the command's own words (ProgramPasswordOptions.hpp): nmcli's "password X"
    // and "wifi-sec.psk X", "gh secret set … --body X", "aws ssm put-parameter … --value X" (not of a plain
    // String), smbclient's "-U user%X", "rabbitmqctl add_user NAME X", "mc alias set ALIAS URL ACCESS X",
    // "htpasswd -b FILE USER X".
    {R"re(({{cmd}}(?i:nmcli)[ \t][^\r\n]*?[ \t](?i:password|[A-Za-z0-9-]+\.(?:psk|password))[ \t]+)((?=[^\s\x01])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"']+)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(({{cmd}}gh[ \t]+secret[ \t]+set[ \t][^\r\n]*?[ \t](?:--body|-b)(?:=|[ \t]+))((?=[^\s\x01])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"']+)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(({{cmd}}aws[ \t]+ssm[ \t]+put-parameter(?![^\r\n]*--type[ \t=]+["']?String(?:List)?\b)[^\r\n]*?[ \t]--value(?:=|[ \t]+))((?=[^\s\x01])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"']+)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A user's password joined to the user's name: Samba's "-U user%X" (smbclient, smbget, rpcclient …),
    // "--user user:X" and "--…-creds user:X" (a group after "--user 1000:1000" or "www-data:www-data" is
    // none: Judge::userPassword), Oracle's connect string "user/X@//host:1521/service" or "user/X@host:port".
    {R"re(((?<![^\s])(?:-U|--user|--username)(?:=|[ \t]*)(?!["'])[^\s%"'\x01]+%)((?=[^\s"'\x01])[^\s"']+))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // The same in quotes, where the password may hold blanks: all of it up to the closing quote.
    {R"re(((?<![^\s])(?:-U|--user|--username)(?:=|[ \t]*)'[^'%\r\n\x01]+%)((?=[^'\x01])[^'\r\n]+)(?='))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(((?<![^\s])(?:-U|--user|--username)(?:=|[ \t]*)"[^"%\r\n\x01]+%)((?=[^"\x01])[^"\r\n]+)(?="))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(((?<![^\s])--(?i:user|username|creds|[a-z]+-creds)(?:=|[ \t]+)[^\s:"'\x01]+:)((?=[^\s"'\x01])[^\s"']+))re",
     "$1\x01", Judge::userPassword, 0, 2},
    {R"re(((?<![^\s])--(?i:user|username|creds|[a-z]+-creds)(?:=|[ \t]+)(["'])[^\s:"'\x01]+:)((?=[^"'\x01])[^"'\r\n]+)(?=\2))re",
     "$1\x01", Judge::asStrongName, 0, 3},
    {R"re(((?<![^\s"'=])[A-Za-z][A-Za-z0-9_$#.]*/)([^\s/@"'\x01]+)@(?=//|[A-Za-z0-9][A-Za-z0-9.\-]*:[0-9]+(?![^\s/"'])))re",
     "$1\x01@", Judge::asStrongName, 0, 2},
    // A password option after a user option, whatever the program: "-u NAME -p X", "-U NAME -P X",
    // SNMPv3's pass phrases "-A X", "-X X", "-p X" of a command that signs in, "-w X" after a bind name or a
    // principal (Judge::afterUser); a port, a database or a method there is none.
    {R"re((?<![^\s])(-[pPAXw])([ \t]+|:)("[^"\r\n]*"|'[^'\r\n]*'|[^\s"'\x01-][^\s"'\x01]*))re", "$1$2\x01",
     Judge::afterUser, 1, 3},
    // The options of a command whose own words name a password ("hash-password --plaintext X", "set-password
    // --value X"), judged by their form (Judge::passwordCommand).
    {R"re((?<![^\s])(--?[A-Za-z][A-Za-z0-9-]*)(=|[ \t]+)("[^"\r\n]*"|'[^'\r\n]*'|[^\s"'\x01-][^\s"'\x01]*))re",
     "$1$2\x01", Judge::passwordCommand, 1, 3},
    // A key-value store's "kv put PATH X": the value judged by the path's last part ("…/db/pass").
    {R"re(((?<![^\s])(?i:kv)[ \t]+(?i:put|set)[ \t]+(?:-\S+[ \t]+)*(?:[^\s=/\x01]*/)*)([A-Za-z_][A-Za-z0-9_.\-]*)([ \t]+)("[^"\r\n]*"|'[^'\r\n]*'|[^\s"'\x01@-][^\s"'\x01]*)(?=[ \t]*(?:\r?\n|\z|[|;&])))re",
     "$1$2$3\x01", Judge::byName, 2, 4},
    {R"re(({{cmd}}rabbitmqctl(?:[ \t]+-\S+)*[ \t]+(?:add_user|change_password)[ \t]+(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"'-][^\s"']*)[ \t]+)((?=[^\s\x01-])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"']+)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(({{cmd}}mc[ \t]+(?:alias[ \t]+set|config[ \t]+host[ \t]+add)(?:[ \t]+(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"'-][^\s"']*)){3}[ \t]+)((?=[^\s\x01-])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"']+)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A command whose own name names a pass phrase, given a name and the phrase ("wpa_passphrase SSID X"), or
    // a command or its subcommand that sets one, given one or two names and the password last
    // ("changepass.pl /etc/webmin root X", "account reset_password DN X", "dscl . -passwd /Users/kim X").
    {R"re(({{cmd}}(?i:[a-z0-9]+[_-](?:passphrase|password|passwd))[ \t]+(?!(?i:for|to|in|of|on|is|the|and|with|from)[ \t])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"'-][^\s"']*)[ \t]+)((?=[^\s\x01-])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"']+))(?=[ \t]*(?:\r?\n|\z|[|;&>])))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(((?<![^\s/])(-?(?i:(?:[a-z0-9_-]*[_-]|change|set|reset|new|update|chg)?(?:passphrase|password|passwd|pass|pw))(?:\.(?:pl|sh|py))?)(?:[ \t]+(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"'\x01=:<-][^\s"'\x01]*)){1,2}[ \t]+)((?=[^\s\x01<=-])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"'|;&>]+))(?=["']?[ \t]*(?:\r?\n|\z|[|;&>])))re",
     "$1\x01", Judge::passwordName, 2, 3},
    {R"re(({{cmd}}(?:htpasswd|mosquitto_passwd)(?=[ \t]+(?:-[A-Za-z]+[ \t]+)*-[A-Za-z]*b)(?:[ \t]+-[A-Za-z]+)*(?:[ \t]+(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"'-][^\s"']*)){2}[ \t]+)((?=[^\s\x01-])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"']+)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // lftp's "-u user,X"; Windows' "net user NAME X" and "net use [X:] \\host\share X" ("*" asks for it);
    // "setx NAME X" judged by the variable's name; PowerShell's "ConvertTo-SecureString X -AsPlainText".
    {R"re(({{cmd}}lftp(?:[ \t][^\r\n]*?)?[ \t](?:-u|--user)[ \t]+["']?[^\s,"'\x01]*,)((?=[^\s"'\x01])[^\s"']+))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(({{cmd}}(?i:net)[ \t]+(?i:user)[ \t]+(?:"[^"\r\n]*"|[^\s"/][^\s"]*)[ \t]+)((?=[^\s\x01/*])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"']+)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(((?i:\bnet)[ \t]+(?i:use)[ \t]+(?:[A-Za-z]:[ \t]+)?\\\\[^\s]+[ \t]+)((?=[^\s\x01/*])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"']+)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(({{cmd}}(?i:setx)(?:[ \t]+/[A-Za-z]+(?:[ \t]+[^\s/"][^\s"]*)?)*[ \t]+)([A-Za-z_][A-Za-z0-9_]*)([ \t]+)("[^"\r\n]*"|'[^'\r\n]*'|[^\s"'/][^\s"']*))re",
     "$1$2$3\x01", Judge::byName, 2, 4},
    {R"re(((?i:convertto-securestring)[ \t]+(?:(?i:-string)[ \t]+)?)("[^"\r\n]*"|'[^'\r\n]*'|[^\s"'-][^\s"']*)(?=[^\r\n]*(?i:-asplaintext)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(((?i:convertto-securestring)[^\r\n]*?[ \t](?i:-string)[ \t]+)("[^"\r\n]*"|'[^'\r\n]*'|[^\s"'-][^\s"']*))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // An IMAP login as a capture shows it ("a1 LOGIN user X"); the password of a network device's
    // configuration given with its type ("username ops secret 0 X", "enable password 7 X"); an SNMP
    // community, the password of its older versions ("snmp-server community X RO", "set snmp community X");
    // the password after the user of a setting for basic authentication ("poetry config http-basic.REPO
    // USER X").
    {R"re(((?<![^\s.])[A-Za-z0-9]{1,12}[ \t]+LOGIN[ \t]+(?!(?i:password)\b)(?:"[^"\r\n]*"|[^\s"\x01]+)[ \t]+)("[^"\r\n]*"|(?=[^\s"{\x01])[^\s"\x01]+)(?=[ \t]*(?:\r?\n|\z)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re((\b(?i:secret|password)[ \t]+[05789][ \t]+)((?=[^\s\x01])[^\s\x01]+)(?=[ \t]*(?:\r?\n|\z)))re", "$1\x01",
     Judge::asStrongName, 0, 2},
    {R"re(((?i:\bsnmp(?:-server)?)[ \t]+(?:[^\r\n]*?[ \t])?(?i:community)[ \t]+(?!(?i:strings?|names?|is|of|to|and|for)\b))("[^"\r\n]*"|'[^'\r\n]*'|(?=[^\s\x01])[^\s"';\x01]+))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re(((?<![^\s])(?i:config)[ \t]+(?:--?[A-Za-z][A-Za-z-]*[ \t]+)*[^\s"'\x01]*(?i:basic)[^\s"'\x01]*[ \t]+(?!-)[^\s"'\x01]+[ \t]+)("[^"\r\n]*"|'[^'\r\n]*'|(?=[^\s"'\x01-])[^\s"'\x01]+))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // ZooKeeper's "addauth digest user:X"; a Redis ACL's ">X" (Judge::redisAcl); a line of a mail relay's
    // password map, "[host]:port user:X".
    {R"re((\baddauth[ \t]+digest[ \t]+[^\s:\x01]+:)([^\s\x01]+))re", "$1\x01", Judge::asStrongName, 0, 2},
    {R"re((?<=[ \t])(>)([^\s\x01>][^\s\x01]*))re", "$1\x01", Judge::redisAcl, 0, 2},
    {R"re((?m)^([ \t]*(?:\[[^\]\s]*[.:][^\]\s]*\]|[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+)(?::[0-9]+)?[ \t]+[A-Za-z0-9._%+@/\\-]+:)([^\s\x01]+)(?=[ \t]*\r?$))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // Windows options: "/pass:X", "/p:X", "/password X", "/pw X", judged by their name (Judge::slashOption).
    {R"re((?<![^\s"'])(/([A-Za-z][A-Za-z0-9_-]*))(:|[ \t]+)("[^"\r\n]*"|'[^'\r\n]*'|[^\s"'/][^\s"']*))re",
     "$1$3\x01", Judge::slashOption, 2, 4},
    // Code: a string literal given as a credential name's value in a call ("getenv(\"DB_PASSWORD\", \"X\")",
    // "define('DB_PASSWORD', 'X')", "setProperty(\"password\", \"X\")") or assigned to a subscript
    // ("cfg[\"password\"] = \"X\"").
    {R"re((\(\s*(["'])([A-Za-z0-9_.\-]+)\2\s*,\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*')(?=\s*[,)]))re",
     "$1\x01", Judge::byName, 3, 4},
    {R"re((\[\s*(["'])([A-Za-z0-9_.\-]+)\2\s*\]\s*=\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*'))re",
     "$1\x01", Judge::byName, 3, 4},
    // The password given to a call that signs in, after the user ("smtp.login(\"kim\", \"X\")",
    // "client.AuthenticateAsync(\"kim@example.net\", \"X\")", "ftp.login(user, 'X')"), and the credentials
    // made of both ("new NetworkCredential(\"kim\", \"X\")", "Credentials::new(user, \"X\".to_owned())",
    // "HTTPBasicAuth('kim', 'X')"). The call is known by its name: a call that records an attempt
    // ("audit.login_attempt(…)") is none.
    {R"re((\b[A-Za-z0-9_]*?(?i:login|logon|log_in|signin|sign_in|authenticate|credentials?|basic_?auth|pw_set|userpass)(?:Async|_async)?(?:(?:::|\.)(?:new|basic|create|of))?\s*\(\s*{{user_argument}}(?:\.[A-Za-z_]+\(\))?\s*,\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*')(?=\s*[,).]))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // The same after the basic scheme's name, as clients take it ("f.request :authorization, :basic,
    // \"kim\", \"X\"").
    {R"re(((?::basic|["']basic["'])\s*,\s*{{user_argument}}\s*,\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*')(?=[ \t]*(?:[,)]|\r?\n|\z)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A pair of the user and the password given as a client's "auth" ("Client(auth=(\"kim\", \"X\"))",
    // "requests.get(url, auth=('kim', 'X'))").
    {R"re((\b(?i:auth|basic_?auth|http_?auth)\s*=\s*[(\[]\s*{{user_argument}}\s*,\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*')(?=\s*[)\]]))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A call that connects with the user and the password after its address ("new PDO($dsn, $user, 'X')",
    // "DriverManager.getConnection(url, user, \"X\")", "mysqli_connect(\"db\", \"app\", \"X\")"); a port
    // there ("connect(host, 5432, \"app\")") is no user. A mail or file client started with its address
    // first: SMTP's start takes the user fourth and the password fifth, FTP's open the user second.
    {R"re((\b(?:new[ \t]+PDO|[A-Za-z0-9_]*(?i:connect|getconnection))\s*\(\s*{{argument}}\s*,\s*{{user_argument}}\s*,\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*')(?=\s*[,)]))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A client, connection or session made with an address, a user and the password ("new
    // FtpClient(\"ftp.example.net\", \"kim\", \"X\")", "Sql.newInstance('jdbc:…', 'kim', 'X', driver)"): the
    // first argument must be an address, so that other constructors of three strings are none.
    {R"re((\b(?:[A-Za-z0-9_]*(?:Client|Connection|Session)|newInstance)\s*\(\s*{{address_argument}}\s*,\s*{{user_argument}}\s*,\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*')(?=\s*[,)]))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A key given to a client's constructor as a literal ("DeepgramClient(\"…\")", "new ApiClient(\"id\",
    // \"…\")", "ld.MakeClient(\"sdk-…\", 5*time.Second)"): a run of twelve letters and digits or more, digits
    // and letters both among them; names and addresses have words instead.
    {R"re((\b[A-Za-z0-9_]*(?:Client|client)\s*\((?:\s*{{argument}}\s*,)*?\s*)((["'])(?=[^"'\r\n]*?[A-Za-z0-9]{12})(?=(?:[^"'\r\n0-9]*[0-9]){3})(?=(?:[^"'\r\nA-Za-z]*[A-Za-z]){3})[A-Za-z0-9_.\-]{16,}\3)(?=\s*[,)]))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re((\b(?:SMTP(?:_SSL)?\.start\s*\(\s*(?:{{argument}}\s*,\s*){3}|FTP(?:_TLS)?\.(?:open|new)\s*\(\s*{{argument}}\s*,\s*){{user_argument}}\s*,\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*')(?=\s*[,)]))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A password fed by a here-string to a program that reads one ("chpasswd <<< 'user:X'", "sudo -S … <<<
    // X") or to a command whose own words say it stores a secret ("gcloud secrets versions add NAME
    // --data-file=- <<< X", "keyring set SERVICE USER <<< X").
    {R"re((\b(?:passwd|chpasswd|smbpasswd|{{store}}|sudo(?:[ \t]+-[A-Za-z]+)*[ \t]+-[A-Za-z]*S(?![^\s]))\b[^\r\n]*?<<<[ \t]*|--(?=[A-Za-z-]*(?i:pass|pw))[A-Za-z-]*stdin\b[^\r\n]*?<<<[ \t]*)("[^"\r\n]*"|'[^'\r\n]*'|[^\s"'\x01]+))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // HTTPie's query items ("api_key==X"), judged by their name as a query's are.
    {R"re((?<=[ \t])(([A-Za-z0-9_.\-]+)==)("[^"\r\n]*"|'[^'\r\n]*'|[^\s"']+))re", "$1\x01", Judge::queryItem,
     2, 3},
    // Go's data source name "user:password@tcp(host:3306)/db": the user name stays.
    {R"re((?<![^\s"'=(])([A-Za-z0-9_.\-]+:)((?=[^\s"'\x01])[^\s"']+?)(?=@(?:tcp|tcp6|udp|unix)\())re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // "user:X@host" without a scheme ("--uri app:X@db.internal/app"): the user name stays. A package's
    // specifier ("pkg:golang/…/chi/v5@v5.2.0", "npm:lodash@4.17.21") names a version after its "@"; a
    // cluster file's "name:id@10.0.0.1:4500,10.0.0.2:4500" names its coordinators; a label's list of
    // addresses ("Algorithms:chacha20-poly1305@openssh.com,aes128-gcm@openssh.com") holds none, nor do a
    // policy's members ("serviceAccount:api@….iam.gserviceaccount.com"), a resource's name ("arn:aws:…/kim@…")
    // or a role's id before a session's name ("AROA…:kim@example.org").
    {R"re((?<![^\s"'=(,])(?<!(?i:type)=)(?!(?i:mailto|e?mail|sips?|xmpp|tel|urn|news|data|pkg|npm|jsr|github|gitlab|bitbucket|workspace|catalog|patch|link|portal|file|arn|serviceAccount|group|principal|principalSet|deleted):|A(?:ROA|IDA)[A-Z0-9]{12,}:)([A-Za-z0-9_.%+\-]+:)((?=[^\s"'\x01:/@])(?![^\s"'\x01]*@[A-Za-z0-9\-]+\.[A-Za-z0-9.\-]+,)[^\s"'\x01]+)@(?!v?[0-9]+(?:\.[0-9]+){0,2}(?![0-9A-Za-z.\-\]]))(?![A-Za-z0-9.\-]+:[0-9]+,[A-Za-z0-9.\-]+:[0-9]+)(?=[A-Za-z0-9\[][A-Za-z0-9.\-\]]*(?::[0-9]+)?(?:[/\s"'?,;)]|$)))re",
     "$1\x01@", Judge::asStrongName, 0, 2},
    // A line of PostgreSQL's password file ".pgpass": "host:port:database:user:password", the password the
    // rest of the line ("\:" inside it is a colon). A database and a user hold a letter or are "*", so an
    // IPv6 address or a time is no such line.
    {R"re((?m)^([ \t]*(?:\*|[A-Za-z0-9._-]+):(?:\*|[0-9]{2,5}):(?=[^\s:]*[A-Za-z*])[^\s:]+:(?=[^\s:]*[A-Za-z*])[^\s:]+:)((?:[^\r\n:\\\x01]|\\.)+?)(?=[ \t]*\r?$))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A password written into a program that reads it from its input: "echo X | sudo -S …", "echo X |
    // docker login --password-stdin", "echo X | openconnect … --passwd-on-stdin", "echo X | kinit user",
    // "echo X | sshfs -o password_stdin …".
    {R"re((\b(?:echo|printf)[ \t]+(?:-[neE]+[ \t]+)*(?:(["'])%s(?:\\n)?\2[ \t]+)?)("[^"\r\n]*"|'[^'\r\n]*'|[^\s|;&"'\x01]+)(?=[ \t]*\|[ \t]*(?:sudo(?:[ \t]+-[A-Za-z]+)*[ \t]+-[A-Za-z]*S[A-Za-z]*(?![^\s])|[^\r\n|;&]*[ \t,=-](?=[A-Za-z_-]*(?i:pass|pw))[A-Za-z_-]*stdin\b|[^\r\n|;&]*[ \t]--stdin\b|(?:sudo(?:[ \t]+-\S+)*[ \t]+)?(?:[^\s|;&]*/)?(?:[a-z]*passwd|kinit)(?![A-Za-z0-9_-]))))re",
     "$1\x01", Judge::asStrongName, 0, 3},
    // The same into a command whose own words say it stores a secret ("echo X | gcloud secrets create NAME
    // --data-file=-"), not into one that searches for the word ("| grep secret"); a "name=value" pair given
    // to it is judged by its name.
    {R"re((\b(?:echo|printf)[ \t]+(?:-[neE]+[ \t]+)*(?:(["'])%s(?:\\n)?\2[ \t]+)?)("[^"=\r\n]*"|'[^'=\r\n]*'|[^\s|;&"'=\x01]+)(?=[ \t]*\|[ \t]*+(?!(?:[ef]?grep|rg|awk|sed|jq|yq)\b)[^\r\n|;&]*?\b{{store}}\b))re",
     "$1\x01", Judge::asStrongName, 0, 3},
    // Oracle's JDBC address "jdbc:oracle:thin:user/password@host": the user name stays.
    {R"re((?i)\b(jdbc:oracle:[a-z0-9]+:)([^/\s:@"'()\x01]+)/([^@\s"'\x01]+)@)re", "$1$2/\x01@",
     Judge::asStrongName, 0, 3, true},
    // A password a program reports it made or set, in a sentence: "The password for user kim is X",
    // "Password for 'SuperUser' set to 'X'", "A temporary password is provided for this session: X" (one
    // word, last on its line), judged by its form.
    {R"re((?i)(\b(?:password|passphrase)[ \t]+for[ \t]+(?:(?:the[ \t]+)?(?:user|account)[ \t]+)?[^\s\x01]+[ \t]+(?:is|was|set[ \t]+to|changed[ \t]+to)[ \t]+)('[^'\r\n\x01]*'|"[^"\r\n\x01]*"|(?=[^\s\x01])[^\s"'\x01]+?)(?=["']?[.,]?[ \t]*(?:\r?\n|\z)|[ \t]))re",
     "$1\x01", Judge::userPassword, 0, 2},
    {R"re((?i)(\b(?:password|passphrase)[ \t]+(?:is|was|has[ \t]+been)[ \t]+(?:provided|generated|created|set|assigned|reset|changed)\b[^:\r\n\x01]{0,60}:[ \t]+)((?=[^\s\x01])[^\s\x01]+)(?=[ \t]*(?:\r?\n|\z)))re",
     "$1\x01", Judge::userPassword, 0, 2},
    // Bundler's credentials for a gem server: "bundle config set --global gems.example.com USER:X".
    {R"re((\bbundle[ \t]+config(?:[ \t]+set)?(?:[ \t]+--[A-Za-z-]+)*[ \t]+[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+[ \t]+[^\s:\x01]+:)([^\s\x01]+))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // SQL's "CONNECT TO db USER name USING X" (DB2's command line, embedded SQL); a VPN's pre-shared key
    // given as text ("pre-shared-key ascii-text \"X\"", as Junos writes it); a monitor's web user
    // ("allow kim:\"X\"", as monit's settings give it).
    {R"re((?i)(\bconnect[ \t]+to[ \t]+[^\s\x01]+[ \t]+user[ \t]+[^\s\x01]+[ \t]+using[ \t]+)('[^'\r\n]*'|"[^"\r\n]*"|[^\s;'"\x01]+))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re((?i)(\b(?:pre-shared-key|psk)[ \t]+(?:ascii-text|hexadecimal|cleartext|plain-text)[ \t]+)("[^"\r\n]*"|'[^'\r\n]*'|[^\s;"'\x01]+))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re((?m)^([ \t]*allow[ \t]+(?=[A-Za-z0-9_.-]*[g-zG-Z_.])[A-Za-z][A-Za-z0-9_.-]*:)("[^"\r\n]*"|(?=[^\s:"\x01])[^\s;"\x01]+)(?=[ \t]*(?:\r?\n|\z|read-only)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // SQL: "IDENTIFIED BY '…'", "IDENTIFIED WITH plugin BY '…'", "PASSWORD '…'"; in small letters only after
    // the user, role or grant it belongs to ("create user kim identified by …"), not in a sentence ("a problem
    // identified by \"jamesh\""); a word unquoted only where the statement ends or goes on in capitals
    // ("IDENTIFIED BY tiger;", "… BY tiger DEFAULT TABLESPACE"), not in a sentence ("the engine identified by
    // id and use …").
    {R"re((?i)((?:(?-i:\bIDENTIFIED)|\b(?:user|role|grant|login)\b[^\r\n;]*?\bidentified)[ \t]+(?:with[ \t]+[A-Za-z0-9_]+[ \t]+)?by[ \t]+(?:password[ \t]+)?)('[^'\r\n]*'|"[^"\r\n]*"|(?>[^\s;,)]+)(?=[ \t]*(?:[;,)]|\r?\n|\z|(?-i:[A-Z]{2,}\b)))))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re((?i)(\bpassword[ \t]+)('[^'\r\n]*'|"[^"\r\n]*"))re", "$1\x01", Judge::asStrongName, 0, 2},
    // SQL: "SET PASSWORD FOR 'app'@'%' = '…'", also "= PASSWORD('…')".
    {R"re((?i)(\bset[ \t]+password\b[^=\r\n]*=[ \t]*(?:password[ \t]*\([ \t]*)?)('[^'\r\n]*'|"[^"\r\n]*"))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A network device's password line whose mode word says the value follows in clear or reversibly
    // ("password manager user-name admin plaintext X", "local-user admin password irreversible-cipher X",
    // "username admin password 0 X"): the value last on its line.
    {R"re((?i)(\b(?:password|login|secret|key)(?:[ \t]+(?:(?!(?i:in|the|for|to|of|is|are|and|with|an?)[ \t])[A-Za-z][A-Za-z0-9_-]*[ \t]+){0,3}?|[ \t]*=[ \t]*)(?:plaintext|cleartext|simple|cipher|irreversible-cipher|unencrypted|0|7)[ \t]+)((?=[^\s\x01])[^\s\x01]+)(?=[ \t]*(?:\r?\n|\z)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A command a client runs for its password that only echoes it ("--ldap_password_cmd=\"echo -n 'X'\"",
    // "passwordeval \"echo X\"", "PassCmd \"printf X\"").
    {R"re((?i)(\b[A-Za-z_-]*pass(?:word)?[A-Za-z_-]*(?:cmd|command|eval)["']?(?:[ \t]*[=:][ \t]*|[ \t]+)["']?(?:echo|printf)[ \t]+(?:-[neE]+[ \t]+)*)('[^'\r\n]*'|"[^"\r\n]*"|[^\s"'|;&\x01](?:[^"'|;&\r\n\x01]*[^\s"'|;&\x01])?))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // The first argument of a call named for a password that is given a literal ("Hash::make('X')" beside
    // its name, "password_hash('X', PASSWORD_DEFAULT)", "bcrypt.hashpw(b\"X\", salt)"): the password in
    // clear, before it is hashed. A call that looks one up ("getPassword(\"db\")") is none, and so is the
    // user a call is given beside a password it reads from the environment ("user.passwd('ana',
    // os.getenv('ANA_PASSWORD'))").
    {R"re((\b(?:(?!(?i:get|read|load|fetch|find|lookup|has|is|check|verify|validate)(?![a-z]))[A-Za-z0-9_]*(?i:password|passwd)[A-Za-z0-9_]*|Hash::make|pw_hash|bcrypt(?:\.hash(?:Sync)?)?|(?:bcrypt\.)?hashpw)\s*\(\s*b?)(["'])((?:(?!\2)[^\\\r\n]|\\.)*)\2(?=\s*[,)])(?!\s*,\s*[A-Za-z0-9_.$:\[\]'"]*?(?i:getenv|environ|env)\b))re",
     "$1$2\x01$2", Judge::asStrongName, 0, 3},
    // A password a prompt shows as it is typed ("Enter password for email/work: X", "Password for 'kim': X");
    // a help text's "[env: NAME=]" names where a program reads one.
    {R"re((?i)(\b(?:(?:enter|new|retype|confirm|repeat)[ \t]+)?(?:password|passphrase)[ \t]+for[ \t]+[^:<>|*\[\]\r\n]{1,80}:[ \t]+)((?=[^\s\x01])[^\r\n\x01]*[^\s\x01]))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // The password command of a line protocol, as a client sends it (FTP's, POP3's and IRC's "PASS X", also
    // behind a trace's ">" or a packet dump's "FTP: ").
    {R"re((?m)((?:^|(?<=FTP:[ \t])|(?<=POP3:[ \t]))(?:[<>][ \t])?PASS[ \t](?![ \t]))((?=[^\s\x01])[^\r\n\x01]*[^\s\x01]))re", "$1\x01",
     Judge::asStrongName, 0, 2},
    // A user's password joined to it after a setting that signs in ("stats auth admin:X", "basic_auth
    // kim:X", "login=admin:X").
    {R"re((?i)((?<![A-Za-z0-9_-])(?:(?:auth|basic[-_]?auth|userpass)[ \t]+|login=)[A-Za-z0-9_.@-]+:)((?=[^\s\x01])[^\s\x01]+))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A mail address and its password at the end of a map's line ("[smtp.example.net]:587
    // kim@example.net:X", as a relay's password map keeps them); a path after it is a copy's target.
    {R"re((?<![^\s"'])([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}:)(?![0-9]{1,5}(?![0-9A-Za-z]))((?=[^\s/~\x01])[^\r\n/\x01]*[^\s/\x01])(?=[ \t]*(?:\r?\n|\z)))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // The text PowerShell makes a secure string of ("ConvertTo-SecureString -AsPlainText \"X\" -Force").
    {R"re((?i)(\bConvertTo-SecureString(?:[ \t]+-(?:AsPlainText|Force|String))*[ \t]+)("[^"\r\n]*"|'[^'\r\n]*'))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A password file's scheme that says the password follows in clear ("user:{PLAIN}…:…", as mail servers
    // keep them).
    {R"re((\{(?i:plain|cleartext)\})((?=[^\s:\x01])[^\s:\x01]+))re", "$1\x01", Judge::asStrongName, 0, 2},
    // What a mail server's client authenticator sends to sign in: "client_send = ^user^password" (the
    // PLAIN mechanism, "^" standing for its zero bytes) or ": user : password" (LOGIN); the user stays, and so does
    // an expansion that reads it from elsewhere ("${extract{2}{:}{$auth1}}").
    {R"re((?i)(\bclient_send[ \t]*=[ \t]*(?:\^[^\^\r\n]*\^|:[^:\r\n]*:[ \t]*))((?=[^\s\x01$])[^\r\n\x01]*[^\s\x01]))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re((?i)(?<![A-Za-z0-9_.:/-])((?:x-)?api-key|x-auth-token|x-access-token|private-token|(?:set-)?cookie)([ \t]*:[ \t]*)([^\r\n"']+))re",
     "$1$2\x01", Judge::asStrongName, 0, 3},
    // Any other header named "…-Key" ("Ocp-Apim-Subscription-Key: …"), also inside a quoted argument.
    {R"re((?i)(?<![A-Za-z0-9_.:/-])([A-Za-z0-9]+(?:-[A-Za-z0-9]+)*-(?:key|token|secret))([ \t]*:[ \t]*)([^\r\n"']+))re",
     "$1$2\x01", Judge::byName, 1, 3},
    // A debugger's string member after its address ("pass = 0x5555… \"X\"", as gdb prints a struct), before
    // the address is read as the member's value.
    {R"re((\b([A-Za-z_][A-Za-z0-9_]*)[ \t]*=[ \t]*0x[0-9a-fA-F]+[ \t]+)("(?:[^"\\\r\n]|\\.)*"))re", "$1\x01",
     Judge::byName, 2, 3},
    // A header inside a quoted argument ("-H 'apikey: …'"); Go's ":=" inside a shell's quotes is an operator.
    {R"re((["'])([A-Za-z][A-Za-z0-9_-]*)([ \t]*:(?!=)[ \t]*)((?=[^\s"'\x01])[^"'\r\n\x01]+)(?=\1))re",
     "$1$2$3\x01", Judge::byName, 2, 4},
    // An assignment that a quoted argument holds alone ("-var 'db_password=Quartz Field 2'"): the value runs
    // to
    // the closing quote, blanks and all.
    {R"re((["'])([A-Za-z_][A-Za-z0-9_.\-]*)([ \t]*=(?![=>])[ \t]*)((?=[^\s"'\x01])[^"'\r\n\x01]*[^\s"'\x01])(?=\1))re",
     "$1$2$3\x01", Judge::byName, 2, 4},
    // A connection string's pair whose value runs to its ";" ("Server=db;Password=Two Words 3;"), blanks and
    // all.
    {R"re((?:^|(?<=[;"'\n]))([ \t]*)([A-Za-z][A-Za-z0-9_.\-]*(?: [A-Za-z0-9_.\-]+)?)([ \t]*=[ \t]*)((?=[^\s;"'\x01])[^;"'\r\n\x01]*[^;"'\s\x01])(?=;))re",
     "$1$2$3\x01", Judge::byName, 2, 4},
    // A YAML block scalar ("password: |" and the lines indented under it).
    {R"re((?m)^([ \t]*)([A-Za-z0-9_.-]+)([ \t]*:[ \t]*[|>][-+0-9]*[ \t]*)((?:\r?\n\1[ \t]+[^\r\n]*\S[^\r\n]*)+))re",
     "$1$2$3\n$1  \x01", Judge::byName, 2, 4},
    // A table's row whose label of a few words is aligned before its "=" ("Secret ID    = …", "Client
    // Secret   = two words"): the rest of the line. A shell's assignment has no blank before its "=", code
    // one.
    {R"re((?m)^((?:[ \t>*]|-[ \t])*([A-Za-z][A-Za-z0-9_.]*(?:[ \t][A-Za-z][A-Za-z0-9_.]*){1,4})[ \t]{2,}=(?![=>~])[ \t]*)(?=\S)([^\r\n]+))re",
     "$1\x01", Judge::byName, 2, 3},
    // A variable as printenv prints it, or a setting of an INI file: "NAME=value" or "name = value" at the
    // start of its line, the value the whole rest of the line (a passphrase of several words, "Tr0ub4dor&3"),
    // unless another assignment follows on it, or a quoted value closes before more text ("TOKEN=\"X\" tool
    // deploy": the command after it stays; "token = \"X\"; // set": the statement's end and its comment stay).
    {R"re((?m)^([A-Za-z_][A-Za-z0-9_.\-]*)([ \t]*=(?![=>])[ \t]*)((?![^\r\n]*[ \t,][A-Za-z_][A-Za-z0-9_.\-]*=)(?![^\r\n]*\x01)(?!"[^"\r\n]*"(?:[ \t]+\S|[ \t]*;)|'[^'\r\n]*'(?:[ \t]+\S|[ \t]*;))(?=[^\s\x01])[^\r\n\x01]*[^\s\x01]))re",
     "$1$2\x01", Judge::byName, 1, 3},
    // Assignments: GH_TOKEN=…, export API_KEY='…', .npmrc's _auth=…, sid=…; a template's expression
    // ("{{ keyring \"smtp\" | quote }}") and a command substitution ("$(pass show db)") whole.
    {R"re((?<![A-Za-z0-9_.\-])([A-Za-z_][A-Za-z0-9_.\-]*)([ \t]*=(?![=>])[ \t]*)(\$?\{\{[^}\r\n]*\}\}|\$\([^()\r\n]*\)|`[^`\r\n]*`|\\"(?:[^"\\\r\n]|\\[^"])*\\"|"[^"\r\n]*"?|'[^'\r\n]*'?|<[^<>\r\n]*>|(?:[^\s"'&;,]|,(?![A-Za-z_][A-Za-z0-9_.\-]*=))+))re",
     "$1$2\x01", Judge::byName, 1, 3},
    // Options: "--token=X", "--token X", "-k X", a property's name with dots
    // ("--spring.datasource.password=X"); after a blank, the next option is no value ("-setvncpw -vncpw X").
    {R"re((?<![A-Za-z0-9_.-])(--?([A-Za-z0-9][A-Za-z0-9_.-]*))(=|[ \t]+)(\\"(?:[^"\\\r\n]|\\[^"])*\\"|"[^"\r\n]*"?|'[^'\r\n]*'?|<[^<>\r\n]*>|(?<==)[^\s"'&=][^\s"'&]*|[^\s"'&=-][^\s"'&]*))re",
     "$1$3\x01", Judge::byOption, 2, 4},
    // An option and its value in a quoted list: "--token", "X".
    {R"re(("(--?[A-Za-z0-9][A-Za-z0-9_-]*)"\s*,\s*)"((?:[^"\\\r\n]|\\.)*)")re", "$1\"\x01\"", Judge::byOption,
     2, 3},
    // Terraform's output of a value it keeps secret ("sensitive": true beside its "value", either first),
    // whatever the value is: a string, a number, a list or an object.
    {R"re(("sensitive"\s*:\s*true\s*,\s*(?&member)*?"value"\s*:\s*)((?&value)){{json}})re", "$1\x01",
     Judge::asStrongName, 0, 2},
    {R"re(("value"\s*:\s*)((?&value))(?=\s*,\s*(?&member)*?"sensitive"\s*:\s*true\b){{json}})re", "$1\x01",
     Judge::asStrongName, 0, 2},
    // A setter given the value alone ("ds.setPassword(\"X\")", ".password(\"X\")", "WithToken(\"X\")"); a call
    // that looks a credential up by its name ("getSecret(\"db\")", "readToken(…)") is none.
    {R"re((?<![A-Za-z0-9_])((?!(?i:get|read|load|fetch|find|lookup|has|is|delete|remove|clear|validate|check|verify|resolve|require|expect|assert|describe|list|print|log|show|mask|redact|on|handle)(?![a-z]))([A-Za-z][A-Za-z0-9_]*)\s*\(\s*)(["'])((?:(?!\3)[^\\\r\n]|\\.)*)\3(?=\s*\)))re",
     "$1$3\x01$3", Judge::byName, 2, 4},
    // A header set with its value first ("request.setValue(\"X\", forHTTPHeaderField: \"X-Api-Key\")"), a
    // debugger's string member after its address ("pass = 0x5555… \"X\""), a C array named for a key
    // ("APPKEY[16] = { 0x92, … }"): judged by the name.
    {R"re((\bsetValue\(\s*)("(?:[^"\\\r\n]|\\.)*")(?=\s*,\s*forHTTPHeaderField:\s*"([A-Za-z0-9_-]+)"))re",
     "$1\x01", Judge::byName, 3, 2},
    {R"re((\b([A-Za-z_][A-Za-z0-9_]*)[ \t]*\[[ \t]*[0-9A-Za-z_]*[ \t]*\][ \t]*=[ \t]*)(\{[^{}\r\n]*\}))re", "$1\x01",
     Judge::byName, 2, 3},
    // A device joining a Wi-Fi network with its passphrase ("WiFi.begin(\"ssid\", \"X\")",
    // "wlan.connect('ssid', 'X')").
    {R"re((\b(?:wlan|sta|sta_if|wifi|WiFi|network)\.(?:connect|begin)\(\s*{{argument}}\s*,\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*')(?=\s*[,)]))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A browser test typing into a field its locator names for a password ("getByLabel('Password').fill('X')",
    // "cy.get('#password').type('X')", "page.fill('input[name=password]', 'X')").
    {R"re(((?:getBy[A-Za-z]+|locator|querySelector|find_element|find|get|\$)\([^()\r\n]*?(?i:passw|passphrase|pwd|secret|token)[^()\r\n]*\)\s*\.\s*(?:fill|type|sendKeys|send_keys|setValue|pressSequentially|press_sequentially)\(\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*'))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re((\.(?:fill|type|sendKeys|setValue)\(\s*(["'])(?:(?!\2)[^\r\n])*?(?i:passw|passphrase|pwd|secret|token)(?:(?!\2)[^\r\n])*\2\s*,\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*'))re",
     "$1\x01", Judge::asStrongName, 0, 3},
    // JSON members: "api_key": "X", "auth": "X", "pat": "X"; a number too ("password": 83921774).
    {R"re(("([A-Za-z0-9_.\-]+)"[ \t]*:[ \t]*)"((?:[^"\\\r\n]|\\.)*)")re", "$1\"\x01\"", Judge::byName, 2, 3},
    {R"re(("([A-Za-z0-9_.\-]+)"[ \t]*:[ \t]*)(-?[0-9][0-9.eE+\-]*)(?![A-Za-z0-9_.]))re", "$1\x01",
     Judge::byName, 2, 3},
    // Single-quoted members, Python dicts and PHP or Ruby pairs: 'password' => 'X', 'api_key': 'X' or 123.
    {R"re(((['"])([A-Za-z0-9_.\-]+)\2[ \t]*(?:=>|:)[ \t]*)(?!["']\x01)('[^'\r\n]*'|"(?:[^"\\\r\n]|\\.)*"|-?[0-9][0-9.]*(?![A-Za-z0-9_.])))re",
     "$1\x01", Judge::byName, 3, 4},
    // A YAML flow map: "{user: app, password: 55120938}".
    {R"re(([{,][ \t]*)([A-Za-z_][A-Za-z0-9_.\-]*)([ \t]*:[ \t]+)((?=[^\s\x01])[^,{}\[\]\r\n\x01]*[^,{}\[\]\s\x01])(?=[ \t]*[,}]))re",
     "$1$2$3\x01", Judge::byName, 2, 4},
    // An element named for a setting whose value is in a child element on the next line
    // (<AdminPassword>⏎<Value>X</Value>): the child is judged by the parent's name.
    {R"re((<([A-Za-z0-9_.:-]+)(?:[ \t][^<>\r\n]*)?>[ \t]*\r?\n[ \t]*<((?i:value))(?:[ \t][^<>\r\n]*)?>)([^<\r\n]+)(?=</\3>))re",
     "$1\x01", Judge::byName, 2, 4},
    // XML elements: <password>X</password>, <apiKey type="x">X</apiKey>.
    {R"re(<([A-Za-z0-9_.:-]+)((?:[ \t][^<>\r\n]*)?)>([^<\r\n]+)</\1>)re", "<$1$2>\x01</$1>", Judge::byName, 1,
     3},
    // An element that names its setting in an attribute: <add key="SmtpPassword" value="X" />, <entry
    // key="db.password">X</entry>, <property name="password" value="X"/>.
    {R"re((<[A-Za-z0-9_.:-]+[ \t][^<>\r\n]*?\b(?:key|name)[ \t]*=[ \t]*(["'])([A-Za-z0-9_.:\-]+)\2[ \t]+value[ \t]*=[ \t]*)("[^"\r\n]*"|'[^'\r\n]*'))re",
     "$1\x01", Judge::byName, 3, 4},
    {R"re((<([A-Za-z0-9_.:-]+)[ \t][^<>\r\n]*?\b(?:key|name)[ \t]*=[ \t]*(["'])([A-Za-z0-9_.:\-]+)\3[^<>\r\n]*>)([^<\r\n]+)(?=</\2>))re",
     "$1\x01", Judge::byName, 4, 5},
    // A list item that gives a name, and its value on the next line, indented ("- name: X⏎  value: Y", an
    // environment list of a container): the value is judged by the item's name. A "valueFrom:" reads it
    // elsewhere.
    {R"re((?m)((?:^[+>]?|[ \t])-[ \t]+name[ \t]*:[ \t]*(["']?)([A-Za-z_][A-Za-z0-9_.\-]*)\2[ \t]*\r?\n[+>]?[ \t]+value[ \t]*:[ \t]*)((?=[^\s\x01])[^\r\n\x01]*[^\s\x01]))re",
     "$1\x01", Judge::byName, 3, 4},
    // Perl's hash member or a reference's ("$Conf{SmbSharePasswd} = 'X'", "$self->{password} = 'X'"), judged
    // by the key's name.
    {R"re(((?:\$[A-Za-z_][A-Za-z0-9_]*|->)\{\s*(["']?)([A-Za-z0-9_.\-]+)\2\s*\}\s*=>?\s*)("(?:[^"\\\r\n]|\\.)*"|'(?:[^'\\\r\n]|\\.)*'))re",
     "$1\x01", Judge::byName, 3, 4},
    // A proxy's users: tinyproxy's "BasicAuth NAME X", 3proxy's "users NAME:CL:X" (CL: in clear), a
    // proxychains list's "socks5 ADDRESS PORT NAME X"; a test table's variable ("${PASSWORD}    X", as Robot
    // Framework keeps them), judged by its name.
    {R"re((?mi)^([ \t]*basicauth[ \t]+[^\s\x01]+[ \t]+)((?=[^\s\x01])[^\s\x01]+)(?=[ \t]*\r?$))re", "$1\x01",
     Judge::asStrongName, 0, 2},
    {R"re((?m)^([ \t]*users[ \t]+(?:[^\s\x01]+[ \t]+)*?[^\s:\x01]+:CL:)((?=[^\s\x01])[^\s\x01]+))re", "$1\x01",
     Judge::asStrongName, 0, 2},
    {R"re((?m)^([ \t]*(?:socks[45]|http)[ \t]+[0-9A-Fa-f.:]+[ \t]+[0-9]{1,5}[ \t]+[^\s\x01]+[ \t]+)((?=[^\s\x01])[^\s\x01]+)(?=[ \t]*\r?$))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re((?m)^(\$\{([A-Za-z_][A-Za-z0-9_ ]*)\}[ \t]{2,})((?=[^\s\x01])[^\r\n\x01]*[^\s\x01]))re", "$1\x01",
     Judge::byName, 2, 3},
    // A console's echo of a setting, alone on its line ("SMBPass => X", as Metasploit confirms a "set").
    {R"re((?m)^([ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]+=>[ \t]+)([^\s\x01"']+)(?=["']?[ \t]*\r?$))re", "$1\x01",
     Judge::byName, 2, 3},
    // A registry listing's columns: a value's name, its string type and the value ("NAME    REG_SZ    X").
    {R"re((?<![^\s])([A-Za-z_][A-Za-z0-9_.\-]*)([ \t]+REG_(?:SZ|EXPAND_SZ|MULTI_SZ)[ \t]+)((?=[^\s\x01])[^\r\n\x01]*[^\s\x01]))re",
     "$1$2\x01", Judge::byName, 1, 3},
    // A line "name: value" ("api_key: …", "client-key-data: …", "X-Custom-Key: …", a scoped
    // "profile::mysql::root_password: …"), also under a label of a
    // few words ("Auth Token: …", "Internal Integration Secret: …"), also behind an interactive prompt's mark
    // ("✔ Password: …", "? Password: …"): the rest of the line.
    {R"re((?m)^((?:[ \t>*]|-[ \t]|(?:✔|✓|✗|\?)[ \t])*([A-Za-z0-9_.\-]+(?:::[A-Za-z0-9_.\-]+)*(?:[ \t][A-Za-z0-9_.\-]+){0,4})[ \t]*(?::=|::(?=[ \t])|:(?!:))[ \t]*)(?=\S)("[^"\r\n]*"(?=[ \t]*,?[ \t]*\r?$)|'[^'\r\n]*'(?=[ \t]*,?[ \t]*\r?$)|[^\r\n]+))re",
     "$1\x01", Judge::byName, 2, 3},
    // The same label after other text on its line ("login ok as root, Password: X", "host: h   login: ops
    // password: X"): a label of a word or a few that says password, passphrase, secret or key, its ":" and
    // one value, a run that is neither only letters (a word there is as often prose: "password: incorrect")
    // nor code ("ENV[\"X\"]", a call); a list's or a sentence's mark after it stays. A quoted value there is
    // a named argument's, read below.
    {R"re((?m)(?<=[^\s\-*>+#$%][ \t,;(\[|]|[^\s\-*>+#$%][,;][ \t]|[^\s\-*>+#$%][ \t][ \t][ \t]|[^\s\-*>+#$%][ \t][ \t][ \t][ \t])((?:[A-Za-z][A-Za-z0-9_.\-]{0,40}[ \t]){0,2}[A-Za-z0-9_.\-]{0,40}(?i:password|passwd|passphrase|secret|pwd|key))([ \t]*:(?![:=/])[ \t]*)((?=[A-Za-z]{0,200}[^A-Za-z\s,;.)\]\x01"'])(?=[^\s"'\x01(\[<{*$!%])[^\s\x01"'(\[]{0,200}?[^\s\x01,;.)\]"'(\[])(?=[,;.)\]"']*(?:[ \t]|$)))re",
     "$1$2\x01", Judge::labelInLine, 1, 3},
    // A one-word setting and its one value on a line of their own ("requirepass …", "masterauth …").
    {R"re((?m)^([ \t]*)([A-Za-z][A-Za-z0-9_.\-]*)([ \t]+)("[^"\r\n\x01]*"|'[^'\r\n\x01]*'|(?=[^\s"'#\x01])[^\s#\x01]+)(?=[ \t]*(?:\r?\n|\z)))re",
     "$1$2$3\x01", Judge::byDirective, 2, 4},
    // A setting command's name and value ("git config user.password X", "user-secrets set \"Db:Password\"
    // X"),
    // judged by the name, the value last in its command or before an option (prose sets a word in a sentence:
    // "set PGPASSWORD in the environment"); and a line of keywords and their values that gives the user first
    // ("login NAME
    // password X", as .netrc writes it), the value last or before the next keyword.
    {R"re((?<![^\s])((?i:set|config)[ \t]+(?:--?[A-Za-z][A-Za-z-]*[ \t]+)*(["']?))([A-Za-z_][A-Za-z0-9_.:\-]*)(\2[ \t]+)("[^"\r\n\x01]*"|'[^'\r\n\x01]*'|(?=[^\s"'\x01-])[^\s"'\x01]+)(?=["']?[ \t]*(?:\r?\n|\z|[;|&#])|[ \t]+-))re",
     "$1$3$4\x01", Judge::byName, 3, 5},
    {R"re((\b(?i:login|user|username)[ \t]+[^\s\x01]+[ \t]+(?i:password|passwd)[ \t]+)("[^"\r\n\x01]*"|'[^'\r\n\x01]*'|(?=[^\s"'\x01])[^\s"'\x01]+)(?=[ \t]*(?:\r?\n|\z)|[ \t]+(?i:machine|login|account|port|default|macdef)\b))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A name, a space, the value ("secret s3cr3t-v4lue", "ANTHROPIC_AUTH_TOKEN abc123…"). Prose uses these
    // words too, so the value must look like one: eight characters or more, a digit among them.
    {R"re((?<![A-Za-z0-9_-])((?:[A-Z][A-Z0-9]*_)+(?:TOKEN|SECRET|PASSWORD|PASSWD|PWD|KEY|CREDENTIALS?)(?:_[A-Z0-9]+)*)([ \t]+)((?=[^\s"'\x01]*[0-9])(?![}\])>|]|\[[^\]\s]*=)[^\s"'\x01]{8,}))re",
     "$1$2\x01", Judge::byName, 1, 3},
    // Also a setting whose word ends in one ("insecure-password X"), and any value in quotes after such a
    // word ("shared-secret \"…\"", an IPsec secrets file's ": PSK \"…\""), also after "is" ("the admin
    // password is …"). A parser's "Unexpected token 7f3e…" names a piece of its input, and a path's last name
    // ("/usr/bin/passwd host=…") a file.
    {R"re((?i)(?<![A-Za-z0-9_/\\-])(?<!expected[ \t])((?:[A-Za-z0-9]+[-_])*(?:secret|token|password|passwd|passphrase|pwd|api[-_]?key))([ \t]+(?:(?i:is|was):?[ \t]+)?)((?=[^\s"'\x01]*[0-9])(?![}\])>|]|\[[^\]\s]*=)[^\s"'\x01]{8,}))re",
     "$1$2\x01", Judge::byName, 1, 3},
    {R"re((?i)(?<![A-Za-z0-9_-])(?<!expected[ \t])((?:[A-Za-z0-9]+[-_])*(?:secret|token|password|passwd|passphrase|psk|pwd|api[-_]?key))([ \t]+)("[^"\r\n\x01]*"|'[^'\r\n\x01]*'))re",
     "$1$2\x01", Judge::byName, 1, 3},
    // A command whose own words name a user account, given the user and then the password, last in its
    // command ("net user NAME X", "add_user NAME X", "mgmt-user NAME X", "synouser --setpw NAME X",
    // "superuser create NAME X"): the
    // word is judged by its parts and the value by its form (Judge::accountPassword).
    {R"re((?<![^\s])((?=[A-Za-z0-9_-]{0,36}(?i:user))(?>[A-Za-z0-9_-]{4,40}))((?:[ \t]+--?(?i:[a-z-]*(?:pw|pass|passwd|password)))?(?:[ \t]+(?i:create|add|upsert|update|new))?[ \t]+(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"'-][^\s"']*)(?<!:)[ \t]+)("[^"\r\n]*"|'[^'\r\n]*'|(?=[^\s"'\x01/*-])[^\s"'\x01|;&>]+)(?=["']?[ \t]*(?:\r?\n|\z|[|;&>])))re",
     "$1$2\x01", Judge::accountPassword, 1, 3},
    // A user and a password given by their initials, as some clients keep them: a "P" field after a "U"
    // field of the same record ("\"U:kim\" … \"P:X\"", a few fields apart, "U=kim⏎P=X"), as "-u NAME -p X"
    // gives them.
    {R"re(((["'])U:[^"'\r\n]*\2[^\r\n]{0,200}?(["'])P:)((?=[^"'\x01])[^"'\r\n]+)(?=\3))re", "$1\x01",
     Judge::asStrongName, 0, 4},
    {R"re((?m)^([ \t]*U[ \t]*=[^\r\n]*\r?\n[ \t]*P[ \t]*=[ \t]*)((?=[^\s\x01])[^\r\n\x01]*[^\s\x01]))re", "$1\x01",
     Judge::asStrongName, 0, 2},
    // A prompt that asks for the password as a question and shows the answer typed after it ("Passphrase?
    // X"); "Forgot password?" is a link, not a prompt.
    {R"re((?mi)^([ \t]*(?:(?:enter|new|retype|confirm|repeat)[ \t]+)?(?:password|passphrase)\?[ \t]+)((?=[^\s\x01])[^\r\n\x01]*[^\s\x01]))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A record of keywords over lines, the user's first ("user NAME⏎password X", as .netrc and its kin allow
    // them): the password the rest of its line.
    {R"re((?mi)^([ \t]*(?:login|user|username)[ \t]+[^\s\x01]+[ \t]*\r?\n[ \t]*(?:password|passwd)[ \t]+)((?=[^\s\x01])[^\r\n\x01]*[^\s\x01]))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    // A named argument or a member of a map by a bare name, in quotes, where no rule above found it ("authenticate(username: \"kim\",
    // password: \"X\")", "#{password => \"X\"}", ":password => 'X'").
    {R"re((?<![A-Za-z0-9_.\-:"'$@])(:?)([A-Za-z_][A-Za-z0-9_]*)([ \t]*(?:=>|:(?![:=/]))[ \t]*)(["'])((?:(?!\4)[^\\\r\n]|\\.)*)\4)re",
     "$1$2$3$4\x01$4", Judge::byName, 2, 5},
    // A password hash as a dump of an account database prints it ("name:RID:LM hash:NT hash:::"): the NT hash
    // signs in as the account, as the password itself would.
    {R"re((?m)^([^\s:]+:[0-9]+:[0-9A-Fa-f]{32}:)([0-9A-Fa-f]{32})(?=:::))re", "$1\x01"},
    // SQL's secret made from a literal ("CREATE SECRET name AS 'X'"); Redis' "AUTH [user] X" at its prompt
    // or a line's start; a DSN's password after its user ("h=db,u=app,p=X").
    {R"re((?i)(\bcreate[ \t]+(?:or[ \t]+replace[ \t]+)?secret[ \t]+(?:if[ \t]+not[ \t]+exists[ \t]+)?[A-Za-z0-9_."]+[ \t]+as[ \t]+)('[^'\r\n]*'|"[^"\r\n]*"))re",
     "$1\x01", Judge::asStrongName, 0, 2},
    {R"re((?m)((?:^|>[ \t]+)AUTH[ \t]+(?:[^\s\x01]+[ \t]+)?)([^\s\x01]+)(?=[ \t]*\r?$))re", "$1\x01", Judge::userPassword,
     0, 2},
    {R"re(((?<![A-Za-z0-9_])u=[^,\s=]+,(?:[A-Za-z]=[^,\s]*,)*p=)([^,\s\x01]+))re", "$1\x01", Judge::asStrongName, 0, 2},
    // A key after the word of a command that signs in ("wandb login <40 hex>", "… auth <32 hex>"): there hex
    // is the key, not an id; a file's name ("/etc/pam.d/login <md5>", as a package lists its files) is none.
    {R"re((?i)((?<![/.])\b(?:login|auth|authenticate)[ \t]+)([0-9A-Fa-f]{32,})(?![A-Za-z0-9_.\-]))re", "$1\x01"},
    // Key material a tool prints by its place: an IPsec state's keys after their algorithm ("aead
    // rfc4106(gcm(aes)) 0x…", "enc cbc(aes) 0x…"), a keytab's keys after their type ("(aes256-cts-…)
    // (0x…)", as "klist -K" lists them), the secrets of a TLS key log ("CLIENT_RANDOM <random> <secret>").
    {R"re(((?<![^\s'"])(?:aead|enc|auth|auth-trunc)[ \t]+'?[A-Za-z0-9_-]+(?:\([A-Za-z0-9_()-]*\))?'?[ \t]+)(0x[0-9a-fA-F]{16,}))re",
     "$1\x01"},
    {R"re((\((?:aes|des|des3|arcfour|camellia|rc4)[A-Za-z0-9-]*\)[ \t]+\()(0x[0-9a-fA-F]{16,})(?=\)))re", "$1\x01"},
    {R"re((?m)^((?:CLIENT_RANDOM|(?:CLIENT|SERVER)_(?:HANDSHAKE|EARLY)_TRAFFIC_SECRET|(?:CLIENT|SERVER)_TRAFFIC_SECRET_[0-9]+|(?:EARLY_)?EXPORTER_SECRET)[ \t]+[0-9a-fA-F]+[ \t]+)([0-9a-fA-F]{32,}))re",
     "$1\x01"},
    // Forms that a generated key has by its structure rather than by its characters alone: an AWS access key
    // id, Slack's tokens (digits between dashes), a Telegram bot token (alone or in a bot API address), a
    // JSON web token (a header and a payload that are both JSON objects, and a signature), SendGrid's, and a
    // key that names itself a secret one ("AGE-SECRET-KEY-1…", as file encryption tools write theirs).
    {R"re(\b(?:(?:AKIA|ASIA)[A-Z0-9]{16}|xox[abposre]-[A-Za-z0-9-]{10,}|SG\.[A-Za-z0-9_-]{16,}\.[A-Za-z0-9_-]{16,}|[A-Z][A-Z0-9]*-SECRET-KEY-[0-9A-Z]{20,})\b)re",
     "\x01"},
    {R"re((?:(?<=bot)|(?<![A-Za-z0-9_-]))[0-9]{8,10}:[A-Za-z0-9_-]{35}(?![A-Za-z0-9_-]))re", "\x01"},
    {R"re(\beyJ[A-Za-z0-9_-]{5,}\.eyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)re", "\x01"},
    // An authenticator's setup key in spaced groups ("JBSW Y3DP EHPK 3PXP", "jbsw y3dp ehpk 3pxp").
    {R"re((?<![A-Za-z0-9])(?:[A-Z2-7]{4}[ ]){3,}[A-Z2-7]{2,4}(?![A-Za-z0-9])|(?<![A-Za-z0-9])(?:[a-z2-7]{4}[ ]){3,}[a-z2-7]{2,4}(?![A-Za-z0-9]))re",
     "\x01", Judge::spacedKey},
    // A value of several parts joined by "--" (a signed cookie, "…--…--…") is taken whole when any part of it
    // is generated: no piece of it stays.
    {R"re((?<![A-Za-z0-9_+/%.\-])[A-Za-z0-9+/%][A-Za-z0-9+/=_%.\-]*?[A-Za-z0-9+/=_%]--[A-Za-z0-9+/=_%.\-]*[A-Za-z0-9+/=_%])re",
     "\x01", Judge::joinedRun},
    // Any run with the form of a generated credential, wherever it stands: base64 that "/" cuts into parts
    // first, so that it is taken whole. Never from inside a host's name ("etherscan.io/tx/…") nor with an
    // address's "//": where a server is stays in view.
    {R"re((?<![A-Za-z0-9_+/.\-])(?!//)[A-Za-z0-9+/]{20,}={0,2}(?![A-Za-z0-9_+/=\-]))re", "\x01", Judge::base64},
    {R"re((?<![A-Za-z0-9_+.\-])[A-Za-z0-9][A-Za-z0-9_+.\-]{15,}={0,2})re", "\x01", Judge::generated},
}};

}  // namespace lumarc::credentials
