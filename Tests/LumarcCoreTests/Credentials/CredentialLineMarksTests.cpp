// What output puts before every line it shows (a diff's marks, a quote, a shell trace, a log's time stamp)
// changes no verdict: a file or a listing read over several lines gets, behind such marks, exactly what it
// gets alone, the marks kept as they were.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectJudged;
using judgedforms::expectJudgedBehindEveryMark;
using judgedforms::expectJudgedWithEveryLineMarked;
using judgedforms::Shown;

// A realm's users file (as ActiveMQ, Jetty and Tomcat's examples ship it) names its columns in a comment;
// a listing names its first column an id; a Markdown table names a password column.
const std::vector<Shown>& filesReadOverSeveralLines() {
  static const std::vector<Shown> lines = {
      {"a realm's users file",
       "# Users of the broker's realm.\n"
       "# name: password, roles\n"
       "admin: Oak-Barrel-55, admin\n"
       "monitor: Fern-Lantern-82, guest",
       "# Users of the broker's realm.\n"
       "# name: password, roles\n"
       "admin: <redacted>, admin\n"
       "monitor: <redacted>, guest"},
      {"a realm's users file in Jetty's words",
       "# Format is\n"
       "#   username: password [,rolename ...]\n"
       "deployer: Quartz-Meadow-19, manager-script\n"
       "viewer: Copper-Heron-73, user",
       "# Format is\n"
       "#   username: password [,rolename ...]\n"
       "deployer: <redacted>, manager-script\n"
       "viewer: <redacted>, user"},
      {"a listing whose first column is an id",
       "ID                       STATUS     CREATED\n"
       "op-9Xk2mQ7vR4tL8pW3nZ6y  DONE       2026-03-14\n"
       "op-Lm4Wq8Zt2Rv6Yp0Kd3Hs  RUNNING    2026-03-14",
       "ID                       STATUS     CREATED\n"
       "op-9Xk2mQ7vR4tL8pW3nZ6y  DONE       2026-03-14\n"
       "op-Lm4Wq8Zt2Rv6Yp0Kd3Hs  RUNNING    2026-03-14"},
      {"a table with a password column",
       "| service | user | password |\n|---|---|---|\n| deploy | ci | Hazel-Creek-41 |",
       "| service | user | password |\n|---|---|---|\n| deploy | ci | <redacted> |"},
  };
  return lines;
}

TEST(CredentialLineMarks, AFileReadOverSeveralLinesGetsItsVerdictBehindEveryLinesMark) {
  expectJudged(filesReadOverSeveralLines());
  expectJudgedBehindEveryMark(filesReadOverSeveralLines());
  expectJudgedWithEveryLineMarked(filesReadOverSeveralLines());
}

// A hunk of a unified diff: context lines behind a blank, added ones behind "+", under the hunk's header.
TEST(CredentialLineMarks, AHunkOfADiffIsReadAsTheFileItChanges) {
  expectJudged({
      {"a user added to a realm's file",
       "@@ -1,3 +1,4 @@\n"
       " # name: password, roles\n"
       " admin: Oak-Barrel-55, admin\n"
       "+monitor: Fern-Lantern-82, guest\n"
       " # end of users",
       "@@ -1,3 +1,4 @@\n"
       " # name: password, roles\n"
       " admin: <redacted>, admin\n"
       "+monitor: <redacted>, guest\n"
       " # end of users"},
      {"an id added to a listing",
       "@@ -1,2 +1,3 @@\n"
       " ID                       STATUS     CREATED\n"
       " op-9Xk2mQ7vR4tL8pW3nZ6y  DONE       2026-03-14\n"
       "+op-Lm4Wq8Zt2Rv6Yp0Kd3Hs  RUNNING    2026-03-14",
       "@@ -1,2 +1,3 @@\n"
       " ID                       STATUS     CREATED\n"
       " op-9Xk2mQ7vR4tL8pW3nZ6y  DONE       2026-03-14\n"
       "+op-Lm4Wq8Zt2Rv6Yp0Kd3Hs  RUNNING    2026-03-14"},
  });
}

// Only what stands before a line is taken off: a line with no mark after a quoted file is read as it stands,
// and a time stamp before a log's line is no field a comment above named.
TEST(CredentialLineMarks, OnlyTheMarksAreTakenOff) {
  expectJudged({
      {"a quoted file with an unquoted remark",
       "> # name: password, roles\n> admin: Oak-Barrel-55, admin\nthat is the broker's file",
       "> # name: password, roles\n> admin: <redacted>, admin\nthat is the broker's file"},
      {"a time stamp that names no column",
       "2026-03-14T09:21:07Z # name: password, roles\n2026-03-14T09:21:08Z started 3 workers, admin",
       "2026-03-14T09:21:07Z # name: password, roles\n2026-03-14T09:21:08Z started 3 workers, admin"},
  });
}

}  // namespace
}  // namespace lumarc
