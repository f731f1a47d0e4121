#pragma once

// Where a run that has the form of a generated credential stands says it is public or an identifier: inside a
// certificate's block, introduced by a hash's algorithm or by a name that says it is an identifier or
// content, a public web key's members, a DNS record's text, what a command that prints an address or a public
// key printed, a data address's content, a document's id in an address, a mail's message or queue id, a store
// path's hash, ciphertext meant to be committed, a header that carries a public signature. Pure functions of
// their text.

#include <string_view>

#include "LumarcCore/Credentials/CommandStarts.hpp"

namespace lumarc::credentials {

// Whether the run `value`, between `before` and `after` in the text, is public or an identifier by its place.
// The three follow one another in one text, whose lines' command starts `lines` keeps.
bool publicByPlace(std::string_view before, std::string_view value, std::string_view after,
                   LineCommandStarts& lines);

// Base64 that "/" or "+" cuts into parts, none of which is a word of small letters, with a generated form; in
// a long run, fewer than one part in kBase64PartsPerWord.
inline constexpr std::size_t kBase64PartsPerWord = 8;
bool isBase64Run(std::string_view run);

// Whether `value` is a part of a longer base64 run around it (read at most kBase64Window characters either
// side) that is one value: such a run is judged whole, hidden or kept whole, never cut where its "/" fall.
inline constexpr std::size_t kBase64Window = 256;
bool standsInBase64Run(std::string_view before, std::string_view value, std::string_view after);

// Ciphertext meant to be committed as a YAML member named `name` on the line `before` ends in: Travis's
// "secure: …", encrypted for the repository's key, and each member under a SealedSecret's "encryptedData:",
// encrypted for its cluster's. Both are base64 of 64 characters or more.
bool isCommittedCiphertextMember(std::string_view before, std::string_view name, std::string_view value);

// A header that carries a public signature: DKIM's and ARC's.
bool namesSignedHeader(std::string_view name);
// Whether `line`, after the text `before`, is such a header, a line folded under one, or a DKIM key record.
bool inSignedHeader(std::string_view before, std::string_view line);

// Whether `before` ends in an option that names an identifier and a blank ("--client-id ", "--kid "): the
// word after it is that identifier.
bool afterIdentifierOption(std::string_view before);

}  // namespace lumarc::credentials
