#pragma once

// What the rule-fragment editor works on: one template's title, purpose and body as the user sees them, made
// from the template being edited or from nothing. The model turns it into a record when it saves
// (AppModel::saveTemplate). The body is never translated and is kept byte for byte.
//
// A built-in template (isLocal false) shows its title and purpose in the user's language, the purpose after
// the same replacement the templates page applies (displayedTemplatePurpose), so making a draft reads the
// language preference (main thread).

#include <QString>
#include <optional>
#include <string>

#include "LumarcCore/Records/Preset.hpp"

namespace lumarc {

struct TemplateEditorDraft {
  std::string id;          // fixed: the edited template's, or a new lower-case UUID text
  bool isEditing = false;  // fixed: made from an existing template
  std::string title;
  std::string purpose;
  std::string body;

  explicit TemplateEditorDraft(const std::optional<TemplateRecord>& record = std::nullopt);

  bool operator==(const TemplateEditorDraft&) const = default;
};

// The title and purpose a template is shown with: as stored for the user's own templates; for a built-in one,
// translated, its purpose after the replacement of the old managed-block sentence.
QString displayedTemplateTitle(const TemplateRecord& record);
QString displayedTemplatePurpose(const TemplateRecord& record);

}  // namespace lumarc
