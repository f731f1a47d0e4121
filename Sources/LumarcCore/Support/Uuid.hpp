#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumarc {

// A 128-bit identifier. Text form is canonical upper case with hyphens; parsing accepts either case.
class Uuid {
 public:
  Uuid() = default;  // the nil UUID
  explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  static Uuid random();  // version 4 from the system's cryptographic random source
  static std::optional<Uuid> parse(std::string_view text);

  std::string string() const;           // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
  std::string lowercaseString() const;  // for the executor's temporary siblings
  const std::array<std::uint8_t, 16>& bytes() const noexcept { return bytes_; }

  auto operator<=>(const Uuid&) const = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

// Injectable source of new identifiers; stores default it to Uuid::random.
using UuidGenerator = std::function<Uuid()>;

}  // namespace lumarc

template <>
struct std::hash<lumarc::Uuid> {
  std::size_t operator()(const lumarc::Uuid& uuid) const noexcept;
};
