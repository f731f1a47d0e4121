#pragma once

// A symbolic link that leaves a folder through a chain of folders whose real path is longer than PATH_MAX.
// The kernel follows it wherever it leads; realpath(3) gives up half-way with ENAMETOOLONG, so a resolver
// that then guesses the unresolved rest places the link inside the folder it actually leaves.

#include <filesystem>
#include <string>
#include <system_error>

namespace lumarc::testing {

// The chain: two runs of nine folders with names of 240 characters, each run reached through one link, so
// that no path written here is longer than PATH_MAX while the folder at the end of the second run lies more
// than 4,096 characters below the chain's own folder.
class LongLinkChain {
 public:
  // Builds the chain at `folder`, which must not exist yet.
  explicit LongLinkChain(std::filesystem::path folder) : folder_(std::move(folder)) {
    namespace fs = std::filesystem;
    fs::create_directories(folder_ / run());
    fs::create_directory_symlink(run(), folder_ / "j1");
    fs::create_directories(folder_ / "j1" / run());
    fs::create_directory_symlink(run(), folder_ / "j1" / "j2");
  }
  // The second run can only be removed through the link that shortens its paths.
  ~LongLinkChain() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_ / "j1" / kName, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
  LongLinkChain(const LongLinkChain&) = delete;
  LongLinkChain& operator=(const LongLinkChain&) = delete;

  // The text of a link that, placed in the folder `linkFolder`, goes down through the chain and back out of
  // it to `target`. The chain, `linkFolder` and `target` must be free of symbolic links and share an
  // ancestor.
  std::string linkTarget(const std::filesystem::path& linkFolder, const std::filesystem::path& target) const {
    std::filesystem::path text = folder_.lexically_relative(linkFolder) / "j1" / "j2";
    for (int level = 0; level < 2 * kRunLength; ++level) text /= "..";
    return (text / target.lexically_relative(folder_)).string();
  }

 private:
  static constexpr int kRunLength = 9;
  static inline const std::string kName = std::string(240, 'n');

  static std::filesystem::path run() {
    std::filesystem::path path;
    for (int level = 0; level < kRunLength; ++level) path /= kName;
    return path;
  }

  std::filesystem::path folder_;
};

}  // namespace lumarc::testing
