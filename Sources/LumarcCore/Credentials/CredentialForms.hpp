#pragma once

// Whether a run of text has the form of a generated credential, by its characters alone: the half of the
// credential judgement that needs no name beside the value (CredentialValues.hpp adds what a name says).
//
// A run is generated when it is long enough and random by its characters, with or without a short prefix that
// names its issuer ("sk-", "ghp_", "xyz_live_", "sk-ant-api03-"):
//   - a part of it (between "-", "_", "/", "+") of 20 letters and digits or more (16 after a prefix) that
//     mixes them as random text does: digits and letters, or both cases, with many different characters and
//     the classes changing often (camelCase words and runs of one class do not); after a prefix a run of
//     digits and letters of one case is enough, hex digits from 20 on ("sk-" and 32 hex digits; a cloud
//     resource's "i-0abcd1234ef567890" is an identifier);
//   - base32 of 16 characters or more (capitals and the digits 2 to 7, as one-time password keys are
//     written), and letters only whose capitals are a quarter to three quarters of them;
//   - or, as one random text that "/", "+", "-", "_" or "." cut into parts (base64, base64url), the whole run
//     read that way, with all three classes.
// A prefix part is letters of one case and then digits ("sk", "api03", "SG", "v1"), ten at most, before "-",
// "_" or ".".
// Identifiers are not credentials by their form: hex digits alone (a commit, a digest), a UUID, a ULID, an
// IPFS content identifier, a CSP "nonce-…", and any run that a hash or public key's algorithm introduces
// ("sha512-…" integrity values, "SHA256:…" fingerprints, Go's "h1:…", "ssh-ed25519 AAAA…"), and a certificate
// or public key in base64 ("LS0tLS1CRUdJTiBDRVJU…", as kubeconfig embeds one); only a credential's name
// beside them makes them one. Pure functions of their text; nothing here throws.

#include <string_view>

namespace lumarc::credentials {

// Whether `run` (letters, digits and "-_+/=.", no white space) has the form of a generated credential.
bool looksGenerated(std::string_view run);

// Whether the text ends where a hash's or a public key's algorithm introduces what follows it: "sha512-",
// "SHA256:", "h1:", "ssh-ed25519 ", "ecdsa-sha2-nistp256 ".
bool introducesIdentifier(std::string_view before);

// An identifier whose form says what it is, though its characters look random: a ULID, an IPFS content
// identifier ("Qm…", "bafy…"), a number in hex ("0x…": a pointer, an address on a chain), an onion service's
// address, a content security policy's "nonce-…".
bool isSelfDescribingIdentifier(std::string_view run);

// A file in base64, known by the first bytes of its format (an image, a document, an archive, a
// certificate or public key): content, not a credential.
bool isEncodedFile(std::string_view run);

// Hex digits only, and dashes between groups as in a UUID: a hash or an identifier by its form.
bool isHexIdentifier(std::string_view run);
// A UUID: 8-4-4-4-12 hex digits.
bool isUuid(std::string_view run);
// A file's name by its extension, of the kinds a tool writes or exports ("export-0xd4fd….csv", "feed.zip").
bool hasDocumentExtension(std::string_view value);

// A public key as it is written: its algorithm ("ssh-ed25519", "ecdsa-sha2-nistp256", "sk-ssh-ed25519@…"),
// optionally followed by the key ("AAAA…") and a comment.
bool isPublicKey(std::string_view value);

}  // namespace lumarc::credentials
