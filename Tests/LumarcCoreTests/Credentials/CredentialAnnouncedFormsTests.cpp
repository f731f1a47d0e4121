// Forms that say what they hold, judged the same alone, behind what real output puts before a line, on every
// path that shows text, and, for a command, as the argument list a plan review shows: a command's words read
// as a list and as text, a secret a program announces as new, a recovery phrase, the columns a comment or a
// table's header names; and the ordinary lines beside them that must stay as they are.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCore/Credentials/CredentialRedaction.hpp"
#include "LumarcCore/MCP/MCPStoredCredentials.hpp"
#include "LumarcCore/Plugins/PluginOutputRedaction.hpp"
#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectArguments;
using judgedforms::expectJudged;
using judgedforms::expectJudgedBehindEveryMark;
using judgedforms::Shown;

// What a shell trace, a prompt, a log and a diff put before printed output (no program that runs another:
// what follows those is a command, not a program's output).
const std::vector<std::string> kOutputMarks = {"> ", "+ ", "+", "2026-03-14T09:21:07.512Z INFO ",
                                               "[12:00:01] ", "$ ", "- ", " "};

// A text printed whole behind each mark keeps exactly the lines alone are kept as, behind the same mark.
void expectJudgedBehindOutputMarks(const std::vector<Shown>& lines) {
  // The mark goes once before the whole text, not before each of its lines. A form of two lines
  // therefore has only its first line moved: "New password:" behind "> " opens with "> New
  // password:", while the value below still starts at the margin. A form that needs something
  // before each of its lines has to spell that out itself.
  for (const std::string& mark : kOutputMarks) {
    for (const Shown& line : lines) {
      // Marks carry their own trailing blank where they have one, so nothing is added between mark
      // and text. Both "+ " and "+" are in the list: one leaves a gap, the other touches the text,
      // as in "+# password = ...".
      const std::string placed = mark + line.printed;
      // The expected text is the mark plus the kept form, so a verdict that swallows, repeats or
      // changes the mark fails as surely as one that shows the secret. The failure message puts
      // the mark in brackets because a mark that is a single blank would be invisible otherwise.
      EXPECT_EQ(redactedCommandOutput(placed), mark + line.kept) << "[" << mark << "] " << line.form;
      // This path is given its replacement word, and it has to be the one the kept texts are
      // written with, since both paths are compared with the same string. The result is an
      // optional, and one without a value does not equal a string, so an ordinary line must come
      // back as a value holding the unchanged text.
      EXPECT_EQ(credentials::redacted(placed, "<redacted>"), mark + line.kept) << "[" << mark << "] " << line.form;
    }
  }
}

// The two paths answer in different shapes: the text path gives a rewritten string, the list path
// a yes or no on whether the arguments hold a secret. The same two commands are put to both,
// followed by lists that differ from them by little and hold nothing.
TEST(CredentialAnnouncedForms, ACommandGetsOneVerdictAsTextAndAsAnArgumentList) {
  // In the first command the word "password" stays and only the word after it goes. In the second
  // the secret begins after the colon and the replacement covers the rest of that word, so the "@"
  // and the host after it disappear along with the password, while the domain and user stay
  // readable.
  const std::vector<Shown> commands = {
      {"mysqladmin's password word", "mysqladmin -u root password Tulip-Garden-42",
       "mysqladmin -u root password <redacted>"},
      {"a domain user and password before the host", "secretsdump.py corp.local/svc_backup:Riverbank-Otter-3@10.0.0.5",
       "secretsdump.py corp.local/svc_backup:<redacted>"},
  };
  expectJudged(commands);
  // Commands take the wider set of marks, not kOutputMarks from this file, because a command may
  // also stand behind a program that runs another, and its verdict must hold there too.
  expectJudgedBehindEveryMark(commands);
  // The closing flag is true where the list holds a secret. The false rows each lack one deciding
  // part: "status" stands where "password" would, the domain user has no colon and password before
  // the "@", the variable after -e has no "=" and value, so the image after it must not be taken
  // for one, and the header's token is a "${...}" reference.
  expectArguments({
      {"mysqladmin's password word", "mysqladmin", {"-u", "root", "password", "Tulip-Garden-42"}, true},
      {"mysqladmin after a host option", "mysqladmin", {"--host", "db", "-u", "root", "password", "Tulip-Garden-42"},
       true},
      {"a domain user and password before the host", "secretsdump.py",
       {"corp.local/svc_backup:Riverbank-Otter-3@10.0.0.5"}, true},
      {"mysqladmin asking nothing secret", "mysqladmin", {"-u", "root", "status"}, false},
      {"an address without a password", "npx",
       {"-y", "@modelcontextprotocol/server-postgres", "postgresql://localhost/mydb"}, false},
      {"a domain user alone", "secretsdump.py", {"corp.local/svc_backup@10.0.0.5"}, false},
      {"a variable's name and the image after it", "docker",
       {"run", "-i", "--rm", "-e", "VENDOR_API_TOKEN", "registry.example.io/mcp/vendor:0.6"}, false},
      {"a header made of a reference", "npx",
       {"-y", "mcp-remote", "https://mcp.example.com/sse", "--header", "Authorization: Bearer ${MCP_TOKEN}"}, false},
  });
}

