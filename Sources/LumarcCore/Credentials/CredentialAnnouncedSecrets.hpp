#pragma once

// A value a program prints after a label that announces a new or reset secret: "New password: X", "New
// value: X" (what a password reset prints), "Generated password for user elastic: X", "Temporary password:",
// the value on the same line or, when the label ends its line, on the next one. The label may stand behind
// anything real output puts before a command (CommandStarts.hpp). The value is judged as beside a strong name
// (CredentialValues.hpp); after the bare word "value" only a run that mixes letters and digits counts ("New
// value: 42" and "New value: enabled" stay).

#include <string>

namespace lumarc::credentials {

// Replaces each such value in `text` by `hidden`; whether it replaced any.
bool hideAnnouncedSecrets(std::string& text, char hidden);

}  // namespace lumarc::credentials
