// Where a password stands by what the text around it says, both ways and on every path: after the user of a
// command that names a user account, in a record's "P" field beside its "U" field, on the line after a
// "user" line, after a prompt that asks for it as a question, and on a line that a comment above describes;
// and ciphertext meant to be committed, a table's empty last cell and the ordinary lines beside them.

#include <gtest/gtest.h>

#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectArguments;
using judgedforms::expectJudged;
using judgedforms::expectJudgedBehindEveryMark;

// Each row holds a name, the text and what must be shown for it; where both texts are equal,
// nothing may be hidden. The neighbours use similar commands on purpose: "net user backup
// Quill&Ink2024" loses its last word, while "net user backup *" stays, because the star asks for a
// password instead of giving one. In the --setpw row the option stands before the user, so both
// the user and the quoted password are hidden.
TEST(CredentialAccountsAndRecords, ACommandThatNamesAUserAccountTakesThePasswordAfterTheUser) {
  const std::vector<judgedforms::Shown> lines = {
      {"an access point's management user", "(ap-7)(config) # mgmt-user ops Lantern#42",
       "(ap-7)(config) # mgmt-user ops <redacted>"},
      {"a user command's password option before the user",
       "nas:~$ sudo acctuser --setpw kim 'Copper Kettle 8'",
       "nas:~$ sudo acctuser --setpw <redacted> <redacted>"},
      {"a subcommand that adds a user", "$ brokerctl add_user svc_orders Tide-Pool-91",
       "$ brokerctl add_user svc_orders <redacted>"},
      {"a user of the system", "C:\\> net user backup Quill&Ink2024", "C:\\> net user backup <redacted>"},
      // Their ordinary neighbours.
      {"a user put in a group", "$ sudo adduser kim docker", "$ sudo adduser kim docker"},
      {"a user made with options", "$ sudo useradd -m -s /bin/bash kim",
       "$ sudo useradd -m -s /bin/bash kim"},
      {"a user's tags", "$ brokerctl set_user_tags kim administrator",
       "$ brokerctl set_user_tags kim administrator"},
      {"a user asked for the password", "C:\\> net user backup *", "C:\\> net user backup *"},
      {"a report of a user made", "Created user alice successfully", "Created user alice successfully"},
      {"a user's home given", "$ chuser kim /home/kim", "$ chuser kim /home/kim"},
  };
  expectJudged(lines);
  // The same rows go through both helpers, so a row added to the list has to hold in each of them.
  expectJudgedBehindEveryMark(lines);
  // Here the command is already split into a program and its arguments, so "Copper Kettle 8" is
  // one argument without quotes. The last value says whether the arguments hold a password: true
  // for the first two rows, false for the group and the options.
  expectArguments({
      {"a user command given a password", "mgmt-user", {"ops", "Lantern#42"}, true},
      {"a user command's password option", "acctuser", {"--setpw", "kim", "Copper Kettle 8"}, true},
      {"a user command given a group", "adduser", {"kim", "docker"}, false},
      {"a user command given options", "useradd", {"-m", "-s", "/bin/bash", "kim"}, false},
  });
}