// A command written as a line and given as an argument list: one verdict both ways. What names an
// identifier, passes a variable on, reads a file or points to a secret kept elsewhere stays on both paths; a
// secret an option, a program's password option or a header holds is hidden on both.
TEST(CredentialAnnouncedForms, TheLineAndTheArgumentListOfOneCommandGetOneVerdict) {
  // Holds one command in two spellings plus the answer. The flag for the list and the expected
  // text of an ordinary line are derived from these fields below, so a new entry needs no separate
  // expectation.
  struct Both {
    const char* form;
    // Written as typed in a shell, with its quotes and with the program's name first.
    std::string line;
    std::string command;
    // One element for each word the program would receive: the program's name is left out, quotes
    // are removed and a quoted blank stays inside its element. The Windows form shows it: the
    // quotes after "-p:" in the line are gone here, and its three words remain one argument.
    std::vector<std::string> arguments;
    // Must be copied exactly as it appears in the line, without the quotes around it, because the
    // loop searches the redacted text for these very characters. Any difference in spelling would
    // leave that search with nothing to find.
    std::string secret;  // empty for a command that holds none
  };
  // The entries without a secret come first, and several look like the secrets after them. A
  // client's id is a long run of mixed letters and digits, yet its option names an identifier;
  // "--token @token.txt" and "--token" with a run of letters and digits share the option, and only
  // the leading "@" makes the first a file's name.
  const std::vector<Both> commands = {
      {"a client's id",
       "npx -y @acme/mcp --client-id Hq2LmZ9pWx4Rt8Vn3Kc7Qz",
       "npx",
       {"-y", "@acme/mcp", "--client-id", "Hq2LmZ9pWx4Rt8Vn3Kc7Qz"},
       ""},
      {"a client's id right after the runner",
       "npx --client-id APx7Lq2VmZ9kT4pW8rB3nY6hC1fD5gS0aE2u",
       "npx",
       {"--client-id", "APx7Lq2VmZ9kT4pW8rB3nY6hC1fD5gS0aE2u"},
       ""},
      {"a variable passed on, then the image",
       "docker run -i --rm -e VENDOR_API_TOKEN registry.example.io/mcp/vendor:0.6",
       "docker",
       {"run", "-i", "--rm", "-e", "VENDOR_API_TOKEN", "registry.example.io/mcp/vendor:0.6"},
       ""},
      {"a header of a reference in quotes",
       "npx -y mcp-remote https://mcp.example.com/sse --header 'Authorization: Bearer ${MCP_TOKEN}'",
       "npx",
       {"-y", "mcp-remote", "https://mcp.example.com/sse", "--header", "Authorization: Bearer ${MCP_TOKEN}"},
       ""},
      {"a token read from a file",
       "npx -y vendor-mcp --token @token.txt",
       "npx",
       {"-y", "vendor-mcp", "--token", "@token.txt"},
       ""},
      {"a key read from a file in a folder",
       "npx -y vendor-mcp --api-key @secrets/api-key",
       "npx",
       {"-y", "vendor-mcp", "--api-key", "@secrets/api-key"},
       ""},
      {"a secret manager's item",
       "npx -y vendor-mcp --api-key op://Private/Vendor/credential",
       "npx",
       {"-y", "vendor-mcp", "--api-key", "op://Private/Vendor/credential"},
       ""},
      {"a secret manager's item with a blank",
       "npx -y vendor-mcp --token 'op://dev/vendor api/token'",
       "npx",
       {"-y", "vendor-mcp", "--token", "op://dev/vendor api/token"},
       ""},
      {"a token option's value",
       "npx -y vendor-mcp --token Zq8vR3mK1xPw7nT2",
       "npx",
       {"-y", "vendor-mcp", "--token", "Zq8vR3mK1xPw7nT2"},
       "Zq8vR3mK1xPw7nT2"},
      {"a program's password option",
       "sshpass -p Hunter2x9 ssh deploy@web-3",
       "sshpass",
       {"-p", "Hunter2x9", "ssh", "deploy@web-3"},
       "Hunter2x9"},
      {"a Windows password option after its user",
       "winrs -u:CORP\\ops -p:\"Copper Kettle 8\" hostname",
       "winrs",
       {"-u:CORP\\ops", "-p:Copper Kettle 8", "hostname"},
       "Copper Kettle 8"},
      {"a header's token in quotes",
       "npx -y mcp-remote https://mcp.example.com/sse --header 'Authorization: Bearer Zq8vR3mK1xPw7nT2Lm'",
       "npx",
       {"-y", "mcp-remote", "https://mcp.example.com/sse", "--header",
        "Authorization: Bearer Zq8vR3mK1xPw7nT2Lm"},
       "Zq8vR3mK1xPw7nT2Lm"},
      {"a variable given its value",
       "docker run -i --rm -e API_TOKEN=Zq8vR3mK1xPw7nT2 registry.example.io/mcp/vendor:0.6",
       "docker",
       {"run", "-i", "--rm", "-e", "API_TOKEN=Zq8vR3mK1xPw7nT2", "registry.example.io/mcp/vendor:0.6"},
       "Zq8vR3mK1xPw7nT2"},
  };
  // Collects only the commands that hold nothing, since their expected text is known exactly: it
  // is the line itself. A command with a secret has no expected text in its entry, so it is
  // checked inside the loop by what must be absent.
  std::vector<Shown> ordinary;
  // Takes every command, with or without a secret, so that the list path is asked about the same
  // set as the line path.
  std::vector<judgedforms::Arguments> lists;
  for (const Both& both : commands) {
    // The flag is worked out from the secret: the token read from a file has none and gives false,
    // while the sshpass command has one and gives true.
    lists.push_back({both.form, both.command, both.arguments, !both.secret.empty()});
    // Ordinary commands have to leave the loop here. A search for an empty text succeeds at
    // position 0, so the checks below, which want nothing found, would fail for them.
    if (both.secret.empty()) {
      // The line is given both as printed and as kept, which states that not one character may
      // change.
      ordinary.push_back({both.form, both.line, both.line});
      continue;
    }
    // Asks only that the secret is gone, not how the rest reads, so the paths may differ in how
    // much they replace around it, such as the quotes or the option's prefix.
    EXPECT_EQ(redactedCommandOutput(both.line).find(both.secret), std::string::npos) << both.form;
    // A result without a value is read as an empty text, which shows no secret, so for this check
    // it counts the same as a text with the secret replaced.
    EXPECT_EQ(credentials::redacted(both.line, "<redacted>").value_or("").find(both.secret),
              std::string::npos)
        << both.form;
    // The third path for a command's line is asked for a change only: it must not return the line
    // as it was given.
    EXPECT_NE(MCPConfigurationManager::redactedCommand(both.line), both.line) << both.form;
  }
  expectJudged(ordinary);
  // Lines that hold nothing are the ones a mark could wrongly turn into a secret, for instance
  // when the word before a command is taken for a label or an option.
  expectJudgedBehindEveryMark(ordinary);
  // The lists are judged after the loop in one call. Together with the checks on the lines, this
  // is what ties the two spellings of a command to one verdict.
  expectArguments(lists);
}

