#pragma once

// A table a command prints, whose header names a credential's column ("ID | Key | Reusable | …", "NAME
// TOKEN  EXPIRES"): each row's cell in that column is judged as that name's value (CredentialValues.hpp); a
// bare "Key" only by a generated run or a key's hex digits in it, and not beside a "Value" column, where it
// names each row's entry. Columns are cut by "|" where the header has them, else where the header's labels
// start after two blanks or more. A table ends at a blank line or at a line that no longer has its columns.

#include <string>

namespace lumarc::credentials {

// Replaces each such cell's text in `text` by `hidden`; whether it replaced any.
bool hideCredentialColumns(std::string& text, char hidden);

}  // namespace lumarc::credentials
