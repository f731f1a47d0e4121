#pragma once

// Long single lines of the shapes real output has, shared by the tests that check such a line is judged
// whole and the benchmark that checks its cost grows with its length.

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumarc::longlines {

// A service's logfmt records, one after another on one line, to `bytes` or a little more: time, level,
// caller, a quoted message, the request's method, path, status, duration and user.
inline std::string logfmtRecords(std::size_t bytes) {
  std::string line;
  for (int n = 0; line.size() < bytes; ++n) {
    const std::string i = std::to_string(n);
    line += "ts=2026-12-16T09:21:" + std::to_string(10 + n % 50) + "." + std::to_string(100 + n % 900) +
            "Z level=info caller=server/handler.go:" + std::to_string(100 + n % 60) +
            " msg=\"request done\" method=GET path=/api/v1/orders/" + i + " status=200 dur=" +
            std::to_string(3 + n % 40) + "ms user_id=u-" + std::to_string(70000 + n) + " ";
  }
  return line;
}

// `k0="v 0" k1="v 1" …` to `bytes` or a little more.
inline std::string quotedPairs(std::size_t bytes) {
  std::string line;
  for (int n = 0; line.size() < bytes; ++n) line += "k" + std::to_string(n) + "=\"v " + std::to_string(n) + "\" ";
  return line;
}

// `unit` written `times` times.
inline std::string repeated(const std::string& unit, int times) {
  std::string line;
  line.reserve(unit.size() * static_cast<std::size_t>(times));
  for (int n = 0; n < times; ++n) line += unit;
  return line;
}

// A request's query of many short items, "GET /search?k0=v0&k1=v1&…", to `bytes` or a little more.
inline std::string queryLine(std::size_t bytes) {
  std::string line = "GET /search?";
  for (int n = 0; line.size() < bytes; ++n)
    line += (n ? "&k" : "k") + std::to_string(n) + "=v" + std::to_string(n);
  return line + " HTTP/1.1";
}

// A record of many fields joined by ":", "a:b:c:…", to `bytes` or a little more.
inline std::string colonFields(std::size_t bytes) {
  std::string line;
  for (int n = 0; line.size() < bytes; ++n) line += (n ? ":" : "") + std::string(1, static_cast<char>('a' + n % 26));
  return line;
}

// `bytes` of base64 from a fixed pseudo-random sequence: "/" and "+" fall all through it, and by chance a few
// of the parts between them read as small words.
inline std::string base64Run(std::size_t bytes, std::uint32_t seed = 12345) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string run;
  run.reserve(bytes);
  while (run.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    run += kAlphabet[(seed >> 16) & 63];
  }
  return run;
}

}  // namespace lumarc::longlines