// Looks below the yes or no of a list: the scan takes a program's arguments one at a time, and
// after a hidden one it tells how many leading characters may still be shown.
TEST(CredentialAnnouncedForms, AnArgumentHiddenByTheLineKeepsWhatPrecedesItsSecretInView) {
  // The program's name is given up front because the arguments do not include it, and a form such
  // as domain/user:password@host is expected to be read as a sign-in for this program.
  mcpcredentials::ArgumentScan dump("secretsdump.py");
  // The kind is valueOfOption although no option stands before the argument. The scan uses this
  // kind for a word that holds a secret, whichever way it was recognized.
  EXPECT_EQ(dump.next("corp.local/svc_backup:Riverbank-Otter-3@10.0.0.5"), mcpcredentials::ArgumentKind::valueOfOption);
  // The prefix is 22 characters: 10 for the domain, 1 for the slash, 10 for the user and 1 for the
  // colon. It ends where the replacement begins in the text form of the same command, so both
  // views leave the same part readable. It is asked after next, since it describes the argument
  // just judged.
  EXPECT_EQ(dump.shownPrefix(), std::string("corp.local/svc_backup:").size());
  // A second program gets a scan of its own, because a scan is tied to the name it was made with
  // and carries what it has seen from one argument to the next.
  mcpcredentials::ArgumentScan admin("mysqladmin");
  // The order is part of the test. The word "password" is itself plain and stays in view, but it
  // has to be passed to the scan first, as it is what makes the next word a secret.
  for (const char* argument : {"-u", "root", "password"})
    EXPECT_EQ(admin.next(argument), mcpcredentials::ArgumentKind::plain) << argument;
  EXPECT_EQ(admin.next("Tulip-Garden-42"), mcpcredentials::ArgumentKind::valueOfOption);
  // Nothing of this argument may be shown, because the secret starts at its first character,
  // unlike the domain user's word above.
  EXPECT_EQ(admin.shownPrefix(), 0u);
}

