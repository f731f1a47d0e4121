/*
 * Checks SourcePreviewError as a table: each factory function must yield a fixed code and a
 * user-facing message, and what() must return the same text. A second test pins down equality,
 * which takes in both the kind and the payload.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumarcCore/SkillSources/SourcePreviewError.hpp"

namespace lumarc {
namespace {

struct Row {
  SourcePreviewError error;
  const char* code;
  const char* message;
};

TEST(SourcePreviewErrorTests, EveryCaseHasItsCodeAndMessage) {
  // The "P" rows show that these messages do not repeat their payload. With figures, the limit
  // that was passed picks the text: 1073741894 bytes against 536870912 gives "1.0 GiB" and names
  // the largest file, while 12001 files with only 4096 bytes reports the count alone. Exactly
  // 1073741824 bytes prints as "1 GiB".
  const std::vector<Row> rows = {
      {SourcePreviewError::invalidURL("P"), "SOURCE_INVALID_URL",
       "仓库链接格式不对，请填写 HTTPS、SSH Git 仓库链接，或 GitHub 的 owner/repo 简写。"},
      {SourcePreviewError::invalidRef("P"), "SOURCE_INVALID_REF",
       "分支或标签格式不对，请检查后重试，也可以留空使用默认分支。"},
      {SourcePreviewError::unsupportedHost("P"), "SOURCE_HOST_NOT_ALLOWED",
       "暂不支持这个来源，请使用 HTTPS Git 仓库链接。"},
      {SourcePreviewError::gitFailed("P"), "SOURCE_GIT_FAILED",
       "仓库读取失败，请检查网络、仓库访问权限和分支名称，再重新预览。"},
      {SourcePreviewError::workspaceLimitExceeded("12001 个文件 / 4096 字节"), "SOURCE_LIMIT_EXCEEDED",
       "来源超出隔离预览限制：12001 个文件 / 4096 字节"},
      {SourcePreviewError::workspaceLimitExceeded(
           SourceWorkspaceFigures{2, 12000, 1073741894, 536870912, "skills/big/big.bin", 1073741824}),
       "SOURCE_LIMIT_EXCEEDED", "来源超出隔离预览限制：1.0 GiB，上限 512 MiB；最大的文件 skills/big/big.bin，1 GiB"},
      {SourcePreviewError::workspaceLimitExceeded(SourceWorkspaceFigures{12001, 12000, 4096, 536870912, "a", 9}),
       "SOURCE_LIMIT_EXCEEDED", "来源超出隔离预览限制：12001 个文件，上限 12000 个"},
      {SourcePreviewError::corruptPreview("/x/preview.json"), "SOURCE_PREVIEW_CORRUPT",
       "来源预览记录无法读取：/x/preview.json"},
      {SourcePreviewError::credentialsInURL(), "SOURCE_CREDENTIALS_REJECTED",
       "请移除链接中的用户名和密钥。私有仓库请先通过系统 Git 登录。"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.error.code(), row.code);
    EXPECT_EQ(row.error.message(), row.message);
    EXPECT_STREQ(row.error.what(), row.message);
    EXPECT_EQ(SourcePreviewError::codeOf(row.error.kind()), row.code);
  }
  // This error carries no payload, so the rejected link is not kept in it.
  EXPECT_EQ(SourcePreviewError::credentialsInURL().payload(), std::nullopt);
}

TEST(SourcePreviewErrorTests, EqualityComparesCaseAndPayload) {
  EXPECT_EQ(SourcePreviewError::gitFailed("a"), SourcePreviewError::gitFailed("a"));
  EXPECT_NE(SourcePreviewError::gitFailed("a"), SourcePreviewError::gitFailed("b"));
  // Same payload but a different kind, so comparing payloads alone would not be enough.
  EXPECT_NE(SourcePreviewError::invalidURL("a"), SourcePreviewError::invalidRef("a"));
  EXPECT_EQ(SourcePreviewError::credentialsInURL(), SourcePreviewError::credentialsInURL());
}

}  // namespace
}  // namespace lumarc
