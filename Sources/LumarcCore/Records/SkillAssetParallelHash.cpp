// Hashing a skill folder's files on several threads while one thread walks it: the walk stays the single
// reader of the folder's structure (its checks and order are SkillAssetWalk's), and only the reading and
// hashing of file content, by far the larger part of the work, is spread. A round of files is hashed in the
// background while the walk gathers the next one.

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "LumarcCore/Records/SkillAssetWalk.hpp"
#include "LumarcCore/Support/Sha256.hpp"

namespace lumarc {
namespace {

// A round ends at this many files (each holds a descriptor, and two rounds are open at a time) or bytes,
// whichever comes first.
constexpr std::size_t kFilesPerRound = 128;
constexpr std::int64_t kBytesPerRound = 32 << 20;
// A folder smaller than this is hashed on the walking thread: starting threads would cost more than they save.
constexpr std::int64_t kBytesWorthThreads = 1 << 20;

struct PendingFile {
  std::string relativePath;
  std::uint16_t mode = 0;
  SkillAssetFileReader reader;
};

struct HashedRound {
  std::vector<PendingFile> files;
  std::vector<SkillAssetDigest> digests;
};

SkillAssetDigest digestOf(SkillAssetFileReader& reader) {
  Sha256 hasher;
  const std::int64_t bytes = reader.stream([&](std::string_view chunk) { hasher.update(chunk); });
  return SkillAssetDigest{hasher.finishHex(), bytes};
}

HashedRound hashRound(std::vector<PendingFile> files, const WorkerPool& workers) {
  std::vector<SkillAssetDigest> digests =
      workers.map(files.size(), [&](std::size_t index) { return digestOf(files[index].reader); });
  return HashedRound{std::move(files), std::move(digests)};
}

}  // namespace

void hashSkillFolderInRounds(
    const SkillAssetRoot& root, const SkillAssetWalkLimits& limits, const WorkerPool& pool,
    const std::function<void(const std::string& relativePath, std::uint16_t mode, const SkillAssetDigest& digest)>&
        record) {
  std::vector<PendingFile> round;
  std::int64_t roundBytes = 0;
  bool threaded = false;  // once a round was worth threads, the rest of the folder is too
  std::future<HashedRound> inFlight;

  const auto recordRound = [&](const HashedRound& hashed) {
    for (std::size_t index = 0; index < hashed.files.size(); ++index) {
      record(hashed.files[index].relativePath, hashed.files[index].mode, hashed.digests[index]);
    }
  };
  // Records the round in flight, if any: its files come before everything gathered since.
  const auto settle = [&] {
    if (inFlight.valid()) recordRound(inFlight.get());
  };
  const auto dispatch = [&](bool last) {
    threaded = threaded || roundBytes >= kBytesWorthThreads;
    std::vector<PendingFile> files = std::move(round);
    round.clear();
    roundBytes = 0;
    settle();
    if (!threaded) {
      recordRound(hashRound(std::move(files), WorkerPool(1)));
    } else if (last) {
      recordRound(hashRound(std::move(files), pool));
    } else {
      inFlight = std::async(std::launch::async,
                            [files = std::move(files), &pool]() mutable { return hashRound(std::move(files), pool); });
    }
  };

  try {
    walkSkillFolder(root, {{}, [&](const SkillAssetWalkFile& file) {
                             round.push_back({file.relativePath, file.mode, file.takeReader()});
                             roundBytes += round.back().reader.size();
                             if (round.size() >= kFilesPerRound || roundBytes >= kBytesPerRound) dispatch(false);
                           }},
                    limits);
  } catch (...) {
    // The files the walk handed on before its fault come first: a read failure among them is the error.
    dispatch(true);
    throw;
  }
  dispatch(true);
}

}  // namespace lumarc