// A label that announces a new secret is not enough by itself: what follows must also look like
// one. The label may be on the same line, on the line above, or separated from the value by a
// blank line.
TEST(CredentialAnnouncedForms, ASecretAnnouncedAsNewIsHiddenOnItsLineOrTheNext) {
  // "New value:" shows both sides: a mixed run of letters, digits and signs is hidden, while 42,
  // "enabled" and a date stay under the same label. Where the value sits below its label, the line
  // breaks and the two blanks of indentation are kept, so the replacement takes the place of the
  // value alone. A rule about length or a row of dashes under a prompt is not a value.
  const std::vector<Shown> lines = {
      {"a reset's new value", "New value: 6pODaM19XS0H*wCc=7LG", "New value: <redacted>"},
      {"a reset's report and its value",
       "Password for the [elastic] user successfully reset.\nNew value: 6pODaM19XS0H*wCc=7LG",
       "Password for the [elastic] user successfully reset.\nNew value: <redacted>"},
      {"a new password on its line", "New password: Quartz-Lantern-19", "New password: <redacted>"},
      {"a new password under its label", "New password:\nQuartz-Lantern-19", "New password:\n<redacted>"},
      {"a generated password on the next line", "Generated password for user elastic:\nXk2+pQ9_aZ3mYw",
       "Generated password for user elastic:\n<redacted>"},
      {"a generated password after a blank line", "Generated password for user kibana_system:\n\n  Lq7-Vm2-Tz9",
       "Generated password for user kibana_system:\n\n  <redacted>"},
      {"a temporary password", "Temporary password: Birch-Quill-40", "Temporary password: <redacted>"},
      // The same labels with nothing secret.
      {"a new value that is a number", "New value: 42", "New value: 42"},
      {"a new value that is a word", "New value: enabled", "New value: enabled"},
      {"a new value that is a date", "New value: 2026-03-14", "New value: 2026-03-14"},
      {"a prompt's rule under its label", "New password:\nmust be at least 12 characters",
       "New password:\nmust be at least 12 characters"},
      {"a prompt and the program's answer", "New Password: \nEnter New Password again to verify: \n-------------",
       "New Password: \nEnter New Password again to verify: \n-------------"},
  };
  expectJudged(lines);
  // With a mark, the label and the value below it no longer begin at the same column, since only
  // the label's line is moved. The value must still be tied to its label.
  expectJudgedBehindOutputMarks(lines);
}

