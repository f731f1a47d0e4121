#pragma once

// Lines that a comment above them describes, as configuration files explain themselves. A comment that names
// a setting and then a password ("# Sets $USER3$ to the monitoring password") says what the setting's value
// on the next line is. A comment that gives the fields of the lines below it ("# username: password[,rolename
// ...]") says where each of them keeps its password, up to the next blank line, and so does a comment that
// names their columns ("# type ip port [user pass]", "# client server secret IP addresses"). Each value is
// judged as beside a strong name (CredentialValues.hpp).

#include <string>

namespace lumarc::credentials {

// Replaces each such value in `text` by `hidden`; whether it replaced any.
bool hideCommentedCredentials(std::string& text, char hidden);

}  // namespace lumarc::credentials
