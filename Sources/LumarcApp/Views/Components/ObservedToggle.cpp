/*
 * Replaces QCheckBox's own step, which would change the mark, with a signal.
 */
#include "LumarcApp/Views/Components/ObservedToggle.hpp"

namespace lumarc {

void ObservedToggle::nextCheckState() {
  emit toggleRequested(!isChecked());
}

}  // namespace lumarc