// The verdict rests on three things together: the words, their exact number and their being alone
// on the line apart from a label or quotes. The texts here change one of these at a time.
TEST(CredentialAnnouncedForms, ARecoveryPhraseOfTheListsWordsAndLengthsIsHidden) {
  // Twelve different words. The forms that must stay are built from this constant by adding a word
  // before or after it, so a change in its length would alter what they test.
  const std::string twelve = "abandon ability able about above absent absorb abstract absurd abuse access accident";
  // Eight words three times over, with the last one changed, make 24. Repeated words count each
  // time they appear.
  const std::string twentyFour =
      "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful "
      "legal winner thank year wave sausage worth title";
  // Fifteen words, used behind a label to show that the label's own words are left out of the
  // count: "Recovery phrase:" and fifteen words are judged as fifteen, not seventeen.
  const std::string fifteen = "zoo vault pet lemon echo royal soft tornado silver harbor tired enrich ocean mango glad";
  // Around the count of twelve, eleven words and thirteen words both stay. So do twelve words
  // followed by one with a digit in it, and twelve whose first word has a capital. In the quoted
  // form the name, the "=" and both quotes survive, and only the words between them are replaced.
  const std::vector<Shown> lines = {
      {"twelve words alone", twelve, "<redacted>"},
      {"twenty-four words alone", twentyFour, "<redacted>"},
      {"fifteen words after a label", "Recovery phrase: " + fifteen, "Recovery phrase: <redacted>"},
      {"twelve words in quotes", "mnemonic=\"" + twelve + "\"", "mnemonic=\"<redacted>\""},
      // Sentences of words the list also holds: never the exact count alone on its line.
      {"eleven words", "abandon ability able about above absent absorb abstract absurd abuse access",
       "abandon ability able about above absent absorb abstract absurd abuse access"},
      {"thirteen words", twelve + " zoo", twelve + " zoo"},
      {"twelve words after a word of a sentence", "then " + twelve, "then " + twelve},
      {"twelve words and a word not on the list", twelve + " again2", twelve + " again2"},
      {"a sentence", "the cat ran away from home because the dog was loud and angry today",
       "the cat ran away from home because the dog was loud and angry today"},
      {"a sentence of twelve words", "we need to move the old table into the room before lunch today",
       "we need to move the old table into the room before lunch today"},
      {"capitals", "Abandon ability able about above absent absorb abstract absurd abuse access accident",
       "Abandon ability able about above absent absorb abstract absurd abuse access accident"},
  };
  expectJudged(lines);
  // A mark must not be counted as a word of the phrase. Twelve words behind "- " or behind a time
  // stamp and "INFO" are still twelve and are hidden, whereas "then" before the same twelve
  // belongs to the text and keeps the line whole.
  expectJudgedBehindOutputMarks(lines);
}

