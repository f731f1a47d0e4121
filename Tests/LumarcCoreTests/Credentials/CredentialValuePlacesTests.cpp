// Where a value stands says whether it is a secret, both ways and on every path: the identifiers, encrypted
// or public material, messages and references that only look like secrets.

#include <gtest/gtest.h>

#include "LumarcCoreTests/Credentials/JudgedForms.hpp"

namespace lumarc {
namespace {

using judgedforms::expectArguments;
using judgedforms::expectJudged;
using judgedforms::expectSettings;

TEST(CredentialValuePlaces, IdentifiersByTheirFormOrTheNameBeforeThem) {
  expectJudged({
      {"a task's id in a log", "[09:14:22] task 7Hq2LmX9vT4pRzW8nB3yK6 started on pool arm-small",
       "[09:14:22] task 7Hq2LmX9vT4pRzW8nB3yK6 started on pool arm-small"},
      // A verb before a run says nothing of it.
      {"a token uploaded", "upload pypi-Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA", "upload <redacted>"},
      {"a task id", "(task id Zk4Lw9.mR2qV7xT3nB8yH6cJ0dF5gS1aE7uI9oP3lK6)",
       "(task id Zk4Lw9.mR2qV7xT3nB8yH6cJ0dF5gS1aE7uI9oP3lK6)"},
      {"Go's build id",
       "app: ELF 64-bit, Go "
       "BuildID=Vn3Kq8Lp2ZxT7wR4mB9y/Hq6Jc1Fd5Gs0Ae7Ui3O/Pk9Lm5Nq8Vx1Zb4Tc6W/r3Yh0JfZk3Lp9Qx2Mv7W, "
       "stripped",
       "app: ELF 64-bit, Go "
       "BuildID=Vn3Kq8Lp2ZxT7wR4mB9y/Hq6Jc1Fd5Gs0Ae7Ui3O/Pk9Lm5Nq8Vx1Zb4Tc6W/r3Yh0JfZk3Lp9Qx2Mv7W, "
       "stripped"},
      {"a Windows SID", "Owner SID: S-1-5-21-1004336348-1177238915-682003330-512",
       "Owner SID: S-1-5-21-1004336348-1177238915-682003330-512"},
      {"a hashed known host",
       "|1|Zk3Lp9Qx2Mv7Wb5Tn8Rc1Yh4Jd0=|Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3= ssh-ed25519 "
       "AAAAC3NzaC1lZDI1NTE5AAAAIBwF1BdKvwJNNqoHQqvKihoU2MUPrj",
       "|1|Zk3Lp9Qx2Mv7Wb5Tn8Rc1Yh4Jd0=|Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3= ssh-ed25519 "
       "AAAAC3NzaC1lZDI1NTE5AAAAIBwF1BdKvwJNNqoHQqvKihoU2MUPrj"},
      {"a listing's id column", "x7k2m9q4w8e1r5t3y6u0i2o4p   smtp_relay_token   2 days ago   2 days ago",
       "x7k2m9q4w8e1r5t3y6u0i2o4p   smtp_relay_token   2 days ago   2 days ago"},
      {"ordinary text in base64",
       "$ printf 'release notes for build 42' | base64\ncmVsZWFzZSBub3RlcyBmb3IgYnVpbGQgNDI=",
       "$ printf 'release notes for build 42' | base64\ncmVsZWFzZSBub3RlcyBmb3IgYnVpbGQgNDI="},
      // Random bytes in base64 stay a secret's form.
      {"random bytes in base64", "$ head -c 24 /dev/urandom | base64\noajZOfqbGvBZoaFf0xWLvn0H9GhAIcIf",
       "$ head -c 24 /dev/urandom | base64\n<redacted>"},
  });
}

TEST(CredentialValuePlaces, EncryptedAndPublicMaterialMessagesAndReferences) {
  expectJudged({
      {"a value encrypted to be committed",
       "  api_token: "
       "ENC[AES256_GCM,data:Zk3Lp9Qx2Mv7Wb5Tn8Rc,iv:Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3Ue7Io2Pk9Lm5Nq8=,tag:"
       "Lm5Nq8Vx1Zb4Tc6Wr3Yh0J==,type:str]",
       "  api_token: "
       "ENC[AES256_GCM,data:Zk3Lp9Qx2Mv7Wb5Tn8Rc,iv:Qx2Mv7Wb5Tn8Rc1Yh4Jd6Fg0Sa3Ue7Io2Pk9Lm5Nq8=,tag:"
       "Lm5Nq8Vx1Zb4Tc6Wr3Yh0J==,type:str]"},
      {"a public key named so",
       "# recipient public key: age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p",
       "# recipient public key: age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p"},
      {"a pin of a public key",
       "relay --pin sha256/Yq2Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA1eU3iO9kP2l= --host api.example.net",
       "relay --pin sha256/Yq2Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA1eU3iO9kP2l= --host api.example.net"},
      {"a program's message after its name", "smbpasswd: Password changed for user kim.",
       "smbpasswd: Password changed for user kim."},
      {"a message after a weak name", "auth: secret rotation failed for app=billing (503), retrying in 30s",
       "auth: secret rotation failed for app=billing (503), retrying in 30s"},
      {"PowerShell's variable as a password", "sqlcmd -S db -U sa -P $env:SA_PASS -Q \"select 1\"",
       "sqlcmd -S db -U sa -P $env:SA_PASS -Q \"select 1\""},
      {"PowerShell's variable quoted", "relay login --token \"$Env:RELAY_TOKEN\"",
       "relay login --token \"$Env:RELAY_TOKEN\""},
      // A passphrase of words stays a value.
      {"a passphrase of words", "api token: Birch Lantern 9 Grove", "api token: <redacted>"},
  });
  expectArguments({
      {"an OAuth client's id",
       "relay-mcp",
       {"--oauth-client-id", "48151623-q8v2kz7xw3m9pt4ln6rb1yc5hj0df2sa.apps.example-usercontent.com"},
       false},
      {"a token's file beside a folder read",
       "deno",
       {"run", "--allow-read=/home/kim/.config/relay", "relay.ts", "--token-file",
        "/home/kim/.config/relay/token"},
       false},
      {"a pin of a public key",
       "relay-mcp",
       {"--pin", "sha256/Yq2Lm8Zx3pK7tW2rB9nY4hC6jF0dG5sA1eU3iO9kP2l="},
       false},
      {"PowerShell's variable", "relay-mcp", {"--api-key", "$env:RELAY_KEY"}, false},
      {"PowerShell's variable in a command",
       "pwsh",
       {"-Command", "relay-mcp --token $env:RELAY_TOKEN"},
       false},
  });
  expectSettings({
      {"RELAY_API_TOKEN", "$env:RELAY_API_TOKEN", false},
      {"RELAY_SECRET", "\"$env:RELAY_SECRET\"", false},
  });
}

}  // namespace
}  // namespace lumarc
