#include "LumarcApp/Views/Components/RebuiltContent.hpp"

#include "LumarcApp/Views/Components/PageParts.hpp"

namespace lumarc {

// The pages' discarding, under the names the projects page and the sheets were written with.
void discardRebuilt(QWidget& widget) { discardWidget(widget); }

void discardItems(QLayout& layout) { discardWidgets(layout); }

}  // namespace lumarc
