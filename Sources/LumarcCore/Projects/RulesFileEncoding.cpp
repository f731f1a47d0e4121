/*
 * Fills the rejected file's path into the coded error's message.
 */
#include "LumarcCore/Projects/RulesFileEncoding.hpp"

#include <utility>

#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

// The base initialises first, so the message reads `file` before the move.
RulesFileEncodingError::RulesFileEncodingError(std::string file)
    : LumarcCodedError(std::string(kCode), text::filledSlots(rulesfileencodingtext::notUtf8Text, {file})),
      file_(std::move(file)) {}

}  // namespace lumarc