// The verdict on a row comes from an earlier line, so each text holds the naming line and its rows
// together. A row judged without the line that names its columns would have nothing to mark its
// secret.
TEST(CredentialAnnouncedForms, ColumnsACommentOrAHeaderNamesGiveTheirVerdictToTheRows) {
  // Columns are counted after the "#". In "client server secret IP addresses" the secret is third,
  // so the third field of the row is replaced and the "*" after it stays. For the optional "[user
  // pass]", the ssh row has five fields and loses the fifth, while the telnet row has four, ends
  // at its user and stays whole. The Markdown row is matched across the line of dashes between the
  // header and the data.
  const std::vector<Shown> lines = {
      {"a comment naming optional columns",
       "# type ip port [user pass]\nssh 10.0.0.4 22 root Fjord-Pebble-8\ntelnet 10.0.0.9 23 admin",
       "# type ip port [user pass]\nssh 10.0.0.4 22 root <redacted>\ntelnet 10.0.0.9 23 admin"},
      {"chap-secrets' columns", "# client server secret IP addresses\nvpnuser * Maple-Window-61 *",
       "# client server secret IP addresses\nvpnuser * <redacted> *"},
      {"a login's user and password", "login=admin:Sable-Harbor-7", "login=admin:<redacted>"},
      {"a Markdown table's password column", "| host | user | password |\n|---|---|---|\n| db1 | ana | Oak-Barrel-55 |",
       "| host | user | password |\n|---|---|---|\n| db1 | ana | <redacted> |"},
      {"an answer file's administrator password", "<AdministratorPassword>\n<Value>Oak-Barrel-55</Value>",
       "<AdministratorPassword>\n<Value><redacted></Value>"},
      // A sentence about a secret names no column; a masked column stays.
      {"a sentence about a field", "# the secret goes in the third field\nfoo bar Maple-Window-61 baz",
       "# the secret goes in the third field\nfoo bar Maple-Window-61 baz"},
      {"a masked secret column", "# client server secret IP addresses\nvpnuser * * *",
       "# client server secret IP addresses\nvpnuser * * *"},
  };
  expectJudged(lines);
  // A mark stands before the naming line but not before the rows, so counting it as a column would
  // move the secret by one place and hide the wrong field.
  expectJudgedBehindOutputMarks(lines);
}

// Every form here is kept whole, so a rule that grows too wide shows up as a failure on one of
// them.
TEST(CredentialAnnouncedForms, OrdinaryLinesBesideThemStayAsTheyAre) {
  // Each line has something that invites a wrong verdict: a password's name inside a call that
  // reads the environment, a long run of hex digits, a label followed by asterisks only, a table
  // cell that names a password setting and answers "yes", or the word "secret" as part of a path.
  const std::vector<Shown> lines = {
      {"a user beside a password read from the environment",
       "box.schema.user.passwd('ana', os.getenv('ANA_PASSWORD'))",
       "box.schema.user.passwd('ana', os.getenv('ANA_PASSWORD'))"},
      {"a TPM's PCR value", "0 : 0x7E65F3C2A1B0D9E8F7A6B5C4D3E2F1A0B9C8D7E6", "0 : 0x7E65F3C2A1B0D9E8F7A6B5C4D3E2F1A0B9C8D7E6"},
      {"a masked passphrase", "Passphrase: *********", "Passphrase: *********"},
      {"a table cell", "| Password Authentication | yes |", "| Password Authentication | yes |"},
      {"help text", "Credential for basic authentication", "Credential for basic authentication"},
      {"a vault path", "see vault path secret/prod/deploy", "see vault path secret/prod/deploy"},
  };
  expectJudged(lines);
  // The stamp is repeated by hand because a block of a key spans three lines, and a log stamps
  // each of them, whereas the helper above puts its mark before the first line only.
  expectJudgedBehindOutputMarks(lines);
  // A public key's body behind a time stamp on each of its lines.
  const std::string stamp = "2026-03-14T09:21:07Z ";
  // The middle line is a long base64 run that could pass for a secret when read alone. The BEGIN
  // and END lines around it say it is public, and they have to be recognized although none of the
  // three starts at the margin.
  const std::string key = stamp + "-----BEGIN PUBLIC KEY-----\n" + stamp +
                          "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAu1SU1LfVLPHCozMxH2Mo\n" + stamp +
                          "-----END PUBLIC KEY-----";
  expectJudged({{"a public key behind time stamps", key, key}});
}

