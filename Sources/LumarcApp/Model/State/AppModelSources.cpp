#include "LumarcApp/Model/State/AppModel.hpp"

// Source previews in the model: previewing a repository or local folder (a long task), removing a preview,
// and where a previewed candidate already is in the library. The facade does the work on disk; the model owns
// the refusals, the messages and which preview is listed first and selected.

#include <algorithm>
#include <utility>

#include "LumarcApp/Model/State/AppModelLongTask.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/SkillSources/SourcePreview.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

std::optional<QString> AppModel::reloadLibraryFailure() {
  try {
    reloadLibrary();
  } catch (...) {
    return UserFacingText::error(std::current_exception());
  }
  return std::nullopt;
}

bool AppModel::beginLongTask() {
  assertOnModelThread();
  if (isWorking_) return false;
  setIsWorking(true);
  return true;
}

QFuture<bool> AppModel::previewSource(const QString& urlString, const std::optional<QString>& ref,
                                      const std::optional<Uuid>& replacing) {
  assertOnModelThread();
  const std::string address = text::trimWhitespaceAndNewlines(urlString.toStdString());
  if (address.empty()) {
    setActionMessage(LocalizedText(u"请输入 GitHub 仓库根链接"_s));
    return QtFuture::makeReadyFuture(false);
  }
  if (!beginLongTask()) return QtFuture::makeReadyFuture(false);
  // A local folder is copied, not downloaded: the line says what is happening to it.
  setActionMessage(LocalizedText(SourcePreviewService::namesLocalFolder(address)
                                     ? u"正在复制并扫描本机文件夹中的技能，不会运行其中的脚本"_s
                                     : u"正在下载并扫描技能，不会运行仓库脚本"_s));

  std::optional<std::string> reference;
  if (ref) {
    std::string trimmed = text::trimWhitespaceAndNewlines(ref->toStdString());
    if (!trimmed.empty()) reference = std::move(trimmed);
  }
  return runLongTask(
      [paths = runtimePaths_, address, reference, replacing] {
        return LumarcService(paths).previewSource(address, reference, replacing);
      },
      [this, replacing](TaskOutcome<SourcePreviewRecord> outcome) {
        const std::optional<QString> failure =
            outcome.value ? reloadLibraryFailure() : UserFacingText::error(outcome.error);
        if (failure) {
          setActionMessage(LocalizedText(*failure));
          return false;
        }
        SourcePreviewRecord record = std::move(*outcome.value);
        std::vector<SourcePreviewRecord> previews;
        previews.reserve(sourcePreviews_.size() + 1);
        previews.push_back(record);
        std::copy_if(sourcePreviews_.begin(), sourcePreviews_.end(), std::back_inserter(previews),
                     [&](const SourcePreviewRecord& preview) {
                       return preview.id != record.id && (!replacing || preview.id != *replacing);
                     });
        setSourcePreviews(std::move(previews));
        setSelectedPreviewID(record.id);
        // Named by its address (a local folder's path) as the pages name it: a commit or a folder's
        // fingerprint says nothing about which source it was.
        setActionMessage(LocalizedText(u"已同步来源 %@；技能已可搜索，尚未启用"_s,
                                       {QString::fromStdString(record.canonicalURL)}));
        return true;
      });
}

void AppModel::removeSourcePreview(const Uuid& previewID) {
  assertOnModelThread();
  if (isWorking_) return;
  try {
    if (service_) service_->removeSource(previewID);
    reloadLibrary();
  } catch (...) {
    setActionMessage(LocalizedText(UserFacingText::error(std::current_exception())));
    return;
  }
  std::vector<SourcePreviewRecord> previews = sourcePreviews_;
  std::erase_if(previews, [&](const SourcePreviewRecord& preview) { return preview.id == previewID; });
  setSourcePreviews(std::move(previews));
  if (selectedPreviewID_ == previewID) {
    setSelectedPreviewID(sourcePreviews_.empty() ? std::nullopt : std::optional(sourcePreviews_.front().id));
  }
  setActionMessage(LocalizedText(u"已移除来源及搜索条目；已部署的技能版本保留"_s));
}

std::optional<QString> AppModel::importedSkillID(const SourcePreviewRecord& preview,
                                                 const SourceSkillCandidate& candidate) const {
  assertOnModelThread();
  for (const SkillEntry& entry : snapshot_.catalog.entries) {
    const auto origin = sourceOrigins_.find(entry.id);
    if (origin == sourceOrigins_.end()) continue;
    const SourceSkillOrigin& from = origin->second;
    if (from.url == preview.canonicalURL && from.commit == preview.resolvedCommit &&
        from.path == candidate.path && from.contentHash == candidate.contentHash) {
      return QString::fromStdString(entry.id);
    }
  }
  return std::nullopt;
}

void AppModel::showLibrarySkill(const QString& skillID) {
  assertOnModelThread();
  setQuery(QString());
  setSelectedSkillID(skillID);
  loadSelectedSkillDocument();
  if (section_ != NavigationItem::skills) setSection(NavigationItem::skills);
}

}  // namespace lumarc
