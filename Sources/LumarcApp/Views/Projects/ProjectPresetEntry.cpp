#include <QPushButton>

#include "LumarcApp/Model/AppModel.hpp"
#include "LumarcApp/Views/Projects/ProjectDetailCards.hpp"

namespace lumarc {

void connectUsePreset(AppModel&, const ProjectRecord&, QPushButton& button) {
  // The preset selection joins the model with the presets; until then the entry stays visible but closed.
  button.setEnabled(false);
}

}  // namespace lumarc
