#pragma once

// What a command that reads a secret prints is a secret, on the lines after the command:
//   - the lines after "cat", "type", "Get-Content" (and the like) of a file whose name says it holds one
//     ("*.key", "id_ed25519", "cookies.txt", "client_secret.json", ".git-credentials", ".pgpass"), up to the
//     next prompt; not of a public key or certificate ("id_ed25519.pub", "*.crt") or an example;
//   - the line after "printenv NAME", "echo $NAME", "echo $env:NAME", "echo %NAME%" of a credential's name,
//     judged as that name's value;
//   - what an interpreter or a debugger prints for an expression that reads a credential, on the few lines
//     after it (CredentialEvaluations.hpp), from the value on;
//   - the one word a command that gets a credential's value prints on the line after it ("vault kv get
//     -field=password …", "heroku config:get DB_PASSWORD", "bw get password …");
//   - the lines of a list of recovery or backup codes under the heading that introduces them;
//   - the lines of a here-document fed to a program that reads a password ("chpasswd <<EOF", "passwd",
//     "smbpasswd", "--password-stdin");
//   - the one word under a heading alone on its line that names a credential ("Password:", "Recovery key:"),
//     indented deeper, or on the heading's indentation when it is no word of letters and no blank follows the
//     heading's colon (a prompt and the program's answer are none).
// Each such line is hidden whole (after a list's mark).

#include <string>

namespace lumarc::credentials {

// Replaces each such line's text in `text` by `hidden`; whether it replaced any.
bool hidePrintedSecrets(std::string& text, char hidden);

}  // namespace lumarc::credentials
