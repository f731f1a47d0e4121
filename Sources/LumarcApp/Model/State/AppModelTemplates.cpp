#include "LumarcApp/Model/State/AppModel.hpp"

// Rule fragments (templates): the search of the templates page, saving the editor's draft and removing a
// template. Both changes go to templates.json alone; the facade is rebuilt afterwards so that the next plan
// writes the new text. Project rule files change only through a later, approved plan.

#include <algorithm>
#include <exception>
#include <utility>

#include "LumarcApp/Model/Text/SearchFolding.hpp"
#include "LumarcApp/Model/Text/UserFacingText.hpp"
#include "LumarcCore/Service/TemplateStore.hpp"
#include "LumarcCore/Support/Text.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

namespace {

QString templateErrorText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const TemplateStoreError& error) {
    switch (error.kind()) {
      case TemplateStoreError::Case::invalid:
        return QString::fromStdString(error.message());
      case TemplateStoreError::Case::corrupt:
        return u"本机片段库无法读取，请检查数据文件后重试。"_s;
      case TemplateStoreError::Case::notFound:
        return u"这个片段已删除，请重新选择。"_s;
    }
  } catch (...) {
  }
  return UserFacingText::error(failure);
}

}  // namespace

std::vector<TemplateRecord> AppModel::matchingTemplates(const QString& text) const {
  assertOnModelThread();
  const QString needle = QString::fromStdString(text::trimWhitespaceAndNewlines(text.toStdString()));
  if (needle.isEmpty()) return snapshot_.templates;
  std::vector<TemplateRecord> matches;
  for (const TemplateRecord& record : snapshot_.templates) {
    if (searchContains(displayedTemplateTitle(record), needle) ||
        searchContains(displayedTemplatePurpose(record), needle) ||
        searchContains(QString::fromStdString(record.body), needle)) {
      matches.push_back(record);
    }
  }
  return matches;
}

bool AppModel::saveTemplate(const TemplateEditorDraft& draft) {
  assertOnModelThread();
  setTemplateError(std::nullopt);
  const TemplateRecord record{draft.id, draft.title, draft.body, draft.purpose, true};
  std::vector<TemplateRecord> merged;
  try {
    merged = TemplateStore(runtimePaths_.applicationSupportRoot()).save(record, baseSnapshot_.templates);
  } catch (...) {
    setTemplateError(templateErrorText(std::current_exception()));
    return false;
  }
  setSnapshot(snapshot_.replacingTemplates(std::move(merged)));
  setSelectedTemplateID(QString::fromStdString(draft.id));
  rebuildService();
  setActionMessage(LocalizedText(u"片段已保存；项目更新仍需预览和批准。"_s));
  return true;
}

void AppModel::removeTemplate(const TemplateRecord& record) {
  assertOnModelThread();
  setTemplateError(std::nullopt);
  std::vector<TemplateRecord> merged;
  try {
    merged = TemplateStore(runtimePaths_.applicationSupportRoot()).remove(record.id, baseSnapshot_.templates);
  } catch (...) {
    setTemplateError(templateErrorText(std::current_exception()));
    return;
  }
  setSnapshot(snapshot_.replacingTemplates(std::move(merged)));
  setSelectedTemplateID(snapshot_.templates.empty() ? QString()
                                                    : QString::fromStdString(snapshot_.templates.front().id));
  rebuildService();
  setActionMessage(LocalizedText(u"片段已删除；已写入项目的规则保持不变。"_s));
}

void AppModel::rebuildService() {
  try {
    service_ = makeService(globalConfiguration_.locations());
  } catch (const std::exception&) {
    // The change is saved all the same; the operations that need the facade report its absence.
    service_.reset();
  }
}

}  // namespace lumarc
