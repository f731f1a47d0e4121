#pragma once

// The process environment, read in one place. Reads only: nothing here sets or unsets a variable.
//
// processEnvironment() copies every "NAME=value" entry into a map (the first entry wins when a name repeats,
// as getenv finds it; entries without "=" or with an empty name are left out). environmentValue(name) is one
// variable's value, absent when unset; a variable set to the empty text is present and empty.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumarc {

std::map<std::string, std::string> processEnvironment();

std::optional<std::string> environmentValue(std::string_view name);

}  // namespace lumarc
