// Hashing a skill folder's files on several threads while one thread walks it: the walk stays the single
// reader of the folder's structure (its checks and order are SkillAssetWalk's), and only the reading and
// hashing of file content, by far the larger part of the work, is spread.

#include <cstdint>
#include <string>
#include <vector>

#include "LumarcCore/Records/SkillAssetWalk.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {
namespace {

// A round ends at this many files (each holds a descriptor) or bytes, whichever comes first.
constexpr std::size_t kFilesPerRound = 256;
constexpr std::int64_t kBytesPerRound = 64 << 20;
// Below this a round is hashed on the walking thread: starting threads would cost more than they save.
constexpr std::int64_t kBytesWorthThreads = 1 << 20;

struct PendingFile {
  std::string relativePath;
  std::uint16_t mode = 0;
  SkillAssetFileReader reader;
};

SkillAssetDigest digestOf(SkillAssetFileReader& reader) {
  Sha256 hasher;
  const std::int64_t bytes = reader.stream([&](std::string_view chunk) { hasher.update(chunk); });
  return SkillAssetDigest{hasher.finishHex(), bytes};
}

}  // namespace

void hashSkillFolderInRounds(
    const SkillAssetRoot& root, const SkillAssetWalkLimits& limits, const WorkerPool& pool,
    const std::function<void(const std::string& relativePath, std::uint16_t mode, const SkillAssetDigest& digest)>&
        record) {
  std::vector<PendingFile> round;
  std::int64_t roundBytes = 0;
  const auto finishRound = [&] {
    const WorkerPool& workers = roundBytes >= kBytesWorthThreads ? pool : WorkerPool(1);
    const std::vector<SkillAssetDigest> digests =
        workers.map(round.size(), [&](std::size_t index) { return digestOf(round[index].reader); });
    for (std::size_t index = 0; index < round.size(); ++index) {
      record(round[index].relativePath, round[index].mode, digests[index]);
    }
    round.clear();
    roundBytes = 0;
  };

  try {
    walkSkillFolder(root, {{}, [&](const SkillAssetWalkFile& file) {
                             round.push_back({file.relativePath, file.mode, file.takeReader()});
                             roundBytes += round.back().reader.size();
                             if (round.size() >= kFilesPerRound || roundBytes >= kBytesPerRound) finishRound();
                           }},
                       limits);
  } catch (...) {
    // The files the walk handed on before its fault come first: a read failure among them is the error.
    finishRound();
    throw;
  }
  finishRound();
}

}  // namespace lumarc
