#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumarc {

// Times are whole seconds in UTC, as the stored documents keep them.
using Date = std::chrono::sys_seconds;
// Injectable clock; stores default it to systemNow.
using Clock = std::function<Date()>;

Date systemNow();

// "2026-12-13T12:51:53Z"
std::string formatIsoDate(Date date);
// Accepts only the internet date-time form in UTC with whole seconds and "Z".
std::optional<Date> parseIsoDate(std::string_view text);

}  // namespace lumarc
