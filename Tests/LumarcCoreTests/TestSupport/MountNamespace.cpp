/*
 * Runs a test again in a child process with its own mount namespace, and mounts folders for it
 * there. The child is told apart by an environment variable, which inPrivateMountNamespace reads.
 * runCurrentTestInMountNamespace does not look at it, so a test must ask first, or each child
 * would start another. The child's exit code and output become the parent's skip, failure or pass.
 */
#include "LumarcCoreTests/TestSupport/MountNamespace.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "LumarcCore/Support/Process.hpp"

extern char** environ;

namespace lumarc::testing {

namespace {

constexpr const char* kMarker = "LUMARC_TEST_MOUNT_NAMESPACE";

std::filesystem::path unshareProgram() {
  for (const char* candidate : {"/usr/bin/unshare", "/bin/unshare"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

bool inPrivateMountNamespace() {
  const char* value = std::getenv(kMarker);
  return value != nullptr && std::string(value) == "1";
}

void runCurrentTestInMountNamespace() {
  if (::geteuid() != 0) GTEST_SKIP() << "mounts need root";
  const std::filesystem::path unshare = unshareProgram();
  if (unshare.empty()) GTEST_SKIP() << "no unshare program";
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  ProcessRequest request;
  request.program = unshare;
  // The link is resolved here because /proc/self/exe, opened by the child, would name unshare
  // itself. Private propagation keeps the child's mounts from reaching the parent's namespace.
  request.arguments = {"-m", "--propagation", "private", std::filesystem::read_symlink("/proc/self/exe").string(),
                       std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) request.environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Set after the copy so that it wins over an inherited value.
  request.environment[kMarker] = "1";
  request.timeLimit = std::chrono::minutes(20);
  const ProcessResult result = Process::run(request);
  const std::string output = result.standardOutput + result.standardError;
  if (result.exitCode != 0 && output.find("unshare: ") != std::string::npos) {
    GTEST_SKIP() << "no private mount namespace here: " << result.standardError;
  }
  ASSERT_EQ(result.exitCode, std::optional<int>(0)) << output;
  if (output.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << output;
  // A filter that matches nothing also exits with 0, so the output must show that one test passed.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

FolderMounts::FolderMounts(const std::vector<std::filesystem::path>& folders, const std::filesystem::path& volumes,
                           Kind kind) {
  for (const std::filesystem::path& folder : folders) {
    std::filesystem::create_directories(folder);
    int result = 0;
    if (kind == Kind::bind) {
      // The count keeps folders with the same last name apart: a/x and b/x get x/0 and x/1.
      const std::filesystem::path source = volumes / folder.filename() / std::to_string(mounted_.size());
      std::filesystem::create_directories(source);
      result = ::mount(source.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr);
    } else {
      result = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "mode=0755");
    }
    // The first refusal ends the loop; folders mounted before it stay in mounted_ and are still
    // released by the destructor.
    if (result != 0) {
      refused_ = folder.string() + ": " + std::strerror(errno);
      return;
    }
    mounted_.push_back(folder);
  }
}

FolderMounts::~FolderMounts() {
  // Last mounted goes first, so a mount inside another is gone before its parent. MNT_DETACH lets
  // a busy one go too.
  for (auto folder = mounted_.rbegin(); folder != mounted_.rend(); ++folder) ::umount2(folder->c_str(), MNT_DETACH);
}

}  // namespace lumarc::testing
