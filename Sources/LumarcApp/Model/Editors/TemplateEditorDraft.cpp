#include "LumarcApp/Model/Editors/TemplateEditorDraft.hpp"

#include "LumarcApp/Model/Text/L10n.hpp"
#include "LumarcCore/Support/Uuid.hpp"

namespace lumarc {

using namespace Qt::Literals::StringLiterals;

QString displayedTemplateTitle(const TemplateRecord& record) {
  const QString stored = QString::fromStdString(record.title);
  return record.isLocal ? stored : L10n::text(stored);
}

QString displayedTemplatePurpose(const TemplateRecord& record) {
  QString purpose = QString::fromStdString(record.purpose);
  if (record.isLocal) return purpose;
  // One built-in fragment's stored sentence is shown in its current wording, alike in the list, in search and
  // in the editor.
  if (purpose == u"把协作约定放进每个项目的受管块。"_s) purpose = u"把协作规则用于项目，只更新鸾匣维护的部分。"_s;
  return L10n::text(purpose);
}

TemplateEditorDraft::TemplateEditorDraft(const std::optional<TemplateRecord>& record) {
  if (!record) {
    id = Uuid::random().lowercaseString();
    return;
  }
  id = record->id;
  isEditing = true;
  title = displayedTemplateTitle(*record).toStdString();
  purpose = displayedTemplatePurpose(*record).toStdString();
  body = record->body;
}

}  // namespace lumarc
