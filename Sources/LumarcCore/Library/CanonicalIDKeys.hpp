#pragma once

// Keys that order and compare entry ids as the library does: by their canonically composed (NFC) forms, whose
// byte order is Unicode scalar order. An ASCII id is its own composed form, so its key is a view of the id
// itself; only other ids are composed, into storage held here. That keeps a merge of thousands of ids from
// copying each one. A key stays valid while this object and the id it was made from live unchanged.

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>

#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

class CanonicalIDKeys {
 public:
  std::string_view operator()(const std::string& id) {
    const bool isAscii =
        std::all_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (isAscii) return id;
    return composed_.emplace_back(text::nfc(id));
  }

 private:
  std::deque<std::string> composed_;  // a deque never moves what it holds, so earlier keys stay valid
};

}  // namespace lumarc
