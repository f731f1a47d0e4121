/*
 * Computes SHA-256 through OpenSSL's EVP interface, either piece by piece or in one call. A hasher
 * accepts data from construction until finish; update and finish both pass requireOpen first, and
 * the hexadecimal forms are built on finish. A failing library call becomes a PlatformError, a
 * call out of order a std::logic_error.
 */
#include "LumarcCore/Support/Sha256.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "LumarcCore/Support/PlatformError.hpp"

namespace lumarc {

struct Sha256::State {
  struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  // Owned from the moment it is allocated, so a constructor that throws at the init step still
  // frees it.
  std::unique_ptr<EVP_MD_CTX, ContextDeleter> context;
  bool finished = false;
};

namespace {

// These OpenSSL calls do not report through errno, so the error code is a fixed EIO and the
// operation name tells failures apart.
[[noreturn]] void fail(const char* operation) { throw PlatformError(operation, {}, EIO); }

}  // namespace

void Sha256::requireOpen(const char* operation) const {
  // A caller bug, not a platform failure; thrown rather than asserted so that release builds fail loudly too.
  if (!state_ || state_->finished) {
    throw std::logic_error(std::string("Sha256::") + operation + " on a finished or moved-from hasher");
  }
}

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context.reset(EVP_MD_CTX_new());
  if (!state_->context) fail("EVP_MD_CTX_new");
  if (EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) != 1) fail("EVP_DigestInit_ex");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  requireOpen("update");
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()) != 1) fail("EVP_DigestUpdate");
}

std::array<std::uint8_t, 32> Sha256::finish() {
  requireOpen("finish");
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length) != 1 || length != digest.size()) {
    fail("EVP_DigestFinal_ex");
  }
  // Set only after the final call succeeds; from here on requireOpen refuses both update and a
  // second finish.
  state_->finished = true;
  return digest;
}

std::string Sha256::finishHex() {
  const auto digest = finish();
  return toLowerHex(digest.data(), digest.size());
}

std::string Sha256::hex(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finishHex();
}

bool Sha256::isHexDigest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string toLowerHex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // High half first: 0xAF gives index 10, then 15, so "af".
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace lumarc
