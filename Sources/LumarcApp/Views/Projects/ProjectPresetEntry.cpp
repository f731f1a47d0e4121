#include <QPushButton>

#include "LumarcApp/Model/State/AppModel.hpp"
#include "LumarcApp/Views/Projects/ProjectDetailCards.hpp"

namespace lumarc {

void connectUsePreset(AppModel& model, const ProjectRecord& project, QPushButton& button) {
  // Every press is a new request (a fresh id), so the window builds a freshly initialised sheet.
  const std::string projectID = project.id;
  QObject::connect(&button, &QPushButton::clicked, &model, [&model, projectID] {
    PresetSelectionRequest request;
    request.projectID = projectID;
    model.setPresetSelection(request);
  });
}

}  // namespace lumarc
