#pragma once

// What several skill-folder walks of one caller share: the candidates of one source preview are folders
// nested in one another, and the copies that made its checkout walk the same files again.
//   - Digests: each regular file is read and hashed once; a later walk, or a later path through links, that
//     reaches the same unchanged file (same device, inode, size, modification and change times; a write
//     always moves the change time) reuses its SHA-256 instead of reading it again.
//   - One budget of work over all of them: every path a walk visits and every byte it reads. The walk that
//     passes the budget stops with SkillAssetBudgetExhausted, and so does every later charge; the caller
//     turns that into its own limit error. The per-walk limits (SkillAssetWalkLimits) still apply to each
//     walk on its own.
// A session is used by one thread at a time and lives as long as its caller's operation.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "LumarcCore/Records/LumarcCodedError.hpp"
#include "LumarcCore/Support/SkillAssetFileReader.hpp"

namespace lumarc {

// The budget of a session is used up. Code "SKILL_ASSET_BUDGET_EXHAUSTED", no message: the caller turns it
// into its own error. The counts include the charge that passed the budget.
class SkillAssetBudgetExhausted : public LumarcCodedError {
 public:
  SkillAssetBudgetExhausted(std::int64_t paths, std::int64_t bytes);

  std::int64_t paths() const noexcept { return paths_; }
  std::int64_t bytes() const noexcept { return bytes_; }

 private:
  std::int64_t paths_;
  std::int64_t bytes_;
};

// A file's SHA-256 (64 lower-case hexadecimal digits) and the number of bytes it was taken over.
struct SkillAssetDigest {
  std::string sha256;
  std::int64_t bytes = 0;

  bool operator==(const SkillAssetDigest&) const = default;
};

class SkillAssetWalkSession {
 public:
  SkillAssetWalkSession(std::int64_t maxPaths, std::int64_t maxBytes);

  std::int64_t maxPaths() const noexcept { return maxPaths_; }
  std::int64_t maxBytes() const noexcept { return maxBytes_; }

  // One more path visited.
  void chargePath();
  // Bytes read for hashing or copying.
  void chargeBytes(std::int64_t bytes);

  // The digest taken earlier from the file `info` describes, when it is still unchanged.
  std::optional<SkillAssetDigest> knownDigest(const FileInfo& info) const;
  // The digest of the file open in `reader`: the one taken earlier from the same unchanged file, else read
  // from the reader to its end now (those bytes charged first, so a file past the budget is never read).
  SkillAssetDigest digest(SkillAssetFileReader& reader);

  std::int64_t paths() const noexcept { return paths_; }
  std::int64_t bytes() const noexcept { return bytes_; }

 private:
  using FileKey = std::tuple<dev_t, ino_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
  static FileKey keyOf(const FileInfo& info);

  void check() const;

  std::int64_t maxPaths_;
  std::int64_t maxBytes_;
  std::int64_t paths_ = 0;
  std::int64_t bytes_ = 0;
  std::map<FileKey, SkillAssetDigest> digests_;
};

}  // namespace lumarc
