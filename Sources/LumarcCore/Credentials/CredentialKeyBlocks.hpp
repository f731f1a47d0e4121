#pragma once

// Blocks framed by "-----BEGIN LABEL-----" and "-----END LABEL-----", read by their frame, whatever their
// lines start with (a diff's "+", a quote's "> ", blanks, a YAML indent, a base64 line's own "+"):
//   - a private key's block (PEM, OpenSSH, PGP's "PRIVATE KEY BLOCK") and OpenVPN's static key are secrets
//     as a whole, from their BEGIN to their END; a BEGIN with no END hides the lines that can belong to its
//     body (base64, armour headers, blank lines) up to the first that cannot, and what follows is judged as
//     any text (a "grep" that prints the marker in a README line costs nothing after it);
//   - a public document's block (a certificate, a public key, a signature) holds no credential, but only its
//     own lines (base64, armour headers) between its BEGIN and its END, or the end of output cut off inside
//     it: a line of other text ends it, so a BEGIN alone (a "grep -- '-----BEGIN '" command) makes nothing
//     after it public.
// Both read a block's lines and nothing further: the time is linear in the text.

#include <string>
#include <string_view>

namespace lumarc::credentials {

// Every private key's block in `text` replaced by `hidden`, from its BEGIN to the end of its END (or of the
// text); whether any was.
bool hideKeyBlocks(std::string& text, char hidden);

// Whether the run between `before` and `after` stands inside a public document's block: a BEGIN of such a
// block above it and its END (or the text's end) below it, with only the block's own lines between.
bool insidePublicBlock(std::string_view before, std::string_view after);

// Whether `line` opens a public document's block (its BEGIN, a label that is not a private key's).
bool opensPublicBlock(std::string_view line);
// Whether `line` may stand inside a block: base64 or an armour header, behind marks and blanks.
bool isBlockLine(std::string_view line);
// Where the body of a block whose BEGIN ends at `from` ends when no END follows: the end of the last line
// after it that may stand inside a block (isBlockLine), before that line's end.
std::size_t bodyEnd(std::string_view text, std::size_t from);

}  // namespace lumarc::credentials
