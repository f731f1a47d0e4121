#pragma once

// A local bare repository made with the system git at test time, reached by the code under test as
// "https://git.test/owner/repo" through `url.<file URL>.insteadOf`, which the test passes in the runner's
// environment argument together with `protocol.file.allow` (the runner allows only https and ssh itself).
// Nothing leaves the machine: every run of every git child gets the rewrite.

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "LumarcCore/Support/Process.hpp"
#include "LumarcCore/Support/Text.hpp"
#include "LumarcCoreTests/Fixtures/Sources/SourceFixtures.hpp"

namespace lumarc::testing {

inline constexpr const char* kTestRemote = "https://git.test/owner/repo";

class GitRepositoryFixture {
 public:
  // `root` is a temporary folder; the fixture works in root/"work" and root/"remote.git", and uses
  // root/"home" as the home of its own git runs.
  explicit GitRepositoryFixture(const std::filesystem::path& root) : root_(root) {
    std::filesystem::create_directories(root_ / "home");
    git({"init", "-q", "--bare", "-b", "main", remote().string()});
    git({"init", "-q", "-b", "main", work().string()});
  }

  std::filesystem::path work() const { return root_ / "work"; }
  std::filesystem::path remote() const { return root_ / "remote.git"; }

  // Writes the files into the work tree, commits everything and pushes main; returns the commit.
  std::string commit(const std::map<std::string, std::string>& files, const std::string& message) {
    for (const auto& [path, bytes] : files) writeFile(work() / path, bytes);
    git({"-C", work().string(), "add", "-A"});
    git({"-C", work().string(), "commit", "-q", "--allow-empty", "-m", message});
    git({"-C", work().string(), "push", "-q", remote().string(), "main"});
    return text::trimWhitespaceAndNewlines(git({"-C", work().string(), "rev-parse", "HEAD"}));
  }

  void tag(const std::string& name) {
    git({"-C", work().string(), "tag", name});
    git({"-C", work().string(), "push", "-q", remote().string(), name});
  }

  // The runner's environment argument that reaches the bare repository as kTestRemote.
  std::map<std::string, std::string> gitEnvironment() const {
    return {
        {"GIT_CONFIG_COUNT", "2"},
        {"GIT_CONFIG_KEY_0", "url.file://" + remote().string() + ".insteadOf"},
        {"GIT_CONFIG_VALUE_0", std::string(kTestRemote) + ".git"},
        {"GIT_CONFIG_KEY_1", "protocol.file.allow"},
        {"GIT_CONFIG_VALUE_1", "always"},
    };
  }

  std::string git(const std::vector<std::string>& arguments) const {
    ProcessRequest request;
    request.program = "/usr/bin/git";
    request.arguments = arguments;
    request.environment = {{"HOME", (root_ / "home").string()},
                           {"PATH", "/usr/bin:/bin"},
                           {"GIT_CONFIG_NOSYSTEM", "1"},
                           {"GIT_AUTHOR_NAME", "Test"},
                           {"GIT_AUTHOR_EMAIL", "test@example.invalid"},
                           {"GIT_COMMITTER_NAME", "Test"},
                           {"GIT_COMMITTER_EMAIL", "test@example.invalid"}};
    const ProcessResult result = Process::run(request);
    if (!result.succeeded()) {
      throw std::runtime_error("git failed: " + result.standardError);
    }
    return result.standardOutput;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace lumarc::testing