// Ordinary text known by its kind, each beside a secret of the same look that stays hidden: a public key or
// address in bech32, a hash in hex after "0x", a value its name calls an identifier, a file in base64, class
// names of words and acronyms, a variable that holds a secret given by its name in code, a block's opening
// bracket, a program's help, a prompt that starts with a reader's word, a placeholder and a remark.
TEST(CredentialAnnouncedForms, TextOfAnOrdinaryKindStaysBesideSecretsOfItsLook) {
  // One constant serves four forms, so the digits are the same and only what stands around them
  // decides: alone or after "broadcast" they stay, and after "PRIVATE_KEY=" or "Private key:" they
  // are hidden.
  const std::string hash = "0xbfa06dfface700d58ca0f68d8f91a4d5ecc859147c19c56719b807e075a55733";
  // Most ordinary forms have a secret neighbour with one thing changed. "$(pass show ...)" reads a
  // value from elsewhere and stays, but "$(echo ...)" carries the literal in the line and is
  // hidden; "try" before a call stays, "try" before a literal does not. The kept text also fixes
  // how far a replacement reaches: a quoted literal goes with its quotes and the semicolon after
  // it, a bare one leaves the semicolon. The ellipsis is spelled as its three UTF-8 bytes, and the
  // blank after it ends the last escape.
  const std::vector<Shown> lines = {
      {"a file's recipient",
       "# backup recipients\nage1ev4tqq4agw8gtu65mgn28a4rf0uvwtq0aplcc7ylfcqggmnpgx9cj4dmhp",
       "# backup recipients\nage1ev4tqq4agw8gtu65mgn28a4rf0uvwtq0aplcc7ylfcqggmnpgx9cj4dmhp"},
      {"a chain's address", "sent 0.05 BTC to bc1qak5c2knm467znmw6kzr50uj9rnfzkvwpm7gczg",
       "sent 0.05 BTC to bc1qak5c2knm467znmw6kzr50uj9rnfzkvwpm7gczg"},
      {"bech32 whose readable part names a secret",
       "nsec17nj9juv3qz52vct7ec0znh5ehhuee4e2nvhtnl566dp4gptxuend5ug70d", "<redacted>"},
      {"a key under a comment that names it public",
       "untrusted comment: minisign public key 5B3C2E1A9F0D7C6B\nRWRbPC4anw18a0xNf2Gq8vR3mK1xPw7nT2Lm5Nq8Vx1Zb4Tc6Wr3Ek3",
       "untrusted comment: minisign public key 5B3C2E1A9F0D7C6B\nRWRbPC4anw18a0xNf2Gq8vR3mK1xPw7nT2Lm5Nq8Vx1Zb4Tc6Wr3Ek3"},
      {"the same run under a private key's label", "Private key:\nRWRbPC4anw18a0xNf2Gq8vR3mK1xPw7nT2Lm5Nq8Vx1Zb4Tc6Wr3Ek3",
       "Private key:\n<redacted>"},
      {"a hash after a verb", "broadcast " + hash + " (nonce 12)", "broadcast " + hash + " (nonce 12)"},
      {"a hash alone", hash, hash},
      {"the same digits named a private key", "PRIVATE_KEY=" + hash, "PRIVATE_KEY=<redacted>"},
      {"the same digits under a private key's label", "Private key: " + hash, "Private key: <redacted>"},
      {"a value named an identifier", "peer_identifier=aIIigl9nzURmotK2iECXoEGWDQW= state=online",
       "peer_identifier=aIIigl9nzURmotK2iECXoEGWDQW= state=online"},
      {"the same value named a secret", "client_secret=aIIigl9nzURmotK2iECXoEGWDQW= state=online",
       "client_secret=<redacted> state=online"},
      {"an image in base64",
       "  \"thumb\": "
       "\"iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAABuMuQgoNvjCR0/GMAXX1aNFrjYgisOgAO1542pCp1/"
       "NELWMKPnwV6BONkVBxZcXE3oKd4MLHVc/yPbURM9OLbRV4VvBIe\",",
       "  \"thumb\": "
       "\"iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAABuMuQgoNvjCR0/GMAXX1aNFrjYgisOgAO1542pCp1/"
       "NELWMKPnwV6BONkVBxZcXE3oKd4MLHVc/yPbURM9OLbRV4VvBIe\","},
      {"an archive in base64", "H4sIAAAAAAAAAkM7fWrqoN2Uv/DGPC/Dd+GHTGjBkvRSS9VZnjFuD5+7B9hoc82rYFFkIzvv0==",
       "H4sIAAAAAAAAAkM7fWrqoN2Uv/DGPC/Dd+GHTGjBkvRSS9VZnjFuD5+7B9hoc82rYFFkIzvv0=="},
      {"random base64", "  \"blob\": \"kM7fWrqoN2Uv/DGPC/Dd+GHTGjBkvRSS9VZnjFuD5+7B9hoc82rYFFkIzvv0==\",",
       "  \"blob\": \"<redacted>\","},
      {"a class named by words and acronyms", "backend = LDAPSSLConnectionPool",
       "backend = LDAPSSLConnectionPool"},
      {"another", "handler: SimpleHTTPSProxyHandler", "handler: SimpleHTTPSProxyHandler"},
      {"letters of both cases at random", "backend = qWfTzRkPbXnLmYvHcJdG", "backend = <redacted>"},
      {"a variable named for its secret", "    cfg.ApiToken = vaultApiToken;",
       "    cfg.ApiToken = vaultApiToken;"},
      {"a member given one", "    Password: smtpPassword,", "    Password: smtpPassword,"},
      {"a literal given", "    cfg.ApiToken = \"Zq8vR3mK1xPw7nT2\"", "    cfg.ApiToken = <redacted>"},
      {"a literal before the statement's end", "password = Basilisk7;", "password = <redacted>;"},
      {"a block's opening", "  secret {", "  secret {"},
      {"a call after a language's word", "let password = try keychain.password(for: account)",
       "let password = try keychain.password(for: account)"},
      {"a call awaited", "const token = await vault.read(path);", "const token = await vault.read(path);"},
      {"a value read by a command", "export DB_PASSWORD=\"$(pass show db/prod)\"",
       "export DB_PASSWORD=\"$(pass show db/prod)\""},
      {"a value read by a command, in a setting", "password: $(op read op://vault/db/password)",
       "password: $(op read op://vault/db/password)"},
      {"a literal a command only prints", "export DB_PASSWORD=\"$(echo Hunter2x9)\"", "export DB_PASSWORD=<redacted>"},
      {"a value read by a command, without quotes", "TOKEN=`vault read -field=token kv/ci`",
       "TOKEN=`vault read -field=token kv/ci`"},
      {"a literal a command prints, without quotes", "export DB_PASSWORD=$(echo Hunter2x9)",
       "export DB_PASSWORD=<redacted>"},
      {"a literal after such a word", "password = try Hunter2", "password = <redacted>"},
      {"a client's pair of user and password", "r = requests.get(url, auth=(\"kim\", \"Pelican55\"))",
       "r = requests.get(url, auth=(\"kim\", <redacted>))"},
      {"a pair read from elsewhere", "r = requests.get(url, auth=(user, read_password()))",
       "r = requests.get(url, auth=(user, read_password()))"},
      {"an assignment's opening", "password = {", "password = {"},
      {"a one-word setting's value", "secret Quartz-Lantern-19", "secret <redacted>"},
      {"help, the value's name and a description", "  --registry-token TOKEN     Token for the registry",
       "  --registry-token TOKEN     Token for the registry"},
      {"help with a short form", "  -p, --password PASSWORD    Password to sign in with",
       "  -p, --password PASSWORD    Password to sign in with"},
      {"help, a description after the option",
       "  --prompt-password          Ask for the password before connecting",
       "  --prompt-password          Ask for the password before connecting"},
      {"a command's option and value", "deploy --registry-token  Zq8vR3mK1xPw7nT2 --yes",
       "deploy --registry-token  <redacted> --yes"},
      {"an option and a value alone", "  --password  Quartz-Lantern-19", "  --password  <redacted>"},
      {"a prompt starting with a reader's word", "Type the admin passphrase for vault.\nunsealed: true",
       "Type the admin passphrase for vault.\nunsealed: true"},
      {"a placeholder and a remark", "# token = \"...\" is set by the installer",
       "# token = \"...\" is set by the installer"},
      {"an ellipsis and a remark in brackets", "; password = \xE2\x80\xA6 (read from the vault)",
       "; password = \xE2\x80\xA6 (read from the vault)"},
      {"a commented-out password", "# password = Quartz-Lantern-19", "# password = <redacted>"},
  };
  expectJudged(lines);
  // Several forms begin with blanks, a "#" or a dash of their own, so marks meet them directly: "-
  // " before the help line for "-p, --password" gives one dash, blanks and then another. The
  // option must still be told from the mark.
  expectJudgedBehindOutputMarks(lines);
}

}  // namespace
}  // namespace lumarc
