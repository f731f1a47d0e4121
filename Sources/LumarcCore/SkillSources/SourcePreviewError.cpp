/*
 * Builds each refusal of the preview service as an error whose code and message are chosen by its
 * case alone. The factories pass a case and a payload to the single private constructor, which
 * gets both texts from codeOf and messageOf and hands them to the base class. A refusal made from
 * figures takes a longer path: it first picks a sentence and its values, fills them into the
 * payload, then keeps sentence and values beside it so that the detail can be worded again in
 * another language.
 */
#include "LumarcCore/SkillSources/SourcePreviewError.hpp"

#include <iterator>
#include <utility>

#include "LumarcCore/Support/ByteSizeText.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {
namespace {

using Case = SourcePreviewError::Case;

// An absent payload reads as empty text, so the two cases that show it would then end at their
// colon.
std::string messageOf(Case kind, const std::optional<std::string>& payload) {
  switch (kind) {
    case Case::invalidURL:
      return "仓库链接格式不对，请填写 HTTPS、SSH Git 仓库链接，或 GitHub 的 owner/repo 简写。";
    case Case::invalidRef:
      return "分支或标签格式不对，请检查后重试，也可以留空使用默认分支。";
    case Case::unsupportedHost:
      return "暂不支持这个来源，请使用 HTTPS Git 仓库链接。";
    case Case::gitFailed:
      return "仓库读取失败，请检查网络、仓库访问权限和分支名称，再重新预览。";
    case Case::workspaceLimitExceeded:
      return "来源超出隔离预览限制：" + payload.value_or("");
    case Case::corruptPreview:
      return "来源预览记录无法读取：" + payload.value_or("");
    case Case::credentialsInURL:
      return "请移除链接中的用户名和密钥。私有仓库请先通过系统 Git 登录。";
  }
  return {};
}

}  // namespace

// The base class is initialised before the members, so messageOf still reads the payload before it
// is moved into payload_.
SourcePreviewError::SourcePreviewError(Case kind, std::optional<std::string> payload)
    : LumarcCodedError(std::string(codeOf(kind)), messageOf(kind, payload)),
      kind_(kind),
      payload_(std::move(payload)) {}

SourcePreviewError SourcePreviewError::invalidURL(std::string address) {
  return {Case::invalidURL, std::move(address)};
}
SourcePreviewError SourcePreviewError::invalidRef(std::string ref) {
  return {Case::invalidRef, std::move(ref)};
}
SourcePreviewError SourcePreviewError::unsupportedHost(std::string host) {
  return {Case::unsupportedHost, std::move(host)};
}
SourcePreviewError SourcePreviewError::gitFailed(std::string output) {
  return {Case::gitFailed, std::move(output)};
}
SourcePreviewError SourcePreviewError::workspaceLimitExceeded(std::string detail) {
  return {Case::workspaceLimitExceeded, std::move(detail)};
}
// The file count is tested first, so a source past both limits is reported by its files: 12 files
// against a limit of 10 give "12 个文件，上限 10 个", whatever its bytes. The bytes are not compared
// here; figures within the file limit are worded as a size refusal, so the caller must already
// know that a limit was passed.
SourcePreviewError SourcePreviewError::workspaceLimitExceeded(const SourceWorkspaceFigures& figures) {
  std::string sentence;
  std::vector<std::string> values;
  if (figures.files > figures.maxFiles) {
    sentence = sourcelimittext::filesText;
    values = {std::to_string(figures.files), std::to_string(figures.maxFiles)};
  } else if (figures.largestFile.empty()) {
    sentence = sourcelimittext::sizeText;
    values = {sourceSizeText(figures.bytes), sourceSizeText(figures.maxBytes)};
  } else {
    sentence = sourcelimittext::sizeWithLargestText;
    values = {sourceSizeText(figures.bytes), sourceSizeText(figures.maxBytes), figures.largestFile,
              sourceSizeText(figures.largestFileBytes)};
  }
  // The payload is filled before the sentence and values are moved into the error, as the moves
  // leave both locals unusable.
  SourcePreviewError error(Case::workspaceLimitExceeded, text::filledSlots(sentence, values));
  error.detailSentence_ = std::move(sentence);
  error.detailValues_ = std::move(values);
  return error;
}

std::string sourceSizeText(std::int64_t bytes) {
  return text::binarySizeText(bytes);
}

SourcePreviewError SourcePreviewError::corruptPreview(std::string pathOrID) {
  return {Case::corruptPreview, std::move(pathOrID)};
}
SourcePreviewError SourcePreviewError::credentialsInURL() {
  return {Case::credentialsInURL, std::nullopt};
}

std::string_view SourcePreviewError::codeOf(Case kind) noexcept {
  switch (kind) {
    case Case::invalidURL:
      return "SOURCE_INVALID_URL";
    case Case::invalidRef:
      return "SOURCE_INVALID_REF";
    case Case::unsupportedHost:
      return "SOURCE_HOST_NOT_ALLOWED";
    case Case::gitFailed:
      return "SOURCE_GIT_FAILED";
    case Case::workspaceLimitExceeded:
      return "SOURCE_LIMIT_EXCEEDED";
    case Case::corruptPreview:
      return "SOURCE_PREVIEW_CORRUPT";
    case Case::credentialsInURL:
      return "SOURCE_CREDENTIALS_REJECTED";
  }
  return {};
}

}  // namespace lumarc