// A single letter such as P is too weak a name alone, so these rows pair it with a U field. A
// password with spaces is hidden whole: "Blue Heron 77" up to its closing quote, "Tall Ships 1805"
// to the end of its line. In the one-line record the name before the @ is hidden too, while the
// host and the M field stay; in the multi-line record U=kim stays.
TEST(CredentialAccountsAndRecords, ARecordsFieldsAndAPromptsAnswerSayWhereThePasswordIs) {
  const std::vector<judgedforms::Shown> lines = {
      {"a P field after a U field of one line",
       "AuthInfo:mx.example.net \"U:kim@example.net\" \"P:Blue Heron 77\" \"M:LOGIN\"",
       "AuthInfo:mx.example.net \"U:<redacted>@example.net\" \"P:<redacted>\" \"M:LOGIN\""},
      {"a P line after a U line", "N=Libera\nU=kim\nP=ropewalk9\nS=irc.example.net/6697",
       "N=Libera\nU=kim\nP=<redacted>\nS=irc.example.net/6697"},
      {"a password line after a user line", "$ cat ~/.uploadrc\nuser KIMLEE\npassword Tall Ships 1805",
       "$ cat ~/.uploadrc\nuser KIMLEE\npassword <redacted>"},
      {"a prompt's question and the answer typed after it", "Passphrase? Orchard Gate 5",
       "Passphrase? <redacted>"},
      // Their ordinary neighbours.
      {"a U line without a P line", "N=Libera\nU=kim\nS=irc.example.net/6697",
       "N=Libera\nU=kim\nS=irc.example.net/6697"},
      {"a link that asks a question", "Forgot password? Reset it from the sign-in page",
       "Forgot password? Reset it from the sign-in page"},
      {"a user line and a port line", "user kim\nport 2222", "user kim\nport 2222"},
  };
  // Rows with line breaks are passed as one text, since the verdict on a line can depend on the
  // line before it. Splitting them would take away the user line that gives the password line its
  // meaning.
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

// The comment acts as a pattern for the lines below it. From "login: password[,role ...]", the
// line "kim: Saffron&Rice,admin" loses only the part before the comma, and "ops: harbour-crane-4",
// which has no role, loses its whole value. The line after the blank one is left alone. The
// neighbours show the limits: password_file is not a password field, and a comment about DB_PASS
// says nothing about DB_HOST.
TEST(CredentialAccountsAndRecords, ACommentThatDescribesTheLinesBelowItNamesTheirPasswords) {
  const std::vector<judgedforms::Shown> lines = {
      {"a comment that names the setting and a password",
       "# $DBPASS$ holds the reporting database's password\n$DBPASS$=Silver Birch 12",
       "# $DBPASS$ holds the reporting database's password\n$DBPASS$=<redacted>"},
      {"a comment that gives the fields",
       "# login: password[,role ...]\nkim: Saffron&Rice,admin\nops: harbour-crane-4\n\nnext: section",
       "# login: password[,role ...]\nkim: <redacted>,admin\nops: <redacted>\n\nnext: section"},
      {"the fields by \"=\"", "// user = password\nreport = Tin Whistle 3",
       "// user = password\nreport = <redacted>"},
      // Their ordinary neighbours.
      {"a comment that names the password after the setting",
       "# The password of DB_USER is kept in the vault\nDB_USER=reporting",
       "# The password of DB_USER is kept in the vault\nDB_USER=reporting"},
      {"a comment that names other fields", "# name: description\nkim: Saffron Rice admin",
       "# name: description\nkim: Saffron Rice admin"},
      {"a comment whose field names a file", "# name = password_file\nkim = Saffron Rice",
       "# name = password_file\nkim = Saffron Rice"},
      {"a setting the comment does not name", "# DB_PASS comes from the vault\nDB_HOST=db.example.net",
       "# DB_PASS comes from the vault\nDB_HOST=db.example.net"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

// Long random-looking text is kept only where its surroundings mark it as ciphertext. The sealed
// member and the plain one hold the same characters, and only the key above them differs:
// encryptedData keeps the value, data hides it. The name "secure" is not enough by itself either,
// as the short key shows.
TEST(CredentialAccountsAndRecords, CiphertextMeantToBeCommittedAndATablesEmptyLastCell) {
  // Kept in a constant because the row uses it as both input and expected output, which must be
  // identical to the last character. The adjacent literals join into one unbroken value.
  const std::string travis =
      "env:\n  global:\n    - secure: \"Xq1mJd0aWc6/kT+o3Rv8Lz2bYh5Pn9sEf7Gu4Ai1Ck0Dl3Bm6No8Jp2Hq5Ir7Ks9Lt/"
      "Wv4Ux6Ey1Fz3Ga5Hb7Ic9Jd0Ke2Lf4Mg6Nh8Oi0Pj2Qk4Rl6Sm8Tn0Uo2Vp4Wq6Xr8Ys0Zt2==\"";
  const std::string sealed =
      "  encryptedData:\n    password: "
      "AgCt8Dq0Zh3Ab2Ba2Dc7Iv2Tx3Ne8Ks3Sf0Up4Nt7Nc7Ig4Mm1Da0Iv3Ba3Dt4Wb2Qi3Ta0Aw2Lq/"
      "6Bn8Qa1Ri3Tu5Vw7Xy9";
  const std::vector<judgedforms::Shown> lines = {
      {"a build's encrypted variable", travis, travis},
      {"a sealed secret's member", sealed, sealed},
      {"a plain secret's member",
       "data:\n  password: AgCt8Dq0Zh3Ab2Ba2Dc7Iv2Tx3Ne8Ks3Sf0Up4Nt7Nc7Ig4Mm1Da0Iv3Ba3Dt4Wb2Qi3Ta0Aw2Lq/"
       "6Bn8Qa1Ri3Tu5Vw7Xy9",
       "data:\n  password: <redacted>"},
      {"a key too short for ciphertext named secure", "  secure: \"Zk3Qp9Lw2Xv8Rb5Tn1Hs7Yd4\"",
       "  secure: \"<redacted>\""},
      {"a key column whose row ends in an empty cell",
       "ID | Key                                              | Tags\n"
       "1  | 7c2e9d04b1a8f3e6c5d7a9b0e2f4a6c8d0e1f3a5b7c9d2e4 |",
       "ID | Key                                              | Tags\n1  | <redacted> |"},
  };
  // In the table row only the key cell may change. The bar after it, which closes the row before
  // an empty Tags cell, has to survive, so that the row keeps its shape.
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

}  // namespace
}  // namespace lumarc
