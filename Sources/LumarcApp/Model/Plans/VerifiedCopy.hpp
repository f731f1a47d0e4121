#pragma once

// Reading a file a plan names, for display only, and only when it is the file the plan was made with: the
// bytes are read bounded, without following a final symbolic link, and handed out only when their SHA-256
// equals the hash the plan recorded. The hash is taken of the very bytes that are returned, so a file swapped
// between a check and a read can never be shown as verified.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "LumarcApp/Model/Text/LocalizedText.hpp"
#include "LumarcCore/Support/Fs.hpp"

namespace lumarc {

enum class VerifiedCopyProblem { missing, notAFile, tooLarge, hashMismatch, unreadable };

// The red line for a problem, translated. `file` names the file in the project or the host: a file the plan
// was made against (`prepared` false), or the file the plan's own copy was prepared for (true), which is
// where the reviewer knows it; the copy's place in the staging folder means nothing to the reviewer.
QString verifiedCopyProblemLine(VerifiedCopyProblem problem, const LocalizedText::Argument& file, bool prepared);

class VerifiedCopy {
 public:
  // Larger than any rule file or host configuration the planners write (Claude Code's user file included).
  static constexpr std::uint64_t kByteLimit = 16u << 20;

  // The bytes at `path` when they are at most `byteLimit` long and hash to `expectedHash` (absent: the plan
  // says there is no such file, which never verifies).
  static std::variant<std::string, VerifiedCopyProblem> read(const Path& path,
                                                             const std::optional<std::string>& expectedHash,
                                                             const FileManager& fileManager = FileManager(),
                                                             std::uint64_t byteLimit = kByteLimit);
};

}  // namespace lumarc
