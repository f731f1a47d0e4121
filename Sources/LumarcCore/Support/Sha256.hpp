#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lumarc {

// Streaming SHA-256; digests are written as 64 lower-case hexadecimal digits.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  std::array<std::uint8_t, 32> finish();  // the object may not be updated afterwards (std::logic_error)
  std::string finishHex();

  static std::string hex(std::string_view bytes);
  static bool isHexDigest(std::string_view text);  // exactly 64 lower-case hexadecimal digits

 private:
  void requireOpen(const char* operation) const;  // throws std::logic_error after finish or a move

  struct State;
  std::unique_ptr<State> state_;
};

std::string toLowerHex(const std::uint8_t* bytes, std::size_t count);

}  // namespace lumarc
