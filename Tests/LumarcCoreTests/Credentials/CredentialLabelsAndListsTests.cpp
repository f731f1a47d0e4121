// Where a value stands and where it ends: a secret's label read wherever it stands on its line, a value ended
// by its list or its quotes, a file's path given as a reference, a crypt hash hidden whole, and records and
// cells about credentials kept as they are; each line alone, behind every mark, on every path, and as an
// argument list where it is a command.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectArguments;
using judgedforms::expectJudged;
using judgedforms::expectJudgedBehindEveryMark;
using judgedforms::expectJudgedWithEveryLineMarked;
using judgedforms::Shown;

TEST(CredentialLabels, ASecretsLabelIsReadWhereverItStandsOnTheLine) {
  const std::vector<Shown> lines = {
      {"at the line's start", "Password: Hazel-Creek-41", "Password: <redacted>"},
      {"after a host and a user", "db1 root Password: Hazel-Creek-41", "db1 root Password: <redacted>"},
      {"after a sentence and a comma", "login ok on db1 as root, Password: Hazel-Creek-41",
       "login ok on db1 as root, Password: <redacted>"},
      {"after an assignment", "auth ok user=ops Password: Hazel-Creek-41", "auth ok user=ops Password: <redacted>"},
      {"a login tool's success line", "[22][ssh] host: 10.0.0.9   login: ops   password: Hazel-Creek-41",
       "[22][ssh] host: 10.0.0.9   login: ops   password: <redacted>"},
      {"a passphrase after a report", "backup archive sealed, passphrase: Lantern-Moss-8 (keep it safe)",
       "backup archive sealed, passphrase: <redacted> (keep it safe)"},
      {"a secret after an id", "app registered id=4711 secret: wQ8rT2vX9zL4mN6p",
       "app registered id=4711 secret: <redacted>"},
      {"a key's label of two words", "created client web-3, api key: 7Fq2Lm9xR4tZ8wB1 expires in 30 days",
       "created client web-3, api key: <redacted> expires in 30 days"},
      // Prose and what a tool says in place of a value stay.
      {"a failure in words", "auth failed for ops, password: incorrect", "auth failed for ops, password: incorrect"},
      {"a value a tool leaves out", "[22][ssh] host: 10.0.0.9   login: ops   password: (none)",
       "[22][ssh] host: 10.0.0.9   login: ops   password: (none)"},
      {"a masked value", "connected as ops, password: ********", "connected as ops, password: ********"},
      {"a reference", "rendered env for web, secret: ${DB_SECRET}", "rendered env for web, secret: ${DB_SECRET}"},
      {"a key of another kind", "restored cache, cache key: build-linux-x64-3f2a",
       "restored cache, cache key: build-linux-x64-3f2a"},
      {"an address after a host's label", "[22][ssh] host: 10.0.0.9   port: 22", "[22][ssh] host: 10.0.0.9   port: 22"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
  expectArguments({
      {"echo of a report", "echo", {"login ok on db1 as root, Password: Hazel-Creek-41"}, true},
      {"echo of a report, word by word", "echo", {"auth", "ok", "user=ops", "Password:", "Hazel-Creek-41"}, true},
      {"echo of a login tool's line",
       "echo",
       {"[22][ssh]", "host:", "10.0.0.9", "login:", "ops", "password:", "Hazel-Creek-41"},
       true},
      {"echo of a failure", "echo", {"error:", "password:", "authentication", "failed"}, false},
  });
}

TEST(CredentialLabels, AValueEndsWhereItsListOrItsQuotesEnd) {
  const std::vector<Shown> lines = {
      {"a mount's options, as given", "mount -o username=ana,password=X,vers=3.0,uid=1000",
       "mount -o username=ana,password=<redacted>,vers=3.0,uid=1000"},
      {"a mount's options",
       "mount -t cifs //fs01/share /mnt/share -o username=ana,password=Hazel-Creek-41,vers=3.0,uid=1000",
       "mount -t cifs //fs01/share /mnt/share -o username=ana,password=<redacted>,vers=3.0,uid=1000"},
      {"an fstab line", "//fs01/share /mnt/share cifs username=ana,password=Hazel-Creek-41,vers=3.0 0 0",
       "//fs01/share /mnt/share cifs username=ana,password=<redacted>,vers=3.0 0 0"},
      {"a list at the line's start", "password=Hazel-Creek-41,vers=3.0,uid=1000",
       "password=<redacted>,vers=3.0,uid=1000"},
      {"a quoted member of a code's object", "  apiKey: \"AIzaSyD4xQ2mL9vB7nT3kR8wZ1pY6cF0hJ5sG2e\",",
       "  apiKey: <redacted>,"},
      {"a quoted member, single quotes", "  authToken: 'Hazel-Creek-41',", "  authToken: <redacted>,"},
      {"a password with a comma inside", "password=Oak,Barrel 55", "password=<redacted>"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
  expectArguments({
      {"mount",
       "mount",
       {"-t", "cifs", "//fs01/share", "/mnt/share", "-o", "username=ana,password=Hazel-Creek-41,vers=3.0,uid=1000"},
       true},
  });
}

TEST(CredentialLabels, AFilesPathIsAReferenceNotASecret) {
  const std::vector<Shown> lines = {
      {"a mount's credentials file, as given", "-o credentials=/root/.smbcred,uid=1000",
       "-o credentials=/root/.smbcred,uid=1000"},
      {"a mount's credentials file",
       "mount -t cifs //fs01/share /mnt/share -o credentials=/root/.smbcred,uid=1000,gid=1000",
       "mount -t cifs //fs01/share /mnt/share -o credentials=/root/.smbcred,uid=1000,gid=1000"},
      {"an fstab line", "//fs01/share /mnt/share cifs credentials=/etc/samba/creds/share,uid=1000 0 0",
       "//fs01/share /mnt/share cifs credentials=/etc/samba/creds/share,uid=1000 0 0"},
      {"beside a password in the same list", "-o credentials=/root/.smbcred,password=Hazel-Creek-41,uid=1000",
       "-o credentials=/root/.smbcred,password=<redacted>,uid=1000"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
  // Neither the review's note nor the badge says a credential is stored.
  expectArguments({
      {"mount with a credentials file",
       "mount",
       {"-t", "cifs", "//fs01/share", "/mnt/share", "-o", "credentials=/root/.smbcred,uid=1000"},
       false},
      {"mount with a password", "mount", {"-t", "cifs", "//fs01/share", "/mnt", "-o", "password=Hazel-Creek-41"}, true},
  });
}

TEST(CredentialLabels, ACryptHashIsHiddenWhole) {
  // Printed by "openssl passwd -6 -salt Qw3rTy7uIo9pAs1D" and "openssl passwd -6 -salt x1.y2/z3".
  const std::string sha512 =
      "$6$Qw3rTy7uIo9pAs1D$idNHl7hK06FrIoLQyeGFiqUG.oyzolOBEzXUhkboyPWYIGhmE5ZjYReI4n4TS7fyFrimvYYoi16crQfXmV1zQ0";
  const std::string dotted =
      "$6$x1.y2/z3$mbE/Wx.8u1EWjAZY33Q1OZhhoL9ABhVmWrEsJxAyfgrTEIcCQX5mdESxIs8uXJZmWJec3zIeMD5tMmh3QYNbv1";
  const std::vector<Shown> lines = {
      {"openssl passwd -6", sha512, "<redacted>"},
      {"a salt with a dot and a slash", dotted, "<redacted>"},
      {"a shadow file's line", "deploy:" + dotted + ":19700:0:99999:7:::", "deploy:<redacted>:19700:0:99999:7:::"},
      {"a user's creation", "useradd -m -p '" + sha512 + "' deploy", "useradd -m -p '<redacted>' deploy"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
  for (const Shown& line : lines) {
    const std::string kept = credentials::redacted(line.printed, "<redacted>").value_or("");
    for (const std::string_view piece : {"idNHl7hK06FrIoLQyeGFiqUG", "oyzolOBEzXUhkboyPWYIGhmE5ZjYReI4n4TS7fyF",
                                         "mbE", "8u1EWjAZY33Q1OZhhoL9ABhVmWrEsJxAyfgrTEIcCQX5"})
      EXPECT_EQ(kept.find(piece), std::string::npos) << line.form << ": " << piece;
  }
}

TEST(CredentialLabels, RecordsAndCellsAboutCredentialsAreKeptAsPrinted) {
  const std::vector<Shown> lines = {
      {"dig +short DNSKEY",
       "257 3 13 mdsswUyr3DPW132mOi8V9xESWE8jTo0dxCjjnopKl+GqJxpVXckHAeF+ KkxLbxILfDLUT0rAK9iUzy1L53eKGQ==\n"
       "256 3 13 oJMRESz5E4gYzS/q6XDrvU1qMPYIjCWzJaOau8XNEZeqCYKD5ar0IRd8 KqXXFJkqmVfRvMGPmM1x8fGAa2XhSA==",
       "257 3 13 mdsswUyr3DPW132mOi8V9xESWE8jTo0dxCjjnopKl+GqJxpVXckHAeF+ KkxLbxILfDLUT0rAK9iUzy1L53eKGQ==\n"
       "256 3 13 oJMRESz5E4gYzS/q6XDrvU1qMPYIjCWzJaOau8XNEZeqCYKD5ar0IRd8 KqXXFJkqmVfRvMGPmM1x8fGAa2XhSA=="},
      {"a table of an audit", "|Setting|Value|\n|---|---|\n|Password Authentication|disabled|\n|Root Login|no|",
       "|Setting|Value|\n|---|---|\n|Password Authentication|disabled|\n|Root Login|no|"},
      {"a password in the same column",
       "| service | user | password |\n|---|---|---|\n| deploy | ci | Hazel-Creek-41 |",
       "| service | user | password |\n|---|---|---|\n| deploy | ci | <redacted> |"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

// Whole rows as real output prints them: "dig +short DNSKEY" for an RSA zone, whose keys it cuts into pieces
// of 56 characters (some with no "+" or "/"); a lone row of a settings table, also after a program that runs
// another; a password column whose cell says where the password is kept.
TEST(CredentialLabels, WholeRowsOfRecordsAndCellsAboutCredentialsAreKept) {
  const std::string rsaKeys =
      "257 3 8 AwEAAX5Kodz21VWRVOGn8CG2ltqFbyiBFl6YUvLkNMDfTLcP9MsqL5rw /GrrcCT7HAclfebqlVk/FQ1flpF3vjYSiWOfn1TatHExl4UxlAbe1RwI "
      "5rCOPSvg9/eKkzWvgG39wpVpKmvR88bvOvg5xZrfXakOT9iUckEni6Lc hqPhKCrL1h6NQBHN39+G+kT3zncbAhDR2AYkZ62i//fQ1afABWx4scJ9 "
      "BPEQJXluxSdlLMHh7bgMHvmCd1ot6pVAGHBEog9tuWvW9uLAthp77e61 Q+dQjpIIIBd8iRJjMm2vfi/S8Dw9yfk8nKsTCEHJ0Sn+kxIicbejBtil "
      "R2JjG8nJMx0=\n"
      "256 3 8 AwEAAQgeDViZl6w+NQC/YqqZMtQpO6H5MrWpSA5y6S14yiUeL5BLsO/k ShYUlMo+wCO90VOAuEPH1GtfCfWCuotwjrHr1+1vKa1bNMw/A47Dz+dJ "
      "JBaLO29susDO/41kjas/GtwkRh4ItnQ3Qj1Hh6loSTv0LsNyrGu4eife qchfBHb6";
  const std::string oneKey =
      "256 3 8 AwEAAa7Tq2LmZx9Rk4Wv8Yp3Nc6Hd1Fs5Jg0Bt7Ue2Io4Pq9Xr3Mz6Lk AbCdEfGh1JkLmNoPqRsTuVwXyZ2345678Aa0Bb1Cc2Dd3Ee4Ff5Gg6Hh7 "
      "Ii8Jj9KkLl";
  const std::string vaultTable =
      "| service | user | password |\n|---|---|---|\n| deploy | ci | see vault path secret/prod/deploy |\n"
      "| backup | ops | Hazel-Creek-41 |";
  const std::vector<Shown> lines = {
      {"dig +short DNSKEY of an RSA zone", rsaKeys, rsaKeys},
      {"one RSA key", oneKey, oneKey},
      {"a lone row of a settings table", "|Password Authentication|yes|", "|Password Authentication|yes|"},
      {"a settings table", "|Setting|Value|\n|---|---|\n|Password Authentication|yes|\n|Root Login|no|",
       "|Setting|Value|\n|---|---|\n|Password Authentication|yes|\n|Root Login|no|"},
      {"a vault path in a password column", vaultTable,
       "| service | user | password |\n|---|---|---|\n| deploy | ci | see vault path secret/prod/deploy |\n"
       "| backup | ops | <redacted> |"},
      {"a vault path after a password's label", "password: see vault path secret/prod/deploy",
       "password: see vault path secret/prod/deploy"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
  expectJudgedWithEveryLineMarked(lines);
  expectArguments({
      {"the query for the keys", "dig", {"+short", "DNSKEY", "example.org"}, false},
  });
}

// A BEGIN with no END takes only what can be a body: a build's words and a checksum's line stay.
TEST(CredentialLabels, AfterALoneBeginAProgramsWordsAndAChecksumLineStay) {
  const std::string body = "b3BlbnNzaC1rZXktdjEAAAAACmFlczI1Ni1jdHIAAAAGYmNyeXB0AAAAGAAAABD3kQ";
  const std::vector<Shown> lines = {
      {"a build's words", "-----BEGIN PRIVATE KEY-----\nCompiling\nLinking\nFinished",
       "<redacted>\nCompiling\nLinking\nFinished"},
      {"a build's words after a body", "-----BEGIN OPENSSH PRIVATE KEY-----\n" + body + "\nCompiling\nFinished",
       "<redacted>\nCompiling\nFinished"},
      {"a checksum line",
       "-----BEGIN OPENSSH PRIVATE KEY-----\n" + body +
           "\n9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08  dist/app.tar.gz",
       "<redacted>\n9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08  dist/app.tar.gz"},
      {"a body's last piece", "-----BEGIN OPENSSH PRIVATE KEY-----\n" + body + "\nAAAEC3kQ==\nFinished",
       "<redacted>\nFinished"},
  };
  expectJudged(lines);
  expectJudgedBehindEveryMark(lines);
}

}  // namespace
}  // namespace lumarc
