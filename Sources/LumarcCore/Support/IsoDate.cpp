/*
 * Converts between whole-second UTC time points and one fixed 20-character text form, and reads
 * the system clock at the same resolution. Parsing checks the layout first, then the digits, then
 * the ranges, and only then builds a time point; text that fails a check gives nullopt.
 */
#include "LumarcCore/Support/IsoDate.hpp"

#include <cstdio>

namespace lumarc {
namespace {

// Reads `count` decimal digits at `at`; nullopt unless every one is an ASCII digit.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  // There is no bounds check here: the caller must know that `text` reaches `at + count`, which
  // parseIsoDate's length test ensures.
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

Date systemNow() { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }

std::string formatIsoDate(Date date) {
  using namespace std::chrono;
  // floor rounds towards the past, so times before 1970 also get the right day and a non-negative
  // time of day: one second before the epoch gives 1969-12-31 and 23:59:59.
  const sys_days day = floor<days>(date);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> time(date - day);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return buffer;
}

std::optional<Date> parseIsoDate(std::string_view text) {
  using namespace std::chrono;
  // "YYYY-MM-DDTHH:MM:SSZ", nothing more and nothing less.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  const auto yearValue = digits(text, 0, 4);
  const auto monthValue = digits(text, 5, 2);
  const auto dayValue = digits(text, 8, 2);
  const auto hourValue = digits(text, 11, 2);
  const auto minuteValue = digits(text, 14, 2);
  const auto secondValue = digits(text, 17, 2);
  if (!yearValue || !monthValue || !dayValue || !hourValue || !minuteValue || !secondValue) return std::nullopt;
  // A leap second written as 60 is refused too.
  if (*hourValue > 23 || *minuteValue > 59 || *secondValue > 59) return std::nullopt;
  const year_month_day ymd{year{*yearValue}, month{static_cast<unsigned>(*monthValue)},
                           day{static_cast<unsigned>(*dayValue)}};
  // Catches what the digit checks let through, such as month 13 or 2026-02-29.
  if (!ymd.ok()) return std::nullopt;
  return Date{sys_days(ymd)} + hours(*hourValue) + minutes(*minuteValue) + seconds(*secondValue);
}

}  // namespace lumarc
