/*
 * Checks the SHA-256 hasher against known digests, then uses the one-shot hex() as the yardstick
 * for the streaming path of update() followed by finish() or finishHex(). A hasher is good for one
 * digest: once finished or moved from, further use must throw.
 */
#include "LumarcCore/Support/Sha256.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace lumarc {
namespace {

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string input;
    std::string digest;
  };
  const std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [input, digest] : cases) {
    EXPECT_EQ(Sha256::hex(input), digest) << input.substr(0, 20);
  }
}

TEST(Sha256, StreamingMatchesOneShotWhateverTheChunks) {
  std::string data;
  // Since 7 is odd, i * 7 runs through all 256 byte values in the first 256 steps.
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 7));  // includes NUL and high bytes
  const std::string expected = Sha256::hex(data);
  // SHA-256 works on blocks of 64 bytes, so sizes 63, 64 and 65 end just before, on and just after
  // a block boundary.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, data.size()}) {
    Sha256 hasher;
    hasher.update("");
    for (std::size_t at = 0; at < data.size(); at += chunk) hasher.update(std::string_view(data).substr(at, chunk));
    EXPECT_EQ(hasher.finishHex(), expected) << "chunk " << chunk;
  }

  Sha256 raw;
  raw.update("abc");
  const auto digest = raw.finish();
  EXPECT_EQ(toLowerHex(digest.data(), digest.size()), Sha256::hex("abc"));
}

TEST(Sha256, MisuseAfterFinishOrMoveThrows) {
  Sha256 hasher;
  hasher.update("x");
  Sha256 moved = std::move(hasher);
  EXPECT_THROW(hasher.update("y"), std::logic_error);  // NOLINT(bugprone-use-after-move): the point
  // The "x" hashed before the move must have gone along, hence the digest of "xy".
  moved.update("y");
  EXPECT_EQ(moved.finishHex(), Sha256::hex("xy"));
  EXPECT_THROW(moved.update("z"), std::logic_error);
  EXPECT_THROW(moved.finish(), std::logic_error);
}

TEST(Sha256, RecognisesHexDigests) {
  const std::string good = Sha256::hex("abc");
  EXPECT_TRUE(Sha256::isHexDigest(good));
  std::string upper = good;
  upper[0] = 'B';
  // The last entry has the right length, 7 + 57 = 64, and must fail on its characters alone.
  for (const std::string& bad : {std::string(), good.substr(1), good + "0", upper, std::string(63, 'a') + "g",
                                 std::string(63, 'a') + " ", "sha256:" + good.substr(7)}) {
    EXPECT_FALSE(Sha256::isHexDigest(bad)) << bad;
  }
}

}  // namespace
}  // namespace lumarc
