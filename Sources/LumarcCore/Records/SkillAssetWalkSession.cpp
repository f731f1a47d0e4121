/*
 * Keeps running totals of paths and bytes against two maxima, and remembers file digests so that a
 * file met again costs no second read. The totals only grow, so once one has passed its maximum
 * each later charge throws too. A remembered digest is returned without any charge for bytes.
 */
#include "LumarcCore/Records/SkillAssetWalkSession.hpp"

#include <algorithm>

#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {

SkillAssetBudgetExhausted::SkillAssetBudgetExhausted(std::int64_t paths, std::int64_t bytes)
    : LumarcCodedError("SKILL_ASSET_BUDGET_EXHAUSTED", ""), paths_(paths), bytes_(bytes) {}

SkillAssetWalkSession::SkillAssetWalkSession(std::int64_t maxPaths, std::int64_t maxBytes)
    : maxPaths_(maxPaths), maxBytes_(maxBytes) {}

void SkillAssetWalkSession::check() const {
  // Strictly greater: with maxBytes_ at 100, a total of 100 passes and 101 throws.
  if (paths_ > maxPaths_ || bytes_ > maxBytes_) throw SkillAssetBudgetExhausted(paths_, bytes_);
}

void SkillAssetWalkSession::chargePath() {
  ++paths_;
  check();
}

void SkillAssetWalkSession::chargeBytes(std::int64_t bytes) {
  // A negative size counts as zero, so no charge can lower the total.
  bytes_ += std::max<std::int64_t>(bytes, 0);
  check();
}

SkillAssetWalkSession::FileKey SkillAssetWalkSession::keyOf(const FileInfo& info) {
  return {info.device,         info.inode,         info.size,
          info.modificationSeconds, info.modificationNanoseconds, info.changeSeconds,
          info.changeNanoseconds};
}

std::optional<SkillAssetDigest> SkillAssetWalkSession::knownDigest(const FileInfo& info) const {
  const auto known = digests_.find(keyOf(info));
  if (known == digests_.end()) return std::nullopt;
  return known->second;
}

SkillAssetDigest SkillAssetWalkSession::digest(SkillAssetFileReader& reader) {
  const FileInfo& info = reader.info();
  const FileKey key = keyOf(info);
  // Looked up with what the open file reports, which may differ from the info given to knownDigest
  // earlier.
  if (const auto known = digests_.find(key); known != digests_.end()) return known->second;

  chargeBytes(info.size);
  Sha256 hasher;
  // With a size of 100 and 130 bytes read, 100 are charged above and 30 below, and the digest is
  // returned but not remembered.
  const std::int64_t read = reader.stream([&](std::string_view chunk) { hasher.update(chunk); });
  // A file that grew while it was read is charged for what was read.
  if (read > info.size) chargeBytes(read - info.size);
  SkillAssetDigest digest{hasher.finishHex(), read};
  // Only what matches the size seen at open can stand for that file later.
  if (read == info.size) digests_.emplace(key, digest);
  return digest;
}

}  // namespace lumarc
