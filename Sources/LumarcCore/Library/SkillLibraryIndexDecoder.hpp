#pragma once

// Decoding the text of index.json into a LibraryIndex: at a large library most of what loading it costs, and
// the library is loaded by every catalog merge, search preparation and edit.
//
// Two decoders give one result. The reference is the strict decoding of Json.hpp: json::parse into a JSON
// document, then from_json of LibraryIndex (SkillLibraryStore.hpp). The fast path parses with simdjson, which
// validates the whole text (syntax, UTF-8, nesting up to json::maxParseDepth) into a flat tape without
// building a tree of maps, and reads the records straight off that tape with the same rules: every required
// key, a string where a string is due, an integer (never a float) where an integer is due, null for an absent
// optional, unknown keys ignored, a repeated key's last value kept.
//
// The fast path only ever accepts what the reference accepts, with the same value. Whatever it does not take
// as is -- every invalid document, and the few valid ones it leaves alone (a byte-order mark, an integer
// beyond 64 bits, an earlier invalid value of a repeated key) -- goes to the reference, whose result or error
// stands. So an index that failed to decode before fails now with the same error, and only well-formed
// documents, the ones the library writes itself, are fast.

#include <string_view>

#include "LumarcCore/Library/SkillLibraryStore.hpp"

namespace lumarc {

// The index the text holds. Throws what the reference throws: JsonDecodeError (or a Json::exception) for text
// that is not a LibraryIndex. Checks nothing beyond the shape: schema version, ids and paths are load()'s.
LibraryIndex decodeLibraryIndex(std::string_view text);

}  // namespace lumarc
